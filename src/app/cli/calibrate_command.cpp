/*
 * Writes a two-page PDF for checking duplex alignment. The arguments are read and checked in full
 * before the PDF writer is given the output path; then each side is drawn at 300 DPI, shifted by
 * its own offset and added as a page, front first. Bad arguments leave as UsageError, which the
 * dispatcher reports with the usage text.
 */
#include "cli_args.h"
#include "cli_command.h"
#include "sheet_support.h"

#include "base/error.h"
#include "print/calibration.h"
#include "print/pdf_writer.h"
#include "print/sheet_render.h"

#include <algorithm>
#include <ostream>

namespace vellora::cli {

namespace {

// The name must match exactly, case included; landscape swaps the two sides. When nothing matches,
// the table is walked again so the message can list the accepted names.
print::SheetSize paperByName(const std::string &name, bool landscape)
{
    for (const print::PaperSize &p : print::paperSizes())
        if (p.name == name)
            return landscape ? print::SheetSize{p.height, p.width} : print::SheetSize{p.width, p.height};
    std::string names;
    for (const print::PaperSize &p : print::paperSizes())
        names += (names.empty() ? "" : ", ") + std::string(p.name);
    throw UsageError{"unknown paper '" + name + "' (" + names + ")"};
}

int runCalibrate(const std::vector<std::string> &args, std::ostream &out)
{
    std::string paper = "A4", output;
    bool landscape = false;
    DocPoint offsets[2] = {};
    // A malformed offset is a usage mistake here, so the library's error is rethrown as the type
    // the dispatcher answers with the usage line.
    const auto offsetValue = [](const std::string &text) {
        try {
            return print::parseOffset(text);
        } catch (const Error &e) {
            throw UsageError{e.what()};
        }
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        // Moves i onto the value, so the loop's own increment then passes over it.
        auto value = [&]() -> const std::string & { return optionValue(args, i); };
        if (a == "--paper")
            paper = value();
        else if (a == "--landscape")
            landscape = true;
        else if (a == "--offset-front")
            offsets[0] = offsetValue(value());
        else if (a == "--offset-back")
            offsets[1] = offsetValue(value());
        else if (a == "-o" || a == "--output")
            output = value();
        else
            throw UsageError{"unknown argument '" + a + "'"};
    }
    if (output.empty())
        throw UsageError{"needs -o OUT.pdf"};
    std::string ext = std::filesystem::path(output).extension().string();
    // Lower-casing first lets OUT.PDF pass as well.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (ext != ".pdf")
        throw UsageError{"the calibration sheet is written as a PDF"};
    const print::SheetSize size = paperByName(paper, landscape);
    print::PdfWriter pdf(output);
    for (int side = 0; side < 2; ++side) {
        print::SheetPicture sheet = print::calibrationSheet(size, side, float(dpiToDpm(300)));
        // A side without an offset keeps its picture exactly as drawn.
        if (offsets[side] != DocPoint{0, 0})
            print::applyCalibration(sheet, offsets[side]);
        print::addSheetToPdf(pdf, sheet);
    }
    pdf.finish();
    out << "calibration sheet " << size.width << 'x' << size.height << " mm, front and back -> " << output << '\n';
    return 0;
}

const CommandRegistration registration{
    {"calibrate", "--paper A4|A3|A5|Letter|SRA3 [--landscape] [--offset-front X,Y] [--offset-back X,Y] -o OUT.pdf",
     "a duplex calibration sheet: crosshairs 20 mm from the edges with millimetre rulers on both sides and a "
     "150 mm ruler for the scale",
     runCalibrate}};

} // namespace

} // namespace vellora::cli
