#pragma once

#include <string>
#include <string_view>

namespace vellora::data {

// Lower-cases UTF-8 text for comparisons that ignore letter case: ASCII, Latin-1,
// Latin Extended-A, Greek and Cyrillic capitals. Bytes that are not valid UTF-8 pass
// through unchanged. Independent of the process locale.
[[nodiscard]] std::string foldText(std::string_view utf8);

// -1, 0 or 1 after folding both sides.
[[nodiscard]] int compareFolded(std::string_view a, std::string_view b);

} // namespace vellora::data
