/*
 * Implements the merge command, which fills a card from contact records and writes the filled
 * cards on sheets to one PDF. Once the options are parsed and checked, it loads the card, finds
 * the layout in the paper database, reads the records and passes everything to mergeToPdf.
 */
#include "cli_args.h"
#include "cli_command.h"
#include "sheet_support.h"

#include "print/merge.h"

#include <ostream>

namespace vellora::cli {

namespace {

int runMerge(const std::vector<std::string> &args, std::ostream &out)
{
    std::string file, output, layoutName, paperDb, contacts, marks, perRecord = "sheet";
    double dpi = 300;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        auto value = [&]() -> const std::string & { return optionValue(args, i); };
        if (a == "--layout")
            layoutName = value();
        else if (a == "--contacts")
            contacts = value();
        else if (a == "--per-record")
            perRecord = value();
        else if (a == "--cut-marks")
            marks = value();
        else if (a == "--dpi")
            dpi = parseSheetDpi(value());
        else if (a == "--paper-db")
            paperDb = value();
        else if (a == "-o" || a == "--output")
            output = value();
        else if (a.starts_with("-"))
            throw UsageError{"unknown option '" + a + "'"};
        else if (file.empty())
            file = a;
        else
            throw UsageError{"only one document file is read"};
    }
    if (file.empty() || output.empty() || layoutName.empty() || contacts.empty())
        throw UsageError{"needs a document file, --contacts FILE, --layout NAME and -o OUT.pdf"};
    // Just these two spellings pass; "cards.Pdf" is refused.
    if (std::filesystem::path(output).extension() != ".pdf" && std::filesystem::path(output).extension() != ".PDF")
        throw UsageError{"merge writes a PDF (-o OUT.pdf)"};
    if (perRecord != "sheet" && perRecord != "card")
        throw UsageError{"--per-record takes sheet or card"};

    LoadedCard card;
    // The card has to be loaded before the layout is looked up, because its paper model takes part
    // in the search.
    loadCard(card, file);
    PaperDatabase db = openPaperDatabase(paperDb);
    const PaperLayout layout = findLayout(db, card.setup.paperModel, layoutName);
    const std::vector<print::MergeRecord> records = print::readMergeRecords(contacts);

    print::MergeOptions options;
    options.mode = perRecord == "card" ? print::MergeMode::CardPerRecord : print::MergeMode::SheetPerRecord;
    options.dpm = float(dpiToDpm(dpi));
    options.bleed = card.setup.bleed;
    // Without --cut-marks the layout decides whether marks are drawn. With it, "0" turns them off
    // and another value turns them on.
    options.cutMarks = marks.empty() ? layout.cut : marks != "0";
    // Type1 stands in when no type was named, which includes marks switched on by the layout. The
    // value "0" is caught here and doesn't reach parseCutMarks.
    options.markType = marks.empty() || marks == "0" ? print::CutMarkType::Type1 : parseCutMarks(marks);
    ProgressLine progress("merging records");
    // The callback holds a reference to progress, which stays valid because progress outlives the
    // call to mergeToPdf.
    options.progress = [&progress](int done, int total) { return progress(done, total); };
    const int pages = print::mergeToPdf(card.document, layout, records, options, output);
    out << records.size() << " record(s) on " << pages << " page(s) -> " << output << '\n';
    return 0;
}

const CommandRegistration registration{
    {"merge",
     "FILE.vlx --contacts FILE.csv --layout NAME [--per-record sheet|card] [--cut-marks 0|1|2|3] [--dpi D] "
     "[--paper-db PATH] -o OUT.pdf",
     "fill the card's linked fields from every record and print the cards on sheets as one PDF", runMerge}};

} // namespace

} // namespace vellora::cli
