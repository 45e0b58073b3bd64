#pragma once

// Internal: the contextual presentation forms of the Arabic letters the shaping step knows.

#include <span>

namespace vellora {

struct ArabicForms {
    char16_t letter;
    char16_t isolated; // 0 where a form does not exist
    char16_t final;
    char16_t initial;
    char16_t medial;
};

// The 79 rows, ascending by letter.
[[nodiscard]] std::span<const ArabicForms> arabicFormsTable();
// The row of a letter (including the four lam-alef ligatures), or null.
[[nodiscard]] const ArabicForms *arabicForms(char16_t letter);

} // namespace vellora
