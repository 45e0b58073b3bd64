#pragma once

// Internal: the shaping step with the logical character each output character came from,
// for measuring caret positions of shaped text.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vellora {

// As shapeArabic; source[j] is the index in text of the character output j stands for
// (a lam-alef ligature stands for its lam; the dropped alef has no output of its own).
[[nodiscard]] std::u16string shapeArabicMapped(std::u16string_view text, std::vector<std::uint32_t> &source);

} // namespace vellora
