/*
 * Converts text between windows-1252 bytes and UTF-8, with a code point as the step between them.
 * Towards UTF-8, ASCII runs are copied whole and each remaining byte goes through the table and is
 * then encoded. The way back decodes one sequence at a time and looks for its byte, falling back
 * to a character reference. No state is kept between calls, and the append functions leave what
 * the output string already holds.
 */
#include "base/cp1252.h"

#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace vellora {

namespace {

// Code points of bytes 0x80-0x9F; the undefined five map to themselves.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Has no windows-1252 byte, so a malformed sequence ends up as "&#65533;" in appendUtf8AsCp1252.
constexpr char32_t kReplacement = 0xFFFD;

} // namespace

char32_t cp1252ToCodePoint(std::uint8_t byte)
{
    if (byte >= 0x80 && byte <= 0x9F)
        return kHighControls[byte - 0x80];
    return byte;
}

int codePointToCp1252(char32_t cp)
{
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return int(cp);
    // The table is searched backwards from value to index: U+20AC is found at 0 and gives 0x80.
    // U+0080 is not in it, so it yields -1.
    for (int i = 0; i < 32; ++i)
        if (kHighControls[std::size_t(i)] == cp)
            return 0x80 + i;
    return -1;
}

void appendUtf8(char32_t cp, std::string &out)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // Example: U+20AC becomes E2 82 AC, its top 4 bits, then 6, then 6.
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

namespace {

// The first byte at or after p that is not ASCII, or end; eight bytes at a time, since a
// document's text is nearly all ASCII (pictures are filed as Base64).
const char *skipAscii(const char *p, const char *end)
{
    while (end - p >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        // The mask keeps bit 7 of each byte. If p[2] is the first non-ASCII byte, a little-endian
        // word has 23 trailing zeros and a big-endian one 16 leading zeros; both give 2 after the
        // division.
        if (const std::uint64_t high = word & 0x8080808080808080ull)
            return p + (std::endian::native == std::endian::little ? std::countr_zero(high) : std::countl_zero(high)) / 8;
        p += 8;
    }
    while (p < end && static_cast<unsigned char>(*p) < 0x80)
        ++p;
    return p;
}

} // namespace

void appendCp1252AsUtf8(std::string_view bytes, std::string &out)
{
    const char *p = bytes.data();
    const char *end = p + bytes.size();
    std::size_t extra = 0;
    // A first pass counts the non-ASCII bytes, so that one reservation covers the whole append.
    for (const char *q = skipAscii(p, end); q < end; q = skipAscii(q + 1, end))
        extra += 2; // at most three bytes each
    out.reserve(out.size() + bytes.size() + extra);

    while (p < end) {
        const char *run = p; // ASCII runs are copied whole
        p = skipAscii(p, end);
        out.append(run, std::size_t(p - run));
        if (p < end)
            appendUtf8(cp1252ToCodePoint(static_cast<unsigned char>(*p++)), out);
    }
}

std::string cp1252ToUtf8(std::string_view bytes)
{
    std::string out;
    appendCp1252AsUtf8(bytes, out);
    return out;
}

char32_t decodeUtf8(const char *&p, const char *end)
{
    // Taken as unsigned: a signed char of 0x80 or above would be negative and pass for ASCII.
    const auto b0 = static_cast<unsigned char>(*p);
    if (b0 < 0x80) {
        ++p;
        return b0;
    }
    int length;
    char32_t cp;
    // The smallest code point that needs this length. C0 80 decodes to 0, below 0x80, and is
    // refused as overlong.
    char32_t minimum;
    if ((b0 & 0xE0) == 0xC0) {
        length = 2, cp = b0 & 0x1F, minimum = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3, cp = b0 & 0x0F, minimum = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4, cp = b0 & 0x07, minimum = 0x10000;
    } else {
        ++p;
        return kReplacement;
    }
    // Must come before the loop, which reads p[1] to p[length - 1].
    if (end - p < length) {
        ++p;
        return kReplacement;
    }
    for (int i = 1; i < length; ++i) {
        const auto b = static_cast<unsigned char>(p[i]);
        if ((b & 0xC0) != 0x80) {
            // Only the lead byte is skipped, so in E2 41 42 the "AB" after it still decodes.
            ++p;
            return kReplacement;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++p;
        return kReplacement;
    }
    p += length;
    return cp;
}

void appendUtf8AsCp1252(std::string_view utf8, std::string &out)
{
    const char *p = utf8.data();
    const char *end = p + utf8.size();
    while (p < end) {
        const char *run = p;
        while (p < end && static_cast<unsigned char>(*p) < 0x80)
            ++p;
        out.append(run, std::size_t(p - run));
        if (p == end)
            break;
        const char32_t cp = decodeUtf8(p, end);
        const int byte = codePointToCp1252(cp);
        if (byte >= 0) {
            out += char(byte);
        } else {
            // Room enough: the largest code point, 1114111, takes ten characters with "&#" and
            // ";". U+2192 becomes "&#8594;".
            char ref[16] = {'&', '#'};
            char *e = std::to_chars(ref + 2, ref + sizeof ref, std::uint32_t(cp)).ptr;
            *e++ = ';';
            out.append(ref, std::size_t(e - ref));
        }
    }
}

} // namespace vellora
