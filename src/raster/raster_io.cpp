/*
 * Measures input streams and loads them into memory under a byte cap, checks picture dimensions,
 * and replaces files by way of a temporary neighbour. readRemaining() asks remainingBytes() for
 * the size and falls back to reading in pieces when there is none. writeStreamFileAtomically()
 * wraps writeFileAtomically(), whose callback must have filled the temporary file by the time it
 * returns, because the sync and the rename follow at once.
 */
#include "raster/raster_io.h"

#include "gfx/bitmap32.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <istream>
#include <sys/stat.h>
#include <unistd.h>

namespace vellora {

std::string rasterMessage(const char *format, const std::string &arg)
{
    std::string text(format);
    const std::size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, arg);
    return text;
}

std::int64_t remainingBytes(std::istream &stream)
{
    // Error bits left by an earlier read to the end would make tellg() fail, and a seekable stream
    // would look unseekable.
    stream.clear();
    const std::streampos here = stream.tellg();
    if (here == std::streampos(-1))
        return -1;
    stream.seekg(0, std::ios::end);
    const std::streampos end = stream.tellg();
    stream.seekg(here);
    if (end == std::streampos(-1) || !stream)
        return -1;
    // A position beyond the end counts as 0 bytes left, since a negative result would read as
    // "cannot seek".
    return end >= here ? std::int64_t(end - here) : 0;
}

std::vector<std::uint8_t> readRemaining(std::istream &stream)
{
    std::vector<std::uint8_t> data;
    readRemaining(stream, data);
    return data;
}

void readRemaining(std::istream &stream, std::vector<std::uint8_t> &data)
{
    data.clear();
    const std::int64_t known = remainingBytes(stream);
    if (known >= 0) {
        if (std::uint64_t(known) > kMaxRasterInputBytes)
            throw RasterError(raster_msg::kImageTooLarge);
        data.resize(std::size_t(known));
        stream.read(reinterpret_cast<char *>(data.data()), std::streamsize(known));
        // Trims the buffer to what really arrived, in case the stream delivers less than it
        // measured.
        data.resize(std::size_t(stream.gcount()));
        stream.clear();
        return;
    }
    // A stream that cannot tell its size is read in pieces up to the cap.
    char chunk[65536];
    while (stream) {
        stream.read(chunk, sizeof chunk);
        const std::streamsize got = stream.gcount();
        // The last piece is usually short and sets the error bits, yet its bytes still count, so
        // gcount() decides here and not the stream state.
        if (got <= 0)
            break;
        if (data.size() + std::size_t(got) > kMaxRasterInputBytes)
            throw RasterError(raster_msg::kImageTooLarge);
        data.insert(data.end(), chunk, chunk + got);
    }
    stream.clear();
}

std::int64_t checkPictureSize(std::int64_t width, std::int64_t height)
{
    // Each side is compared with the cap first, so an absurd value from a header ends the test
    // before the product is formed.
    if (width <= 0 || height <= 0 || width > Bitmap32::kMaxPixels || height > Bitmap32::kMaxPixels ||
        width * height > Bitmap32::kMaxPixels)
        throw RasterError(raster_msg::kImageTooLarge);
    return width * height;
}

void writeFileAtomically(const std::string &fileName, const std::function<void(const std::string &)> &write)
{
    namespace fs = std::filesystem;
    const fs::path target(fileName);
    fs::path dir = target.parent_path();
    // A bare file name has no parent path. The temporary file must lie in the target's own
    // directory, because rename() cannot cross file systems.
    if (dir.empty())
        dir = ".";
    std::string hidden(1, '.');
    hidden += target.filename().string();
    hidden += ".XXXXXX";
    const std::string pattern = (dir / hidden).string();
    // mkstemp() overwrites the X characters in place, so it needs a writable, null-terminated
    // buffer. For "a/pic.png" the pattern is "a/.pic.png.XXXXXX".
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        throw RasterError(rasterMessage(raster_msg::kCannotWriteFile, fileName));
    // mkstemp makes the file private; a picture gets the mode of the file it replaces,
    // or the usual one for a new file.
    std::error_code ec;
    const fs::file_status old = fs::status(target, ec);
    ::fchmod(fd, !ec && fs::exists(old) ? static_cast<mode_t>(old.permissions()) & 07777 : 0644);
    ::close(fd);
    const std::string temp(name.data());
    try {
        write(temp);
        // The data must reach the disk before the new name does, or a crash after the rename could
        // leave an empty or partial picture under fileName.
        const int sync = ::open(temp.c_str(), O_RDONLY);
        if (sync < 0)
            throw RasterError(rasterMessage(raster_msg::kCannotWriteFile, fileName));
        const bool synced = ::fsync(sync) == 0;
        ::close(sync);
        if (!synced || std::rename(temp.c_str(), fileName.c_str()) != 0)
            throw RasterError(rasterMessage(raster_msg::kCannotWriteFile, fileName));
    } catch (...) {
        ::unlink(temp.c_str());
        throw;
    }
    // Make the rename itself durable.
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    // The picture is already in place here, so a directory that cannot be opened is not reported
    // as a failure.
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

void writeStreamFileAtomically(const std::string &fileName, const std::function<void(std::ostream &)> &write)
{
    writeFileAtomically(fileName, [&](const std::string &temp) {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out)
            throw RasterError(rasterMessage(raster_msg::kCannotWriteFile, fileName));
        write(out);
        // Pushes out buffered bytes while an error, such as a full disk, can still be seen. The
        // destructor closes the file without reporting one.
        out.flush();
        if (!out)
            throw RasterError(rasterMessage(raster_msg::kCannotWriteFile, fileName));
    });
}

} // namespace vellora
