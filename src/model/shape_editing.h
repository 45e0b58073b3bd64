#pragma once

#include "base/geometry.h"
#include "model/shape_host.h"

#include <cstdint>
#include <vector>

namespace vellora {

class ContextMenu; // owned by the shell; the core only hands the pointer along

// The handle kinds a kind's own layout uses: the rotation handle and a point the user moves
// freely (an end of a line, a corner of a quadrilateral).
inline constexpr HandleKind kRotationHandle = 10;
inline constexpr HandleKind kPointHandle = 11;

// A handle a kind places itself, in its local frame (mm).
struct OwnHandle {
    HandleKind kind = kPointHandle;
    DocPoint position;
};

// A line the selection draws between two of a kind's own handles (indexes into the
// handles); near it the mouse finds `kind` (0: the line cannot be grabbed).
struct OwnHandleLine {
    int from = 0;
    int to = 0;
    HandleKind kind = 0;
};

struct OwnHandleLayout {
    std::vector<OwnHandle> handles;
    std::vector<OwnHandleLine> lines;
};

// How a shape takes part in editing with the mouse and the keyboard: its in-place edit
// session, the keys and mouse events it receives during that session, and its handles.
// The document and the view reach a shape's editing only through this interface; kinds
// with an edit session of their own (text) or handles of their own override it.
class ShapeEditing {
public:
    virtual ~ShapeEditing() = default;

    // The edit session: entered by double click or F2, left accepted or cancelled.
    virtual void beginEdit() = 0;
    virtual void endEdit(bool accept) = 0;
    // The menu the session offers (null: none).
    virtual ContextMenu *editMenu() const { return nullptr; }

    // Keys and mouse during the session; a handler that consumes a key sets it to 0.
    virtual void editKeyDown(int &, std::uint32_t) {}
    virtual void editKeyPress(char32_t &) {}
    virtual void editKeyUp(int &, std::uint32_t) {}
    virtual void editDblClick(WindowPoint) {}
    virtual void editMouseDown(int, std::uint32_t, WindowPoint) {}
    virtual void editMouseMove(std::uint32_t, WindowPoint) {}
    virtual void editMouseUp(int, std::uint32_t, WindowPoint) {}
    // Timer ticks while the session runs (a blinking caret).
    virtual void animateTick() {}

    // Handles: the one under a window point, and dragging a kind's own handles.
    virtual HandleKind handleAt(WindowPoint screenPoint) = 0;
    virtual void updateHandles() = 0;
    // A kind with handles of its own (instead of the frame's corners and edges) fills the
    // layout and answers true; the handle painter then shows and hit-tests those.
    virtual bool ownHandles(OwnHandleLayout &) const { return false; }
    virtual void dragCustomHandle(HandleKind, WindowPoint) {}
    // Commits the values tracked while a standard handle was dragged.
    virtual void applyDrag() = 0;
};

} // namespace vellora
