#pragma once

#include <cstdint>

namespace vellora {

// Modifier bits passed with a key press, and the key codes the in-place editors react to.
// The codes are the virtual-key numbers stored with documents and used by the shell when it
// translates its own key events, so they must keep these values.
inline constexpr std::uint32_t ssShift = 1;
inline constexpr std::uint32_t ssAlt = 2;
inline constexpr std::uint32_t ssCtrl = 4;
// The mouse buttons held, in the same set.
inline constexpr std::uint32_t ssLeft = 8;
inline constexpr std::uint32_t ssRight = 16;
inline constexpr std::uint32_t ssMiddle = 32;

// The button a mouse press or release is about.
inline constexpr int kMouseLeft = 0;
inline constexpr int kMouseRight = 1;
inline constexpr int kMouseMiddle = 2;

inline constexpr int kKeyCancel = 3; // Ctrl+Break
inline constexpr int kKeyBack = 8;
inline constexpr int kKeyTab = 9;
inline constexpr int kKeyReturn = 13;
inline constexpr int kKeyEscape = 27;
inline constexpr int kKeyEnd = 35;
inline constexpr int kKeyHome = 36;
inline constexpr int kKeyLeft = 37;
inline constexpr int kKeyUp = 38;
inline constexpr int kKeyRight = 39;
inline constexpr int kKeyDown = 40;
inline constexpr int kKeyExecute = 43;
inline constexpr int kKeyDelete = 46;
inline constexpr int kKeyF2 = 113;

} // namespace vellora
