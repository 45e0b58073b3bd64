/*
 * Turns bytes into Base64 text and back, with both directions derived from one alphabet string.
 * The encoder works out the exact length first and then fills the string in place. The decoder
 * classifies each character through a 256-entry table and does its checking while it writes, so
 * malformed text may leave part of the output written before the exception. A caller that supplies
 * its own buffer asks for the decoded length first, and the vector version starts from an upper
 * bound and trims it.
 */
#include "base/base64.h"

#include <array>

namespace vellora {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The markers are negative so that a value of 0 or more means an alphabet character; the decoders
// rely on the sign alone.
constexpr std::int8_t kInvalid = -1;
constexpr std::int8_t kSpace = -2;
constexpr std::int8_t kPad = -3;

constexpr std::array<std::int8_t, 256> makeDecodeTable()
{
    std::array<std::int8_t, 256> t{};
    // Zero is the value of 'A', so every entry must be marked invalid before the real ones are
    // filled in.
    for (auto &v : t)
        v = kInvalid;
    for (int i = 0; i < 64; ++i)
        t[static_cast<unsigned char>(kAlphabet[i])] = std::int8_t(i);
    t[' '] = t['\t'] = t['\r'] = t['\n'] = kSpace;
    t['='] = kPad;
    return t;
}

constexpr auto kDecode = makeDecodeTable();

[[noreturn]] void invalid() { throw Base64Error("Invalid Base64 text"); }

} // namespace

std::string base64Encode(std::span<const std::uint8_t> data, std::size_t lineLength, std::string_view lineBreak)
{
    // Each started group of three bytes gives four characters: 5 bytes give (5 + 2) / 3 * 4 = 8.
    const std::size_t chars = (data.size() + 2) / 3 * 4;
    std::size_t total = chars;
    // Counts the breaks between lines only: 8 characters in lines of 4 need 7 / 4 = 1. The test
    // for chars keeps chars - 1 from wrapping round on empty input.
    if (lineLength > 0 && chars > 0)
        total += (chars - 1) / lineLength * lineBreak.size();
    std::string out;
    out.resize(total);

    char *o = out.data();
    std::size_t column = 0;
    // Writes a due break just before the next character, so none follows the last one. This must
    // agree with the count above, because the string is not grown here.
    auto put = [&](char c) {
        if (lineLength > 0 && column == lineLength) {
            for (char b : lineBreak)
                *o++ = b;
            column = 0;
        }
        *o++ = c;
        ++column;
    };
    const std::uint8_t *p = data.data();
    std::size_t n = data.size();
    for (; n >= 3; n -= 3, p += 3) {
        // The bytes 77, 97, 110 form 24 bits that split into 19, 22, 5 and 46, written as "TWFu".
        const std::uint32_t v = (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
        put(kAlphabet[v >> 18]);
        put(kAlphabet[(v >> 12) & 63]);
        put(kAlphabet[(v >> 6) & 63]);
        put(kAlphabet[v & 63]);
    }
    if (n > 0) {
        const std::uint32_t v = (std::uint32_t(p[0]) << 16) | (n == 2 ? std::uint32_t(p[1]) << 8 : 0);
        put(kAlphabet[v >> 18]);
        put(kAlphabet[(v >> 12) & 63]);
        put(n == 2 ? kAlphabet[(v >> 6) & 63] : '=');
        put('=');
    }
    return out;
}

std::size_t base64DecodedLength(std::string_view text)
{
    std::size_t count = 0;
    std::size_t pads = 0;
    for (char c : text) {
        const std::int8_t v = kDecode[static_cast<unsigned char>(c)];
        if (v == kSpace)
            continue;
        // Once a "=" has been seen, only another "=" or a space may follow.
        if (v == kInvalid || (v >= 0 && pads > 0))
            invalid();
        if (v == kPad && ++pads > 2)
            invalid();
        ++count;
    }
    if (count % 4 != 0)
        invalid();
    // The count includes the padding, and each "=" stands for one missing byte: "TWE=" gives 4 / 4
    // * 3 - 1 = 2.
    return count / 4 * 3 - pads;
}

namespace {

// Decodes and checks in one pass into at most `capacity` bytes (more is invalid text);
// returns the bytes written.
std::size_t decodeChecked(std::string_view text, std::uint8_t *out, std::size_t capacity)
{
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    const auto *const end = p + text.size();
    std::uint8_t *o = out;
    std::uint8_t *const oend = out + capacity;
    std::uint32_t quad = 0;
    int filled = 0;
    int pads = 0;
    const auto put = [&](std::uint32_t byte) {
        if (o == oend)
            invalid();
        *o++ = std::uint8_t(byte);
    };
    while (p < end) {
        // Four alphabet characters in a row, the usual case between line breaks, go whole.
        if (filled == 0 && end - p >= 4 && oend - o >= 3) {
            const std::int8_t a = kDecode[p[0]], b = kDecode[p[1]], c = kDecode[p[2]], d = kDecode[p[3]];
            // The OR is negative as soon as one value is, so a single test rules out spaces,
            // padding and invalid characters; those go to the slower path below.
            if ((a | b | c | d) >= 0) {
                const std::uint32_t v = (std::uint32_t(a) << 18) | (std::uint32_t(b) << 12) |
                                        (std::uint32_t(c) << 6) | std::uint32_t(d);
                o[0] = std::uint8_t(v >> 16);
                o[1] = std::uint8_t(v >> 8);
                o[2] = std::uint8_t(v);
                o += 3;
                p += 4;
                continue;
            }
        }
        const std::int8_t v = kDecode[*p++];
        if (v == kSpace)
            continue;
        if (v == kInvalid)
            invalid();
        if (v == kPad) {
            // Only at the end of a group of four, after two or three characters.
            if (filled < 2 || ++pads + filled > 4)
                invalid();
            // The group is complete, so the loop ends and the rest is checked for spaces only.
            if (filled + pads == 4)
                break;
            continue;
        }
        if (pads > 0)
            invalid();
        quad = (quad << 6) | std::uint32_t(v);
        if (++filled == 4) {
            put(quad >> 16);
            put(quad >> 8);
            put(quad);
            quad = 0;
            filled = 0;
        }
    }
    // After the padding only spaces may follow.
    for (; p < end; ++p)
        if (kDecode[*p] != kSpace)
            invalid();
    if (filled != 0 && filled + pads != 4)
        invalid(); // a character count that is not a multiple of four
    // Two characters hold 12 bits, of which the upper 8 are the byte: "TQ==" gives 19 * 64 + 16 =
    // 1232, and 1232 >> 4 = 77. Three hold 18 bits, for two bytes.
    if (filled == 2) {
        put(quad >> 4);
    } else if (filled == 3) {
        put(quad >> 10);
        put(quad >> 2);
    }
    return std::size_t(o - out);
}

} // namespace

void base64DecodeInto(std::string_view text, std::span<std::uint8_t> out)
{
    // Text too long for out already throws inside decodeChecked; this comparison catches text that
    // is too short.
    if (decodeChecked(text, out.data(), out.size()) != out.size())
        invalid();
}

std::vector<std::uint8_t> base64Decode(std::string_view text)
{
    // Spaces can only make this estimate too large: "TWFu" with CR and LF has 6 characters, and 6
    // / 4 * 3 = 3. Only malformed text can need more.
    std::vector<std::uint8_t> out(text.size() / 4 * 3);
    out.resize(decodeChecked(text, out.data(), out.size()));
    return out;
}

} // namespace vellora
