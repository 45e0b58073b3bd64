/*
 * Turns the bytes of a WMF or EMF into an index of records plus a natural picture size. Parsing
 * copies the bytes, picks the format from the header and walks the record chain, storing offsets
 * instead of copies. Every size is checked against the bytes left before the walk moves on, so
 * later record lookups can build their views without checking again. The end record is kept as the
 * last entry, and a chain that runs out of data without one is accepted.
 */
#include "metafile/metafile.h"

#include <cmath>
#include <cstdlib>

namespace vellora {

namespace {

constexpr std::uint32_t kEmfSignature = 0x464D4520; // " EMF"
constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr std::size_t kEmfHeaderSize = 88;
constexpr std::size_t kPlaceableSize = 22;
constexpr std::size_t kWmfHeaderSize = 18;
constexpr std::uint32_t kEmrEof = 14;
constexpr std::uint32_t kWmfSetWindowExt = 0x020C;

// 25.4 mm gives 150 pixels. Zero, negative, non-finite or huge results become 0, the value for an
// unknown size, which also keeps the conversion to int in range.
int pixelsAt150(double mm)
{
    const double px = mm * 150.0 / 25.4;
    if (!std::isfinite(px) || px <= 0 || px > 1e7)
        return 0;
    return int(std::lround(px));
}

// The header gives its own length in 16-bit words: 9 words are the 18 bytes of kWmfHeaderSize.
bool isWmfHeader(const RecordBytes &b, std::size_t at)
{
    return b.has(at, kWmfHeaderSize) && (b.u16(at) == 1 || b.u16(at) == 2) && b.u16(at + 2) == 9;
}

} // namespace

// Looks at the header only, so parse can still throw for data accepted here.
bool Metafile::looksLikeMetafile(std::span<const std::uint8_t> bytes)
{
    const RecordBytes b(bytes.data(), bytes.size());
    if (b.has(0, kEmfHeaderSize) && b.u32(0) == 1 && b.u32(40) == kEmfSignature)
        return true;
    if (b.has(0, 4) && b.u32(0) == kPlaceableKey)
        return true;
    return isWmfHeader(b, 0);
}

Metafile Metafile::parse(std::span<const std::uint8_t> bytes)
{
    // Entries hold 32-bit offsets and sizes; this limit makes every position in the data fit.
    if (bytes.size() > 0xFFFFFFF0u)
        throw MetafileError(metafile_msg::kNotMetafile);
    Metafile m;
    m.m_bytes.assign(bytes.begin(), bytes.end());
    const RecordBytes b(m.m_bytes.data(), m.m_bytes.size());
    if (b.has(0, kEmfHeaderSize) && b.u32(0) == 1 && b.u32(40) == kEmfSignature)
        m.parseEmf();
    else
        m.parseWmf();
    return m;
}

// The returned views point into m_bytes and are valid only while this metafile keeps them. An
// index past the end throws std::out_of_range.
MetafileRecord Metafile::record(std::size_t index) const
{
    const Entry &e = m_records.at(index);
    const std::uint8_t *base = m_bytes.data();
    return {e.type, RecordBytes(base + e.paramOffset, e.offset + e.size - e.paramOffset),
            RecordBytes(base + e.offset, e.size)};
}

void Metafile::parseEmf()
{
    m_kind = MetafileKind::Emf;
    const RecordBytes b(m_bytes.data(), m_bytes.size());
    const std::uint32_t headerSize = b.u32(4);
    if (headerSize < kEmfHeaderSize || headerSize > b.size())
        throw MetafileError(metafile_msg::kDamaged);
    m_bounds = {double(b.i32(8)), double(b.i32(12)), double(b.i32(16)), double(b.i32(20))};
    m_frame = {double(b.i32(24)), double(b.i32(28)), double(b.i32(32)), double(b.i32(36))};
    m_handles = b.u16(56);
    const std::int32_t dpx = b.i32(72), dpy = b.i32(76), dmx = b.i32(80), dmy = b.i32(84);
    // The device size is taken only when all four values are positive; otherwise the defaults of 1
    // stay, so the divisions below never divide by zero.
    if (dpx > 0 && dpy > 0 && dmx > 0 && dmy > 0) {
        m_devicePx[0] = dpx;
        m_devicePx[1] = dpy;
        m_deviceMm[0] = dmx;
        m_deviceMm[1] = dmy;
    }
    // The walk starts at 0 because the EMF header is itself the first record.
    std::size_t offset = 0;
    while (offset + 8 <= b.size()) {
        const std::uint32_t type = b.u32(offset), size = b.u32(offset + 4);
        // The minimum of 8 covers the type and size fields and makes each step move forward.
        if (size < 8 || size % 4 != 0 || size > b.size() - offset)
            throw MetafileError(metafile_msg::kDamaged);
        m_records.push_back({type, std::uint32_t(offset), size, std::uint32_t(offset + 8)});
        if (type == kEmrEof)
            break;
        offset += size;
    }
    // The frame is in 0.01 mm: a width of 2540 is 25.4 mm, or 150 pixels. Without a usable frame
    // the device bounds are converted through the reference device instead.
    const double fw = (m_frame.right - m_frame.left) / 100.0, fh = (m_frame.bottom - m_frame.top) / 100.0;
    if (fw > 0 && fh > 0) {
        m_widthPixels = pixelsAt150(fw);
        m_heightPixels = pixelsAt150(fh);
    } else {
        m_widthPixels = pixelsAt150((m_bounds.right - m_bounds.left) * m_deviceMm[0] / m_devicePx[0]);
        m_heightPixels = pixelsAt150((m_bounds.bottom - m_bounds.top) * m_deviceMm[1] / m_devicePx[1]);
    }
}

void Metafile::parseWmf()
{
    m_kind = MetafileKind::Wmf;
    const RecordBytes b(m_bytes.data(), m_bytes.size());
    std::size_t header = 0;
    if (b.has(0, 4) && b.u32(0) == kPlaceableKey) {
        if (!b.has(0, kPlaceableSize))
            throw MetafileError(metafile_msg::kNotMetafile);
        m_bounds = {double(b.i16(6)), double(b.i16(8)), double(b.i16(10)), double(b.i16(12))};
        m_unitsPerInch = b.u16(14);
        header = kPlaceableSize;
    }
    if (!isWmfHeader(b, header))
        throw MetafileError(metafile_msg::kNotMetafile);
    m_handles = b.u16(header + 10);
    std::size_t offset = header + kWmfHeaderSize;
    double extX = 0, extY = 0;
    while (offset + 6 <= b.size()) {
        // WMF sizes count 16-bit words; doubling in 64 bits cannot wrap.
        const std::uint64_t size = std::uint64_t(b.u32(offset)) * 2;
        const std::uint16_t function = b.u16(offset + 4);
        if (size < 6 || size > b.size() - offset)
            throw MetafileError(metafile_msg::kDamaged);
        m_records.push_back({function, std::uint32_t(offset), std::uint32_t(size), std::uint32_t(offset + 6)});
        if (function == 0)
            break;
        // The first extent with a non-zero width wins. The height is stored before the width.
        if (function == kWmfSetWindowExt && size >= 10 && extX == 0) {
            extY = std::abs(double(b.i16(offset + 6)));
            extX = std::abs(double(b.i16(offset + 8)));
        }
        offset += size;
    }
    if (m_unitsPerInch > 0) {
        // A box 2880 units wide at 1440 units per inch is 50.8 mm, or 300 pixels.
        m_widthPixels = pixelsAt150(std::abs(m_bounds.right - m_bounds.left) * 25.4 / m_unitsPerInch);
        m_heightPixels = pixelsAt150(std::abs(m_bounds.bottom - m_bounds.top) * 25.4 / m_unitsPerInch);
    } else {
        // Without a placeable header the window's logical units count as screen pixels.
        m_widthPixels = pixelsAt150(extX * 25.4 / 96);
        m_heightPixels = pixelsAt150(extY * 25.4 / 96);
        m_bounds = {0, 0, extX, extY};
    }
}

} // namespace vellora
