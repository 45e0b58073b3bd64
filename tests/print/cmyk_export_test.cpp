/*
 * Exercises the export of an RGB bitmap to a CMYK JPEG, either through an external converter
 * program or inside the process, along with the pieces it rests on. A small picture and a set of
 * conversion options go into a job, and the written file is then inspected, decoded and put to a
 * separate program. Failures and cancelling are provoked with small shell scripts in place of the
 * converter, and the folders are counted afterwards to show that nothing is left behind. The rest
 * compares the fast colour separation with the pixel-by-pixel one and checks how child processes
 * are started.
 */
#include "print/cmyk_export.h"

#include "base/child_process.h"
#include "print/export_error.h"
#include "raster/image_filer.h"
#include "support/cli_runner.h"
#include "support/files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>

namespace vellora {
namespace {

namespace fs = std::filesystem;

// Both profiles are read from the system, so the tests that convert pictures need them installed
// at these paths.
constexpr const char *kSrgb = "/usr/share/color/icc/colord/sRGB.icc";
constexpr const char *kCmyk = "/usr/share/color/icc/ghostscript/default_cmyk.icc";

// Red on the left, white on the right, a black band along the bottom.
Bitmap32 cardPicture(int w = 96, int h = 60)
{
    Bitmap32 b(w, h);
    // At the default 96 x 60, rows from 45 down are black, and above them columns 0 to 47 are red
    // and the others white. The sample points used later lie well inside these areas, away from
    // JPEG blur at the edges.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.scanLine(y)[x] = y >= h * 3 / 4 ? 0xFF000000u : (x < w / 2 ? 0xFFE01010u : 0xFFFFFFFFu);
    return b;
}

CmykConversion conversion(bool embed = false)
{
    // Black-point compensation keeps its default, off, and one of the scripts below relies on
    // that.
    CmykConversion c;
    c.rgbProfile = kSrgb;
    c.cmykProfile = kCmyk;
    c.intent = 1;
    c.quality = 90;
    c.embedProfile = embed;
    return c;
}

std::size_t entriesIn(const fs::path &folder)
{
    // Counts one level only, and the iterator throws if the folder does not exist.
    std::size_t n = 0;
    for ([[maybe_unused]] const auto &e : fs::directory_iterator(folder))
        ++n;
    return n;
}

Bitmap32 decode(const std::string &file)
{
    Bitmap32 b;
    ImageFiler filer;
    filer.setFileName(file);
    filer.load(&b);
    return b;
}

// Pixels are packed as alpha, red, green, blue from the top byte down, so shift 16 is red, 8 green
// and 0 blue.
int channel(Color32 c, int shift) { return int((c >> shift) & 0xFF); }

// What an independent decoder (ImageMagick) says about the file.
std::string identify(const std::string &format, const std::string &file)
{
    // The arguments go over as a vector, so the percent signs and blanks in a format need no
    // quoting.
    const test::CliRun run = test::runProgram("/usr/bin/identify", {"-format", format, file});
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
}

TEST(CmykConverterTest, CommandTextAndArgumentVector)
{
    CmykConversion c;
    c.quality = 80;
    c.rgbProfile = "/p/rgb.icc";
    c.cmykProfile = "/p/cmyk.icc";
    // Black-point compensation and the profile off: four blanks, then the quality.
    EXPECT_EQ(converterCommandText(c, "/a/tempcmyk.jpg", "/d/out.jpg"),
              "    -q 80 -i \"/p/rgb.icc\" -o \"/p/cmyk.icc\" \"/a/tempcmyk.jpg\" \"/d/out.jpg\"");
    c.blackPointCompensation = c.embedProfile = true;
    // An option that is off leaves its surrounding blanks in place: one before -b, two between the
    // options and one before -q, which makes the four above. This text leaves out the intent,
    // while the argument vector carries it as -t.
    EXPECT_TRUE(converterCommandText(c, "i", "o").starts_with(" -b  -e -q 80 -i"));

    c.intent = 2;
    EXPECT_EQ(converterArguments(c, "/t/in.jpg", "/d/out.jpg"),
              (std::vector<std::string>{"-b", "-e", "-q", "80", "-t", "2", "-i", "/p/rgb.icc", "-o", "/p/cmyk.icc",
                                        "/t/in.jpg", "/d/out.jpg"}));
    // Names that the converter would read as an option or as one of its built-in profiles
    // reach it as paths; quotes and blanks stay inside their own argument.
    c = {};
    c.rgbProfile = "*sRGB";
    c.cmykProfile = "my \"cmyk\".icc";
    const auto args = converterArguments(c, "-in.jpg", "-o out.jpg");
    // Relative names get the working directory put in front, so each path starts with a slash and
    // cannot begin with a dash or a star. The absolute names above went through unchanged.
    const std::string cwd = fs::current_path().string();
    EXPECT_EQ(args, (std::vector<std::string>{"-q", "100", "-t", "0", "-i", cwd + "/*sRGB", "-o",
                                              cwd + "/my \"cmyk\".icc", cwd + "/-in.jpg", cwd + "/-o out.jpg"}));
}

TEST(CmykExportTest, BothConvertersWriteFourComponentJpegsWithTheProfileWhenAskedAndNoTemporaryFile)
{
    test::TempDir dir;
    const fs::path temp = dir.path() / "appdata";
    fs::create_directories(temp);
    const Bitmap32 picture = cardPicture();
    ASSERT_FALSE(findCmykConverter().empty()) << "jpgicc (liblcms2-utils) is needed";
    struct Case {
        CmykConverter converter;
        bool embed;
        bool external;
    };
    // Automatic is expected to pick the external converter, since the check above made sure one is
    // installed. The order matters: the second entry, external without a profile, is the reference
    // for the colour comparison at the end.
    const Case cases[] = {{CmykConverter::External, true, true},
                          {CmykConverter::External, false, true},
                          {CmykConverter::Automatic, false, true},
                          {CmykConverter::InProcess, true, false},
                          {CmykConverter::InProcess, false, false}};
    std::vector<Bitmap32> decoded;
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.converter) * 10 + c.embed);
        CmykExportJob job;
        job.conversion = conversion(c.embed);
        // The blank in the name shows that the path reaches the converter as one argument. Each
        // case writes over the same file, so it is decoded before the next one starts.
        job.outputFile = dir.file("card out.jpg");
        job.dotsPerInch = 300;
        job.converter = c.converter;
        job.tempFolder = temp;
        std::vector<int> steps;
        job.progress = [&steps](int p) { steps.push_back(p); };
        const CmykExportResult result = exportCmykJpeg(picture, job);
        EXPECT_EQ(result.external, c.external);
        EXPECT_EQ(entriesIn(temp), 0u) << "the temporary RGB picture is removed";
        ASSERT_FALSE(steps.empty());
        EXPECT_EQ(steps.back(), 100);

        const JpegFileInfo info = inspectJpegFile(job.outputFile);
        EXPECT_TRUE(info.valid && info.cmyk && info.adobeMarker);
        EXPECT_EQ(info.components, 4);
        EXPECT_EQ(info.width, 96);
        EXPECT_EQ(info.height, 60);
        // Checked both ways: profile bytes must be there when asked for and absent when not.
        EXPECT_EQ(info.iccBytes > 0, c.embed);
        EXPECT_EQ(identify("%[colorspace] %w %h %x %U", job.outputFile), "CMYK 96 60 300 PixelsPerInch");
        if (c.embed) {
            EXPECT_NE(identify("%[icc:description]", job.outputFile).find("CMYK"), std::string::npos);
        }
        decoded.push_back(decode(job.outputFile));
    }
    // Red stays red, white white, black dark, whichever converter made the separation, and
    // both converters agree.
    for (const Bitmap32 &b : decoded) {
        // Separation and JPEG compression both shift colours a little, so the checks use ranges
        // instead of exact values.
        const Color32 red = b.scanLine(10)[10], white = b.scanLine(10)[80], black = b.scanLine(55)[40];
        EXPECT_GT(channel(red, 16), 150);
        EXPECT_LT(channel(red, 8), 90);
        EXPECT_GT(channel(white, 0), 235);
        EXPECT_GT(channel(white, 8), 235);
        EXPECT_LT(channel(black, 16) + channel(black, 8) + channel(black, 0), 200);
        for (int y : {10, 55})
            for (int x : {10, 80})
                for (int shift : {0, 8, 16})
                    EXPECT_NEAR(channel(b.scanLine(y)[x], shift), channel(decoded[1].scanLine(y)[x], shift), 12);
    }
}

TEST(CmykExportTest, FailuresAreReportedLeaveTheOldFileAndNoTemporaryFile)
{
    test::TempDir dir;
    const fs::path temp = dir.path() / "appdata";
    fs::create_directories(temp);
    const std::string output = dir.file("out.jpg");
    // An export that fails must not touch this text, which shows whether the output was opened or
    // replaced too early.
    test::writeFile(output, "the previous export");
    // Converters that fail in the ways a real one can: an error status, a picture that is
    // not CMYK, no embedded profile although one was asked for.
    const auto script = [&](const char *name, const std::string &body) {
        const std::string path = dir.file(name);
        test::writeFile(path, "#!/bin/sh\n" + body + "\n");
        ::chmod(path.c_str(), 0755);
        return path;
    };
    // The converter gets its input and output as the last two arguments. With the ten passed here,
    // eval sees ${9} and ${10}; the braces are needed because $10 would mean $1 followed by a 0.
    // Copying the input yields a readable JPEG that is still RGB.
    const std::string copyInput = "eval in=\\${$(($# - 1))}; eval out=\\${$#}; cp \"$in\" \"$out\"";
    const std::string failing = script("failing.sh", "echo 'fatal: Output profile is broken' >&2; exit 3");
    const std::string rgbOut = script("rgb.sh", copyInput);
    // Shifting once removes -e only because it comes first, which holds while black-point
    // compensation is off; with it on, -b would be dropped instead.
    const std::string noProfile = script("noprofile.sh", "shift; exec /usr/bin/jpgicc \"$@\""); // drops -e

    struct Case {
        const char *what;
        CmykConversion conversion;
        CmykConverter converter;
        std::string program;
        const char *message;
    };
    // Each copy starts out valid and gets a single fault, so the expected message can come from
    // that fault alone.
    CmykConversion missing = conversion(), swapped = conversion(), noRgb = conversion(), badQuality = conversion();
    missing.cmykProfile = dir.file("gone.icc");
    swapped.rgbProfile = kCmyk;
    noRgb.rgbProfile.clear();
    badQuality.quality = 101;
    const Case cases[] = {
        {"missing profile", missing, CmykConverter::Automatic, {}, "Cannot open the colour profile"},
        {"wrong space", swapped, CmykConverter::InProcess, {}, "is not an RGB profile"},
        {"nothing chosen", noRgb, CmykConverter::External, {}, "No RGB profile is chosen"},
        {"quality", badQuality, CmykConverter::InProcess, {}, "JPEG quality"},
        {"exit status", conversion(), CmykConverter::External, failing, "Output profile is broken"},
        {"not CMYK", conversion(), CmykConverter::External, rgbOut, "did not write a CMYK JPEG"},
        {"no profile", conversion(true), CmykConverter::External, noProfile, "did not embed the profile"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CmykExportJob job;
        job.conversion = c.conversion;
        job.converter = c.converter;
        job.converterProgram = c.program;
        job.outputFile = output;
        job.tempFolder = temp;
        try {
            (void)exportCmykJpeg(cardPicture(), job);
            // Not a fatal failure, so the checks on the files below still run for this case.
            ADD_FAILURE() << "no error";
        } catch (const ExportError &e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        EXPECT_EQ(test::readFileText(output), "the previous export");
        EXPECT_EQ(entriesIn(temp), 0u);
        // The five are the appdata folder, the earlier output and the three scripts. Another
        // script or file in this folder changes the number.
        EXPECT_EQ(entriesIn(dir.path()), 5u) << "no half-written file beside the output";
    }
}

TEST(CmykExportTest, CancellingStopsTheConverterAndWritesNothing)
{
    test::TempDir dir;
    // The folder is not created here. Counting its entries below would throw if it were missing,
    // so the export has to create it itself.
    const fs::path temp = dir.path() / "appdata";
    const std::string slow = dir.file("slow.sh");
    // With exec the sleep takes the place of the shell, so stopping the started process stops the
    // wait itself and leaves no child running on.
    test::writeFile(slow, "#!/bin/sh\nexec sleep 30\n");
    ::chmod(slow.c_str(), 0755);
    for (CmykConverter converter : {CmykConverter::External, CmykConverter::InProcess}) {
        CmykExportJob job;
        job.conversion = conversion();
        job.converter = converter;
        job.converterProgram = slow;
        job.outputFile = dir.file("out.jpg");
        job.tempFolder = temp;
        // Starts again for each converter. The first three questions are answered no and the
        // fourth yes, so the export has begun by the time it is cancelled.
        std::atomic<int> asked = 0;
        // The in-process converter is asked between rows; the external one while it runs.
        job.cancelled = [&asked] { return ++asked > 3; };
        // The picture is 600 rows high to give the in-process converter enough rows to ask a
        // fourth time.
        EXPECT_THROW((void)exportCmykJpeg(cardPicture(96, 600), job), ExportCancelled);
        EXPECT_FALSE(fs::exists(job.outputFile));
        EXPECT_EQ(entriesIn(temp), 0u);
    }
}

TEST(CmykSeparatorTest, RunsOfOneColourGiveWhatTheLibraryGivesPixelByPixel)
{
    const CmykSeparator separator(conversion());
    EXPECT_GT(separator.cmykProfileBytes().size(), 1000u);
    // Runs of every length from 1 to 40 around the shortcut's threshold, at the start, the
    // middle and the end of rows, with colours repeating after other colours.
    std::uint32_t seed = 7;
    for (int width : {1, 15, 16, 17, 333, 2126}) {
        std::vector<Color32> row(static_cast<std::size_t>(width));
        for (std::size_t i = 0; i < row.size();) {
            // Unsigned arithmetic wraps, so the same sequence of runs and colours comes up each
            // time and a failure can be repeated.
            seed = seed * 1664525u + 1013904223u;
            // With the top bit clear the length is 1 to 16, with it set 25 to 40, and the minimum
            // cuts the last run to what is left of the row. The first seed is 1025555898, whose
            // top five bits are 7, giving 8, cut to 1 in the one-pixel row.
            const std::size_t run = std::min<std::size_t>(1 + (seed >> 27) + (seed >> 31) * 8, row.size() - i);
            // A seed divisible by 3 repeats the previous colour, joining two runs into a longer
            // one; the test on i keeps it from reading before the row. Otherwise the shifted
            // product fills the 24 colour bits and alpha stays full.
            const Color32 c = (seed % 3 == 0 && i > 0) ? row[i - 1] : (0xFF000000u | (seed * 2654435761u >> 8));
            for (std::size_t k = 0; k < run; ++k)
                row[i++] = c;
        }
        // Each pixel gives four samples of one byte.
        std::vector<std::uint8_t> fast(row.size() * 4), plain(row.size() * 4);
        separator.separate(row.data(), fast.data(), width);
        separator.separateEach(row.data(), plain.data(), width);
        EXPECT_EQ(fast, plain) << width;
    }
    // White is no ink at all (inverted samples: 255).
    const Color32 white = 0xFFFFFFFFu;
    std::uint8_t ink[4];
    separator.separate(&white, ink, 1);
    // The black sample must be exactly 255, while cyan may be slightly off because a profile can
    // give white a faint tint.
    EXPECT_EQ(ink[3], 255);
    EXPECT_GT(ink[0], 240);
}

TEST(ChildProcessTest, RunsWithAnArgumentVectorAndReportsStatusAndErrors)
{
    const ChildResult echo =
        runChildProcess("/bin/sh", {"-c", "printf '%s|' \"$@\" >&2; exit 4", "sh", "a b", "\"q\"", "$HOME"});
    EXPECT_EQ(echo.exitStatus, 4);
    EXPECT_EQ(echo.errorText, "a b|\"q\"|$HOME|");
    EXPECT_FALSE(echo.succeeded());
    EXPECT_TRUE(runChildProcess("/bin/true", {}).succeeded());
    // A program that cannot be started throws, whereas one that runs and fails is reported through
    // its exit status.
    EXPECT_THROW((void)runChildProcess("/no/such/program", {}), Error);
    EXPECT_THROW((void)runChildProcess("true", {}), Error) << "only absolute paths are started";
    EXPECT_EQ(findExecutableOnPath("sh").front(), '/');
    EXPECT_EQ(findExecutableOnPath("no-such-program-here"), "");
    // A name with a folder part is not looked up along the path, so it cannot lead out of the
    // listed folders.
    EXPECT_EQ(findExecutableOnPath("../sh"), "");
}

} // namespace
} // namespace vellora
