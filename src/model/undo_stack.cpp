// The undo and redo lists: recording, grouping, merging, the size cap and replay steps.
#include "model/undo_stack.h"

#include "model/effect_shape.h"

#include <utility>

namespace vellora {

// The weight counted against the cap: a 4-byte name, a 3-byte value and no snapshot give 11. push
// adds it and removal subtracts it, so a stored entry must not change.
std::uint64_t UndoEntry::size() const
{
    return command.propertyName.size() + command.value.size() + 4 + command.snapshot.size();
}

// The first command of a group starts the action and later ones continue it: three commands get
// false, true, true. Outside a group the flag stays false.
UndoEntry UndoStack::makeEntry(ShapeCommand command)
{
    UndoEntry entry{std::move(command), false};
    if (m_groupDepth > 0) {
        entry.continues = m_groupHasCommand;
        m_groupHasCommand = true;
    }
    return entry;
}

// A repeated change of the same property is dropped in favour of the stored command if the values
// match or m_mergeNext is set. That return leaves m_mergeNext as it was, so a run can go on
// merging; a stored command ends it.
void UndoStack::push(ShapeCommand command)
{
    UndoEntry entry = makeEntry(std::move(command));
    if (m_redoList.empty() && !m_undoList.empty()) {
        const ShapeCommand &p = m_undoList.back().command;
        const ShapeCommand &c = entry.command;
        // Shape properties, and effect properties (told apart by the effect's id), merge alike.
        const bool property = c.kind == sckPropertyChange || c.kind == sckEffectProperty;
        if (property && p.kind == c.kind && p.shapeId == c.shapeId && p.childId == c.childId &&
            p.propertyName == c.propertyName && (p.value == c.value || m_mergeNext))
            return;
    }
    m_mergeNext = false;
    // A new change makes the redo entries obsolete, but during a redo the remaining ones are still
    // needed.
    if (!m_redoing)
        m_redoList.clear();
    // Measured before the move empties the entry.
    m_undoSize += entry.size();
    m_undoList.push_back(std::move(entry));
    // Whole user actions go: once the oldest command goes, so do the ones continuing it.
    while (m_undoSize > kUndoSizeCap && !m_undoList.empty()) {
        // An action larger than the cap by itself is removed too, leaving the list empty.
        do {
            m_undoSize -= m_undoList.front().size();
            m_undoList.pop_front();
        } while (!m_undoList.empty() && m_undoList.front().continues);
    }
}

void UndoStack::pushRedo(ShapeCommand command)
{
    if (!m_undoing)
        return;
    m_redoList.push_back(makeEntry(std::move(command)));
}

bool UndoStack::endGroup()
{
    if (m_groupDepth == 0)
        return false;
    // Nested groups count as one action; the flag resets when the outermost ends.
    if (--m_groupDepth == 0)
        m_groupHasCommand = false;
    return true;
}

void UndoStack::clear()
{
    m_undoList.clear();
    m_redoList.clear();
    m_undoSize = 0;
}

void UndoStack::setEnabled(bool value)
{
    m_enabled = value;
    if (!value)
        clear();
}

std::optional<UndoEntry> UndoStack::takeUndo()
{
    if (m_undoList.empty())
        return std::nullopt;
    std::optional<UndoEntry> entry(std::move(m_undoList.back()));
    m_undoList.pop_back();
    m_undoSize -= entry->size();
    return entry;
}

std::optional<UndoEntry> UndoStack::takeRedo()
{
    if (m_redoList.empty())
        return std::nullopt;
    std::optional<UndoEntry> entry(std::move(m_redoList.back()));
    m_redoList.pop_back();
    return entry;
}

// m_undoing lets pushRedo record, and m_redoing stops push from clearing the redo list. The
// destructor restores the state even when a replay throws.
UndoStack::ReplayGuard::ReplayGuard(UndoStack &stack, Replay kind) : m_stack(stack), m_kind(kind)
{
    if (m_kind == Replay::Undo) {
        m_stack.suspend();
        m_stack.m_undoing = true;
    } else {
        m_stack.m_redoing = true;
    }
}

UndoStack::ReplayGuard::~ReplayGuard()
{
    if (m_kind == Replay::Undo) {
        m_stack.m_undoing = false;
        m_stack.resume();
    } else {
        m_stack.m_redoing = false;
    }
}

} // namespace vellora
