/*
 * Checks how FontManager saves and loads its font cache, from both sides. Saved bytes are walked
 * by savedGlyphs or loaded into a second manager and saved again, while hand-built streams feed
 * the loader unsorted glyphs, known metrics and damaged fields. Fonts from a stream are appended
 * after those already held, so the tests find them by index.
 */
#include "fonts/font_manager.h"
#include "fonts/fonts_dat_builder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vellora {
namespace {

using test::FontSpec;
using test::GlyphSpec;

// Walks the saved layout independently of the reader: the codes of each font's glyph
// records, in the order they were written, and each record's has-outline byte.
struct SavedGlyph {
    char16_t code;
    std::int32_t advance;
    bool hasOutline;
};

// Expects a complete stream, as reads are not bounds-checked. The closing check that the walk ends
// exactly at the last byte shows that the skipped sizes match the layout.
std::vector<std::vector<SavedGlyph>> savedGlyphs(const std::string &b)
{
    // Skips three magic bytes and the two-byte version.
    std::size_t pos = 5;
    auto u32 = [&] {
        std::uint32_t v;
        std::memcpy(&v, b.data() + pos, 4); // the test machine is little-endian like the file
        pos += 4;
        return v;
    };
    std::vector<std::vector<SavedGlyph>> fonts(u32());
    for (auto &glyphs : fonts) {
        // Skips the name, the style byte and three 32-bit fields. The right side is evaluated
        // first, so pos has already moved past the length itself when the sum is added.
        pos += u32() + 1 + 12;
        glyphs.resize(u32());
        for (SavedGlyph &g : glyphs) {
            g.code = char16_t(std::uint8_t(b[pos]) | std::uint8_t(b[pos + 1]) << 8);
            pos += 2;
            g.advance = std::int32_t(u32());
            // Five more 32-bit metrics follow the advance just read.
            pos += 20;
            g.hasOutline = b[pos++] != 0;
            // Each contour is a point count followed by 8 bytes per point; a glyph without an
            // outline has no contour count at all.
            if (g.hasOutline)
                for (std::uint32_t c = u32(); c > 0; --c)
                    pos += 8 * std::size_t(u32());
        }
    }
    EXPECT_EQ(pos, b.size());
    return fonts;
}

TEST(FontsFile, WritesTheCacheInCodeOrderWhateverTheDrawingOrder)
{
    FontManager manager;
    Font *font = manager.acquireFont("Liberation Sans", 0, nullptr);
    ASSERT_NE(font, nullptr);
    font->glyph(u'B');
    font->glyph(u'A');
    font->glyph(u' ');

    const std::string bytes = manager.saveToBytes();
    // The explicit length keeps the embedded zero byte, where a plain C string would end after
    // "FNT". Version 256 is stored low byte first, as 00 01.
    ASSERT_EQ(bytes.substr(0, 5), std::string("FNT\x00\x01", 5));
    const auto fonts = savedGlyphs(bytes);
    ASSERT_EQ(fonts.size(), 1u);
    ASSERT_EQ(fonts[0].size(), 3u);
    EXPECT_EQ(fonts[0][0].code, u' ');
    EXPECT_FALSE(fonts[0][0].hasOutline);
    // A space draws nothing but must still move the pen.
    EXPECT_GT(fonts[0][0].advance, 0);
    EXPECT_EQ(fonts[0][1].code, u'A');
    EXPECT_TRUE(fonts[0][1].hasOutline);
    EXPECT_EQ(fonts[0][2].code, u'B');
    EXPECT_TRUE(fonts[0][2].hasOutline);
}

TEST(FontsFile, SaveLoadSaveIsByteIdentical)
{
    FontManager manager;
    Font *sans = manager.acquireFont("Liberation Sans", fsfBold | fsfUnderline, nullptr);
    for (char16_t c : std::u16string(u"Hello, world! \u00e9\u20ac"))
        sans->glyph(c);
    FontSpec cafe{"Caf\xe9", fsfItalic, 900, 250, 3, {}};
    // The second contour is empty on purpose: a point count of zero has to survive the round trip
    // too.
    cafe.glyphs.push_back({u'x', 500, 10, 480, 470, 480, true, {{{10, -480}, {480, -480}, {480, 0}, {10, -480}}, {}}});
    cafe.glyphs.push_back({u'y', 0, 0, 0, 0, 0, false, {}});
    manager.loadFromBytes(test::fontsDat({cafe}));

    // This save mixes a font acquired by name with one loaded from bytes, so the comparison covers
    // both origins.
    const std::string first = manager.saveToBytes();
    FontManager reloaded;
    reloaded.loadFromBytes(first);
    EXPECT_EQ(reloaded.saveToBytes(), first);

    ASSERT_EQ(reloaded.fonts().size(), 2u);
    const Font &loaded = *reloaded.fonts()[1];
    EXPECT_EQ(loaded.name(), "Caf\u00e9"); // windows-1252 in the file, UTF-8 in memory
    EXPECT_EQ(loaded.style(), fsfItalic);
    EXPECT_EQ(loaded.ascent(), 900);
    EXPECT_EQ(loaded.descent(), 250);
    EXPECT_EQ(loaded.usageCount(), 3);
    ASSERT_EQ(loaded.glyphs().size(), 2u);
    const Glyph &x = *loaded.glyphs()[0];
    // The back pointer must lead to the font that holds the glyph in the reloaded manager.
    EXPECT_EQ(x.font, &loaded);
    ASSERT_TRUE(x.outline);
    ASSERT_EQ(x.outline->contours().size(), 2u);
    EXPECT_EQ(x.outline->contours()[0][1], (FixedPoint{480 * 65536, -480 * 65536}));
    EXPECT_TRUE(x.outline->contours()[1].empty());
    EXPECT_FALSE(loaded.glyphs()[1]->outline);
}

TEST(FontsFile, LoadingAppendsAndSortsGlyphsForLookup)
{
    FontManager manager;
    ASSERT_NE(manager.acquireFont("Liberation Sans", 0, nullptr), nullptr);
    FontSpec unsorted{"Vellora No Such Face", 0, 700, 300, 1, {}};
    // Each advance depends on its code, 197 for 'a' and 213 for 'q', so a lookup that lands on the
    // wrong glyph shows up.
    for (char16_t c : {u'q', u'b', u'z', u'a'})
        unsorted.glyphs.push_back({c, 100 + c, 0, 0, 0, 0, false, {}});
    manager.loadFromBytes(test::fontsDat({unsorted}));

    ASSERT_EQ(manager.fonts().size(), 2u);
    Font &font = *manager.fonts()[1];
    std::u16string order;
    for (const auto &g : font.glyphs())
        order += g->code;
    EXPECT_EQ(order, u"abqz");
    for (char16_t c : {u'q', u'b', u'z', u'a'})
        EXPECT_EQ(font.glyph(c).advance, 100 + c);
    // Every glyph came from the file: the face was never opened, so the file's metrics stand.
    EXPECT_EQ(font.ascent(), 700);
    EXPECT_EQ(font.glyphs().size(), 4u);
}

TEST(FontsFile, DamagedStreamsKeepTheFontsReadBefore)
{
    FontSpec good{"Good", 0, 800, 200, 1, {{u'a', 500, 0, 0, 0, 0, true, {{{0, 0}, {1, 0}, {1, 1}}}}}};
    const std::string goodRecord = test::fontRecord(good);
    const std::string twoFonts = test::fontsDat({good, good});
    // Announces two fonts and puts an intact one first, so whatever is wrong with the second,
    // exactly one should remain.
    auto withSecond = [&](std::string second) { return test::fontsDatHeader(2) + goodRecord + second; };
    // Works on its own copy of the record, leaving goodRecord intact for the other cases.
    auto patched = [](std::string s, std::size_t at, std::uint32_t value) {
        std::memcpy(s.data() + at, &value, 4);
        return s;
    };
    // Offsets inside the second font record.
    const std::size_t glyphCountAt = 4 + 4 + 1 + 12;
    // Past the glyph count and the 27 fixed bytes of the single glyph: 21 + 4 + 27 = 52. The point
    // count follows at 56.
    const std::size_t contourCountAt = glyphCountAt + 4 + 27;
    const std::size_t pointCountAt = contourCountAt + 4;

    // Must outlive the table below, whose entries hold pointers into it.
    const std::string corrupt = "Font file is corrupt or incorrect";
    struct Case {
        const char *what;
        std::string bytes;
        const char *message;
        std::size_t fontsKept;
    };
    // The last case asks for 4 points, 32 bytes, where only the 24 bytes of three points remain.
    // The truncated case cuts into the final coordinate.
    const Case cases[] = {
        {"empty", "", corrupt.c_str(), 0},
        {"short magic", "FN", corrupt.c_str(), 0},
        {"wrong magic", "FNX" + twoFonts.substr(3), corrupt.c_str(), 0},
        {"no version", "FNT\x00", corrupt.c_str(), 0},
        {"version 257", test::fontsDatHeader(1, 257) + goodRecord, "Font file has unknown version", 0},
        {"version 255", test::fontsDatHeader(1, 255) + goodRecord, "Font file has unknown version", 0},
        {"hostile font count", test::fontsDatHeader(0x7fffffff) + goodRecord, corrupt.c_str(), 0},
        {"truncated second font", twoFonts.substr(0, twoFonts.size() - 3), corrupt.c_str(), 1},
        {"missing second font", test::fontsDatHeader(2) + goodRecord, corrupt.c_str(), 1},
        {"hostile name length", withSecond(patched(goodRecord, 0, 0xfffffff0)), corrupt.c_str(), 1},
        {"hostile glyph count", withSecond(patched(goodRecord, glyphCountAt, 0x7fffffff)), corrupt.c_str(), 1},
        {"hostile contour count", withSecond(patched(goodRecord, contourCountAt, 0x7fffffff)), corrupt.c_str(), 1},
        {"hostile point count", withSecond(patched(goodRecord, pointCountAt, 0x7fffffff)), corrupt.c_str(), 1},
        {"point count one too many", withSecond(patched(goodRecord, pointCountAt, 4)), corrupt.c_str(), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh manager per case, so the font count reflects this stream alone.
        FontManager manager;
        try {
            manager.loadFromBytes(c.bytes);
            ADD_FAILURE() << "no error";
        } catch (const FontFileError &e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        // Stops here on a mismatch, before fonts()[0] is touched.
        ASSERT_EQ(manager.fonts().size(), c.fontsKept);
        if (c.fontsKept) {
            // The surviving font must still answer lookups, not merely be counted.
            EXPECT_EQ(manager.fonts()[0]->glyph(u'a').advance, 500);
        }
    }

    // Control case: the same builder output loads when undamaged, so the errors above come from
    // the damage.
    FontManager intact;
    intact.loadFromBytes(twoFonts);
    EXPECT_EQ(intact.fonts().size(), 2u);
}

} // namespace
} // namespace vellora
