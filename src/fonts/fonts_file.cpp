/*
 * Converts a manager's fonts to and from one byte string: a three-byte mark and a version, then
 * counted fonts, each holding counted glyphs with an optional outline of counted contours. Reading
 * goes through a cursor that checks the bytes left before it hands any out, so a short or damaged
 * stream ends in FontFileError instead of a read past the end. Writing appends the same fields in
 * the same order. Nothing in the stream tags a field, so a change to one side must be matched on
 * the other and in the minimum record sizes.
 */
#include "fonts/fonts_file.h"

#include "base/cp1252.h"
#include "fonts/font_manager.h"

#include <algorithm>
#include <cstring>

namespace vellora {

namespace {

constexpr char kMagic[3] = {'F', 'N', 'T'};
constexpr std::uint16_t kVersion = 256;

// Smallest possible records: they bound every count before anything is allocated.
constexpr std::uint64_t kMinFontRecord = 4 + 1 + 4 + 4 + 4 + 4;
// Code, six 32-bit values and the outline flag: 27 bytes for a glyph without an outline.
constexpr std::uint64_t kMinGlyphRecord = 2 + 6 * 4 + 1;
// An empty contour is just its point count.
constexpr std::uint64_t kMinContour = 4;
constexpr std::uint64_t kPointSize = 8;

[[noreturn]] void corrupt() { throw FontFileError("Font file is corrupt or incorrect"); }

class Reader {
public:
    explicit Reader(std::string_view bytes) : m_bytes(bytes) {}

    std::size_t left() const { return m_bytes.size() - m_pos; }

    // The view returned points into the caller's bytes, so they must outlive it. Comparing n with
    // what is left, rather than adding it to the position, cannot overflow.
    std::string_view take(std::size_t n)
    {
        if (n > left())
            corrupt();
        auto part = m_bytes.substr(m_pos, n);
        m_pos += n;
        return part;
    }
    std::uint8_t u8() { return std::uint8_t(take(1)[0]); }
    std::uint16_t u16()
    {
        auto b = take(2);
        // Each char goes through uint8_t first, because a signed char of 0x80 or more would spread
        // its sign over the high bits. The bytes 00 01 give 0 | 1 << 8 = 256.
        return std::uint16_t(std::uint8_t(b[0]) | std::uint8_t(b[1]) << 8);
    }
    std::uint32_t u32()
    {
        auto b = take(4);
        return std::uint32_t(std::uint8_t(b[0])) | std::uint32_t(std::uint8_t(b[1])) << 8 |
               std::uint32_t(std::uint8_t(b[2])) << 16 | std::uint32_t(std::uint8_t(b[3])) << 24;
    }
    std::int32_t i32() { return std::int32_t(u32()); }

    // A count of records that must each take at least `minSize` of the bytes left.
    std::uint32_t count(std::uint64_t minSize)
    {
        const std::uint32_t n = u32();
        // The product is taken in 64 bits so a huge count cannot wrap to a small one. With 100
        // bytes left and 27-byte records, 3 passes (81) and 4 is refused (108).
        if (std::uint64_t(n) * minSize > left())
            corrupt();
        return n;
    }

private:
    std::string_view m_bytes;
    std::size_t m_pos = 0;
};

std::unique_ptr<Polygon32> readOutline(Reader &in)
{
    auto outline = std::make_unique<Polygon32>();
    auto &contours = outline->contours();
    const std::uint32_t contourCount = in.count(kMinContour);
    contours.resize(contourCount);
    for (auto &contour : contours) {
        const std::uint32_t points = in.count(kPointSize);
        contour.resize(points);
        for (auto &p : contour) {
            p.x = in.i32();
            p.y = in.i32();
        }
    }
    return outline;
}

std::unique_ptr<Glyph> readGlyph(Reader &in, Font &font)
{
    auto g = std::make_unique<Glyph>();
    g->code = in.u16();
    g->advance = in.i32();
    g->advanceCopy = in.i32();
    g->originX = in.i32();
    g->originY = in.i32();
    g->blackBoxWidth = in.i32();
    g->blackBoxHeight = in.i32();
    // The glyph keeps the font's address, which stays valid later because the manager's list takes
    // over the pointer and the Font itself does not move.
    g->font = &font;
    // Without the flag the outline stays null, which is distinct from an outline with zero
    // contours; writing keeps the two apart.
    if (in.u8() != 0)
        g->outline = readOutline(in);
    return g;
}

void writeU16(std::string &out, std::uint16_t v)
{
    out += char(v & 0xFF);
    out += char(v >> 8);
}

void writeI32(std::string &out, std::int32_t value)
{
    // Going through unsigned gives the two's complement bytes that i32() turns back: -2 becomes FE
    // FF FF FF.
    const auto v = std::uint32_t(value);
    const char b[4] = {char(v & 0xFF), char(v >> 8 & 0xFF), char(v >> 16 & 0xFF), char(v >> 24 & 0xFF)};
    out.append(b, 4);
}

void writeCount(std::string &out, std::size_t n) { writeI32(out, std::int32_t(std::uint32_t(n))); }

// Typeface names are ANSI in the file; a character the code page lacks becomes '?'.
std::string toCp1252(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    const char *p = utf8.data();
    const char *end = p + utf8.size();
    while (p < end) {
        // The loop moves on only through decodeUtf8, which advances p past the character it read.
        const int b = codePointToCp1252(decodeUtf8(p, end));
        out += b < 0 ? '?' : char(b);
    }
    return out;
}

void writeGlyph(std::string &out, const Glyph &g)
{
    writeU16(out, g.code);
    writeI32(out, g.advance);
    writeI32(out, g.advanceCopy);
    writeI32(out, g.originX);
    writeI32(out, g.originY);
    writeI32(out, g.blackBoxWidth);
    writeI32(out, g.blackBoxHeight);
    out += char(g.outline ? 1 : 0);
    if (!g.outline)
        return;
    const auto &contours = g.outline->contours();
    writeCount(out, contours.size());
    for (const auto &contour : contours) {
        writeCount(out, contour.size());
        for (const FixedPoint &p : contour) {
            writeI32(out, p.x);
            writeI32(out, p.y);
        }
    }
}

} // namespace

// Each font is built aside and appended only once its record is complete, so damage
// further on keeps everything read before it and never a half-read font.
void FontsFile::read(FontManager &manager, std::string_view bytes)
{
    Reader in(bytes);
    // The length is tested first so that memcmp never looks beyond a shorter input.
    if (in.left() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
        corrupt();
    in.take(sizeof kMagic);
    if (in.u16() != kVersion)
        throw FontFileError("Font file has unknown version");

    const std::uint32_t fontCount = in.count(kMinFontRecord);
    for (std::uint32_t i = 0; i < fontCount; ++i) {
        const std::uint32_t nameLength = in.count(1);
        std::string name = cp1252ToUtf8(in.take(nameLength));
        const std::uint8_t style = in.u8();
        auto font = std::make_unique<Font>(manager, std::move(name), style);
        font->m_ascent = in.i32();
        font->m_descent = in.i32();
        font->m_usage = in.i32();
        const std::uint32_t glyphCount = in.count(kMinGlyphRecord);
        auto &glyphs = font->m_glyphs;
        glyphs.reserve(glyphCount);
        for (std::uint32_t j = 0; j < glyphCount; ++j) {
            auto g = readGlyph(in, *font);
            // Files are written in code order; anything else is put in order so lookups
            // by binary search still find every glyph.
            if (glyphs.empty() || glyphs.back()->code <= g->code) {
                glyphs.push_back(std::move(g));
            } else {
                // The upper bound puts a glyph after those with an equal code, so duplicates keep
                // their file order. After 65 and 67, a 66 goes in before the 67.
                auto at = std::upper_bound(glyphs.begin(), glyphs.end(), g->code,
                                           [](char16_t c, const std::unique_ptr<Glyph> &x) { return c < x->code; });
                glyphs.insert(at, std::move(g));
            }
        }
        manager.m_fonts.push_back(std::move(font));
    }
}

std::string FontsFile::write(const FontManager &manager)
{
    // The length is passed explicitly because the mark has no terminating zero.
    std::string out(kMagic, sizeof kMagic);
    writeU16(out, kVersion);
    writeCount(out, manager.m_fonts.size());
    for (const auto &font : manager.m_fonts) {
        // Converted before the count is written, since the stored length is that of the code page
        // bytes: "é" takes two bytes in UTF-8 but one here.
        const std::string name = toCp1252(font->m_name);
        writeCount(out, name.size());
        out += name;
        out += char(font->m_style);
        writeI32(out, font->m_ascent);
        writeI32(out, font->m_descent);
        writeI32(out, font->m_usage);
        writeCount(out, font->m_glyphs.size());
        for (const auto &g : font->m_glyphs)
            writeGlyph(out, *g);
    }
    return out;
}

} // namespace vellora
