#pragma once

#include "base/error.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vellora {

class Base64Error : public Error {
public:
    using Error::Error;
};

// Standard Base64 (RFC 4648 alphabet, "=" padding). With lineLength > 0 a line break
// is put after every lineLength characters, never after the last one.
[[nodiscard]] std::string base64Encode(std::span<const std::uint8_t> data, std::size_t lineLength = 0,
                                       std::string_view lineBreak = "\r\n");

// Decoding skips spaces, tabs, CR and LF anywhere and is strict about everything else:
// only alphabet characters, a character count that is a multiple of four, and at most two
// "=" at the very end. Malformed text throws Base64Error("Invalid Base64 text").

// The exact byte count `text` decodes to, found without allocating, so a caller can
// check it against a limit or a size field first.
[[nodiscard]] std::size_t base64DecodedLength(std::string_view text);

// Decodes into `out`, whose size must be base64DecodedLength(text).
void base64DecodeInto(std::string_view text, std::span<std::uint8_t> out);

[[nodiscard]] std::vector<std::uint8_t> base64Decode(std::string_view text);

} // namespace vellora
