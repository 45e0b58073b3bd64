// The inline compressed picture form of older files: byte planes, block-coded, in Base64.
#include "model/page.h"

#include "base/base64.h"
#include "model/document.h"
#include "model/xml.h"
#include "raster/block_codec.h"
#include "raster/bmp_format.h"

#include <cstring>

namespace vellora {

namespace {

constexpr const char *kInlineDamaged = "Inline picture is damaged";
// The largest bitmap stream there can be: the pixel cap of a bitmap plus its header.
constexpr std::int64_t kMaxSourceSize = Bitmap32::kMaxPixels * 4 + 8;

// Both directions call this first, so a zero count never reaches the division by k and the loops
// below see 1 to 8 planes.
void checkElementSize(int k)
{
    if (k < 1 || k > 8)
        throw DocumentError("Invalid element size");
}

// Builds the value from single bytes, lowest first, so the result depends on neither the machine's
// byte order nor the pointer's alignment. Each byte is widened to unsigned before its shift, which
// keeps the top byte out of a sign bit.
std::uint32_t getLe32(const std::uint8_t *p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

// A 32-bit bitmap stream: width, height (32-bit each), then the pixels row by row.
Bitmap32 readBitmapStream(const std::vector<std::uint8_t> &bytes)
{
    Bitmap32 out;
    // Two stream forms arrive here: one opening with "BM" goes to the BMP decoder, the rest is
    // read as the raw size-and-pixels form.
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') {
        BmpFormat::decode(bytes.data(), bytes.size(), out);
        return out;
    }
    if (bytes.size() < 8)
        throw DocumentError(kInlineDamaged);
    // The sizes pass through a signed 32-bit type, so a stored value with its top bit set turns
    // negative and is refused below. Holding them in 64 bits keeps w * h from overflowing.
    const std::int64_t w = std::int32_t(getLe32(bytes.data())), h = std::int32_t(getLe32(bytes.data() + 4));
    // The pixel cap is tested before w * h * 4 is formed, so that product stays small; the pixels
    // must then fill the rest of the stream exactly.
    if (w <= 0 || h <= 0 || w * h > Bitmap32::kMaxPixels || std::uint64_t(w * h * 4) != bytes.size() - 8)
        throw DocumentError(kInlineDamaged);
    out.setSize(int(w), int(h));
    std::memcpy(out.bits(), bytes.data() + 8, std::size_t(w * h * 4));
    return out;
}

} // namespace

bool isInlineImageElement(const XmlElement &element) { return bool(element.child("SourceSize")); }

Bitmap32 decodeInlineImage(const XmlElement &element, int k)
{
    checkElementSize(k);
    const std::int64_t sourceSize = element.readInt("SourceSize", 0);
    const std::int64_t compressedSize = element.readInt("CompressedSize", 0);
    // Refused before the buffer is touched, because sourceSize is handed to expandBlock as the
    // size of the expanded data.
    if (sourceSize <= 0 || compressedSize <= 0 || sourceSize > kMaxSourceSize)
        throw DocumentError(kInlineDamaged);
    const XmlElement buffer = element.child("Buffer");
    // The stated size must be what the Base64 text holds, checked before decoding it.
    if (!buffer || base64DecodedLength(buffer.text()) != std::uint64_t(compressedSize))
        throw DocumentError(kInlineDamaged);
    const std::vector<std::uint8_t> block = base64Decode(buffer.text());
    const std::vector<std::uint8_t> planes = expandBlock(block.data(), block.size(), std::size_t(sourceSize));
    if (planes.size() != std::size_t(sourceSize))
        throw DocumentError(kInlineDamaged);
    // r is the number of whole k-byte elements. With n = 12 and k = 8, r is 1: eight bytes are
    // regrouped and the last four lie outside the planes.
    const std::size_t n = planes.size(), r = n / std::size_t(k);
    std::vector<std::uint8_t> bytes(n);
    // Plane j holds byte j of each element. For n = 12 and k = 4, r is 3, and planes[4] (j = 1, i
    // = 1) returns to bytes[5].
    for (std::size_t j = 0; j < std::size_t(k); ++j)
        for (std::size_t i = 0; i < r; ++i)
            bytes[i * k + j] = planes[j * r + i];
    // The n % k bytes after the last whole element were stored in their plain order.
    std::copy(planes.begin() + std::ptrdiff_t(r * k), planes.end(), bytes.begin() + std::ptrdiff_t(r * k));
    return readBitmapStream(bytes);
}

void encodeInlineImage(const Bitmap32 &bitmap, XmlElement &element, int k)
{
    checkElementSize(k);
    const std::size_t pixels = std::size_t(bitmap.width()) * std::size_t(bitmap.height());
    std::vector<std::uint8_t> bytes(8 + pixels * 4);
    const std::uint32_t w = std::uint32_t(bitmap.width()), h = std::uint32_t(bitmap.height());
    // Lowest byte first, the order getLe32 reads back.
    for (int i = 0; i < 4; ++i) {
        bytes[std::size_t(i)] = std::uint8_t(w >> (8 * i));
        bytes[std::size_t(4 + i)] = std::uint8_t(h >> (8 * i));
    }
    if (pixels)
        std::memcpy(bytes.data() + 8, bitmap.bits(), pixels * 4);
    // The exact inverse of the regrouping in decodeInlineImage. The plane count is not written to
    // the element, so the reader must pass the same k.
    const std::size_t n = bytes.size(), r = n / std::size_t(k);
    std::vector<std::uint8_t> planes(n);
    for (std::size_t j = 0; j < std::size_t(k); ++j)
        for (std::size_t i = 0; i < r; ++i)
            planes[j * r + i] = bytes[i * k + j];
    std::copy(bytes.begin() + std::ptrdiff_t(r * k), bytes.end(), planes.begin() + std::ptrdiff_t(r * k));
    const std::vector<std::uint8_t> block = compressBlock(planes.data(), planes.size());
    element.writeInt("SourceSize", std::int32_t(n), 0);
    // Counts the block's bytes before Base64, which is what the decoder compares with the decoded
    // length of the text.
    element.writeInt("CompressedSize", std::int32_t(block.size()), 0);
    element.childOrAdd("Buffer").setText(base64Encode(block, 76));
}

} // namespace vellora
