#pragma once

#include <string>
#include <string_view>

namespace vellora {

// Rewrites Arabic letters to their contextual presentation forms (with the lam-alef
// ligatures, which drop the alef) and puts the result into display order (right-to-left
// runs reversed). Text without right-to-left characters comes back unchanged.
[[nodiscard]] std::u16string shapeForDisplay(std::u16string_view text);

// Only the contextual shaping step, in logical order.
[[nodiscard]] std::u16string shapeArabic(std::u16string_view text);

} // namespace vellora
