#include "fonts/font_manager.h"
#include "fonts/fonts_dat_builder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vellora {
namespace {

bool holds(const FontManager &m, const Font *f)
{
    return std::any_of(m.fonts().begin(), m.fonts().end(), [f](const auto &p) { return p.get() == f; });
}

TEST(FontManager, AcquireFollowsTheShapesHoldingAFont)
{
    FontManager m;
    EXPECT_EQ(m.acquireFont("", 0, nullptr), nullptr);

    // Two shapes share one font.
    Font *a = m.acquireFont("Liberation Sans", 0, nullptr);
    Font *b = m.acquireFont("Liberation Sans", 0, nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->usageCount(), 2);
    EXPECT_EQ(&a->manager(), &m);
    EXPECT_GT(a->ascent(), 0);
    EXPECT_GT(a->descent(), 0);

    // Same name and style as the previous one: given back untouched.
    EXPECT_EQ(m.acquireFont("Liberation Sans", 0, a), a);
    EXPECT_EQ(a->usageCount(), 2);

    // Names compare case-sensitively; styles tell fonts apart.
    Font *lower = m.acquireFont("liberation sans", 0, b);
    EXPECT_NE(lower, a);
    EXPECT_EQ(a->usageCount(), 1);
    Font *bold = m.acquireFont("Liberation Sans", fsfBold, nullptr);
    EXPECT_NE(bold, a);
    EXPECT_EQ(m.fonts().size(), 3u);

    // The empty name gives nothing and leaves the counts alone.
    EXPECT_EQ(m.acquireFont("", 0, a), nullptr);
    EXPECT_EQ(a->usageCount(), 1);

    // Switching away from a font held once frees it.
    Font *back = m.acquireFont("Liberation Sans", fsfBold, a);
    EXPECT_EQ(back, bold);
    EXPECT_EQ(bold->usageCount(), 2);
    EXPECT_EQ(m.fonts().size(), 2u);
    EXPECT_FALSE(holds(m, a));
    EXPECT_TRUE(holds(m, lower));

    // A freed typeface comes back as a new font, appended after the others.
    Font *again = m.acquireFont("Liberation Sans", 0, lower);
    EXPECT_EQ(again->usageCount(), 1);
    EXPECT_EQ(m.fonts().back().get(), again);
    EXPECT_EQ(m.fonts().size(), 2u);
}

TEST(FontManager, UnheldFontsReadFromAFileGoAtTheNextSwitch)
{
    FontManager m;
    test::FontSpec unheld{"Unheld", 0, 800, 200, 0, {}};
    test::FontSpec held{"Held", 0, 800, 200, 1, {}};
    m.loadFromBytes(test::fontsDat({unheld, held}));
    ASSERT_EQ(m.fonts().size(), 2u);

    // Nothing holds "Unheld", so it goes rather than being found.
    Font *held2 = m.acquireFont("Held", 0, nullptr);
    EXPECT_EQ(held2->usageCount(), 2);
    ASSERT_EQ(m.fonts().size(), 1u);
    EXPECT_EQ(m.fonts()[0]->name(), "Held");
}

TEST(FontManager, GlyphsAreMadeOnceAndKeptInCodeOrder)
{
    FontManager m;
    Font *font = m.acquireFont("Liberation Sans", 0, nullptr);
    const Glyph &a = font->glyph(u'A');
    for (char16_t c : std::u16string(u"zebra ZEBRA A"))
        font->glyph(c);
    EXPECT_EQ(&font->glyph(u'A'), &a);
    EXPECT_TRUE(std::is_sorted(font->glyphs().begin(), font->glyphs().end(),
                               [](const auto &l, const auto &r) { return l->code < r->code; }));
    EXPECT_EQ(font->glyphs().size(), 11u); // " ABERZaberz"

    EXPECT_EQ(a.code, u'A');
    EXPECT_EQ(a.font, font);
    EXPECT_EQ(a.advanceCopy, a.advance);
    EXPECT_GT(a.advance, 500);
    EXPECT_GT(a.blackBoxWidth, 0);
    ASSERT_TRUE(a.outline);
    // 'A' is an outer outline and the counter of its bar; ink lies above the baseline (y down).
    EXPECT_EQ(a.outline->contours().size(), 2u);
    for (const auto &contour : a.outline->contours())
        for (const FixedPoint &p : contour)
            EXPECT_LE(p.y, 0);

    const Glyph &space = font->glyph(u' ');
    EXPECT_FALSE(space.outline);
    EXPECT_GT(space.advance, 0);
}

TEST(FontManager, EmbeddedGlyphsServeAndMissingOnesComeFromTheSubstitute)
{
    FontManager m;
    test::FontSpec embedded{"Vellora Embedded Face", 0, 777, 333, 1, {}};
    embedded.glyphs.push_back({u'Q', 612, 5, 700, 600, 710, true, {{{5, -700}, {605, -700}, {605, 10}, {5, -700}}}});
    m.loadFromBytes(test::fontsDat({embedded}));
    Font &font = *m.fonts()[0];

    EXPECT_EQ(font.glyph(u'Q').advance, 612);
    EXPECT_EQ(font.ascent(), 777); // no face opened for a cached glyph

    const Glyph &w = font.glyph(u'W'); // missing: the machine's substitute face makes it
    EXPECT_GT(w.advance, 0);
    EXPECT_TRUE(w.outline);
    EXPECT_NE(font.ascent(), 777);
    EXPECT_EQ(font.glyph(u'Q').advance, 612); // the embedded shape stays
}

} // namespace
} // namespace vellora
