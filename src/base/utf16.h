#pragma once

#include <string>
#include <string_view>

namespace vellora {

// UTF-8 ↔ UTF-16. Each byte of a malformed UTF-8 sequence becomes U+FFFD (the bytes
// after it are read again, so no good character is lost); unpaired surrogates in UTF-16
// are written as U+FFFD too, so the UTF-8 side is always valid.
[[nodiscard]] std::u16string utf8ToUtf16(std::string_view utf8);
[[nodiscard]] std::string utf16ToUtf8(std::u16string_view utf16);

} // namespace vellora
