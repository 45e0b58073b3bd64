#pragma once

#include <string_view>

namespace vellora {

// Titles and button captions of the shell's message boxes in one language. The shell picks
// a set by the number the active language file gives as its "warning" constant, so the
// language file decides the language of the buttons as well as of the text.
struct MessageSet {
    std::string_view language;
    // Titles by the kind of box.
    std::string_view warning, error, information, confirmation;
    // Buttons.
    std::string_view yes, no, ok, cancel, abort, retry, ignore, all, noToAll, yesToAll, help, close;
};

inline constexpr int kMessageSetCount = 21;

// Sets 1 to 21; any other number (an unparsable constant included) gives English, set 1.
[[nodiscard]] const MessageSet &messageSet(int number);
// The set a "warning" constant names (its text as the language file holds it).
[[nodiscard]] const MessageSet &messageSetFromConstant(std::string_view constant);

} // namespace vellora
