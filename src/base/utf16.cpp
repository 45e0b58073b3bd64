/*
 * Converts text between UTF-8 and UTF-16 one code point at a time, leaving UTF-8 sequences to
 * decodeUtf8 and appendUtf8.
 */
#include "base/utf16.h"

#include "base/cp1252.h"

namespace vellora {

namespace {
constexpr char32_t kReplacement = 0xFFFD;
} // namespace

std::u16string utf8ToUtf16(std::string_view utf8)
{
    std::u16string out;
    out.reserve(utf8.size());
    const char *p = utf8.data();
    const char *end = p + utf8.size();
    while (p < end) {
        // The loop has no step of its own: decodeUtf8 must move p forward.
        const char32_t c = decodeUtf8(p, end);
        if (c < 0x10000) {
            out.push_back(char16_t(c));
        } else {
            // U+1F600 less 0x10000 is 0xF600, which gives the pair 0xD83D, 0xDE00.
            out.push_back(char16_t(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
        }
    }
    return out;
}

std::string utf16ToUtf8(std::u16string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        // A high surrogate ending the text fails the bounds test and is replaced below.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = kReplacement;
        }
        appendUtf8(c, out);
    }
    return out;
}

} // namespace vellora
