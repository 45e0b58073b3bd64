/*
 * Exercises the undo stack with small property-change commands, checking how they are grouped,
 * merged, replayed, counted and dropped. Each command carries a property's old value, so undoing
 * hands that value back and records its opposite for redo. Replay, group and suspend states are
 * held by scope guards, so the expected result depends on which guards are alive. undoOne() plays
 * the document's part where a whole action must be undone.
 */
#include "model/undo_stack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vellora {
namespace {

ShapeCommand change(std::uint32_t id, const std::string &property, const std::string &oldValue)
{
    ShapeCommand c;
    c.kind = sckPropertyChange;
    c.shapeId = id;
    c.propertyName = property;
    c.value = oldValue;
    return c;
}

// Replays the newest action as a document does, collecting the old values handed out.
std::vector<std::string> undoOne(UndoStack &stack)
{
    std::vector<std::string> applied;
    // The undo state must be set before the loop, because pushRedo() drops its command outside an
    // undo. The group makes the opposites one redo action and, as the later local, closes before
    // the undo state ends.
    UndoStack::ReplayGuard replay(stack, UndoStack::Replay::Undo);
    UndoStack::GroupGuard group(stack);
    while (auto entry = stack.takeUndo()) {
        applied.push_back(entry->command.value);
        // A replayed change records its opposite, which goes to the redo list.
        stack.pushRedo(change(entry->command.shapeId, entry->command.propertyName, "redo-" + entry->command.value));
        // Entries come out newest first, so the walk ends at the one that continues nothing: the
        // first command of the action.
        if (!entry->continues)
            break;
    }
    return applied;
}

TEST(UndoStack, AGroupIsOneActionWhoseLaterCommandsContinueTheFirst)
{
    UndoStack stack;
    stack.push(change(1, "DocLeft", "0"));
    {
        UndoStack::GroupGuard outer(stack);
        stack.push(change(2, "DocLeft", "1"));
        {
            UndoStack::GroupGuard inner(stack); // nested groups are the same action
            stack.push(change(3, "DocLeft", "2"));
        }
        stack.push(change(4, "DocLeft", "3"));
    }
    EXPECT_EQ(stack.groupDepth(), 0);
    ASSERT_EQ(stack.undoCount(), 4);
    // Command 1 stands alone and command 2 opens the group, so both hold false. The first undo
    // therefore hands out 3, 2, 1 and leaves the value 0 for the next.
    const std::vector<bool> continues = {false, false, true, true};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(stack.undoList()[std::size_t(i)].continues, continues[std::size_t(i)]) << i;
    EXPECT_EQ(undoOne(stack), (std::vector<std::string>{"3", "2", "1"}));
    EXPECT_EQ(stack.undoCount(), 1);
    EXPECT_EQ(stack.redoCount(), 3);
    EXPECT_EQ(undoOne(stack), (std::vector<std::string>{"0"}));
    EXPECT_TRUE(undoOne(stack).empty()); // nothing left: stops at once
    EXPECT_FALSE(stack.endGroup());      // no group open
}

TEST(UndoStack, RepeatedChangesMergeOnlyWhenTheOldValueRepeatsOrWhenAsked)
{
    UndoStack stack;
    stack.push(change(1, "DocLeft", "10"));
    stack.push(change(1, "DocLeft", "10"));
    EXPECT_EQ(stack.undoCount(), 1);
    stack.push(change(1, "DocLeft", "20"));
    EXPECT_EQ(stack.undoCount(), 2);
    // A differing old value normally adds an entry, as 20 just did. With merging asked for, 30 and
    // then 40 are absorbed, so one undo goes straight back to 20.
    stack.mergeNext();
    stack.push(change(1, "DocLeft", "30"));
    ASSERT_EQ(stack.undoCount(), 2);
    EXPECT_EQ(stack.undoList().back().command.value, "20"); // the first old value stays
    stack.push(change(1, "DocLeft", "40"));                 // the flag holds until a command is added
    EXPECT_EQ(stack.undoCount(), 2);
    stack.push(change(2, "DocLeft", "40")); // another shape
    stack.push(change(2, "DocTop", "40"));  // another property
    EXPECT_EQ(stack.undoCount(), 4);
    stack.push(change(2, "DocTop", "50")); // the flag went with the first added command
    EXPECT_EQ(stack.undoCount(), 5);
}

TEST(UndoStack, NewCommandsEmptyTheRedoListUnlessARedoRecordsThem)
{
    UndoStack stack;
    stack.push(change(1, "A", "1"));
    stack.push(change(1, "B", "2"));
    undoOne(stack);
    undoOne(stack);
    ASSERT_EQ(stack.redoCount(), 2);
    {
        UndoStack::ReplayGuard replay(stack, UndoStack::Replay::Redo);
        EXPECT_TRUE(stack.isRedoing());
        EXPECT_TRUE(stack.isRecording()); // a redo records into the undo list
        auto entry = stack.takeRedo();
        ASSERT_TRUE(entry.has_value());
        // takeRedo() left one of the two entries, and this push must keep it, or the rest could no
        // longer be redone.
        stack.push(change(1, "A", "x"));
    }
    EXPECT_FALSE(stack.isRedoing());
    EXPECT_EQ(stack.redoCount(), 1);
    stack.push(change(1, "C", "3"));
    EXPECT_EQ(stack.redoCount(), 0);
    // Outside an undo, nothing goes to the redo list.
    stack.pushRedo(change(1, "D", "4"));
    EXPECT_EQ(stack.redoCount(), 0);
}

TEST(UndoStack, AnUndoSuspendsRecordingForItsScope)
{
    UndoStack stack;
    EXPECT_TRUE(stack.isRecording());
    {
        UndoStack::ReplayGuard replay(stack, UndoStack::Replay::Undo);
        EXPECT_TRUE(stack.isUndoing());
        EXPECT_FALSE(stack.isRecording());
    }
    EXPECT_FALSE(stack.isUndoing());
    EXPECT_TRUE(stack.isRecording());
    {
        UndoStack::SuspendGuard a(stack);
        UndoStack::SuspendGuard b(stack);
        EXPECT_TRUE(stack.isSuspended());
    }
    EXPECT_TRUE(stack.isRecording());
    // The suspension count must not drop below zero, or the surplus resume would cancel a later
    // suspension.
    stack.resume(); // more resumes than suspensions change nothing
    EXPECT_FALSE(stack.isSuspended());
}

TEST(UndoStack, TheCapDropsTheOldestWholeActions)
{
    UndoStack stack;
    auto big = [](std::uint32_t id) {
        ShapeCommand c = change(id, "Name", std::string(4 * 1024 * 1024, 'x'));
        return c;
    };
    {
        UndoStack::GroupGuard group(stack);
        stack.push(big(1));
        stack.push(big(2)); // one action of 8 MiB
    }
    stack.push(change(3, "DocLeft", "1"));
    EXPECT_EQ(stack.undoCount(), 3);
    stack.push(big(4)); // 12 MiB: the whole first action goes
    // Dropping only command 1 would leave three entries, the oldest continuing an action whose
    // start is gone. Commands 1 and 2 go together, leaving 3 and 4.
    ASSERT_EQ(stack.undoCount(), 2);
    EXPECT_EQ(stack.undoList().front().command.shapeId, 3u);
    EXPECT_LE(stack.undoSize(), kUndoSizeCap);
    // The running size has to match a fresh sum, or later trimming would drop too much or too
    // little.
    std::uint64_t total = 0;
    for (const UndoEntry &e : stack.undoList())
        total += e.size();
    EXPECT_EQ(stack.undoSize(), total);
}

TEST(UndoStack, DisablingEmptiesBothListsAndStopsRecording)
{
    UndoStack stack;
    stack.push(change(1, "A", "1"));
    stack.push(change(1, "B", "1"));
    // One undo leaves an entry in each list, so disabling has something to empty in both.
    undoOne(stack);
    ASSERT_EQ(stack.redoCount(), 1);
    stack.setEnabled(false);
    EXPECT_FALSE(stack.isRecording());
    EXPECT_EQ(stack.undoCount(), 0);
    EXPECT_EQ(stack.redoCount(), 0);
    EXPECT_EQ(stack.undoSize(), 0u);
    stack.setEnabled(true);
    stack.push(change(1, "A", "1"));
    stack.clear();
    EXPECT_FALSE(stack.canUndo());
    EXPECT_FALSE(stack.canRedo());
}

} // namespace
} // namespace vellora
