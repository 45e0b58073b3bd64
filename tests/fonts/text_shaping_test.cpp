#include "fonts/arabic_forms.h"
#include "fonts/text_shaping.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vellora;

TEST(TextShapingTest, ContextualFormsAndLamAlef)
{
    const struct {
        const char16_t *in;
        const char16_t *out;
    } cases[] = {
        {u"\u0644\u0627", u"\uFEFB"},                   // lam alef alone: isolated ligature, alef dropped
        {u"\u0628\u0644\u0627", u"\uFE91\uFEFC"},       // beh joins the ligature, which takes its final form
        {u"\u0644\u0622\u0644\u0623", u"\uFEF5\uFEF7"}, // a ligature never joins forwards
        {u"\u0628\uFEFB", u"\uFE91\uFEFC"},             // a ligature typed as such behaves the same
        {u" \u0628 ", u" \uFE8F "},                     // between spaces: isolated
        {u"\u0628\u064A\u062A", u"\uFE91\uFEF4\uFE96"}, // beh yeh teh: initial, medial, final
        {u"\u062F\u0627\u0631", u"\uFEA9\uFE8D\uFEAD"}, // dal, alef, reh never join forwards
        {u"\u0628\u0621", u"\uFE8F\uFE80"},             // hamza has no final form: beh stays isolated
        {u"\u0628\u0640\u0628", u"\uFE8F\u0640\uFE8F"}, // tatweel: isolated only
        {u"\u0628\u0628a", u"\uFE91\uFE90a"},           // a Latin letter ends the word
        {u"\u06A9\u06AF", u"\uFB90\uFB93"},             // extended letters keheh, gaf
        {u"\u0644", u"\uFEDD"},                         // a lone lam at the end
        {u"abc", u"abc"},
        {u"", u""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(shapeArabic(c.in), std::u16string(c.out)) << std::u16string_view(c.in).size();
}

TEST(TextShapingTest, TableHoldsTheSeventyNineRows)
{
    const auto table = arabicFormsTable();
    ASSERT_EQ(table.size(), 79u);
    for (const ArabicForms &row : table) {
        EXPECT_NE(row.isolated, 0) << int(row.letter);
        EXPECT_EQ(arabicForms(row.letter), &row);
    }
    EXPECT_EQ(arabicForms(u'\u0644')->medial, u'\uFEE0');
    EXPECT_EQ(arabicForms(u'\uFEF9')->final, u'\uFEFA');
    EXPECT_EQ(arabicForms(u'\u063B'), nullptr);
    EXPECT_EQ(arabicForms(u'A'), nullptr);
}

TEST(TextShapingTest, DisplayOrderReversesRightToLeftRunsOnly)
{
    const std::u16string word = u"\uFE91\uFEF4\uFE96"; // shaped beh yeh teh, logical order
    std::u16string reversed = word;
    std::reverse(reversed.begin(), reversed.end());

    // A left-to-right line keeps its Latin runs in place.
    EXPECT_EQ(shapeForDisplay(u"abc \u0628\u064A\u062A def"), u"abc " + reversed + u" def");
    // A line starting with an Arabic letter is a right-to-left paragraph.
    EXPECT_EQ(shapeForDisplay(u"\u0628\u064A\u062A abc"), u"abc " + reversed);
    // Brackets around a right-to-left word are mirrored back into place.
    EXPECT_EQ(shapeForDisplay(u"(\u0628\u064A\u062A)"), u"(" + reversed + u")");
    // Hebrew needs no shaping but is reordered.
    EXPECT_EQ(shapeForDisplay(u"\u05D0\u05D1"), u"\u05D1\u05D0");
    // A surrogate pair keeps its order when its run moves.
    EXPECT_EQ(shapeForDisplay(u"\u0628 \U0001F600"), u"\U0001F600 \uFE8F");
}

TEST(TextShapingTest, LeftToRightTextComesBackUnchanged)
{
    for (const char16_t *text : {u"Hello (world) [1] <2>", u"\u0391\u03B2\u03B3 \u4E2D\u6587 12.5%", u"\xD800x"})
        EXPECT_EQ(shapeForDisplay(text), std::u16string(text));
}
