/*
 * Lays a card out on print sheets, or writes its sides as single PDF pages. The arguments are
 * checked first, then the card is loaded. With --cards the run ends in the per-page writer and
 * needs no paper database. Otherwise a layout is looked up and each wanted side is built in a
 * scratch document, captured as a picture, shifted if asked, and sent to one shared PDF or to an
 * image file of its own. Problems are reported by throwing, so a return value of 0 means the
 * output was written.
 */
#include "cli_args.h"
#include "cli_command.h"
#include "sheet_support.h"

#include "model/page.h"
#include "print/calibration.h"
#include "print/duplex.h"
#include "print/image_export.h"
#include "print/pdf_writer.h"
#include "print/sheet_render.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <ostream>

namespace vellora::cli {

namespace {

// Ignores case, so "OUT.PDF" counts as a PDF too. The lambda takes unsigned char because
// std::tolower is undefined for negative char values.
bool isPdf(const std::filesystem::path &path)
{
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext == ".pdf";
}

// "sheet.png" for one side; "sheet-front.png" and "sheet-back.png" for both.
std::filesystem::path sideFile(const std::filesystem::path &output, int side, bool both)
{
    if (!both)
        return output;
    std::filesystem::path p = output;
    // Rebuilt from stem and extension so that the suffix lands before the dot: "out/card.png"
    // gives "out/card-front.png".
    p.replace_filename(output.stem().string() + (side == 0 ? "-front" : "-back") + output.extension().string());
    return p;
}

int parseFirstNumber(const std::string &text)
{
    int value = 0;
    const char *end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // The whole text must be digits: "12a" stops before the end, an empty text gives an error
    // code, and "-5" parses but falls to the range check.
    if (ec != std::errc() || ptr != end || value < 0 || value > 99999999)
        throw UsageError{"invalid number '" + text + "'"};
    return value;
}

// Every side as a PDF page of the card's size; with a bleed the page says where to trim.
int writeCardPages(LoadedCard &card, const std::string &side, float dpm, const std::filesystem::path &output,
                   std::ostream &out)
{
    print::PdfWriter pdf(output);
    const bool back = print::hasBackSide(card.document);
    if (side == "back" && !back)
        throw DocumentError("The card has no back side");
    for (int s = 0; s < 2; ++s) {
        // Asking for both sides of a one-sided card is no error here; the back is skipped and one
        // page is written.
        if ((s == 0 && side == "back") || (s == 1 && (side == "front" || !back)))
            continue;
        Page &page = *card.document.page(s);
        // Children with these two names are hidden before rendering, which keeps them out of the
        // page image. The change stays in the loaded document, which this command does not save.
        for (int i = 0; i < page.childCount(); ++i)
            if (page.child(i)->name() == "obwd" || page.child(i)->name() == "obwdnow")
                page.child(i)->setVisible(false);
        const int image = pdf.addImage(print::renderCard(page, dpm, card.document.quality()));
        // The image is sized by the page's document width and height, so the resolution affects
        // sharpness and not the page size.
        print::addCardToPdf(pdf, image, page.docWidth(), page.docHeight(), card.setup.bleed);
    }
    pdf.finish();
    out << pdf.pageCount() << " card page(s) -> " << output.string() << '\n';
    return 0;
}

int runSheet(const std::vector<std::string> &args, std::ostream &out)
{
    std::string file, output, layoutName, paperDb, side = "front", marks;
    double dpi = 300;
    bool cardPages = false;
    std::optional<int> firstNumber;
    // Stays empty without --flip, and that absence is what later turns the placing of backs behind
    // fronts off.
    std::optional<print::FlipEdge> flip;
    DocPoint offsets[2] = {};
    // Rethrows a parse failure as UsageError, so a malformed offset is reported like the other bad
    // arguments.
    const auto offsetValue = [](const std::string &text) {
        try {
            return print::parseOffset(text);
        } catch (const Error &e) {
            throw UsageError{e.what()};
        }
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        // Works on the loop's own index, because an option's value has to be consumed with it;
        // otherwise the next turn would take the value for the document file.
        auto value = [&]() -> const std::string & { return optionValue(args, i); };
        if (a == "--layout")
            layoutName = value();
        else if (a == "--cut-marks")
            marks = value();
        else if (a == "--side")
            side = value();
        else if (a == "--dpi")
            dpi = parseSheetDpi(value());
        else if (a == "--number-from")
            firstNumber = parseFirstNumber(value());
        else if (a == "--flip") {
            flip = print::parseFlipEdge(value());
            if (!flip)
                throw UsageError{"--flip takes long or short"};
        } else if (a == "--offset-front")
            offsets[0] = offsetValue(value());
        else if (a == "--offset-back")
            offsets[1] = offsetValue(value());
        else if (a == "--cards")
            cardPages = true;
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
    if (file.empty() || output.empty() || (layoutName.empty() && !cardPages))
        throw UsageError{"needs a document file, --layout NAME (or --cards) and -o OUT"};
    if (cardPages && !isPdf(output))
        throw UsageError{"--cards writes a PDF"};
    if (side != "front" && side != "back" && side != "both")
        throw UsageError{"--side takes front, back or both"};

    LoadedCard card;
    // Loaded after the option checks, so a mistyped command line fails before a file is read.
    loadCard(card, file);
    if (cardPages)
        return writeCardPages(card, side, float(dpiToDpm(dpi)), output, out);
    PaperDatabase db = openPaperDatabase(paperDb);
    const PaperLayout layout = findLayout(db, card.setup.paperModel, layoutName);

    std::vector<int> sides;
    if (side != "back")
        sides.push_back(0);
    // With "both", a one-sided card quietly yields the front alone; an explicit "back" is an error
    // because nothing would be left to print.
    if (side != "front") {
        if (!print::hasBackSide(card.document)) {
            if (side == "back")
                throw DocumentError("The card has no back side");
        } else {
            sides.push_back(1);
        }
    }

    print::SheetOptions options;
    options.bleed = card.setup.bleed;
    // Three cases: no option follows the layout's own setting, "0" switches the marks off, and
    // other text switches them on. Text such as "4" does not get through, since parseCutMarks on
    // the next line throws.
    options.cutMarks = marks.empty() ? layout.cut : marks != "0";
    options.markType = marks.empty() || marks == "0" ? print::CutMarkType::Type1 : parseCutMarks(marks);
    // Answers the start-number question from the command line; an empty optional means that
    // --number-from was not given.
    options.askStartNumber = [firstNumber] { return firstNumber; };
    options.backsBehindFronts = flip.has_value();
    // Long merely fills the field when --flip is absent, as backsBehindFronts is false then.
    options.flipEdge = int(flip.value_or(print::FlipEdge::Long));

    const float dpm = float(dpiToDpm(dpi));
    Document sheets;
    // Two pages even for a single side, so that the side number can serve directly as page index.
    sheets.setPageCount(2);
    sheets.undoStack().setEnabled(false);
    sheets.setDefaultPageColor(card.document.defaultPageColor());
    sheets.setQuality(card.document.quality());

    const bool pdf = isPdf(output);
    std::optional<print::PdfWriter> writer;
    if (pdf)
        writer.emplace(output);
    for (int s : sides) {
        options.side = s;
        Page &page = *sheets.page(s);
        const print::BuiltSheet built = print::buildSheet(card.document, page, layout, options);
        print::SheetPicture picture = print::captureSheet(page, dpm);
        // Each side has its own offset, and a zero offset leaves the picture as captured.
        if (offsets[s] != DocPoint{0, 0})
            print::applyCalibration(picture, offsets[s]);
        if (pdf) {
            print::addSheetToPdf(*writer, picture);
        } else {
            const Bitmap32 bitmap = print::composeSheet(picture);
            // The number of sides really built decides on the suffix, so "both" on a one-sided
            // card still writes to the plain output name.
            const std::filesystem::path target = sideFile(output, s, sides.size() > 1);
            writeExportImage(target.string(), bitmap, int(dpi));
        }
        out << file << ' ' << (s == 0 ? "front" : "back") << " sheet: " << built.grid.columns << 'x' << built.grid.rows
            << " cards on " << built.grid.paper.width << 'x' << built.grid.paper.height << " mm\n";
    }
    // Closed after the loop because front and back share the one PDF.
    if (writer)
        writer->finish();
    out << "-> " << output << '\n';
    return 0;
}

const CommandRegistration registration{
    {"sheet",
     "FILE.vlx --layout NAME|--cards [--cut-marks 0|1|2|3] [--side front|back|both] [--dpi 300|600] [--number-from N] "
     "[--flip long|short] [--offset-front X,Y] [--offset-back X,Y] [--paper-db PATH] "
     "-o OUT.pdf|.png|.jpg|.tif|...",
     "lay the card out many-up on sheets of a print layout, with cut marks (both sides: -front/-back files); --cards: "
     "each side as a PDF page with trim and bleed boxes; \"0000\" texts count from --number-from (1); --flip puts each "
     "back "
     "behind its front for a duplex printer turning the paper over that edge; --offset-* shift a side by millimetres",
     runSheet}};

} // namespace

} // namespace vellora::cli
