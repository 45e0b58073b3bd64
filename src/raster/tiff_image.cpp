/*
 * Decodes one page of a TIFF into a 32-bit bitmap through libtiff. A file is opened as a stream, a
 * stream is read into a byte buffer, and both paths end in readMemory, which lets libtiff work on
 * that buffer through callbacks. One MemoryFile holds the read position and the error messages, so
 * it has to outlive the libtiff handle. With VELLORA_WITH_TIFF set to 0 the class still exists,
 * but reading throws kLibraryNotLoaded.
 */
#include "raster/tiff_image.h"

#include "raster/raster_error.h"
#include "raster/raster_io.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <istream>

#ifndef VELLORA_WITH_TIFF
#define VELLORA_WITH_TIFF 1
#endif

#if VELLORA_WITH_TIFF
#include <tiffio.h>
#endif

namespace vellora {

namespace {

std::unique_ptr<Raster> createTiff() { return std::make_unique<TiffImage>(); }

#if VELLORA_WITH_TIFF

// One GiB for a single libtiff allocation, so that a damaged size field ends in an error instead
// of a huge request.
constexpr tmsize_t kMaxSingleAllocation = tmsize_t(1) << 30;
constexpr int kMaxPages = 65535;

// Borrows the caller's bytes, which must stay alive until the handle is closed. pos may lie beyond
// size.
struct MemoryFile {
    const std::uint8_t *data;
    std::size_t size;
    std::uint64_t pos = 0;
    std::vector<std::string> errors;
};

tmsize_t memRead(thandle_t handle, void *buffer, tmsize_t length)
{
    auto *f = static_cast<MemoryFile *>(handle);
    // The position test has to come before the subtraction, which is unsigned and would wrap. With
    // 100 bytes and pos 90, a request for 20 returns 10; at pos 120 it returns 0.
    if (length <= 0 || f->pos >= f->size)
        return 0;
    const std::size_t n = std::min<std::size_t>(std::size_t(length), f->size - std::size_t(f->pos));
    std::memcpy(buffer, f->data + f->pos, n);
    f->pos += n;
    return tmsize_t(n);
}

tmsize_t memWrite(thandle_t, void *, tmsize_t) { return 0; }

// A negative relative offset arrives as a wrapped unsigned value, and the addition wraps it back:
// from pos 100, an offset of -4 gives 96.
toff_t memSeek(thandle_t handle, toff_t offset, int whence)
{
    auto *f = static_cast<MemoryFile *>(handle);
    std::uint64_t base = 0;
    if (whence == SEEK_CUR)
        base = f->pos;
    else if (whence == SEEK_END)
        base = f->size;
    // Positions beyond the data are allowed (reads there return nothing), as for files.
    f->pos = base + offset;
    return f->pos;
}

int memClose(thandle_t) { return 0; }
toff_t memSize(thandle_t handle) { return static_cast<MemoryFile *>(handle)->size; }
// Returning 0 tells libtiff that no mapping is available, so it fetches data through memRead.
int noMap(thandle_t, void **, toff_t *) { return 0; }
void noUnmap(thandle_t, void *, toff_t) {}

// Keeps at most 16 messages, each cut to 511 characters. Returning 1 marks the message as handled,
// which keeps it from libtiff's global handler.
int collectError(TIFF *, void *user, const char *module, const char *format, va_list args)
{
    auto *f = static_cast<MemoryFile *>(user);
    if (f->errors.size() < 16) {
        char text[512];
        std::vsnprintf(text, sizeof text, format, args);
        f->errors.push_back(std::string(module ? module : "TIFF") + ": " + text);
    }
    return 1;
}

int ignoreWarning(TIFF *, void *, const char *, const char *, va_list) { return 1; }

// One error for a damaged file, carrying what the library said first.
[[noreturn]] void reportErrors(const MemoryFile &f)
{
    throw RasterError(f.errors.empty() ? std::string(raster_msg::kImageCorrupted) : f.errors.front());
}

// Closes the handle when readMemory throws as well. It is declared after the file and the options
// there, so it is destroyed before them.
struct TiffHandle {
    TIFF *tif = nullptr;
    ~TiffHandle()
    {
        if (tif)
            TIFFClose(tif);
    }
};

struct OptionsHandle {
    TIFFOpenOptions *options = TIFFOpenOptionsAlloc();
    ~OptionsHandle() { TIFFOpenOptionsFree(options); }
};

#endif

} // namespace

const RasterClass kTiffImageClass{"TTifImage", &createTiff, &canReadAnything};

TiffImage::TiffImage() : Raster(kTiffImageClass) {}

bool TiffImage::isAvailable() { return VELLORA_WITH_TIFF != 0; }

void TiffImage::readFile(const std::string &fileName, Bitmap32 &bitmap, int page, MaxSize maxSize)
{
    if (!isAvailable())
        throw RasterError(raster_msg::kLibraryNotLoaded);
    std::ifstream in(fileName, std::ios::binary);
    if (!in)
        throw RasterError(rasterMessage(raster_msg::kCannotOpenFile, fileName));
    readStream(&in, bitmap, page, maxSize);
    // tellg returns -1 while the fail bit is set, which reading to the end can cause.
    in.clear();
    m_byteCount = std::int64_t(in.tellg());
}

void TiffImage::readStream(std::istream *stream, Bitmap32 &bitmap, int page, MaxSize)
{
    if (!isAvailable())
        throw RasterError(raster_msg::kLibraryNotLoaded);
    if (!stream)
        throw RasterError(raster_msg::kStreamUnassigned);
    const std::vector<std::uint8_t> data = readRemaining(*stream);
    readMemory(data.data(), data.size(), bitmap, page);
}

#if VELLORA_WITH_TIFF

void TiffImage::readMemory(const std::uint8_t *data, std::size_t size, Bitmap32 &bitmap, int page)
{
    MemoryFile file{data, size, 0, {}};
    OptionsHandle options;
    if (!options.options)
        throw RasterError(raster_msg::kImageTooLarge);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.options, kMaxSingleAllocation);
    TIFFOpenOptionsSetErrorHandlerExtR(options.options, collectError, &file);
    TIFFOpenOptionsSetWarningHandlerExtR(options.options, ignoreWarning, &file);
    TiffHandle handle;
    handle.tif = TIFFClientOpenExt("TIFF", "rm", &file, memRead, memWrite, memSeek, memClose, memSize, noMap, noUnmap,
                                   options.options);
    if (!handle.tif)
        reportErrors(file);
    TIFF *tif = handle.tif;

    // Opening has already read the first directory, so the count starts at one and grows with each
    // further directory that can be read.
    int pages = 1;
    while (pages < kMaxPages && TIFFReadDirectory(tif))
        ++pages;
    m_pageCount = pages;
    if (page < 0 || page >= pages)
        throw RasterError(raster_msg::kNonExistingPage);
    // Complaints from walking the other directories must not fail the page asked for, so only
    // errors from here on count.
    file.errors.clear();
    if (!TIFFSetDirectory(tif, tdir_t(page)))
        reportErrors(file);

    // TIFFGetField leaves its target alone when the tag is absent, so a missing size reaches the
    // check as 0.
    std::uint32_t w = 0, h = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    checkPictureSize(w, h);
    m_width = int(w);
    m_height = int(h);
    bitmap.setSize(int(w), int(h));
    // Read straight into the bitmap, top row first; libtiff's ABGR words become ARGB.
    const bool complete = TIFFReadRGBAImageOriented(tif, w, h, reinterpret_cast<std::uint32_t *>(bitmap.bits()),
                                                    ORIENTATION_TOPLEFT, 0) != 0;
    // Runs before the error check, so a partly decoded picture has its channels in order too when
    // the exception leaves.
    Color32 *px = bitmap.bits();
    const std::size_t n = std::size_t(w) * h;
    for (std::size_t i = 0; i < n; ++i) {
        const Color32 c = px[i];
        // Alpha and green stay while red and blue trade places: 0xFF112233 becomes 0xFF332211.
        px[i] = (c & 0xFF00FF00u) | ((c & 0xFF) << 16) | ((c >> 16) & 0xFF);
    }
    if (!complete || !file.errors.empty())
        reportErrors(file);
}

#else

void TiffImage::readMemory(const std::uint8_t *, std::size_t, Bitmap32 &, int)
{
    throw RasterError(raster_msg::kLibraryNotLoaded);
}

#endif

} // namespace vellora
