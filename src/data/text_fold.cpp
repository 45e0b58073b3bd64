#include "data/text_fold.h"

#include "base/cp1252.h"

#include <cstdint>

namespace vellora::data {

namespace {

char32_t foldCodePoint(char32_t c)
{
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? c + 0x20 : c;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return c + 0x20;
    if (c >= 0x100 && c <= 0x17F) {
        if (c == 0x130)
            return 'i';
        if (c == 0x178)
            return 0xFF;
        // Pairs start on even code points except in these two runs, where they start on odd ones.
        const bool oddPairs = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (c == 0x138 || c == 0x149 || c == 0x17F)
            return c;
        if (oddPairs)
            return (c % 2 == 1) ? c + 1 : c;
        return (c % 2 == 0) ? c + 1 : c;
    }
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2)
        return c + 0x20;
    if (c >= 0x410 && c <= 0x42F)
        return c + 0x20;
    if (c >= 0x400 && c <= 0x40F)
        return c + 0x50;
    return c;
}

} // namespace

std::string foldText(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const auto b0 = std::uint8_t(s[i]);
        if (b0 < 0x80) {
            out.push_back(char(foldCodePoint(b0)));
            ++i;
            continue;
        }
        // Only two-byte sequences hold letters this folds; longer ones are copied.
        if ((b0 & 0xE0) == 0xC0 && i + 1 < s.size() && (std::uint8_t(s[i + 1]) & 0xC0) == 0x80) {
            const char32_t c = char32_t(b0 & 0x1F) << 6 | char32_t(std::uint8_t(s[i + 1]) & 0x3F);
            if (c >= 0x80) {
                appendUtf8(foldCodePoint(c), out);
                i += 2;
                continue;
            }
        }
        out.push_back(s[i]);
        ++i;
    }
    return out;
}

namespace {

// The next code point of `s` from `i` as foldText would write it; bytes foldText copies
// unchanged come back one by one above the Unicode range, so they order as their bytes do.
char32_t nextFolded(std::string_view s, std::size_t &i)
{
    const auto b0 = std::uint8_t(s[i]);
    if (b0 < 0x80) {
        ++i;
        return (b0 >= 'A' && b0 <= 'Z') ? char32_t(b0 + 0x20) : char32_t(b0);
    }
    if ((b0 & 0xE0) == 0xC0 && i + 1 < s.size() && (std::uint8_t(s[i + 1]) & 0xC0) == 0x80) {
        const char32_t c = char32_t(b0 & 0x1F) << 6 | char32_t(std::uint8_t(s[i + 1]) & 0x3F);
        if (c >= 0x80) {
            i += 2;
            return foldCodePoint(c);
        }
    }
    ++i;
    return 0x110000 + b0;
}

} // namespace

int compareFolded(std::string_view a, std::string_view b)
{
    // Comparing folded code points gives the order of the folded UTF-8 bytes (UTF-8 keeps
    // code point order) without building two folded strings: this runs for every row a
    // filter or an ordered view looks at.
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i] == b[j] && std::uint8_t(a[i]) < 0x80 && !(a[i] >= 'A' && a[i] <= 'Z')) {
            ++i;
            ++j;
            continue;
        }
        const char32_t x = nextFolded(a, i);
        const char32_t y = nextFolded(b, j);
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

} // namespace vellora::data
