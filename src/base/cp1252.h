#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vellora {

// windows-1252, the byte encoding of every XML stream the documents hold.
// Bytes 0x80-0x9F carry their windows-1252 characters (0x80 is U+20AC); the five bytes
// the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the C1
// control characters of the same value, so every byte sequence converts losslessly.

[[nodiscard]] char32_t cp1252ToCodePoint(std::uint8_t byte);

// The byte of a code point, or -1 when windows-1252 has no byte for it.
[[nodiscard]] int codePointToCp1252(char32_t codePoint);

// Appends `bytes` (windows-1252) to `out` as UTF-8.
void appendCp1252AsUtf8(std::string_view bytes, std::string &out);
[[nodiscard]] std::string cp1252ToUtf8(std::string_view bytes);

// Decodes one UTF-8 sequence at `p` (p < end) and advances `p`. A malformed, overlong or
// truncated sequence, or a surrogate, consumes one byte and yields U+FFFD.
[[nodiscard]] char32_t decodeUtf8(const char *&p, const char *end);

// Appends a code point as UTF-8.
void appendUtf8(char32_t codePoint, std::string &out);

// The writer side: UTF-8 to windows-1252, where each character the code page cannot hold
// becomes a numeric character reference "&#NNNN;" (decimal). Only valid where markup
// is allowed to carry references, i.e. XML text already escaped for '&' and '<'.
void appendUtf8AsCp1252(std::string_view utf8, std::string &out);

} // namespace vellora
