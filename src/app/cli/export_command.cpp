/*
 * Implements the export command, which draws one page of a document and writes it as an ordinary
 * picture or, with --cmyk, as a CMYK JPEG. runExport gathers the options in one pass and
 * cross-checks them before it touches the document. For CMYK the RGB and CMYK profiles are settled
 * and checked next, and only then is the page loaded, drawn and handed to one of the two writers.
 * The registration object at the end adds the command to the program's table during static
 * initialisation.
 */
#include "cli_args.h"
#include "cli_command.h"

#include "color/icc_profile.h"
#include "model/document.h"
#include "model/vlx_file.h"
#include "print/cmyk_export.h"
#include "print/export_error.h"
#include "print/image_export.h"

#include <cmath>
#include <ostream>

namespace vellora::cli {

namespace {

// Takes a name or its position in the array, so "saturation" and "2" both give 2. The order of the
// names therefore fixes the returned number. The comparison is exact: "Relative" and "02" are
// refused.
int parseIntent(const std::string &text)
{
    static const char *const names[] = {"perceptual", "relative", "saturation", "absolute"};
    for (int i = 0; i < 4; ++i)
        if (text == names[i] || text == std::to_string(i))
            return i;
    throw UsageError{"invalid intent '" + text + "' (perceptual, relative, saturation, absolute or 0 to 3)"};
}

// A profile named on the command line: a file, or the file name of an installed profile.
// Without a name, the profile the export window starts on.
std::string chooseProfile(const std::string &named, const char *list, const char *role)
{
    // A name that can't be resolved is an error and doesn't fall back on the installed default,
    // which would change the colours without a word.
    if (!named.empty()) {
        const std::string path = resolveProfilePath(named);
        if (path.empty())
            throw ExportError(std::string("the ") + role + " profile '" + named + "' does not exist");
        return path;
    }
    // The installed profiles are narrowed to the given list and the preferred entry is taken. An
    // empty path means that nothing usable was found, and the message then names the option that
    // can supply a profile.
    const std::vector<ProfileEntry> entries = profileListFor(scanProfiles(), list);
    const std::string path = selectedProfileFile(entries, preferredProfileIndex(entries));
    if (path.empty())
        throw ExportError(std::string("no ") + role + " profile is installed (give one with --" +
                          (std::string(role) == "RGB" ? "rgb" : "cmyk") + "-profile)");
    return path;
}

// The external converter is matched through kCmykConverterName, while the error text and the usage
// line spell the name out, so a new name has to be carried to all three.
CmykConverter parseConverter(const std::string &text)
{
    if (text == "auto")
        return CmykConverter::Automatic;
    if (text == kCmykConverterName)
        return CmykConverter::External;
    if (text == "builtin")
        return CmykConverter::InProcess;
    throw UsageError{"invalid converter '" + text + "' (auto, jpgicc or builtin)"};
}

int runExport(const std::vector<std::string> &args, std::ostream &out)
{
    std::string file, output, pageText = "front", rgbProfile, cmykProfile;
    double dpi = 300;
    bool cmyk = false, cmykOption = false;
    CmykExportJob job;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        // Called only in the branch that matched, so plain switches such as --cmyk and --bpc ask
        // for no value.
        auto value = [&]() -> const std::string & { return optionValue(args, i); };
        // These describe the CMYK separation and mean nothing without --cmyk.
        if (a == "--rgb-profile" || a == "--cmyk-profile" || a == "--intent" || a == "--bpc" || a == "--quality" ||
            a == "--embed-profile" || a == "--converter")
            cmykOption = true;
        if (a == "--page")
            pageText = value();
        else if (a == "--dpi")
            dpi = parseDpi(value());
        else if (a == "-o" || a == "--output")
            output = value();
        else if (a == "--cmyk")
            cmyk = true;
        else if (a == "--rgb-profile")
            rgbProfile = value();
        else if (a == "--cmyk-profile")
            cmykProfile = value();
        else if (a == "--intent")
            job.conversion.intent = parseIntent(value());
        else if (a == "--bpc")
            job.conversion.blackPointCompensation = true;
        else if (a == "--quality")
            job.conversion.quality = parseInteger(value(), 0, 100, "quality");
        else if (a == "--embed-profile")
            job.conversion.embedProfile = true;
        else if (a == "--converter")
            job.converter = parseConverter(value());
        else if (a.starts_with("-"))
            throw UsageError{"unknown option '" + a + "'"};
        else if (file.empty())
            file = a;
        else
            throw UsageError{"only one document file is read"};
    }
    if (file.empty() || output.empty())
        throw UsageError{"needs a document file and -o OUT"};
    // Tested after the loop so that the order of options doesn't matter: "--quality 80 --cmyk"
    // passes, "--quality 80" alone is refused.
    if (cmykOption && !cmyk)
        throw UsageError{"the colour options belong to --cmyk"};

    if (cmyk) {
        // Bad profiles are reported before the page is drawn.
        job.conversion.rgbProfile = chooseProfile(rgbProfile, "srgbprofil", "RGB");
        job.conversion.cmykProfile = chooseProfile(cmykProfile, "scmykprofil", "CMYK");
        checkCmykConversion(job.conversion);
    }
    Document doc;
    loadVlxFile(doc, file);
    // The page text can be judged only now, because the loaded document supplies the page count.
    // The index counts from 0, hence the + 1 in the report.
    const int index = parsePage(pageText, doc.pageCount());
    const Bitmap32 picture = renderPageForExport(doc, index, dpi);
    // The report line is begun here and closed after the file is written, because the CMYK branch
    // adds which converter did the work.
    out << file << " page " << index + 1 << " at " << dpi << " DPI -> " << output << " (" << picture.width() << "x"
        << picture.height();
    if (cmyk) {
        job.outputFile = output;
        // The page is drawn at the exact resolution, but both writers receive a whole number:
        // 299.6 is passed on as 300.
        job.dotsPerInch = int(std::lround(dpi));
        const CmykExportResult result = exportCmykJpeg(picture, job);
        out << ", CMYK by " << (result.external ? result.program : std::string("the built-in converter"));
    } else {
        writeExportImage(output, picture, int(std::lround(dpi)));
    }
    out << ")\n";
    return 0;
}

const CommandRegistration registration{
    {"export",
     "FILE.vlx [--page front|back|N] [--dpi D] [--cmyk [--rgb-profile P] [--cmyk-profile P] [--intent I] [--bpc] "
     "[--quality Q] [--embed-profile] [--converter auto|jpgicc|builtin]] -o OUT",
     "export a page as a picture in the format OUT names, or with --cmyk as a CMYK JPEG through ICC profiles",
     runExport}};

} // namespace

} // namespace vellora::cli
