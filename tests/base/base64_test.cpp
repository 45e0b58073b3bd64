/*
 * Tests encoding, decoding and the decoded-length query for Base64 text, including line breaks,
 * whitespace and malformed input. The bytes helper turns a text literal into the byte vectors the
 * calls take and return.
 */
#include "base/base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vellora {
namespace {

// The view carries its length, so a zero byte inside the text is kept, as the last known vector
// needs.
std::vector<std::uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }

TEST(Base64, KnownVectorsBothWays)
{
    using namespace std::string_view_literals;
    const struct {
        std::string_view plain, encoded;
    } cases[] = {{""sv, ""sv},
                 {"f"sv, "Zg=="sv},
                 {"fo"sv, "Zm8="sv},
                 {"foo"sv, "Zm9v"sv},
                 {"foob"sv, "Zm9vYg=="sv},
                 {"fooba"sv, "Zm9vYmE="sv},
                 {"foobar"sv, "Zm9vYmFy"sv},
                 {"\xFF\xFE\x00"sv, "//4A"sv}};
    for (const auto &c : cases) {
        EXPECT_EQ(base64Encode(bytes(c.plain)), c.encoded);
        EXPECT_EQ(base64DecodedLength(c.encoded), c.plain.size());
        EXPECT_EQ(base64Decode(c.encoded), bytes(c.plain));
    }
}

TEST(Base64, EveryByteValueAndLineBreaks)
{
    std::vector<std::uint8_t> all(256);
    for (int i = 0; i < 256; ++i)
        all[std::size_t(i)] = std::uint8_t(i);
    const std::string text = base64Encode(all, 76);
    // 256 bytes make 86 groups of 4 characters, 344 in all; at 76 per line that is four full lines
    // and 40 more, so four two-character breaks.
    ASSERT_EQ(text.size(), 344u + 4 * 2);
    EXPECT_EQ(text.find("\r\n"), 76u);
    EXPECT_NE(text.substr(text.size() - 2), "\r\n");
    EXPECT_EQ(base64Decode(text), all);

    // Exactly one full line gets no break at all.
    EXPECT_EQ(base64Encode(std::vector<std::uint8_t>(57, 7), 76).find('\n'), std::string::npos);
    EXPECT_EQ(base64Encode(bytes("foobar"), 4, "\n"), "Zm9v\nYmFy");
}

TEST(Base64, WhitespaceIsSkippedAnythingElseRejected)
{
    EXPECT_EQ(base64Decode(" Zm9v\r\n\tYm Fy \n"), bytes("foobar"));
    EXPECT_EQ(base64Decode("Zm9vYg=\n="), bytes("foob"));
    EXPECT_EQ(base64Decode("Zg==  \r\n"), bytes("f"));
    for (const char *bad : {"Zm9", "Zm9v=", "Z=9v", "Zm9v!", "Zg===", "=Zg=", "Zg==Zg==", "Zm9v-_", "Zg=a",
                            "\xC3\xA9Zm9", "A===", "Zm8=x", "Zm9vY"}) {
        // The length query must reject the same texts as the decoder, so a caller cannot size a
        // buffer from bad input.
        EXPECT_THROW((void)base64DecodedLength(bad), Base64Error) << bad;
        EXPECT_THROW((void)base64Decode(bad), Base64Error) << bad;
    }
    // Four characters decode to three bytes, and the target must have exactly that size: 2 is too
    // small, 4 too large, and both throw.
    for (std::size_t size : {2u, 4u}) {
        std::vector<std::uint8_t> wrong(size);
        EXPECT_THROW(base64DecodeInto("Zm9v", wrong), Base64Error) << size;
    }
    std::vector<std::uint8_t> right(3);
    base64DecodeInto("Zm\r\n9v", right);
    EXPECT_EQ(right, bytes("foo"));
}

} // namespace
} // namespace vellora
