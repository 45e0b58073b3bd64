/*
 * Decodes and encodes GIF through giflib, working on memory buffers instead of the caller's
 * streams. Reading takes the rest of the stream, walks the records up to the first image and
 * paints its rows through a 256-entry colour table. Writing quantises first, gives one palette
 * index to the transparent pixels, encodes into a vector and copies that to the stream at the end.
 * The giflib objects live in small handles, so a thrown error still closes them.
 */
#include "raster/gif_format.h"

#include "raster/palette_quantizer.h"
#include "raster/raster_error.h"
#include "raster/raster_io.h"

#include <algorithm>
#include <cstring>
#include <istream>
#include <ostream>
#include <vector>

#include <gif_lib.h>

namespace vellora {

namespace {

constexpr int kMaxGifSide = 65535;

[[noreturn]] void gifFailure(int code)
{
    // GifErrorString returns null for a code it does not know, hence the fallback text.
    const char *text = GifErrorString(code);
    throw RasterError(std::string("GIF: ") + (text ? text : "invalid data"));
}

// Read cursor that giflib carries in UserData. pos never passes size, so size - pos cannot wrap.
struct MemoryInput {
    const std::uint8_t *data;
    std::size_t size;
    std::size_t pos;
};

int readMemory(GifFileType *gif, GifByteType *out, int length)
{
    auto *in = static_cast<MemoryInput *>(gif->UserData);
    // Hands out at most what is left: with size 10, pos 8 and length 6 it copies 2 bytes. The
    // short count tells giflib that the data has ended.
    const std::size_t n = std::min<std::size_t>(std::size_t(std::max(length, 0)), in->size - in->pos);
    if (n > 0)
        std::memcpy(out, in->data + in->pos, n);
    in->pos += n;
    return int(n);
}

int writeMemory(GifFileType *gif, const GifByteType *data, int length)
{
    auto *out = static_cast<std::vector<std::uint8_t> *>(gif->UserData);
    // An exception must not travel through giflib's C code, so a failed allocation is turned into
    // a short count.
    try {
        out->insert(out->end(), data, data + length);
    } catch (...) {
        return 0; // giflib then reports a write failure
    }
    return length;
}

struct DecoderHandle {
    GifFileType *gif = nullptr;
    ~DecoderHandle()
    {
        int err = 0;
        if (gif)
            DGifCloseFile(gif, &err);
    }
};

// The map is held apart from the file because EGifPutScreenDesc copies it, which leaves this one
// for us to free.
struct EncoderHandle {
    GifFileType *gif = nullptr;
    ColorMapObject *map = nullptr;
    ~EncoderHandle()
    {
        int err = 0;
        if (gif)
            EGifCloseFile(gif, &err);
        if (map)
            GifFreeMapObject(map);
    }
    // Finishes the file; the handle then owns nothing but the map.
    void close()
    {
        int err = 0;
        GifFileType *g = gif;
        // Cleared before the call, so that the destructor cannot close the same file again when
        // gifFailure throws.
        gif = nullptr;
        if (EGifCloseFile(g, &err) == GIF_ERROR)
            gifFailure(err);
    }
};

std::unique_ptr<Raster> createGif() { return std::make_unique<GifFormat>(); }

} // namespace

const RasterClass kGifFormatClass{"TdtpGifFormat", &createGif, &canReadAnything};

GifFormat::GifFormat() : Raster(kGifFormatClass) {}

void GifFormat::readStream(std::istream *stream, Bitmap32 &bitmap, int page, MaxSize)
{
    if (!stream)
        throw RasterError(raster_msg::kStreamUnassigned);
    requireFirstPage(page);
    const std::vector<std::uint8_t> data = readRemaining(*stream);
    MemoryInput input{data.data(), data.size(), 0};
    int err = 0;
    DecoderHandle handle;
    handle.gif = DGifOpen(&input, readMemory, &err);
    if (!handle.gif)
        gifFailure(err);
    GifFileType *gif = handle.gif;

    // -1 equals no pixel index (0 to 255), so every pixel is painted unless a graphic control
    // block names a transparent one.
    int transparent = -1;
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR)
            gifFailure(gif->Error);
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType *ext = nullptr;
            if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR)
                gifFailure(gif->Error);
            // ext[0] is the length of the block and its data starts at ext[1]: flags, two delay
            // bytes, then the transparent index in ext[4]. A later block without the flag cancels
            // an earlier index.
            if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4)
                transparent = (ext[1] & 1) ? ext[4] : -1;
            // The remaining sub-blocks have to be consumed before the next record type can be
            // read.
            while (ext) {
                if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR)
                    gifFailure(gif->Error);
            }
            continue;
        }
        // Reaching the end record here means that the file holds no image.
        if (type != IMAGE_DESC_RECORD_TYPE)
            gifFailure(D_GIF_ERR_NO_IMAG_DSCR);
        if (DGifGetImageDesc(gif) == GIF_ERROR)
            gifFailure(gif->Error);
        break;
    }

    const GifImageDesc &frame = gif->Image;
    if (frame.Left < 0 || frame.Top < 0 || frame.Width < 0 || frame.Height < 0 || frame.Width > kMaxGifSide ||
        frame.Height > kMaxGifSide)
        gifFailure(D_GIF_ERR_WRONG_RECORD);
    std::int64_t w = gif->SWidth, h = gif->SHeight;
    // Without a usable screen size the picture reaches to the far edge of the frame: Left 5 and
    // Width 20 give 25.
    if (w <= 0 || h <= 0) {
        w = std::int64_t(frame.Left) + frame.Width;
        h = std::int64_t(frame.Top) + frame.Height;
    }
    checkPictureSize(w, h);
    // The frame's own colour map takes precedence over the global one.
    const ColorMapObject *map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    if (!map)
        gifFailure(D_GIF_ERR_NO_COLOR_MAP);
    // A full 256 entries, so that any index byte stays in range even with a shorter map; the
    // entries beyond the map are black.
    std::array<Color32, 256> colors;
    colors.fill(kBlack32);
    for (int i = 0; i < std::min(map->ColorCount, 256); ++i)
        colors[std::size_t(i)] = color32(map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue);

    m_width = int(w);
    m_height = int(h);
    // Unpainted pixels are transparent white.
    bitmap.setSize(int(w), int(h));
    bitmap.clear(0x00FFFFFFu);
    std::vector<GifPixelType> line(std::size_t(std::max(frame.Width, 1)));
    auto drawRow = [&](int row) {
        // The line is decoded even when it falls below the picture, because giflib delivers rows
        // strictly in sequence.
        if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR)
            gifFailure(gif->Error);
        const std::int64_t y = std::int64_t(frame.Top) + row;
        if (y >= h)
            return;
        Color32 *dst = bitmap.scanLine(int(y));
        for (int x = 0; x < frame.Width; ++x) {
            const std::int64_t px = std::int64_t(frame.Left) + x;
            if (px >= w)
                break;
            if (line[std::size_t(x)] != transparent)
                dst[px] = colors[line[std::size_t(x)]];
        }
    };
    if (frame.Width > 0) {
        if (frame.Interlace) {
            // Interlaced rows arrive in four passes. For a height of 10 these are 0, 8; then 4;
            // then 2, 6; then 1, 3, 5, 7, 9.
            static constexpr int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass)
                for (int row = start[pass]; row < frame.Height; row += step[pass])
                    drawRow(row);
        } else {
            for (int row = 0; row < frame.Height; ++row)
                drawRow(row);
        }
    }
}

void GifFormat::writeStream(std::ostream *stream, const Bitmap32 &bitmap)
{
    if (!stream)
        throw RasterError(raster_msg::kStreamUnassigned);
    if (bitmap.isEmpty() || bitmap.width() > kMaxGifSide || bitmap.height() > kMaxGifSide)
        throw RasterError(raster_msg::kImageTooLarge);
    PalettePicture picture = quantizeToPalette(bitmap, m_alphaThreshold);

    // Only pixels at or above the threshold count as uses, since the others get the transparent
    // index whatever the quantiser chose for them.
    std::array<std::uint64_t, 256> used{};
    const std::size_t n = picture.indices.size();
    const Color32 *px = bitmap.bits();
    for (std::size_t i = 0; i < n; ++i)
        if (alphaOf(px[i]) >= m_alphaThreshold)
            ++used[picture.indices[i]];
    // The first unused entry, else the least used one.
    const std::size_t transparent = std::size_t(std::min_element(used.begin(), used.end()) - used.begin());
    bool anyTransparent = false;
    for (std::size_t i = 0; i < n; ++i)
        if (alphaOf(px[i]) < m_alphaThreshold) {
            picture.indices[i] = std::uint8_t(transparent);
            anyTransparent = true;
        }
    // The entry is recoloured only when some pixel uses it as transparent. Red sits in the low
    // byte: 0x00FF8000 gives red 0, green 128, blue 255.
    if (anyTransparent)
        picture.palette[transparent] =
            color32(m_transparentColor & 0xFF, (m_transparentColor >> 8) & 0xFF, (m_transparentColor >> 16) & 0xFF);

    // The encoded file is collected here, so a giflib error leaves the caller's stream untouched.
    std::vector<std::uint8_t> out;
    int err = 0;
    EncoderHandle handle;
    GifColorType colors[256];
    for (std::size_t i = 0; i < 256; ++i)
        colors[i] = {GifByteType(redOf(picture.palette[i])), GifByteType(greenOf(picture.palette[i])),
                     GifByteType(blueOf(picture.palette[i]))};
    handle.map = GifMakeMapObject(256, colors);
    handle.gif = EGifOpen(&out, writeMemory, &err);
    if (!handle.map || !handle.gif)
        gifFailure(err ? err : E_GIF_ERR_NOT_ENOUGH_MEM);
    GifFileType *gif = handle.gif;
    // Graphic control blocks belong to GIF89a, and the version is written along with the screen
    // descriptor, so it must be set before that.
    EGifSetGifVersion(gif, true);
    if (EGifPutScreenDesc(gif, bitmap.width(), bitmap.height(), 8, 0, handle.map) == GIF_ERROR)
        gifFailure(gif->Error);
    if (anyTransparent) {
        // Flag bit 0 says that the last byte is a transparent index; the two zeros between are the
        // delay.
        const GifByteType control[4] = {0x01, 0, 0, GifByteType(transparent)};
        if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control) == GIF_ERROR)
            gifFailure(gif->Error);
    }
    if (EGifPutImageDesc(gif, 0, 0, bitmap.width(), bitmap.height(), false, nullptr) == GIF_ERROR)
        gifFailure(gif->Error);
    for (int y = 0; y < bitmap.height(); ++y)
        if (EGifPutLine(gif, picture.indices.data() + std::size_t(y) * std::size_t(bitmap.width()), bitmap.width()) ==
            GIF_ERROR)
            gifFailure(gif->Error);
    // Closing writes the trailer into out, so it has to come before the copy to the stream.
    handle.close();
    stream->write(reinterpret_cast<const char *>(out.data()), std::streamsize(out.size()));
    if (!*stream)
        throw RasterError(raster_msg::kStreamWriteFailed);
}

} // namespace vellora
