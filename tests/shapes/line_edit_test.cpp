/*
 * Feeds scripted keys and characters to a text editor and checks its text, caret and selection
 * afterwards. Tables of cases run through one helper that sends typed characters to keyPress and
 * key codes to keyDown, starting from a loaded text with the caret at its end. Positions and
 * lengths count UTF-16 units, so a character above U+FFFF takes two. Further tests attach a change
 * handler, a navigation callback, a length limit or a clipboard, and the last one checks which
 * keys end an edit and which go to the editor.
 */
#include "shapes/text/line_edit.h"

#include "base/shift_state.h"
#include "model/clipboard.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace vellora;

namespace {

// One user action: a key code (with modifier bits) or a typed character.
struct Step {
    bool typed = false;
    int code = 0;
    // Used for key codes only; a typed character is sent without modifiers.
    std::uint32_t shift = 0;
};

Step key(int code) { return {false, code, 0}; }
Step shiftKey(int code) { return {false, code, ssShift}; }
Step typed(char32_t ch) { return {true, static_cast<int>(ch), 0}; }

// The return values are dropped here, so a table case judges a key by its effect on the state and
// not by whether it was reported as handled.
void apply(LineEdit &edit, const std::vector<Step> &steps)
{
    for (const Step &s : steps) {
        if (s.typed)
            edit.keyPress(static_cast<char32_t>(s.code));
        else
            edit.keyDown(s.code, s.shift);
    }
}

struct KeyCase {
    const char *name;
    std::u16string start; // loaded, so the caret starts at its end
    std::vector<Step> steps;
    std::u16string text;
    int caret;
    // The lower end of the selection, whichever end the caret is on. Shift+Left twice from 6 gives
    // caret 4, start 4, length 2; selecting rightwards from 4 to 5 gives caret 5, start 4, length
    // 1.
    int selStart;
    int selLength;
};

} // namespace

TEST(LineEditTest, KeyTable)
{
    // To trace the case that passes the anchor: two plain moves put caret and anchor at 4, two
    // Shift+Left take the caret to 2, and three Shift+Right take it to 5. The selection is then 4
    // to 5, so it starts at 4 with length 1. In the Enter case the caret goes from 1 to 3, because
    // CR and LF count as two units.
    const std::vector<KeyCase> cases = {
        {"typing into empty text", u"", {typed('a'), typed('b')}, u"ab", 2, 2, 0},
        {"typing at the caret", u"ac", {key(kKeyLeft), typed('b')}, u"abc", 2, 2, 0},
        {"typing replaces the selection", u"hello", {shiftKey(kKeyHome), typed('x')}, u"x", 1, 1, 0},
        {"Backspace removes the character before", u"abc", {key(kKeyLeft), key(kKeyBack)}, u"ac", 1, 1, 0},
        {"Backspace at the start does nothing", u"abc", {key(kKeyHome), key(kKeyBack)}, u"abc", 0, 0, 0},
        {"Delete removes the character after", u"abc", {key(kKeyHome), key(kKeyDelete)}, u"bc", 0, 0, 0},
        {"Delete at the end does nothing", u"abc", {key(kKeyDelete)}, u"abc", 3, 3, 0},
        {"Backspace removes the selection, caret to its start",
         u"abcdef",
         {key(kKeyLeft), shiftKey(kKeyLeft), shiftKey(kKeyLeft), key(kKeyBack)},
         u"abcf",
         3,
         3,
         0},
        {"Delete removes the selection, caret to its start",
         u"abcdef",
         {key(kKeyHome), shiftKey(kKeyRight), shiftKey(kKeyRight), key(kKeyDelete)},
         u"cdef",
         0,
         0,
         0},
        {"Enter inserts CR LF", u"ab", {key(kKeyLeft), key(kKeyReturn)}, u"a\r\nb", 3, 3, 0},
        {"Enter replaces the selection", u"abc", {shiftKey(kKeyLeft), key(kKeyReturn)}, u"ab\r\n", 4, 4, 0},
        {"Shift+Left extends from the caret", u"abcdef", {shiftKey(kKeyLeft), shiftKey(kKeyLeft)}, u"abcdef", 4, 4, 2},
        {"Shift+Right shrinks it again",
         u"abcdef",
         {shiftKey(kKeyLeft), shiftKey(kKeyLeft), shiftKey(kKeyRight)},
         u"abcdef",
         5,
         5,
         1},
        {"Shift past the anchor turns the selection around",
         u"abcdef",
         {key(kKeyLeft), key(kKeyLeft), shiftKey(kKeyLeft), shiftKey(kKeyLeft), shiftKey(kKeyRight),
          shiftKey(kKeyRight), shiftKey(kKeyRight)},
         u"abcdef",
         5,
         4,
         1},
        {"back onto the anchor leaves an empty selection",
         u"abcdef",
         {shiftKey(kKeyLeft), shiftKey(kKeyRight)},
         u"abcdef",
         6,
         6,
         0},
        {"a plain move clears the selection",
         u"abc",
         {shiftKey(kKeyLeft), shiftKey(kKeyLeft), key(kKeyLeft)},
         u"abc",
         0,
         0,
         0},
        {"Home and End without a navigator", u"abc", {key(kKeyHome)}, u"abc", 0, 0, 0},
        {"End goes to the text's end", u"abc", {key(kKeyHome), key(kKeyEnd)}, u"abc", 3, 3, 0},
        {"Up is one back, Down one forward", u"abc", {key(kKeyUp), key(kKeyUp), key(kKeyDown)}, u"abc", 2, 2, 0},
        {"moves stay inside the text", u"ab", {key(kKeyDown), key(kKeyRight)}, u"ab", 2, 2, 0},
        {"Shift+Home selects to the start", u"abc", {key(kKeyLeft), shiftKey(kKeyHome)}, u"abc", 0, 0, 2},
        {"a character above U+FFFF is a surrogate pair", u"a", {typed(U'\U0001F600')}, u"a\U0001F600", 3, 3, 0},
        {"Backspace removes a whole pair", u"a\U0001F600", {key(kKeyBack)}, u"a", 1, 1, 0},
        {"Delete removes a whole pair", u"\U0001F600b", {key(kKeyHome), key(kKeyDelete)}, u"b", 0, 0, 0},
        {"Left steps over a pair", u"x\U0001F600", {key(kKeyLeft)}, u"x\U0001F600", 1, 1, 0},
        {"Shift+Right selects a pair whole",
         u"\U0001F600",
         {key(kKeyHome), shiftKey(kKeyRight)},
         u"\U0001F600",
         2,
         0,
         2},
        {"control characters are not inserted", u"ab", {typed(1), typed(8), typed(13), typed(27)}, u"ab", 2, 2, 0},
        {"non-scalar code points are not inserted", u"ab", {typed(0xD800), typed(0x110000)}, u"ab", 2, 2, 0},
        {"keys outside the editor's set change nothing",
         u"ab",
         {key(kKeyF2), key(kKeyTab), key(kKeyEscape)},
         u"ab",
         2,
         2,
         0},
    };
    for (const KeyCase &c : cases) {
        // A new editor for each case, so no caret, anchor or selection carries over from the one
        // before.
        LineEdit edit;
        edit.loadText(c.start);
        apply(edit, c.steps);
        EXPECT_EQ(edit.text(), c.text) << c.name;
        EXPECT_EQ(edit.caretPos(), c.caret) << c.name;
        EXPECT_EQ(edit.selStart(), c.selStart) << c.name;
        EXPECT_EQ(edit.selLength(), c.selLength) << c.name;
    }
}

TEST(LineEditTest, LoadingAndSelectAll)
{
    LineEdit edit;
    int changes = 0;
    // Attached before the first load, so that a report caused by loading would be counted.
    edit.setChangeHandler([&] { ++changes; });
    edit.loadText(u"hello");
    EXPECT_EQ(edit.caretPos(), 5);
    EXPECT_EQ(changes, 0) << "the owner loaded the text; it needs no report";

    edit.selectAll();
    EXPECT_EQ(edit.caretPos(), 5);
    EXPECT_EQ(edit.selStart(), 0);
    EXPECT_EQ(edit.selLength(), 5);
    EXPECT_EQ(edit.selectedText(), u"hello");
    // The text is the same as before; a change of selection alone is reported too.
    EXPECT_EQ(changes, 1);

    edit.loadText(u"hello"); // the same text keeps caret and selection
    EXPECT_EQ(edit.selLength(), 5);

    edit.loadText(u"hi");
    EXPECT_EQ(edit.caretPos(), 2);
    EXPECT_EQ(edit.selStart(), 2);
    EXPECT_EQ(edit.selLength(), 0);

    // After select-all the anchor is the start: Shift+Left shrinks from the end.
    edit.selectAll();
    edit.keyDown(kKeyLeft, ssShift);
    // The anchor stays at 0 and the caret moves from 2 to 1, leaving one unit selected.
    EXPECT_EQ(edit.selStart(), 0);
    EXPECT_EQ(edit.selLength(), 1);
}

TEST(LineEditTest, ChangeHandlerFiresOnlyWhenSomethingChanged)
{
    LineEdit edit;
    edit.loadText(u"ab");
    std::vector<std::u16string> seen;
    // The handler reads the text back from inside the call, so it records whether the edit was
    // complete when the report came.
    edit.setChangeHandler([&] { seen.push_back(edit.text()); });

    EXPECT_TRUE(edit.keyPress('c'));
    // The result says that the key belongs to the editor, not that it had an effect: End at the
    // end returns true without a report.
    EXPECT_TRUE(edit.keyDown(kKeyEnd, 0)); // already at the end
    EXPECT_TRUE(edit.keyDown(kKeyLeft, 0));
    // False tells the caller that the editor did not use the key.
    EXPECT_FALSE(edit.keyDown(kKeyF2, 0));
    EXPECT_FALSE(edit.keyPress(1));
    EXPECT_TRUE(edit.keyPress(3)); // copy: handled, nothing changed
    // The two reports come from typing 'c' and from the move to the left.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], u"abc") << "the handler sees the new state";
}

TEST(LineEditTest, NavigationCallbackAnswersTheMoves)
{
    LineEdit edit;
    edit.loadText(u"one\r\ntwo");
    std::vector<std::pair<int, int>> asked;
    // The callback gets the key and the caret position before the move, and its answer becomes the
    // new caret.
    edit.setNavigation([&](int k, int boundary) {
        asked.emplace_back(k, boundary);
        if (k == kKeyHome)
            return 5;
        if (k == kKeyEnd)
            return 99; // out of the text: clamped
        return boundary;
    });

    edit.keyDown(kKeyHome, 0);
    EXPECT_EQ(edit.caretPos(), 5);
    edit.keyDown(kKeyEnd, ssShift);
    // The answer 99 is cut to the text length, 8. Shift kept the anchor at 5, so the selection is
    // the three units of "two".
    EXPECT_EQ(edit.caretPos(), 8);
    EXPECT_EQ(edit.selStart(), 5);
    EXPECT_EQ(edit.selLength(), 3);
    // The caret was at 8 after loading and at 5 after Home.
    const std::vector<std::pair<int, int>> expected = {{kKeyHome, 8}, {kKeyEnd, 5}};
    EXPECT_EQ(asked, expected);
}

TEST(LineEditTest, MaximumLengthCutsAfterEachEdit)
{
    struct Case {
        const char *name;
        std::u16string start;
        int maxLength;
        std::vector<Step> steps;
        std::u16string text;
        int caret;
    };
    // The edit is made first and the tail cut afterwards. Typing 'z' before "abcde" gives six
    // units, cut to "zabcd" with the caret still at 1. Enter after "abcd" also gives six, and the
    // cut takes the LF. The emoji after "a" gives three units against a limit of 2; a cut between
    // its halves would leave a lone surrogate, so both go.
    const std::vector<Case> cases = {
        {"typing stops at the limit", u"abcd", 5, {typed('x'), typed('y')}, u"abcdx", 5},
        {"typing into a full text drops its tail", u"abcde", 5, {key(kKeyHome), typed('z')}, u"zabcd", 1},
        {"Enter at the limit keeps only CR", u"abcd", 5, {key(kKeyReturn)}, u"abcd\r", 5},
        {"a pair that does not fit is dropped whole", u"a", 2, {typed(U'\U0001F600')}, u"a", 1},
        {"paste is cut too", u"", 3, {typed(22)}, u"pas", 3},
    };
    for (const Case &c : cases) {
        MemoryClipboard clipboard;
        clipboard.setText("pasted");
        LineEdit edit;
        edit.setClipboard(&clipboard);
        // No start text is longer than its limit, so any cut seen here comes from the steps.
        edit.setMaxLength(c.maxLength);
        edit.loadText(c.start);
        apply(edit, c.steps);
        EXPECT_EQ(edit.text(), c.text) << c.name;
        EXPECT_EQ(edit.caretPos(), c.caret) << c.name;
        EXPECT_EQ(edit.selLength(), 0) << c.name;
    }
}

TEST(LineEditTest, ClipboardCopyCutPaste)
{
    MemoryClipboard clipboard;
    LineEdit edit;
    edit.setClipboard(&clipboard);
    // Seven units in all: four letters, a space and a surrogate pair.
    edit.loadText(u"caf\u00e9 \U0001F600");

    edit.keyPress(3); // nothing selected: the clipboard keeps what it had
    EXPECT_FALSE(clipboard.hasText());

    edit.keyDown(kKeyLeft, ssShift);
    edit.keyDown(kKeyLeft, ssShift);
    // The three moves go over the pair, the space and the accented letter, from 7 to 5, 4 and 3.
    edit.keyDown(kKeyLeft, ssShift); // "é 😀" selected
    edit.keyPress(3);
    // The clipboard holds UTF-8 while the editor holds UTF-16, so copying converts: the letter
    // becomes two bytes and the emoji four.
    EXPECT_EQ(clipboard.text(), "\xC3\xA9 \xF0\x9F\x98\x80");
    EXPECT_EQ(edit.text(), u"caf\u00e9 \U0001F600");

    edit.keyPress(24);
    EXPECT_EQ(edit.text(), u"caf");
    EXPECT_EQ(edit.caretPos(), 3);
    EXPECT_EQ(clipboard.text(), "\xC3\xA9 \xF0\x9F\x98\x80");

    edit.keyDown(kKeyLeft, ssShift); // paste replaces "f"
    edit.keyPress(22);
    EXPECT_EQ(edit.text(), u"ca\u00e9 \U0001F600");
    // Two letters remain before the four pasted units, which puts the caret at 6.
    EXPECT_EQ(edit.caretPos(), 6);
    EXPECT_EQ(edit.selLength(), 0);
}

TEST(LineEditTest, WithoutClipboardCutKeepsTheText)
{
    LineEdit edit;
    edit.loadText(u"keep");
    edit.selectAll();
    // With no clipboard to receive it, cut text would be lost, so the cut has to leave both text
    // and selection alone.
    edit.keyPress(24);
    edit.keyPress(22);
    EXPECT_EQ(edit.text(), u"keep");
    EXPECT_EQ(edit.selLength(), 4);

    MemoryClipboard empty; // nothing on it: paste changes nothing
    edit.setClipboard(&empty);
    // The whole text is still selected here, so a paste that removed the selection before looking
    // at the clipboard would empty it.
    edit.keyPress(22);
    EXPECT_EQ(edit.text(), u"keep");
}

TEST(LineEditTest, EditKeyActionForSingleAndMultiLine)
{
    struct Case {
        int key;
        EditKeyAction single;
        EditKeyAction multi;
    };
    // Return is the one key in the table with two answers: it accepts a single-line text, but in a
    // multi-line text it goes to the editor, which breaks the line.
    const Case cases[] = {
        {kKeyCancel, EditKeyAction::Cancel, EditKeyAction::Cancel},
        {kKeyEscape, EditKeyAction::Cancel, EditKeyAction::Cancel},
        {kKeyTab, EditKeyAction::Accept, EditKeyAction::Accept},
        {kKeyReturn, EditKeyAction::Accept, EditKeyAction::ToEditor},
        {kKeyExecute, EditKeyAction::Accept, EditKeyAction::Accept},
        {kKeyF2, EditKeyAction::Accept, EditKeyAction::Accept},
        {kKeyBack, EditKeyAction::ToEditor, EditKeyAction::ToEditor},
        {kKeyDelete, EditKeyAction::ToEditor, EditKeyAction::ToEditor},
        {kKeyLeft, EditKeyAction::ToEditor, EditKeyAction::ToEditor},
        {'A', EditKeyAction::ToEditor, EditKeyAction::ToEditor},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(editKeyAction(c.key, false), c.single) << c.key;
        EXPECT_EQ(editKeyAction(c.key, true), c.multi) << c.key;
    }
}
