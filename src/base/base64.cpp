#include "base/base64.h"

#include <array>

namespace vellora {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::int8_t kInvalid = -1;
constexpr std::int8_t kSpace = -2;
constexpr std::int8_t kPad = -3;

constexpr std::array<std::int8_t, 256> makeDecodeTable()
{
    std::array<std::int8_t, 256> t{};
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
    const std::size_t chars = (data.size() + 2) / 3 * 4;
    std::size_t total = chars;
    if (lineLength > 0 && chars > 0)
        total += (chars - 1) / lineLength * lineBreak.size();
    std::string out;
    out.resize(total);

    char *o = out.data();
    std::size_t column = 0;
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
        if (v == kInvalid || (v >= 0 && pads > 0))
            invalid();
        if (v == kPad && ++pads > 2)
            invalid();
        ++count;
    }
    if (count % 4 != 0)
        invalid();
    return count / 4 * 3 - pads;
}

void base64DecodeInto(std::string_view text, std::span<std::uint8_t> out)
{
    if (base64DecodedLength(text) != out.size())
        invalid();
    std::uint8_t *o = out.data();
    std::uint8_t *const end = o + out.size();
    std::uint32_t quad = 0;
    int filled = 0;
    for (char c : text) {
        const std::int8_t v = kDecode[static_cast<unsigned char>(c)];
        if (v < 0) {
            if (v == kPad)
                break; // padding only ever ends the text (checked above)
            continue;
        }
        quad = (quad << 6) | std::uint32_t(v);
        if (++filled == 4) {
            *o++ = std::uint8_t(quad >> 16);
            *o++ = std::uint8_t(quad >> 8);
            *o++ = std::uint8_t(quad);
            quad = 0;
            filled = 0;
        }
    }
    if (filled == 2) {
        *o++ = std::uint8_t(quad >> 4);
    } else if (filled == 3) {
        *o++ = std::uint8_t(quad >> 10);
        *o++ = std::uint8_t(quad >> 2);
    }
    if (o != end)
        invalid();
}

std::vector<std::uint8_t> base64Decode(std::string_view text)
{
    std::vector<std::uint8_t> out(base64DecodedLength(text));
    base64DecodeInto(text, out);
    return out;
}

} // namespace vellora
