/*
 * Creates an empty document with a given page size and page count and saves it. Arguments are read
 * strictly in pairs of option and value, and all of them are checked before the document is made.
 */
#include "cli_command.h"

#include "model/document.h"
#include "model/vlx_file.h"

#include <charconv>
#include <ostream>

namespace vellora::cli {

namespace {

float parseLength(const std::string &text)
{
    float value = 0;
    const char *end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // The whole text must be a number: "85mm" stops at the first m, short of the end, and is
    // refused. The form !(value > 0) also catches NaN, which from_chars can read and which value
    // <= 0 would let through.
    if (ec != std::errc() || ptr != end || !(value > 0) || value > 10000)
        throw UsageError{"invalid size '" + text + "' (millimetres)"};
    return value;
}

int runNew(const std::vector<std::string> &args, std::ostream &out)
{
    std::string output;
    float width = 0, height = 0;
    int pages = 2;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        if (i + 1 >= args.size())
            throw UsageError{a.starts_with("-") ? a + " needs a value" : "unexpected '" + a + "'"};
        const std::string &value = args[++i];
        if (a == "--size") {
            // Splits at the first x, so "85x55" gives 85 and 55, while "85x55x2" fails because
            // parseLength can't use up "55x2".
            const auto x = value.find_first_of("xX");
            if (x == std::string::npos)
                throw UsageError{"--size takes WIDTHxHEIGHT in millimetres"};
            width = parseLength(value.substr(0, x));
            height = parseLength(value.substr(x + 1));
        } else if (a == "--pages") {
            auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), pages);
            // The message spells out the upper limit, so a change of kMaxPageCount has to be
            // repeated there.
            if (ec != std::errc() || ptr != value.data() + value.size() || pages < 1 || pages > kMaxPageCount)
                throw UsageError{"invalid page count '" + value + "' (1 to 25)"};
        } else if (a == "-o" || a == "--output") {
            output = value;
        } else {
            throw UsageError{"unknown option '" + a + "'"};
        }
    }
    // The width stays 0 until --size is read, so it also tells whether the option was given.
    if (output.empty() || width <= 0)
        throw UsageError{"needs --size WxH and -o FILE.vlx"};
    Document doc;
    doc.setDefaultPageWidth(width);
    doc.setDefaultPageHeight(height);
    doc.setPageCount(pages);
    saveVlxFile(doc, output);
    out << output << ": " << pages << " page(s) of " << width << " x " << height << " mm\n";
    return 0;
}

const CommandRegistration registration{{"new", "--size WxH [--pages N] -o FILE.vlx",
                                        "make an empty document (sizes in millimetres, 2 pages by default)", runNew}};

} // namespace

} // namespace vellora::cli
