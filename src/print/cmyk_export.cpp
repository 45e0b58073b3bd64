/*
 * Exports an RGB picture as a CMYK JPEG, either through an external converter program or with the
 * in-process writer. The entry point checks the job, picks the route and reports progress up to
 * 100. The external route writes a temporary RGB JPEG, runs the converter on it and inspects what
 * came out before accepting it. Failures leave as ExportError, and a cancellation noticed here
 * leaves as ExportCancelled.
 */
#include "print/cmyk_export.h"

#include "base/child_process.h"
#include "print/export_error.h"
#include "print/paper_files.h"
#include "raster/jpeg_format.h"
#include "raster/raster_io.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <unistd.h>

namespace vellora {

namespace {

namespace fs = std::filesystem;

// If the path cannot be made absolute, it is passed on as given and no error is raised here.
std::string absolutePath(const std::string &path)
{
    std::error_code ec;
    const fs::path p = fs::absolute(path, ec);
    return ec ? path : p.lexically_normal().string();
}

// A unique private file for the RGB picture ("tempcmyk-XXXXXX.jpg"), removed when the scope
// ends however it ends, so neither a failed nor a cancelled export leaves it behind.
class TempPicture {
public:
    // A folder that cannot take the file (read-only, on a full disk) gives way to the
    // system's temporary folder.
    explicit TempPicture(const fs::path &folder)
    {
        std::error_code ec;
        const fs::path systemTemp = fs::temp_directory_path(ec);
        // The list is built before the loop reuses ec, so ec still tells here whether the system's
        // temporary folder was found.
        for (const fs::path &where : {folder, ec ? fs::path("/tmp") : systemTemp}) {
            // An error here is not examined: if the folder is unusable, mkstemps fails too and the
            // next candidate is tried.
            fs::create_directories(where, ec);
            const std::string stem = fs::path(kCmykTempName).stem().string();
            std::string pattern = (where / (stem + "-XXXXXX.jpg")).string();
            // mkstemps replaces the six X in place and creates the file, so pattern then holds the
            // real name. The 4 is the length of ".jpg", the suffix it must leave alone.
            const int fd = ::mkstemps(pattern.data(), 4);
            if (fd >= 0) {
                ::close(fd);
                m_path = pattern;
                return;
            }
        }
        throw ExportError("Cannot create a temporary file in " + folder.string() + ": " + std::strerror(errno));
    }
    ~TempPicture() { ::unlink(m_path.c_str()); }
    // The destructor unlinks the path, so a copy would delete the file while the other object
    // still uses it.
    TempPicture(const TempPicture &) = delete;
    TempPicture &operator=(const TempPicture &) = delete;
    const std::string &path() const { return m_path; }

private:
    std::string m_path;
};

void report(const CmykExportJob &job, int percent)
{
    // Both callbacks are optional; calling an empty std::function would throw.
    if (job.progress)
        job.progress(percent);
}

void stopIfCancelled(const CmykExportJob &job)
{
    if (job.cancelled && job.cancelled())
        throw ExportCancelled();
}

// The last line the converter wrote to its standard error: its own reason for failing.
std::string lastLine(const std::string &text)
{
    // Trailing blanks and line ends go first, otherwise a final newline would yield an empty line.
    // For "warn\nbad profile\n" the end is 15 and the newline before it is at 4, so 11 characters
    // from 5 on are returned.
    std::size_t end = text.find_last_not_of(" \r\n\t");
    if (end == std::string::npos)
        return {};
    const std::size_t start = text.rfind('\n', end);
    return text.substr(start == std::string::npos ? 0 : start + 1,
                       end + 1 - (start == std::string::npos ? 0 : start + 1));
}

void convertExternally(const Bitmap32 &picture, const CmykExportJob &job, const std::string &program)
{
    // Declared outside the inner block so that the file outlives the converter run, while the
    // block's end closes the stream before the converter reads it.
    const TempPicture temp(job.tempFolder.empty() ? applicationDataFolder() : job.tempFolder);
    {
        // Full quality: the converter's output is the picture the user gets.
        JpegFormat rgb;
        rgb.setQuality(100);
        rgb.setDensity(job.dotsPerInch); // the converter keeps it
        std::ofstream out(temp.path(), std::ios::binary | std::ios::trunc);
        rgb.writeStream(&out, picture);
        // Buffered data may fail to reach the disk as late as this, so the stream is tested after
        // the flush.
        out.flush();
        if (!out)
            throw ExportError("Cannot write the temporary file " + temp.path());
    }
    report(job, 30);
    stopIfCancelled(job);
    // The converter writes to the target handed to this callback, not to job.outputFile directly,
    // and the checks below read that same target.
    writeFileAtomically(job.outputFile, [&](const std::string &target) {
        const std::vector<std::string> args = converterArguments(job.conversion, temp.path(), target);
        const ChildResult run = runChildProcess(program, args, job.cancelled);
        // Tested before success, so that a run stopped by the user is not reported as a converter
        // failure.
        if (run.cancelled)
            throw ExportCancelled();
        if (!run.succeeded()) {
            std::string why = lastLine(run.errorText);
            if (why.empty())
                why = run.signal ? "ended by signal " + std::to_string(run.signal)
                                 : "exit status " + std::to_string(run.exitStatus);
            throw ExportError("The CMYK converter failed: " + why);
        }
        // A successful exit is not taken as proof: the file must be a valid four-component CMYK
        // JPEG of the picture's exact size.
        const JpegFileInfo info = inspectJpegFile(target);
        if (!info.valid || !info.cmyk || info.components != 4 || info.width != picture.width() ||
            info.height != picture.height())
            throw ExportError("The CMYK converter did not write a CMYK JPEG");
        if (job.conversion.embedProfile && info.iccBytes == 0)
            throw ExportError("The CMYK converter did not embed the profile");
    });
}

} // namespace

std::string converterCommandText(const CmykConversion &conversion, const std::string &inputFile,
                                 const std::string &outputFile)
{
    // A flag that is off leaves a space in its place, so with both off four spaces precede "-q".
    // convertExternally() starts the program from converterArguments(), not from this text.
    std::string text;
    text += conversion.blackPointCompensation ? " -b" : " ";
    text += " ";
    text += conversion.embedProfile ? " -e" : " ";
    text += " -q ";
    text += std::to_string(conversion.quality);
    text += " -i \"";
    text += conversion.rgbProfile;
    text += "\" -o \"";
    text += conversion.cmykProfile;
    text += "\" \"";
    text += inputFile;
    text += "\" \"";
    text += outputFile;
    text += "\"";
    return text;
}

std::vector<std::string> converterArguments(const CmykConversion &conversion, const std::string &inputFile,
                                            const std::string &outputFile)
{
    std::vector<std::string> args;
    if (conversion.blackPointCompensation)
        args.push_back("-b");
    if (conversion.embedProfile)
        args.push_back("-e");
    // One element per argument, so paths go in without quotes. Absolute paths name the same files
    // whatever folder the converter runs in; input and output come last, in that order.
    args.insert(args.end(), {"-q", std::to_string(conversion.quality), "-t", std::to_string(conversion.intent), "-i",
                             absolutePath(conversion.rgbProfile), "-o", absolutePath(conversion.cmykProfile),
                             absolutePath(inputFile), absolutePath(outputFile)});
    return args;
}

std::string findCmykConverter() { return findExecutableOnPath(kCmykConverterName); }

CmykExportResult exportCmykJpeg(const Bitmap32 &picture, const CmykExportJob &job)
{
    if (picture.width() <= 0 || picture.height() <= 0)
        throw ExportError("There is no picture to export");
    if (job.outputFile.empty())
        throw ExportError("No output file is named");
    // The job is checked before progress is reported or a temporary file is made.
    checkCmykConversion(job.conversion);
    stopIfCancelled(job);
    report(job, 10);

    CmykExportResult result;
    if (job.converter != CmykConverter::InProcess) {
        result.program = job.converterProgram.empty() ? findCmykConverter() : job.converterProgram;
        // A missing converter is an error only when the external one was demanded; a job that
        // leaves the choice open falls through to the in-process writer.
        if (result.program.empty() && job.converter == CmykConverter::External)
            throw ExportError(std::string("The CMYK converter ") + kCmykConverterName + " is not installed");
        result.external = !result.program.empty();
    }
    if (result.external) {
        convertExternally(picture, job, result.program);
    } else {
        result.program.clear();
        writeCmykJpeg(picture, job.outputFile, job.conversion, job.dotsPerInch, [&job](int done, int total) {
            // Maps the writer's progress onto 10 to 95: 600 of 1200 gives 10 + 42 = 52. The
            // product is taken in 64 bits because done * 85 would overflow an int above about 25
            // million.
            report(job, 10 + int(std::int64_t(done) * 85 / total));
            // Returning false tells the writer to stop.
            return !(job.cancelled && job.cancelled());
        });
    }
    // Reached only if neither route threw, so 100 means the export went through.
    report(job, 100);
    return result;
}

} // namespace vellora
