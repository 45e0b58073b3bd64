/*
 * Edits a UTF-16 text with a caret and a selection, driven by key codes and typed characters.
 * keyDown(), keyPress() and selectAll() take a snapshot of caret and selection, let the helpers
 * change the state, and end in finish(), which applies the length limit, brings the positions back
 * into range and reports a change once. The helpers themselves report nothing, so a new editing
 * command has to follow the same pattern. Surrogate pairs are kept whole when moving, deleting and
 * trimming.
 */
#include "shapes/text/line_edit.h"

#include "base/shift_state.h"
#include "base/utf16.h"
#include "model/clipboard.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace vellora {

namespace {

// Typed control characters, as the keyboard produces them with Ctrl held.
constexpr char32_t kCharCopy = 3;
constexpr char32_t kCharPaste = 22;
constexpr char32_t kCharCut = 24;

bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

} // namespace

EditKeyAction editKeyAction(int key, bool multiLine)
{
    switch (key) {
    case kKeyCancel:
    case kKeyEscape:
        return EditKeyAction::Cancel;
    case kKeyReturn:
        return multiLine ? EditKeyAction::ToEditor : EditKeyAction::Accept;
    case kKeyTab:
    case kKeyExecute:
    case kKeyF2:
        return EditKeyAction::Accept;
    default:
        return EditKeyAction::ToEditor;
    }
}

std::u16string LineEdit::selectedText() const
{
    // substr() throws if the start lies past the end; the clamping in finish() and the collapse in
    // loadText() keep it inside.
    return m_text.substr(static_cast<std::size_t>(m_selStart), static_cast<std::size_t>(m_selLength));
}

void LineEdit::loadText(std::u16string text)
{
    if (text == m_text)
        return;
    m_text = std::move(text);
    collapseTo(length());
}

void LineEdit::selectAll()
{
    const State before = state();
    m_caret = length();
    m_selStart = 0;
    m_selLength = length();
    // The anchor is the start, so a following Shift+Left shortens the selection from its end.
    m_anchor = 0;
    finish(before);
}

bool LineEdit::keyDown(int key, std::uint32_t shift)
{
    const State before = state();
    switch (key) {
    case kKeyBack:
        deleteBackward();
        break;
    case kKeyDelete:
        deleteForward();
        break;
    case kKeyReturn:
        // The break is two code units, so the caret moves on by 2.
        replaceSelection(u"\r\n");
        break;
    case kKeyEnd:
    case kKeyHome:
    case kKeyLeft:
    case kKeyUp:
    case kKeyRight:
    case kKeyDown:
        navigate(key, (shift & ssShift) != 0);
        break;
    default:
        return false;
    }
    finish(before);
    return true;
}

bool LineEdit::keyPress(char32_t ch)
{
    const State before = state();
    if (ch == kCharCopy) {
        copySelection();
    } else if (ch == kCharCut) {
        // Without a clipboard the cut is dropped altogether, because removing the text would lose
        // it.
        if (m_clipboard && m_selLength > 0) {
            copySelection();
            replaceSelection({});
        }
    } else if (ch == kCharPaste) {
        if (m_clipboard && m_clipboard->hasText())
            replaceSelection(utf8ToUtf16(m_clipboard->text()));
    } else if (ch >= 32) {
        // Not a Unicode scalar value: nothing that could be typed, nothing to insert.
        if (ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF))
            return false;
        if (ch <= 0xFFFF) {
            const char16_t unit = static_cast<char16_t>(ch);
            replaceSelection(std::u16string_view(&unit, 1));
        } else {
            // U+1F600 gives v = 0xF600, whose upper bits 0x3D make 0xD83D and whose lower ten bits
            // 0x200 make 0xDE00.
            const char32_t v = ch - 0x10000;
            const char16_t pair[2] = {static_cast<char16_t>(0xD800 + (v >> 10)),
                                      static_cast<char16_t>(0xDC00 + (v & 0x3FF))};
            replaceSelection(std::u16string_view(pair, 2));
        }
    } else {
        // Other control characters are refused, among them 8 and 13: Backspace and Enter are
        // handled in keyDown() and would otherwise act twice.
        return false;
    }
    finish(before);
    return true;
}

void LineEdit::collapseTo(int pos)
{
    m_caret = pos;
    m_selStart = pos;
    m_selLength = 0;
    m_anchor = pos;
}

void LineEdit::replaceSelection(std::u16string_view with)
{
    // With "abcdef", a selection of 3 from 2 and the new text "xy", the result is "abxyf" with the
    // caret at 4. Without a selection this is a plain insertion at the caret.
    const int at = m_selLength > 0 ? m_selStart : m_caret;
    m_text.replace(static_cast<std::size_t>(at), static_cast<std::size_t>(m_selLength), with);
    collapseTo(at + static_cast<int>(with.size()));
    m_textChanged = true;
}

// A surrogate pair is one character to the user: Backspace and Delete remove it whole, so
// the text never holds half of one.
void LineEdit::deleteBackward()
{
    if (m_selLength > 0) {
        replaceSelection({});
        return;
    }
    if (m_caret == 0)
        return;
    int count = 1;
    if (m_caret >= 2 && isLowSurrogate(m_text[m_caret - 1]) && isHighSurrogate(m_text[m_caret - 2]))
        count = 2;
    m_text.erase(static_cast<std::size_t>(m_caret - count), static_cast<std::size_t>(count));
    collapseTo(m_caret - count);
    m_textChanged = true;
}

void LineEdit::deleteForward()
{
    if (m_selLength > 0) {
        replaceSelection({});
        return;
    }
    if (m_caret >= length())
        return;
    int count = 1;
    if (m_caret + 1 < length() && isHighSurrogate(m_text[m_caret]) && isLowSurrogate(m_text[m_caret + 1]))
        count = 2;
    m_text.erase(static_cast<std::size_t>(m_caret), static_cast<std::size_t>(count));
    // The caret keeps its place, but the selection and the anchor have to be set to it again.
    collapseTo(m_caret);
    m_textChanged = true;
}

void LineEdit::navigate(int key, bool extend)
{
    int target = m_navigation ? m_navigation(key, m_caret) : defaultNavigation(key);
    // The callback may answer with a position outside the text, and defaultNavigation() gives -1
    // for Left at the start; snapOutOfPair() must get a position in range.
    target = std::clamp(target, 0, length());
    const bool forward = key == kKeyEnd || key == kKeyRight || key == kKeyDown;
    target = snapOutOfPair(target, forward);
    if (!extend) {
        collapseTo(target);
        return;
    }
    // Shift moves only the caret end; the anchor stays, so going back past it turns the
    // selection around instead of growing a negative length.
    m_caret = target;
    // With the anchor at 5 and the target at 2, the selection starts at 2 and is 3 long.
    m_selStart = std::min(m_anchor, target);
    m_selLength = std::abs(target - m_anchor);
}

int LineEdit::defaultNavigation(int key) const
{
    switch (key) {
    case kKeyEnd:
        return length();
    case kKeyHome:
        return 0;
    case kKeyLeft:
    case kKeyUp:
        return m_caret - 1;
    default:
        return m_caret + 1;
    }
}

// Boundaries are code units, so one step can land between the halves of a pair; the caret
// goes on in the direction it was moving.
int LineEdit::snapOutOfPair(int pos, bool forward) const
{
    // The two ends cannot split a pair, and leaving here keeps both index reads below inside the
    // text.
    if (pos <= 0 || pos >= length())
        return pos;
    if (isHighSurrogate(m_text[pos - 1]) && isLowSurrogate(m_text[pos]))
        return forward ? pos + 1 : pos - 1;
    return pos;
}

void LineEdit::copySelection() const
{
    // An empty selection leaves the clipboard's content alone.
    if (m_clipboard && m_selLength > 0)
        m_clipboard->setText(utf16ToUtf8(selectedText()));
}

void LineEdit::finish(const State &before)
{
    // The cut is made at the end of the text, wherever the edit was: with a limit of 5, typing X
    // before "abcde" leaves "Xabcd". The limit is at least 1 here, so keep - 1 is a valid index.
    if (m_textChanged && m_maxLength > 0 && length() > m_maxLength) {
        std::size_t keep = static_cast<std::size_t>(m_maxLength);
        // Cutting between the halves of a pair would leave a lone surrogate behind.
        if (isHighSurrogate(m_text[keep - 1]) && isLowSurrogate(m_text[keep]))
            --keep;
        m_text.resize(keep);
    }
    const int n = length();
    m_caret = std::clamp(m_caret, 0, n);
    m_selStart = std::clamp(m_selStart, 0, n);
    // Depends on the start clamped just before, so that start plus length stays within the text.
    m_selLength = std::clamp(m_selLength, 0, n - m_selStart);
    m_anchor = std::clamp(m_anchor, 0, n);
    const bool changed = m_textChanged || !(state() == before);
    // Cleared before the callback runs, so an edit made from inside it starts with a clean flag.
    m_textChanged = false;
    if (changed && m_onChange)
        m_onChange();
}

} // namespace vellora
