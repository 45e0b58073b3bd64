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

int compareFolded(std::string_view a, std::string_view b)
{
    const int r = foldText(a).compare(foldText(b));
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

} // namespace vellora::data
