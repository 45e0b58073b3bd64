#pragma once

#include "model/shape_command.h"

#include <cstdint>
#include <deque>
#include <optional>

namespace vellora {

// The undo list holds at most this many bytes of commands (whole user actions go first).
constexpr std::uint64_t kUndoSizeCap = 10485760;

// One undo or redo step with its place in a user action: a step that continues the one
// before it is undone together with it.
struct UndoEntry {
    ShapeCommand command;
    bool continues = false;
    std::uint64_t size() const;
};

// The undo and redo lists of a document: recording with grouping into user actions,
// merging of repeated property changes, the size cap, suspension, and the replay loop.
// It knows nothing of shapes: replay hands each command to the caller to apply.
class UndoStack {
public:
    UndoStack() = default;
    UndoStack(const UndoStack &) = delete;
    UndoStack &operator=(const UndoStack &) = delete;

    // ---- The setting and suspension --------------------------------------------------------
    bool isEnabled() const { return m_enabled; }
    // Turning undo off empties both lists.
    void setEnabled(bool value);
    void suspend() { ++m_suspended; }
    void resume()
    {
        if (m_suspended > 0)
            --m_suspended;
    }
    bool isSuspended() const { return m_suspended > 0; }
    // Changes are recorded: enabled and not suspended.
    bool isRecording() const { return m_enabled && m_suspended == 0; }
    bool isUndoing() const { return m_undoing; }
    bool isRedoing() const { return m_redoing; }

    // ---- Recording ---------------------------------------------------------------------------
    // Adds a command to the undo list. Inside a group every command after the first
    // continues the one before. A property change of the same shape and property as the
    // last command is dropped when it records the same old value (or after mergeNext()),
    // so the first old value stays. A new command empties the redo list, unless it comes
    // from a redo. Beyond kUndoSizeCap the oldest user actions go, whole.
    void push(ShapeCommand command);
    // Adds a command to the redo list; only while undoing (an undo replays its commands,
    // which record their opposites here).
    void pushRedo(ShapeCommand command);
    // The next property change merges into the last command (see push()).
    void mergeNext() { m_mergeNext = true; }

    // Groups nest; the outermost group is one user action.
    void beginGroup() { ++m_groupDepth; }
    // False (and nothing happens) without an open group.
    [[nodiscard]] bool endGroup();
    int groupDepth() const { return m_groupDepth; }

    // ---- Replay ------------------------------------------------------------------------------
    // Takes the newest step off the undo (redo) list; empty when there is none. A replay
    // takes steps until one does not continue the step before it, applying each.
    std::optional<UndoEntry> takeUndo();
    std::optional<UndoEntry> takeRedo();

    enum class Replay { Undo, Redo };
    // Marks a replay for a scope. An undo suspends recording: the commands its steps
    // record go to the redo list (pushRedo()). A redo records as usual, into the undo
    // list, but keeps the redo list.
    class [[nodiscard]] ReplayGuard {
    public:
        ReplayGuard(UndoStack &stack, Replay kind);
        ~ReplayGuard();
        ReplayGuard(const ReplayGuard &) = delete;
        ReplayGuard &operator=(const ReplayGuard &) = delete;

    private:
        UndoStack &m_stack;
        Replay m_kind;
    };

    void clear();

    // ---- Contents ------------------------------------------------------------------------------
    int undoCount() const { return int(m_undoList.size()); }
    int redoCount() const { return int(m_redoList.size()); }
    bool canUndo() const { return !m_undoList.empty(); }
    bool canRedo() const { return !m_redoList.empty(); }
    // The bytes the undo list holds (see kUndoSizeCap).
    std::uint64_t undoSize() const { return m_undoSize; }
    const std::deque<UndoEntry> &undoList() const { return m_undoList; }
    const std::deque<UndoEntry> &redoList() const { return m_redoList; }

    // ---- Guards ------------------------------------------------------------------------------
    // Suspends recording for a scope.
    class [[nodiscard]] SuspendGuard {
    public:
        explicit SuspendGuard(UndoStack &stack) : m_stack(stack) { m_stack.suspend(); }
        ~SuspendGuard() { m_stack.resume(); }
        SuspendGuard(const SuspendGuard &) = delete;
        SuspendGuard &operator=(const SuspendGuard &) = delete;

    private:
        UndoStack &m_stack;
    };

    // One group for a scope. A document's own bracket (Document::UndoGuard) also holds
    // its notifications back; this one only groups the records.
    class [[nodiscard]] GroupGuard {
    public:
        explicit GroupGuard(UndoStack &stack) : m_stack(stack) { m_stack.beginGroup(); }
        ~GroupGuard() { (void)m_stack.endGroup(); }
        GroupGuard(const GroupGuard &) = delete;
        GroupGuard &operator=(const GroupGuard &) = delete;

    private:
        UndoStack &m_stack;
    };

private:
    UndoEntry makeEntry(ShapeCommand command);

    std::deque<UndoEntry> m_undoList, m_redoList;
    std::uint64_t m_undoSize = 0;
    int m_groupDepth = 0;
    bool m_groupHasCommand = false;
    int m_suspended = 0;
    bool m_undoing = false, m_redoing = false, m_mergeNext = false;
    bool m_enabled = true;
};

} // namespace vellora
