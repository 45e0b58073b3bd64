/*
 * Serialises plain font and glyph descriptions into a little-endian byte string: a header, then
 * one record per font with its glyphs nested inside. fontsDat joins the two, but the header and
 * the record builders also work alone, so a test can announce more fonts than it supplies. Values
 * go out unchecked and glyphs keep their vector order.
 */
#pragma once

// Writes "Fonts.dat" bytes by hand, so tests control every glyph metric and outline and
// can damage the stream at any byte.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vellora::test {

struct GlyphSpec {
    char16_t code = 0;
    std::int32_t advance = 0;
    std::int32_t originX = 0;
    std::int32_t originY = 0;
    std::int32_t blackBoxWidth = 0;
    std::int32_t blackBoxHeight = 0;
    bool hasOutline = false;
    // Whole font units; written as 16.16.
    std::vector<std::vector<std::pair<std::int32_t, std::int32_t>>> contours;
};

struct FontSpec {
    std::string nameBytes; // windows-1252
    std::uint8_t style = 0;
    std::int32_t ascent = 800;
    std::int32_t descent = 200;
    std::int32_t usage = 1;
    std::vector<GlyphSpec> glyphs;
};

inline void putU16(std::string &out, std::uint16_t v)
{
    out += char(v & 0xFF);
    out += char(v >> 8);
}

// Takes 64 bits so that sizes, unsigned counts and 16.16 products all fit, then keeps the low 32:
// -1 becomes FF FF FF FF.
inline void putI32(std::string &out, std::int64_t value)
{
    const auto v = std::uint32_t(value);
    for (int shift = 0; shift < 32; shift += 8)
        out += char(v >> shift & 0xFF);
}

inline std::string fontRecord(const FontSpec &font)
{
    std::string out;
    putI32(out, std::int64_t(font.nameBytes.size()));
    out += font.nameBytes;
    out += char(font.style);
    putI32(out, font.ascent);
    putI32(out, font.descent);
    putI32(out, font.usage);
    putI32(out, std::int64_t(font.glyphs.size()));
    for (const GlyphSpec &g : font.glyphs) {
        putU16(out, g.code);
        // The advance fills two slots, so with the code and the outline flag a glyph takes 2 + 24
        // + 1 = 27 bytes before any contours.
        for (std::int32_t v : {g.advance, g.advance, g.originX, g.originY, g.blackBoxWidth, g.blackBoxHeight})
            putI32(out, v);
        out += char(g.hasOutline ? 1 : 0);
        if (!g.hasOutline)
            continue;
        putI32(out, std::int64_t(g.contours.size()));
        for (const auto &contour : g.contours) {
            putI32(out, std::int64_t(contour.size()));
            for (auto [x, y] : contour) {
                // Widened before multiplying, since 40000 * 65536 would overflow a 32-bit int.
                putI32(out, std::int64_t(x) * 65536);
                putI32(out, std::int64_t(y) * 65536);
            }
        }
    }
    return out;
}

inline std::string fontsDatHeader(std::uint32_t fontCount, std::uint16_t version = 256)
{
    std::string out = "FNT";
    putU16(out, version);
    putI32(out, fontCount);
    return out;
}

inline std::string fontsDat(const std::vector<FontSpec> &fonts)
{
    std::string out = fontsDatHeader(std::uint32_t(fonts.size()));
    for (const FontSpec &f : fonts)
        out += fontRecord(f);
    return out;
}

} // namespace vellora::test
