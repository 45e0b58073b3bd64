#include "fonts/font_face.h"
#include "fonts/pixel_font.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

using namespace vellora;

namespace {

int roundedAdvance(char16_t code, double em)
{
    return int(std::nearbyint(FontFace::open("Arial", 0)->glyph(code).advance * em / 1000.0));
}

// Pixels outside the rectangle that carry any alpha.
int inkOutside(const Bitmap32 &bm, const PixelRect &r)
{
    int n = 0;
    for (int y = 0; y < bm.height(); ++y)
        for (int x = 0; x < bm.width(); ++x)
            if (!r.contains(x, y) && alphaOf(bm.pixel(x, y)) != 0)
                ++n;
    return n;
}

int inkInside(const Bitmap32 &bm, const PixelRect &r)
{
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (alphaOf(bm.pixel(x, y)) != 0)
                ++n;
    return n;
}

} // namespace

TEST(PixelFontTest, ExtentsAreSumsOfWholePixelAdvances)
{
    PixelFont font;
    font.setFont("Arial", 0, -118);
    const TextExtent w = font.extent(u"W");
    EXPECT_EQ(w.cx, roundedAdvance(u'W', 118));
    // Liberation Sans: ascent 905, descent 212 at an em of 1000.
    EXPECT_EQ(w.cy, 107 + 25);

    const std::u16string text = u"Hello, Wide World! 0123";
    int sum = 0;
    for (char16_t c : text)
        sum += font.extent(std::u16string_view(&c, 1)).cx;
    EXPECT_EQ(font.extent(text).cx, sum);
    EXPECT_EQ(font.extent(u"").cx, 0);
    EXPECT_EQ(font.extent(u"").cy, w.cy);

    // Underline and strike-out draw bars; they do not change the measure.
    PixelFont barred;
    barred.setFont("Arial", fsfUnderline | fsfStrikeOut, -118);
    EXPECT_EQ(barred.extent(text).cx, font.extent(text).cx);
}

TEST(PixelFontTest, PositiveHeightsAreCellHeights)
{
    PixelFont font;
    for (int cell : {12, 50, 132, 473}) {
        font.setFont("Times New Roman", fsfBold, cell);
        EXPECT_NEAR(font.extent(u"x").cy, cell, 1) << cell;
        EXPECT_EQ(font.height(), cell);
    }
    // Hostile sizes are clamped, never fail.
    for (int h : {0, INT_MIN, INT_MAX, -1}) {
        font.setHeight(h);
        const TextExtent e = font.extent(u"WWW");
        EXPECT_GT(e.cy, 0) << h;
        EXPECT_LT(e.cy, 30000) << h;
        EXPECT_GE(e.cx, 0) << h;
    }
}

TEST(PixelFontTest, CaretPositionsRunThroughTheLine)
{
    PixelFont font;
    font.setFont("Arial", 0, -40);
    const std::u16string text = u"Card-123 x";
    const auto pos = font.caretPositions(text);
    ASSERT_EQ(pos.size(), text.size() + 1);
    EXPECT_EQ(pos.front(), 0);
    EXPECT_EQ(pos.back(), font.extent(text).cx);
    for (std::size_t i = 0; i < text.size(); ++i)
        EXPECT_EQ(pos[i + 1] - pos[i], font.extent(text.substr(i, 1)).cx);

    // Shaped right-to-left text: one boundary per character, ending at the shaped width
    // (lam-alef makes the whole word narrower than its letters one by one).
    PixelFont arabic;
    arabic.setFont("DejaVu Sans", 0, -40);
    const std::u16string word = u"ab \u0633\u0644\u0627\u0645";
    const auto apos = arabic.caretPositions(word);
    ASSERT_EQ(apos.size(), word.size() + 1);
    EXPECT_EQ(apos.back(), arabic.extent(word).cx);
    for (std::size_t i = 0; i < word.size(); ++i)
        EXPECT_LE(apos[i], apos[i + 1]);
    EXPECT_GT(apos[5], apos[4]); // the lam carries the ligature's width
    EXPECT_EQ(apos[6], apos[5]); // the alef inside it adds nothing
}

TEST(PixelFontTest, DrawingCoversTheBoxAndNothingOutside)
{
    PixelFont font;
    font.setFont("Arial", 0, -40);
    Bitmap32 bm(200, 100);
    const PixelRect box{20, 10, 180, 80};
    font.draw(bm, box, u"Hi", 0x123456);
    EXPECT_EQ(inkOutside(bm, box), 0);
    const TextExtent e = font.extent(u"Hi");
    const PixelRect cell{box.left, box.top, box.left + e.cx, box.top + e.cy};
    EXPECT_EQ(inkOutside(bm, cell), 0);
    EXPECT_GT(inkInside(bm, cell), 100);
    // The H's stem is solid; covered pixels take the colour.
    bool solid = false;
    for (int y = box.top; y < box.top + e.cy; ++y)
        for (int x = box.left; x < box.left + e.cx; ++x) {
            const Color32 p = bm.pixel(x, y);
            if (alphaOf(p) != 0) {
                EXPECT_EQ(p & 0xFFFFFFu, 0x123456u);
            }
            solid = solid || alphaOf(p) == 255;
        }
    EXPECT_TRUE(solid);

    // Coverage adds up and saturates.
    Bitmap32 twice(200, 100);
    font.draw(twice, box, u"Hi", 0x123456);
    font.draw(twice, box, u"Hi", 0x123456);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            EXPECT_EQ(alphaOf(twice.pixel(x, y)), std::min(255u, 2 * alphaOf(bm.pixel(x, y))));

    Bitmap32 empty(50, 50);
    font.draw(empty, {0, 0, 50, 50}, u"", 0xFFFFFF);
    EXPECT_EQ(inkInside(empty, empty.boundsRect()), 0);
}

TEST(PixelFontTest, NarrowBoxesClipAndKeepWhatIsInside)
{
    PixelFont font;
    font.setFont("Arial", fsfUnderline, -30);
    const std::u16string text = u"Clipped text";
    Bitmap32 wide(300, 60), narrow(300, 60);
    font.draw(wide, {5, 5, 295, 55}, text, 0xFFFFFF);
    const PixelRect cut{5, 5, 60, 30};
    font.draw(narrow, cut, text, 0xFFFFFF);
    EXPECT_EQ(inkOutside(narrow, cut), 0);
    for (int y = cut.top; y < cut.bottom; ++y)
        for (int x = cut.left; x < cut.right; ++x)
            ASSERT_EQ(narrow.pixel(x, y), wide.pixel(x, y)) << x << "," << y;

    // The underline runs below the baseline across the whole measured width.
    const TextExtent e = font.extent(text);
    int barRow = -1;
    for (int y = 5 + 27; y < 5 + e.cy && barRow < 0; ++y) {
        bool full = true;
        for (int x = 5; x < 5 + e.cx; ++x)
            full = full && alphaOf(wide.pixel(x, y)) == 255;
        if (full)
            barRow = y;
    }
    EXPECT_GT(barRow, 5 + 27); // the ascent is 27 pixels at this size
}

TEST(PixelFontTest, HugeGlyphsAreDrawnClippedWithoutCaching)
{
    PixelFont font;
    font.setFont("Arial", 0, -5000);
    // The cell's top lies far above the bitmap; the visible rows cut through the I's stem.
    Bitmap32 bm(1200, 300);
    font.draw(bm, {0, -4000, 1200, 300}, u"I", 0xFF0000);
    EXPECT_EQ(alphaOf(bm.pixel(100, 150)), 0u);
    EXPECT_EQ(bm.pixel(700, 150), 0xFFFF0000u);
    EXPECT_EQ(alphaOf(bm.pixel(1150, 150)), 0u);

    // Boxes at the ends of the coordinate range draw nothing and overflow nothing.
    Bitmap32 small(40, 40);
    for (const PixelRect &far : {PixelRect{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, PixelRect{INT_MAX - 5, 0, INT_MAX, 40},
                                 PixelRect{0, INT_MAX - 5, 40, INT_MAX}})
        font.draw(small, far, u"IWI", 0xFFFFFF);
    EXPECT_EQ(inkInside(small, small.boundsRect()), 0);
}
