#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vellora {

class Clipboard;

// What a key pressed while a text shape is edited does to the edit itself.
enum class EditKeyAction { Cancel, Accept, ToEditor };

// Ctrl+Break and Escape throw the edit away; Tab, Enter, Execute and F2 keep it. A multi-line
// text wants Enter for its new lines, so there Enter goes to the editor like any other key.
EditKeyAction editKeyAction(int key, bool multiLine);

// The editing engine behind in-place text editing: a text, a caret and a selection, driven
// by key codes and typed characters. It knows nothing about layout; where the caret goes on
// the navigation keys is answered by the shape through the navigation callback, and every
// change is reported through the change callback so the shape can take the new state over.
//
// Positions are UTF-16 code-unit indices (caret boundaries), 0 … text length. The selection
// is [selStart, selStart + selLength) with selLength >= 0; the caret sits at one of its ends.
class LineEdit {
public:
    // Answers the caret boundary a navigation key (End, Home, Left, Up, Right, Down) moves
    // to from `boundary`.
    using Navigation = std::function<int(int key, int boundary)>;
    using ChangeHandler = std::function<void()>;

    const std::u16string &text() const { return m_text; }
    int caretPos() const { return m_caret; }
    int selStart() const { return m_selStart; }
    int selLength() const { return m_selLength; }
    std::u16string selectedText() const;

    // A different text puts the caret at its end and clears the selection; loading the
    // text already held keeps caret and selection. The owner loads, so nothing is reported.
    void loadText(std::u16string text);
    // Caret at the end, the whole text selected; reported when that changed anything.
    void selectAll();

    // 0 = unlimited. Applied to the text after the next edit.
    int maxLength() const { return m_maxLength; }
    void setMaxLength(int length) { m_maxLength = length < 0 ? 0 : length; }

    void setNavigation(Navigation navigation) { m_navigation = std::move(navigation); }
    void setChangeHandler(ChangeHandler handler) { m_onChange = std::move(handler); }
    // Not owned; without one, copy, cut and paste do nothing.
    void setClipboard(Clipboard *clipboard) { m_clipboard = clipboard; }

    // Key codes of core/shift_state.h with the ss* modifier bits. Returns whether the key is
    // one the editor handles (even when it changed nothing, e.g. Home at the start).
    bool keyDown(int key, std::uint32_t shift);
    // Typed characters: 3 copy, 22 paste, 24 cut, from 32 up inserted over the selection.
    bool keyPress(char32_t ch);

private:
    struct State {
        int caret, selStart, selLength;
        bool operator==(const State &) const = default;
    };

    State state() const { return {m_caret, m_selStart, m_selLength}; }
    int length() const { return static_cast<int>(m_text.size()); }
    void collapseTo(int pos);
    void replaceSelection(std::u16string_view with);
    void deleteBackward();
    void deleteForward();
    void navigate(int key, bool extend);
    int defaultNavigation(int key) const;
    int snapOutOfPair(int pos, bool forward) const;
    void copySelection() const;
    void finish(const State &before);

    std::u16string m_text;
    int m_caret = 0;
    int m_selStart = 0;
    int m_selLength = 0;
    int m_anchor = 0; // the fixed end while Shift extends the selection
    int m_maxLength = 0;
    bool m_textChanged = false;
    Navigation m_navigation;
    ChangeHandler m_onChange;
    Clipboard *m_clipboard = nullptr;
};

} // namespace vellora
