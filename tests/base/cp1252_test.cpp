/*
 * Tests conversion between Windows-1252 bytes, code points and UTF-8. Bytes go to UTF-8 and back,
 * characters without a byte become numeric references, and malformed UTF-8 becomes the reference
 * for U+FFFD.
 */
#include "base/cp1252.h"

#include <gtest/gtest.h>

#include <string>

namespace vellora {
namespace {

TEST(Cp1252, EveryByteSurvivesTheRoundTrip)
{
    for (int b = 0; b < 256; ++b) {
        const std::string byte(1, char(b));
        const std::string utf8 = cp1252ToUtf8(byte);
        std::string back;
        appendUtf8AsCp1252(utf8, back);
        EXPECT_EQ(back, byte) << "byte " << b;
        EXPECT_EQ(codePointToCp1252(cp1252ToCodePoint(std::uint8_t(b))), b);
    }
}

TEST(Cp1252, HighControlRangeMapsToItsCharacters)
{
    EXPECT_EQ(cp1252ToCodePoint(0x80), U'\u20AC');
    EXPECT_EQ(cp1252ToCodePoint(0x8A), U'\u0160');
    EXPECT_EQ(cp1252ToCodePoint(0x93), U'\u201C');
    EXPECT_EQ(cp1252ToCodePoint(0x99), U'\u2122');
    EXPECT_EQ(cp1252ToCodePoint(0x9F), U'\u0178');
    // These five bytes have no character in the code page; mapping each to the code point of equal
    // value keeps the round trip lossless.
    for (std::uint8_t undefined : {0x81, 0x8D, 0x8F, 0x90, 0x9D})
        EXPECT_EQ(cp1252ToCodePoint(undefined), char32_t(undefined));
    EXPECT_EQ(cp1252ToCodePoint(0xE9), U'\u00E9');
    EXPECT_EQ(cp1252ToUtf8("\x80 \xE9"), "\u20AC \u00E9");
    EXPECT_EQ(codePointToCp1252(U'\u20AC'), 0x80);
    EXPECT_EQ(codePointToCp1252(0x80), -1) << "U+0080 has no byte: 0x80 is the euro sign";
    EXPECT_EQ(codePointToCp1252(U'\u0100'), -1);
}

TEST(Cp1252, CharactersOutsideTheCodePageBecomeReferences)
{
    std::string out;
    appendUtf8AsCp1252("a\u4E2Db \u20AC\U0001F600", out);
    // The numbers are decimal code points: 0x4E2D is 20013 and 0x1F600 is 128512, while the euro
    // sign has a byte of its own, 0x80.
    EXPECT_EQ(out, "a&#20013;b \x80&#128512;");
}

TEST(Cp1252, MalformedUtf8BecomesReplacementCharacter)
{
    const struct {
        const char *bytes;
        const char *expected;
    } cases[] = {
        {"\x80", "&#65533;"},                                     // lone continuation byte
        {"\xC0\x80", "&#65533;&#65533;"},                         // overlong NUL
        {"x\xE2\x82", "x&#65533;&#65533;"},                       // truncated euro sign
        {"\xED\xA0\x80", "&#65533;&#65533;&#65533;"},             // surrogate
        {"\xF4\x90\x80\x80", "&#65533;&#65533;&#65533;&#65533;"}, // beyond U+10FFFF
        {"\xFF", "&#65533;"},
    };
    // 65533 is U+FFFD. Each offending byte gives its own reference, so the four bytes beyond
    // U+10FFFF give four.
    for (const auto &c : cases) {
        std::string out;
        appendUtf8AsCp1252(c.bytes, out);
        EXPECT_EQ(out, c.expected);
    }
}

TEST(Cp1252, Utf8EncodeDecodeAgree)
{
    // The points where the encoded length changes are covered: 0x7F takes one byte, 0x80 two,
    // 0x800 three and 0x10000 four.
    for (char32_t cp : {U'\0', U'A', char32_t(0x7F), char32_t(0x80), char32_t(0x7FF), char32_t(0x800), char32_t(0xFFFD),
                        char32_t(0x10000), char32_t(0x10FFFF)}) {
        std::string s;
        appendUtf8(cp, s);
        const char *p = s.data();
        EXPECT_EQ(decodeUtf8(p, s.data() + s.size()), cp);
        EXPECT_EQ(p, s.data() + s.size());
    }
}

} // namespace
} // namespace vellora
