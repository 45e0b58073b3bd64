/*
 * Converts UTF-8 to UTF-16 and back: valid text must survive both ways, and in these cases each
 * bad byte or lone surrogate becomes one U+FFFD.
 */
#include "base/utf16.h"

#include <gtest/gtest.h>

using namespace vellora;

TEST(Utf16, RoundTripsEveryPlane)
{
    const std::string text = "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xD9\x84\xD8\xA7"; // A é € 😀 لا
    const std::u16string wide = utf8ToUtf16(text);
    EXPECT_EQ(wide, (std::u16string{u'A', 0xE9, 0x20AC, 0xD83D, 0xDE00, 0x0644, 0x0627}));
    EXPECT_EQ(utf16ToUtf8(wide), text);
}

TEST(Utf16, MalformedInputBecomesReplacementWithoutLosingNeighbours)
{
    struct Case {
        std::string in;
        std::u16string out;
    };
    // The literals are split before b because a hex escape takes in any hex digit that follows, so
    // \xFFb would be read as one escape.
    const Case cases[] = {
        {"a\xFF"
         "b",
         u"a\uFFFDb"}, // stray byte
        {"a\xC3"
         "b",
         u"a\uFFFDb"},                           // truncated two-byte sequence
        {"\xE2\x82", u"\uFFFD\uFFFD"},           // truncated at the end
        {"\xC0\xAF", u"\uFFFD\uFFFD"},           // overlong
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"}, // encoded surrogate
    };
    for (const auto &c : cases)
        EXPECT_EQ(utf8ToUtf16(c.in), c.out) << c.in;
    EXPECT_EQ(utf16ToUtf8(std::u16string{u'x', char16_t(0xD800), u'y'}), "x\xEF\xBF\xBDy");
}
