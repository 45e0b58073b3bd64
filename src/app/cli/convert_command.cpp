/*
 * Converts one page of a picture into another file. Options and file names may come in any order;
 * once exactly two names are collected, one filer loads the page into a bitmap, within the size
 * limit if given, and a second saves that bitmap. The closing line reports figures from both
 * filers, so they outlive the work itself.
 */
#include "cli_command.h"

#include "raster/image_filer.h"
#include "raster/raster_registry.h"

#include <charconv>
#include <ostream>

namespace vellora::cli {

namespace {

// Zero is allowed, as pages count from 0 here. Empty text, a minus sign or trailing characters
// raise UsageError, with what naming the value.
int parseNumber(const std::string &text, const std::string &what)
{
    int value = 0;
    const char *end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || value < 0)
        throw UsageError{"invalid " + what + " '" + text + "'"};
    return value;
}

int runConvert(const std::vector<std::string> &args, std::ostream &out)
{
    std::vector<std::string> files;
    int page = 0;
    int maxWidth = 0, maxHeight = 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        if (a == "--page" || a == "--max") {
            if (i + 1 >= args.size())
                throw UsageError{a + " needs a value"};
            const std::string &value = args[++i];
            if (a == "--page") {
                page = parseNumber(value, "page");
            } else {
                // "640x480" splits at index 3 into 640 and 480. Both numbers are required: "640x"
                // leaves an empty height, which parseNumber refuses.
                const std::size_t x = value.find_first_of("xX");
                if (x == std::string::npos)
                    throw UsageError{"--max takes WIDTHxHEIGHT"};
                maxWidth = parseNumber(value.substr(0, x), "width");
                maxHeight = parseNumber(value.substr(x + 1), "height");
            }
        } else if (a.starts_with("--")) {
            throw UsageError{"unknown option '" + a + "'"};
        } else {
            files.push_back(a);
        }
    }
    // Checked after the loop because options may follow the names.
    if (files.size() != 2)
        throw UsageError{"needs an input and an output file"};

    Bitmap32 bitmap;
    ImageFiler reader;
    reader.setFileName(files[0]);
    reader.setPage(page);
    // Without --max the picture is converted at its full size.
    reader.setMaxSize(maxWidth, maxHeight);
    reader.load(&bitmap);

    ImageFiler writer;
    writer.setFileName(files[1]);
    writer.save(&bitmap);
    out << files[0] << " (" << reader.raster()->width() << "x" << reader.raster()->height() << ", page index " << page
        << " of " << reader.pageCount() << " pages) -> " << files[1] << " (" << bitmap.width() << "x" << bitmap.height()
        << ", " << writer.byteCount() << " bytes)\n";
    return 0;
}

const CommandRegistration registration{
    {"convert", "IN OUT [--page N] [--max WxH]",
     "convert a picture (N: zero-based page); the output format follows OUT's extension (see 'formats')", runConvert}};

} // namespace

} // namespace vellora::cli
