/*
 * Helpers for commands that print cards on sheets: loading a card with its setup, finding the
 * paper database and a layout in it, parsing option values, and showing progress. A caller loads
 * the card first, since the paper model read with it steers the layout search. Failures leave as
 * exceptions, with bad option text kept apart as UsageError.
 */
#include "sheet_support.h"
#include "cli_command.h"

#include "model/vlx_file.h"
#include "print/paper_files.h"

#include <charconv>
#include <iostream>

namespace vellora::cli {

void loadCard(LoadedCard &card, const std::filesystem::path &file)
{
    // Connected before loading so that the setup is picked up while the file is read. The handler
    // refers to this very card, so the card must keep its address while the document can raise the
    // signal.
    card.document.onLoadAdditionalInfo.connect([&card](XmlElement &root) { card.setup.readIndexItems(root); });
    loadVlxFile(card.document, file);
    card.setup.takeBleed(card.document);
    if (card.document.pageCount() < 1)
        throw DocumentError("The document has no page");
}

PaperDatabase openPaperDatabase(const std::string &path)
{
    if (!path.empty())
        return PaperDatabase::open(path);
    const std::filesystem::path user = userDataFolder() / PaperDatabase::kFileName;
    std::error_code ec;
    // The error_code overload turns an unreadable or missing path into false, which leads on to
    // the shipped database.
    if (std::filesystem::is_regular_file(user, ec))
        return PaperDatabase::open(user);
    const std::filesystem::path shipped = shippedPaperDatabase();
    if (shipped.empty())
        throw PaperError("No paper database found (give one with --paper-db)");
    return PaperDatabase::open(shipped);
}

PaperLayout findLayout(PaperDatabase &db, const std::string &paperModel, const std::string &name)
{
    // The card's own paper model goes first because a layout name may occur under several papers;
    // otherwise the first match in vendor order would win.
    if (!paperModel.empty())
        for (const PaperLayout &l : db.layouts(paperModel))
            if (l.name == name)
                return l;
    for (const std::string &vendor : db.vendors())
        for (const PaperFormat &format : db.formats(vendor))
            for (const PaperLayout &l : db.layouts(format.name))
                if (l.name == name)
                    return l;
    throw PaperError("Unknown layout \"" + name + "\"");
}

print::CutMarkType parseCutMarks(const std::string &text)
{
    if (text == "1")
        return print::CutMarkType::Type1;
    if (text == "2")
        return print::CutMarkType::Type2;
    if (text == "3")
        return print::CutMarkType::Type3;
    throw UsageError{"--cut-marks takes 1, 2 or 3"};
}

double parseSheetDpi(const std::string &text)
{
    double value = 0;
    const char *end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // Written as a negated comparison so that "nan", which from_chars accepts, is rejected as
    // well.
    if (ec != std::errc() || ptr != end || !(value >= 30) || value > 1200)
        throw UsageError{"invalid resolution '" + text + "' (30 to 1200 DPI)"};
    return value;
}

bool ProgressLine::operator()(int done, int total)
{
    // The 64-bit factor keeps 100 * done from overflowing int. With done 1 and total 3 this gives
    // 33.
    const int percent = total > 0 ? int(100LL * done / total) : 100;
    if (percent != m_lastPercent && total > 1) {
        m_lastPercent = percent;
        m_shown = true;
        std::cerr << '\r' << m_what << ' ' << done << '/' << total << " (" << percent << " %)" << std::flush;
    }
    return true;
}

// Ends the "\r" line, but not when nothing was printed, as with a total of 1.
ProgressLine::~ProgressLine()
{
    if (m_shown)
        std::cerr << '\n';
}

} // namespace vellora::cli
