/*
 * Checks the functions that reorder, align and move shapes between pages, and the rules that
 * enable commands, against a two-page document held in memory. Pages are built from words such as
 * "tlo A B", and stacking order and selection are read back as words, so a case is a line of text
 * before, an operation and a line of text after. The operations work on the current page and its
 * selection, so a test builds, selects and then acts. Where undo steps matter, the undo stack is
 * cleared first so that building leaves no trace in the result.
 */
#include "edit/arrange.h"
#include "edit/command_state.h"
#include "model/clipboard.h"
#include "model/document.h"
#include "model/page.h"
#include "shapes/group_shape.h"
#include "shapes/polygon_shape_kinds.h"

#include <gtest/gtest.h>

#include <string>

namespace vellora {
namespace {

// A card page whose shapes are named by letters; "tlo" is the background.
struct ArrangeFixture : ::testing::Test {
    ArrangeFixture()
    {
        doc.setPageCount(2);
        doc.setCurrentPageIndex(0);
        // The alignment test depends on this size: a shape of 20 x 10 centred on it has its left
        // edge at (90 - 20) / 2 = 35 and its top at (50.8 - 10) / 2 = 20.4.
        doc.page(0)->setSize(90, 50.8f);
        doc.page(1)->setSize(90, 50.8f);
        doc.setClipboard(&clipboard);
    }

    // "tlo A B C": one shape per word, in stacking order from the bottom.
    void build(const std::string &names)
    {
        // Appends to what the current page already holds, so a second call stacks its shapes on
        // top. An empty string adds nothing.
        std::size_t at = 0;
        while (at < names.size()) {
            std::size_t end = names.find(' ', at);
            // The last word has no space after it: end becomes the length, at becomes one more
            // than that, and the loop ends.
            if (end == std::string::npos)
                end = names.size();
            auto r = std::make_unique<RectangleShape>();
            r->setName(names.substr(at, end - at));
            r->setBounds(10, 10, 20, 10);
            doc.addShape(std::move(r));
            at = end + 1;
        }
    }
    Shape &named(const std::string &name)
    {
        for (int i = 0; i < doc.shapeCount(); ++i)
            if (doc.shape(i)->name() == name)
                return *doc.shape(i);
        // A misspelt name in a test fails with a message here instead of yielding a null pointer.
        throw std::runtime_error("no shape " + name);
    }
    void select(const std::string &names)
    {
        // Starting from no selection makes each call state the whole selection, and an empty
        // string simply clears it.
        doc.clearSelection();
        std::size_t at = 0;
        while (at < names.size()) {
            std::size_t end = names.find(' ', at);
            if (end == std::string::npos)
                end = names.size();
            named(names.substr(at, end - at)).select(true);
            at = end + 1;
        }
    }
    std::string order() const
    {
        std::string out;
        for (int i = 0; i < doc.shapeCount(); ++i)
            out += (i ? " " : "") + doc.shape(i)->name();
        return out;
    }
    std::string selectedNames() const
    {
        // Names come out in stacking order from the bottom, whatever order they were selected in.
        std::string out;
        for (int i = 0; i < doc.shapeCount(); ++i)
            if (doc.shape(i)->isSelected())
                out += (out.empty() ? "" : " ") + doc.shape(i)->name();
        return out;
    }
    bool enabled(const char *action, bool picture = false) const
    {
        const auto states = commandStates(doc, picture);
        const CommandState *s = findCommandState(states, action);
        // An action that is not found and one that carries no enabled value both read as false, so
        // a true result proves that the action exists and is enabled.
        return s && s->enabled.value_or(false);
    }

    // Declared before doc, so it is destroyed after the document that was given its address.
    MemoryClipboard clipboard;
    Document doc;
};

TEST_F(ArrangeFixture, StackingCommandsKeepTheBackgroundAtTheBottom)
{
    // Traced for the first case: B goes just above the background, giving "tlo B A C D", then D
    // does the same and lands under B, giving "tlo D B A C"; of the two, D alone stays selected.
    // For one step back with A and C selected in "tlo A B C", A already rests on the background
    // and stays, while C passes B.
    struct Case {
        const char *page, *selected;
        void (*run)(Document &);
        const char *after, *selectedAfter;
    } cases[] = {
        // To Bkgnd: the moved shapes end just above the background in reverse order.
        {"tlo A B C D", "B D", [](Document &d) { moveToBackground(d); }, "tlo D B A C", "D"},
        {"A B C D", "C D", [](Document &d) { moveToBackground(d); }, "D C A B", "D"},
        // A selected background stays where it is.
        {"tlo A B", "tlo B", [](Document &d) { moveToBackground(d); }, "tlo B A", "tlo B"},
        // To Fgnd: the moved shapes keep their order at the top.
        {"tlo A B C D", "A B", [](Document &d) { moveToForeground(d); }, "tlo C D A B", "B"},
        {"tlo A B C", "tlo A", [](Document &d) { moveToForeground(d); }, "tlo B C A", "tlo A"},
        // One step: every selected shape passes one unselected neighbour, never the background.
        {"tlo A B C D", "B D", moveBack, "tlo B A D C", "B D"},
        {"tlo A B C", "A C", moveBack, "tlo A C B", "A C"},
        {"tlo A B C D", "A C", moveForward, "tlo B A D C", "A C"},
        {"tlo A B", "tlo", moveForward, "tlo A B", "tlo"},
        {"A B C", "A B", moveForward, "C A B", "A B"},
    };
    for (const Case &c : cases) {
        // The cases share one document, so the shapes of the previous case go first.
        while (doc.shapeCount() > 0)
            doc.deleteShapeAt(0);
        build(c.page);
        select(c.selected);
        // Drops the records left by building, so that canUndo() below speaks for the command
        // alone.
        doc.undoStack().clear();
        c.run(doc);
        EXPECT_EQ(order(), c.after) << c.page << " / " << c.selected;
        EXPECT_EQ(selectedNames(), c.selectedAfter) << c.page << " / " << c.selected;
        // Reordering leaves no undo record that could later address the wrong shape.
        EXPECT_FALSE(doc.undoStack().canUndo()) << c.page;
    }
}

TEST_F(ArrangeFixture, UndoAfterReorderingRemovesTheShapeThatWasAdded)
{
    build("A B");
    doc.undoStack().clear();
    // C is added at index 2, the one change on the cleared undo stack. After moveBack it sits at
    // index 1, where undo must still find it; removing whatever is at index 2 would delete B.
    build("C");
    select("C");
    moveBack(doc);
    ASSERT_EQ(order(), "A C B");
    doc.undo();
    EXPECT_EQ(order(), "A B");
}

TEST_F(ArrangeFixture, AlignmentOnOneShapeCentresItOnThePageAndIsOneUndoStep)
{
    build("A B C");
    named("A").setBounds(2, 3, 20, 10);
    named("B").setBounds(30, 20, 10, 6);
    named("C").setBounds(50, 8, 30, 12);
    doc.undoStack().clear();

    select("A");
    alignSelection(doc, AlignCommand::Center);
    EXPECT_FLOAT_EQ(named("A").boundingBox().left, 35);
    alignSelection(doc, AlignCommand::Middle);
    EXPECT_FLOAT_EQ(named("A").boundingBox().top, 20.4f);

    // With A at 35 to 55, B at 30 to 40 and C at 50 to 80 across, the outermost edges set the
    // targets: left 30, right 80, and centre (30 + 80) / 2 = 55. Down the page the highest top is
    // C's 8 and the lowest bottom is A's 20.4 + 10 = 30.4.
    struct Case {
        AlignCommand how;
        float a, b, c; // the edge each shape ends with
        float (*edge)(const DocRect &);
    } cases[] = {
        {AlignCommand::Left, 30, 30, 30, [](const DocRect &r) { return r.left; }},
        {AlignCommand::Right, 80, 80, 80, [](const DocRect &r) { return r.right; }},
        {AlignCommand::Top, 8, 8, 8, [](const DocRect &r) { return r.top; }},
        {AlignCommand::Bottom, 30.4f, 30.4f, 30.4f, [](const DocRect &r) { return r.bottom; }},
        // Centres meet half-way between the outer edges.
        {AlignCommand::Center, 55, 55, 55, [](const DocRect &r) { return (r.left + r.right) / 2; }},
    };
    for (const Case &c : cases) {
        named("A").setBounds(35, 20.4f, 20, 10);
        named("B").setBounds(30, 20, 10, 6);
        named("C").setBounds(50, 8, 30, 12);
        select("A B C");
        doc.undoStack().clear();
        alignSelection(doc, c.how);
        EXPECT_NEAR(c.edge(named("A").boundingBox()), c.a, 1e-4) << int(c.how);
        EXPECT_NEAR(c.edge(named("B").boundingBox()), c.b, 1e-4) << int(c.how);
        EXPECT_NEAR(c.edge(named("C").boundingBox()), c.c, 1e-4) << int(c.how);
        // One undo must bring the shapes back and leave the stack empty; a record per shape would
        // leave canUndo() true.
        doc.undo();
        EXPECT_FLOAT_EQ(named("A").docLeft(), 35) << int(c.how);
        EXPECT_FLOAT_EQ(named("B").docTop(), 20) << int(c.how);
        EXPECT_FALSE(doc.undoStack().canUndo()) << int(c.how);
    }
}

TEST_F(ArrangeFixture, CommandRulesFollowSelectionBackgroundPagesAndClipboard)
{
    build("tlo A B");
    // Edge alignment and grouping need two selected shapes, centring and cutting need one. B is
    // the top shape, so any selection that includes it cannot go forward.
    struct Case {
        const char *selected;
        bool moveBack, moveFwd, alignEdges, alignCentre, group, cut;
    } cases[] = {
        {"", false, false, false, false, false, false},
        {"A", false, true, false, true, false, true}, // A lies on the background: nothing below
        {"B", true, false, false, true, false, true},
        {"A B", true, false, true, true, true, true},
        {"tlo", false, false, false, true, false, true}, // the background itself never moves
        {"tlo A B", false, false, true, true, true, true},
    };
    for (const Case &c : cases) {
        select(c.selected);
        // One step and all the way share a rule in both directions. The general acAlign follows
        // the centring commands, as those already work with a single shape.
        EXPECT_EQ(enabled("acMoveBack"), c.moveBack) << c.selected;
        EXPECT_EQ(enabled("acMoveToBg"), c.moveBack) << c.selected;
        EXPECT_EQ(enabled("acMoveFwd"), c.moveFwd) << c.selected;
        EXPECT_EQ(enabled("acMoveToFg"), c.moveFwd) << c.selected;
        EXPECT_EQ(enabled("acAlignLft"), c.alignEdges) << c.selected;
        EXPECT_EQ(enabled("acAlignBtm"), c.alignEdges) << c.selected;
        EXPECT_EQ(enabled("acAlignCtr"), c.alignCentre) << c.selected;
        EXPECT_EQ(enabled("acAlign"), c.alignCentre) << c.selected;
        EXPECT_EQ(enabled("acGroup"), c.group) << c.selected;
        EXPECT_EQ(enabled("acCut"), c.cut) << c.selected;
        EXPECT_EQ(enabled("acToolAutoLevels"), c.cut) << c.selected;
    }

    // Ungroup wants exactly one group.
    select("A B");
    EXPECT_FALSE(enabled("acUngroup"));
    auto group = std::make_unique<GroupShape>();
    group->setBounds(1, 1, 5, 5);
    // The document takes ownership on the next line, so the pointer is kept here for selecting the
    // group later.
    Shape *g = group.get();
    doc.addShape(std::move(group));
    doc.clearSelection();
    g->select(true);
    EXPECT_TRUE(enabled("acUngroup"));

    // Sides.
    EXPECT_TRUE(enabled("acPageNext"));
    EXPECT_FALSE(enabled("acPagePrev"));
    doc.setCurrentPageIndex(1);
    EXPECT_FALSE(enabled("acPageNext"));
    EXPECT_TRUE(enabled("acPagePrev"));
    doc.setCurrentPageIndex(0);

    // Paste: the document's own shapes on the clipboard, or a picture there.
    clipboard.setText("plain words");
    // Text that is not the document's own shapes does not enable pasting. A picture does so by
    // itself, and after doc.copy() the shapes do so without a picture.
    EXPECT_FALSE(enabled("acPaste"));
    EXPECT_TRUE(enabled("acPaste", true));
    select("A");
    doc.copy();
    EXPECT_TRUE(enabled("acPaste"));

    // Check marks.
    const auto states = commandStates(doc, false);
    EXPECT_FALSE(findCommandState(states, "acSnapToGrid")->checked.value());
    EXPECT_TRUE(findCommandState(states, "acStyleLayout")->checked.value());
    // This action carries a check mark but leaves enabled unset, which is different from being
    // disabled.
    EXPECT_FALSE(findCommandState(states, "acStyleLayout")->enabled.has_value());
}

TEST_F(ArrangeFixture, ShapesMoveOrCopyToTheOtherSideAsOneUndoStep)
{
    build("tlo A B");
    named("B").setBounds(12, 7, 20, 10);
    doc.undoStack().clear();
    select("B");
    // The result is the number of shapes moved or copied: 0 when the target is the current page or
    // nothing is selected.
    EXPECT_EQ(moveSelectionToPage(doc, 0, false), 0); // already there
    EXPECT_EQ(moveSelectionToPage(doc, 1, false), 1);
    // The call also switches to the target page, so order() now reads page 1, and the test has to
    // go back to page 0 to see what is left there.
    EXPECT_EQ(doc.currentPageIndex(), 1);
    EXPECT_EQ(order(), "B");
    EXPECT_TRUE(doc.shape(0)->isSelected());
    EXPECT_FLOAT_EQ(doc.shape(0)->docLeft(), 12); // in the same place on the other side
    doc.setCurrentPageIndex(0);
    EXPECT_EQ(order(), "tlo A");
    // One undo both puts B back on page 0 and takes it off page 1; the lines below look at both
    // pages.
    doc.undo();
    EXPECT_EQ(order(), "tlo A B");
    doc.setCurrentPageIndex(1);
    EXPECT_EQ(doc.shapeCount(), 0);

    doc.setCurrentPageIndex(0);
    select("A");
    EXPECT_EQ(moveSelectionToPage(doc, 1, true), 1);
    EXPECT_EQ(order(), "A");
    doc.setCurrentPageIndex(0);
    EXPECT_EQ(order(), "tlo A B");
    doc.clearSelection();
    EXPECT_EQ(moveSelectionToPage(doc, 1, false), 0);
}

TEST_F(ArrangeFixture, TheContextMenuRefusesCutAndCopyOfTheFocusedBackground)
{
    build("tlo A");
    EXPECT_TRUE(contextMenuAllowsCutAndCopy(doc));
    // The answer follows the focused shape: it changes here with the focus alone, without a call
    // that selects anything.
    doc.setFocusShape(&named("tlo"));
    EXPECT_FALSE(contextMenuAllowsCutAndCopy(doc));
    doc.setFocusShape(&named("A"));
    EXPECT_TRUE(contextMenuAllowsCutAndCopy(doc));
}

} // namespace
} // namespace vellora
