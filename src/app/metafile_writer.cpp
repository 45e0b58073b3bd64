/*
 * Builds Windows metafiles in memory, as 32-bit EMF through one class and 16-bit WMF through the
 * other. Each drawing call appends one complete record to a byte vector, so the order of calls is
 * the order of playback, and nothing is drawn here. Objects are created first and then named by
 * the number the create call returned. Sizes and counts that are known only at the end are
 * gathered along the way and written by finish(), which therefore has to be the last call on a
 * writer.
 */
#include "app/metafile_writer.h"

#include "metafile/emf_records.h"

#include <cmath>
#include <cstring>

namespace vellora {

namespace {

// The reference device of the files we write: 3.78 pixels per millimetre (96 DPI).
constexpr std::int32_t kDevicePixels = 3780;
constexpr std::int32_t kDeviceMm = 1000;

// Overwrites four bytes already in the buffer, low byte first; the range at to at + 3 must exist.
// It fills in sizes and totals that were written as zero.
void put32(std::vector<std::uint8_t> &b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}

} // namespace

// ---- EMF ----------------------------------------------------------------------------------------

EmfWriter::EmfWriter(double widthMm, double heightMm, std::int32_t logicalWidth, std::int32_t logicalHeight)
{
    // Gives 3.78, so a picture 50 mm wide becomes 189 device pixels.
    const double pxPerMm = double(kDevicePixels) / kDeviceMm;
    m_devW = std::int32_t(std::lround(widthMm * pxPerMm));
    m_devH = std::int32_t(std::lround(heightMm * pxPerMm));
    begin(emrHeader);
    box(0, 0, m_devW, m_devH);
    // The same picture in hundredths of a millimetre: 50 mm gives 5000. The box before it is in
    // device pixels.
    box(0, 0, std::int32_t(std::lround(widthMm * 100)), std::int32_t(std::lround(heightMm * 100)));
    // Written low byte first, this comes out as the bytes 20 45 4D 46, which read as the
    // signature.
    u32(0x464D4520); // " EMF"
    u32(0x10000);
    u32(0); // bytes, filled by finish()
    u32(0); // records
    u16(0); // handles
    u16(0);
    u32(0); // no description
    u32(0);
    u32(0); // no palette
    i32(kDevicePixels);
    i32(kDevicePixels);
    i32(kDeviceMm);
    i32(kDeviceMm);
    u32(0); // no pixel format
    u32(0);
    u32(0); // no OpenGL
    // The device size once more, in micrometres. This field ends the header at 108 bytes; adding
    // or removing one before it would move the offsets 48, 52 and 56 that finish() patches.
    i32(kDeviceMm * 1000);
    i32(kDeviceMm * 1000);
    end();
    // The anisotropic mode has to be set before the extents, because GDI ignores extents in its
    // fixed modes. The two extents then stretch the logical size over the device size: with 1000
    // logical units across 189 pixels, x = 1000 lands on pixel 189.
    setMapMode(8);
    setWindowExt(logicalWidth, logicalHeight);
    setViewportExt(m_devW, m_devH);
}

// Opens a record with its type and a zero where the size goes. Only one record can be open at a
// time, since m_recordStart remembers a single position; a method that calls another
// record-writing method must do so before begin() or after end().
void EmfWriter::begin(std::uint32_t type)
{
    m_recordStart = m_bytes.size();
    u32(type);
    u32(0);
}

// Closes the open record: pads it to a multiple of four bytes, as EMF requires, then writes its
// length, header and padding included, into the field begin() left at offset 4. It also counts the
// record for the file header, so every begin() needs exactly one end().
void EmfWriter::end()
{
    while ((m_bytes.size() - m_recordStart) % 4)
        m_bytes.push_back(0);
    put32(m_bytes, m_recordStart + 4, std::uint32_t(m_bytes.size() - m_recordStart));
    ++m_records;
}

void EmfWriter::u32(std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        m_bytes.push_back(std::uint8_t(v >> (8 * i)));
}

void EmfWriter::u16(std::uint16_t v)
{
    m_bytes.push_back(std::uint8_t(v));
    m_bytes.push_back(std::uint8_t(v >> 8));
}

// Copies the bit pattern of the float into an integer, so that the value goes out in the same byte
// order as the rest.
void EmfWriter::f32(float v)
{
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    u32(bits);
}

void EmfWriter::box(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b)
{
    i32(l);
    i32(t);
    i32(r);
    i32(b);
}

// Drawing records carry a bounding box. The whole picture is given rather than the extent of the
// shape, so no caller has to compute one.
void EmfWriter::bounds() { box(0, 0, m_devW, m_devH); }

void EmfWriter::simple(std::uint32_t type, std::uint32_t value)
{
    begin(type);
    u32(value);
    end();
}

void EmfWriter::pair(std::uint32_t type, std::int32_t a, std::int32_t b)
{
    begin(type);
    i32(a);
    i32(b);
    end();
}

// The handle is chosen here and stored in the record, so the player files the pen under that same
// number. Numbers only go up: deleteObject() does not release one for reuse, and finish() takes
// the size of the handle table from the counter.
std::uint32_t EmfWriter::createPen(std::uint32_t style, std::int32_t width, std::uint32_t color)
{
    const std::uint32_t h = m_nextHandle++;
    begin(emrCreatePen);
    u32(h);
    u32(style);
    i32(width);
    // The pen width is stored as a point, of which only x counts.
    i32(0);
    u32(color);
    end();
    return h;
}

std::uint32_t EmfWriter::createBrush(std::uint32_t style, std::uint32_t color, std::uint32_t hatch)
{
    const std::uint32_t h = m_nextHandle++;
    begin(emrCreateBrushIndirect);
    u32(h);
    u32(style);
    u32(color);
    u32(hatch);
    end();
    return h;
}

// Writes a LOGFONTW field by field: five 32-bit values, eight single bytes starting with the
// italic flag, then the name.
std::uint32_t EmfWriter::createFont(std::int32_t height, std::int32_t weight, bool italic, std::u16string_view face,
                                    std::int32_t escapement)
{
    const std::uint32_t h = m_nextHandle++;
    begin(emrExtCreateFontIndirectW);
    u32(h);
    i32(height);
    i32(0);
    i32(escapement);
    // Escapement turns the line of text and orientation the characters; equal values keep the
    // letters upright on a slanted line.
    i32(escapement);
    i32(weight);
    m_bytes.push_back(italic ? 1 : 0);
    for (int i = 0; i < 7; ++i)
        m_bytes.push_back(i == 0 ? 0 : 0);
    // The name field has a fixed 32 units. At most 31 are taken from face, so the last one is
    // always the terminating zero and a longer name is cut.
    for (std::size_t i = 0; i < 32; ++i)
        u16(i < face.size() && i < 31 ? std::uint16_t(face[i]) : 0);
    end();
    return h;
}

void EmfWriter::selectObject(std::uint32_t handle) { simple(emrSelectObject, handle); }
// The high bit marks a stock object of the system, which needs no create record and takes no
// handle from m_nextHandle.
void EmfWriter::selectStock(std::uint32_t index) { simple(emrSelectObject, 0x80000000u | index); }
void EmfWriter::deleteObject(std::uint32_t handle) { simple(emrDeleteObject, handle); }
void EmfWriter::setMapMode(std::uint32_t mode) { simple(emrSetMapMode, mode); }
void EmfWriter::setWindowOrg(std::int32_t x, std::int32_t y) { pair(emrSetWindowOrgEx, x, y); }
void EmfWriter::setWindowExt(std::int32_t x, std::int32_t y) { pair(emrSetWindowExtEx, x, y); }
void EmfWriter::setViewportOrg(std::int32_t x, std::int32_t y) { pair(emrSetViewportOrgEx, x, y); }
void EmfWriter::setViewportExt(std::int32_t x, std::int32_t y) { pair(emrSetViewportExtEx, x, y); }
void EmfWriter::setPolyFillMode(std::uint32_t mode) { simple(emrSetPolyFillMode, mode); }
void EmfWriter::setBkMode(std::uint32_t mode) { simple(emrSetBkMode, mode); }
void EmfWriter::setBkColor(std::uint32_t color) { simple(emrSetBkColor, color); }
void EmfWriter::setTextColor(std::uint32_t color) { simple(emrSetTextColor, color); }
void EmfWriter::setTextAlign(std::uint32_t align) { simple(emrSetTextAlign, align); }

void EmfWriter::saveDc()
{
    begin(emrSaveDc);
    end();
}

// A negative count keeps its bits through the cast: -1, the most recently saved state, is stored
// as 0xFFFFFFFF.
void EmfWriter::restoreDc(std::int32_t relative) { simple(emrRestoreDc, std::uint32_t(relative)); }

void EmfWriter::setWorldTransform(float m11, float m12, float m21, float m22, float dx, float dy)
{
    begin(emrSetWorldTransform);
    for (float v : {m11, m12, m21, m22, dx, dy})
        f32(v);
    end();
}

void EmfWriter::modifyWorldTransform(float m11, float m12, float m21, float m22, float dx, float dy, std::uint32_t mode)
{
    begin(emrModifyWorldTransform);
    for (float v : {m11, m12, m21, m22, dx, dy})
        f32(v);
    u32(mode);
    end();
}

void EmfWriter::intersectClipRect(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b)
{
    begin(emrIntersectClipRect);
    box(l, t, r, b);
    end();
}

void EmfWriter::rectangle(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b)
{
    begin(emrRectangle);
    box(l, t, r, b);
    end();
}

void EmfWriter::roundRect(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b, std::int32_t cw,
                          std::int32_t ch)
{
    begin(emrRoundRect);
    box(l, t, r, b);
    i32(cw);
    i32(ch);
    end();
}

void EmfWriter::ellipse(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b)
{
    begin(emrEllipse);
    box(l, t, r, b);
    end();
}

// Shared body of arc, chord and pie, whose records differ only in type. The box gives the full
// ellipse; s and e set the directions from its centre at which the curve starts and ends, so they
// need not lie on it.
void EmfWriter::arcLike(std::uint32_t type, std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b,
                        LogicalPoint s, LogicalPoint e)
{
    begin(type);
    box(l, t, r, b);
    i32(s.x);
    i32(s.y);
    i32(e.x);
    i32(e.y);
    end();
}

void EmfWriter::arc(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b, LogicalPoint s, LogicalPoint e)
{
    arcLike(emrArc, l, t, r, b, s, e);
}
void EmfWriter::chord(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b, LogicalPoint s, LogicalPoint e)
{
    arcLike(emrChord, l, t, r, b, s, e);
}
void EmfWriter::pie(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b, LogicalPoint s, LogicalPoint e)
{
    arcLike(emrPie, l, t, r, b, s, e);
}

// Shared body of the records made of one point list. Only emrPolygon16 stores 16-bit coordinates,
// so its points must lie within -32768 to 32767. The number of points is not checked: a Bézier
// needs one starting point plus three per segment, and polyBezierTo() just three per segment, as
// it starts at the current position.
void EmfWriter::poly(std::uint32_t type, const std::vector<LogicalPoint> &points)
{
    begin(type);
    bounds();
    u32(std::uint32_t(points.size()));
    for (const LogicalPoint &p : points) {
        if (type == emrPolygon16) {
            u16(std::uint16_t(std::int16_t(p.x)));
            u16(std::uint16_t(std::int16_t(p.y)));
        } else {
            i32(p.x);
            i32(p.y);
        }
    }
    end();
}

void EmfWriter::polygon(const std::vector<LogicalPoint> &points) { poly(emrPolygon, points); }
void EmfWriter::polyline(const std::vector<LogicalPoint> &points) { poly(emrPolyline, points); }
void EmfWriter::polygon16(const std::vector<LogicalPoint> &points) { poly(emrPolygon16, points); }
void EmfWriter::polyBezier(const std::vector<LogicalPoint> &points) { poly(emrPolyBezier, points); }
void EmfWriter::polyBezierTo(const std::vector<LogicalPoint> &points) { poly(emrPolyBezierTo, points); }

// The counts come before any coordinates: number of polygons, total of points, points of each
// polygon, then all points in one run. A triangle and a square give 2, 7, 3, 4 and seven points.
void EmfWriter::polyPolygon(const std::vector<std::vector<LogicalPoint>> &polygons)
{
    begin(emrPolyPolygon);
    bounds();
    u32(std::uint32_t(polygons.size()));
    std::uint32_t total = 0;
    for (const auto &p : polygons)
        total += std::uint32_t(p.size());
    u32(total);
    for (const auto &p : polygons)
        u32(std::uint32_t(p.size()));
    for (const auto &p : polygons)
        for (const LogicalPoint &q : p) {
            i32(q.x);
            i32(q.y);
        }
    end();
}

void EmfWriter::moveTo(std::int32_t x, std::int32_t y) { pair(emrMoveToEx, x, y); }
void EmfWriter::lineTo(std::int32_t x, std::int32_t y) { pair(emrLineTo, x, y); }

void EmfWriter::beginPath()
{
    begin(emrBeginPath);
    end();
}

void EmfWriter::endPath()
{
    begin(emrEndPath);
    end();
}

void EmfWriter::closeFigure()
{
    begin(emrCloseFigure);
    end();
}

// The path records work on what was drawn between beginPath() and endPath(), and playing one uses
// the path up; strokeAndFillPath() serves where both are wanted.
void EmfWriter::fillPath()
{
    begin(emrFillPath);
    bounds();
    end();
}

void EmfWriter::strokePath()
{
    begin(emrStrokePath);
    bounds();
    end();
}

void EmfWriter::strokeAndFillPath()
{
    begin(emrStrokeAndFillPath);
    bounds();
    end();
}

void EmfWriter::textOut(std::int32_t x, std::int32_t y, std::u16string_view text)
{
    begin(emrExtTextOutW);
    bounds();
    u32(1); // compatible graphics mode
    f32(0);
    f32(0);
    i32(x);
    i32(y);
    u32(std::uint32_t(text.size()));
    // The fixed fields of this record take 76 bytes, counted from its start, and the string
    // follows directly. Any field added before it changes this number.
    const std::uint32_t offString = 76;
    // Length of the string rounded up to four bytes. For "abc" that is 6 rounded to 8, which puts
    // the advances at 76 + 8 = 84.
    const std::uint32_t stringBytes = std::uint32_t((text.size() * 2 + 3) & ~std::size_t(3));
    u32(offString);
    u32(0); // options
    box(0, 0, -1, -1);
    u32(offString + stringBytes); // the character advances follow the string
    for (char16_t c : text)
        u16(std::uint16_t(c));
    // Pads the string by the amount already counted in stringBytes, so that the advances start at
    // the offset written above.
    while ((m_bytes.size() - m_recordStart) % 4)
        m_bytes.push_back(0);
    // One entry for each UTF-16 unit of the text, so a surrogate pair takes two.
    for (std::size_t i = 0; i < text.size(); ++i)
        u32(0);
    end();
}

// Embeds the picture as an uncompressed 32-bit bitmap: 80 bytes of record fields, a 40-byte bitmap
// header, then the pixels from offset 120. The source rectangle is the whole picture, and w and h
// are the size it is stretched to in logical units. A picture of 2 x 2 pixels makes a record of
// 136 bytes.
void EmfWriter::stretchDib(std::int32_t l, std::int32_t t, std::int32_t w, std::int32_t h, const Bitmap32 &picture)
{
    const std::uint32_t pw = std::uint32_t(picture.width()), ph = std::uint32_t(picture.height());
    begin(emrStretchDiBits);
    bounds();
    i32(l);
    i32(t);
    i32(0);
    i32(0);
    i32(std::int32_t(pw));
    i32(std::int32_t(ph));
    u32(80); // info
    u32(40);
    u32(120); // bits
    u32(pw * ph * 4);
    u32(0);          // RGB colours
    u32(0x00CC0020); // source copy
    i32(w);
    i32(h);
    u32(40);
    i32(std::int32_t(pw));
    i32(std::int32_t(ph)); // bottom-up rows
    u16(1);
    u16(32);
    u32(0);
    u32(pw * ph * 4);
    for (int i = 0; i < 4; ++i)
        u32(0);
    // A positive height in the bitmap header means the bottom row comes first, hence the loop from
    // the last row up. Rows of four-byte pixels need no padding.
    for (int y = int(ph) - 1; y >= 0; --y)
        for (std::uint32_t x = 0; x < pw; ++x) {
            const Color32 c = picture.pixel(int(x), y);
            m_bytes.push_back(std::uint8_t(blueOf(c)));
            m_bytes.push_back(std::uint8_t(greenOf(c)));
            m_bytes.push_back(std::uint8_t(redOf(c)));
            m_bytes.push_back(std::uint8_t(alphaOf(c)));
        }
    end();
}

// Appends a record of any type. The parameters exclude type and size, which are added here; five
// bytes of them give a record padded to 16. Handles used inside them are not known to
// m_nextHandle.
void EmfWriter::rawRecord(std::uint32_t type, const std::vector<std::uint8_t> &params)
{
    begin(type);
    m_bytes.insert(m_bytes.end(), params.begin(), params.end());
    end();
}

// Adds the end record, then patches the totals at their fixed places in the header. The end record
// counts in both totals, so it must be closed first. A second call would append another end
// record.
std::vector<std::uint8_t> EmfWriter::finish()
{
    begin(emrEof);
    u32(0); // no palette entries
    u32(16);
    // The last field of the end record repeats its own size: 8 bytes of header and three values of
    // 4.
    u32(20);
    end();
    put32(m_bytes, 48, std::uint32_t(m_bytes.size()));
    put32(m_bytes, 52, m_records);
    // The handle table is sized by the next unused number, which covers index 0 and every handle
    // given out. The field has 16 bits.
    m_bytes[56] = std::uint8_t(m_nextHandle);
    m_bytes[57] = std::uint8_t(m_nextHandle >> 8);
    return m_bytes;
}

// ---- WMF ----------------------------------------------------------------------------------------

WmfWriter::WmfWriter(std::int16_t logicalWidth, std::int16_t logicalHeight, std::uint16_t unitsPerInch)
    : m_width(logicalWidth), m_height(logicalHeight), m_inch(unitsPerInch)
{
    setWindowOrg(0, 0);
    setWindowExt(logicalWidth, logicalHeight);
}

// Appends one record: its size as 32 bits, the function number, then the parameters. Sizes count
// 16-bit words and include the three of the header, so a pen with five parameters has size 8. The
// largest size is kept for the file header. Here m_records holds the bytes themselves, while in
// EmfWriter it is a counter.
void WmfWriter::record(std::uint16_t function, const std::vector<std::int16_t> &words)
{
    const std::uint32_t size = std::uint32_t(3 + words.size());
    m_maxRecordWords = std::max(m_maxRecordWords, size);
    for (int i = 0; i < 4; ++i)
        m_records.push_back(std::uint8_t(size >> (8 * i)));
    m_records.push_back(std::uint8_t(function));
    m_records.push_back(std::uint8_t(function >> 8));
    for (std::int16_t w : words) {
        m_records.push_back(std::uint8_t(std::uint16_t(w)));
        m_records.push_back(std::uint8_t(std::uint16_t(w) >> 8));
    }
}

// Returns the number the player will give the object just created. WMF create records carry no
// number: the player puts each object in the lowest free place, and this repeats that rule. With
// 0, 1 and 2 in use, deleting 1 makes the next object 1 again. It must be called exactly once for
// each create record, or every later selection names the wrong object.
std::uint16_t WmfWriter::takeSlot()
{
    for (std::size_t i = 0; i < m_slots.size(); ++i)
        if (!m_slots[i]) {
            m_slots[i] = true;
            return std::uint16_t(i);
        }
    m_slots.push_back(true);
    return std::uint16_t(m_slots.size() - 1);
}

// Split a 32-bit colour into the two words of a record, low word first: 0x00332211 is stored as
// 0x2211 and 0x0033.
static std::int16_t lo(std::uint32_t v) { return std::int16_t(std::uint16_t(v & 0xFFFF)); }
static std::int16_t hi(std::uint32_t v) { return std::int16_t(std::uint16_t(v >> 16)); }

std::uint16_t WmfWriter::createPen(std::uint16_t style, std::int16_t width, std::uint32_t color)
{
    record(0x02FA, {std::int16_t(style), width, 0, lo(color), hi(color)});
    return takeSlot();
}

std::uint16_t WmfWriter::createBrush(std::uint16_t style, std::uint32_t color, std::uint16_t hatch)
{
    record(0x02FC, {std::int16_t(style), lo(color), hi(color), std::int16_t(hatch)});
    return takeSlot();
}

std::uint16_t WmfWriter::createFont(std::int16_t height, std::int16_t weight, std::string_view face)
{
    // Height, width, escapement, orientation and weight, then four words that hold the eight
    // single-byte fields, all zero.
    std::vector<std::int16_t> words{height, 0, 0, 0, weight, 0, 0, 0, 0};
    char name[32] = {};
    // At most 31 bytes are copied into the zeroed array, so the name always ends in a zero.
    std::memcpy(name, face.data(), std::min<std::size_t>(face.size(), 31));
    // Packs two characters to a word, the first in the low byte: "Arial" starts with 0x7241. Going
    // through uint8_t keeps characters above 127 from spreading their sign into the other byte.
    for (int i = 0; i < 32; i += 2)
        words.push_back(std::int16_t(std::uint8_t(name[i]) | (std::uint8_t(name[i + 1]) << 8)));
    record(0x02FB, words);
    return takeSlot();
}

void WmfWriter::selectObject(std::uint16_t slot) { record(0x012D, {std::int16_t(slot)}); }

// Frees the slot along with writing the record, which keeps takeSlot() in step with the player.
void WmfWriter::deleteObject(std::uint16_t slot)
{
    record(0x01F0, {std::int16_t(slot)});
    if (slot < m_slots.size())
        m_slots[slot] = false;
}

// WMF stores the parameters of a call in reverse, so y goes before x here, and the boxes below are
// written bottom, right, top, left.
void WmfWriter::setWindowOrg(std::int16_t x, std::int16_t y) { record(0x020B, {y, x}); }
void WmfWriter::setWindowExt(std::int16_t x, std::int16_t y) { record(0x020C, {y, x}); }
void WmfWriter::setTextColor(std::uint32_t color) { record(0x0209, {lo(color), hi(color)}); }
void WmfWriter::setBkMode(std::uint16_t mode) { record(0x0102, {std::int16_t(mode)}); }
void WmfWriter::rectangle(std::int16_t l, std::int16_t t, std::int16_t r, std::int16_t b)
{
    record(0x041B, {b, r, t, l});
}
void WmfWriter::ellipse(std::int16_t l, std::int16_t t, std::int16_t r, std::int16_t b)
{
    record(0x0418, {b, r, t, l});
}

void WmfWriter::roundRect(std::int16_t l, std::int16_t t, std::int16_t r, std::int16_t b, std::int16_t cw,
                          std::int16_t ch)
{
    record(0x061C, {ch, cw, b, r, t, l});
}

void WmfWriter::polygon(const std::vector<LogicalPoint> &points)
{
    // The braces make a vector of one element holding the count, not a vector of that many
    // elements. The points follow in their natural x, y order, narrowed to 16 bits.
    std::vector<std::int16_t> words{std::int16_t(points.size())};
    for (const LogicalPoint &p : points) {
        words.push_back(std::int16_t(p.x));
        words.push_back(std::int16_t(p.y));
    }
    record(0x0324, words);
}

void WmfWriter::polyline(const std::vector<LogicalPoint> &points)
{
    std::vector<std::int16_t> words{std::int16_t(points.size())};
    for (const LogicalPoint &p : points) {
        words.push_back(std::int16_t(p.x));
        words.push_back(std::int16_t(p.y));
    }
    record(0x0325, words);
}

void WmfWriter::textOut(std::int16_t x, std::int16_t y, std::string_view text)
{
    // The length is in bytes, while the text is stored in whole words with a zero filling an odd
    // end. "abc" gives 3, 0x6261, 0x0063, then y and x.
    std::vector<std::int16_t> words{std::int16_t(text.size())};
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const std::uint8_t a = std::uint8_t(text[i]), b = i + 1 < text.size() ? std::uint8_t(text[i + 1]) : 0;
        words.push_back(std::int16_t(a | (b << 8)));
    }
    words.push_back(y);
    words.push_back(x);
    record(0x0521, words);
}

// Puts two headers in front of the records: a placeable one of 22 bytes, which gives the picture
// its physical size, and the standard one of 18. The end record is added first so that the totals
// include it; a second call would add another.
std::vector<std::uint8_t> WmfWriter::finish()
{
    record(0x0000, {});
    std::vector<std::uint8_t> out;
    auto w16 = [&](std::uint16_t v) {
        out.push_back(std::uint8_t(v));
        out.push_back(std::uint8_t(v >> 8));
    };
    auto w32 = [&](std::uint32_t v) {
        w16(std::uint16_t(v));
        w16(std::uint16_t(v >> 16));
    };
    w32(0x9AC6CDD7);
    w16(0);
    w16(0);
    w16(0);
    w16(std::uint16_t(m_width));
    w16(std::uint16_t(m_height));
    // Logical units per inch: a width of 1000 at 500 units per inch is a picture 2 inches wide.
    w16(m_inch);
    w32(0);
    std::uint16_t checksum = 0;
    // XOR of the ten words written so far. It must be taken before anything else is appended, and
    // after every field it covers.
    for (std::size_t i = 0; i < 20; i += 2)
        checksum ^= std::uint16_t(out[i] | (out[i + 1] << 8));
    w16(checksum);
    w16(1);
    w16(9);
    w16(0x0300);
    // The file size in words counts the standard header (9) and the records, but not the placeable
    // header.
    w32(std::uint32_t(9 + m_records.size() / 2));
    // The slot list never shrinks, so its length is the largest number of objects that existed at
    // once, which is the table size the player needs.
    w16(std::uint16_t(m_slots.size()));
    w32(m_maxRecordWords);
    w16(0);
    out.insert(out.end(), m_records.begin(), m_records.end());
    return out;
}

} // namespace vellora
