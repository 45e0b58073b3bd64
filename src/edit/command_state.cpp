/*
 * Works out, from a read-only look at the document, which commands are enabled or checked.
 * commandStates gathers the selection, stacking and background facts first and then builds the
 * whole list from them in one go. findCommandState picks one entry out of such a list by name. The
 * context menu rule stands apart and depends on the focused shape alone.
 */
#include "edit/command_state.h"

#include "edit/arrange.h"
#include "model/document.h"

namespace vellora {

std::vector<CommandState> commandStates(const Document &d, bool clipboardHasPicture)
{
    const int selected = d.selectionCount();
    const int count = d.shapeCount();
    const bool background = hasBackground(d);
    int top = -1; // the topmost selected shape
    // The scan runs from the top and ends at the first selected shape, because top is then no
    // longer negative.
    for (int i = count - 1; i >= 0 && top < 0; --i)
        if (d.shape(i)->isSelected())
            top = i;
    // Some but not all shapes are selected, and the topmost of them is no background.
    const bool someNotAll = selected > 0 && selected < count && top >= 0 && !isBackground(*d.shape(top));
    // The floor is 1 with a background and 0 without. If the topmost selected shape is at index 1
    // above a background, 1 > 1 fails and the sinking commands are off.
    const bool canSink = someNotAll && top > (background ? 1 : 0);
    const bool canRise = someNotAll && top < count - 1;
    const bool any = selected > 0;
    const bool several = selected > 1;
    // Each helper fills one of the two optionals and leaves the other empty, which means that the
    // command has no rule of that sort.
    const auto enabled = [](std::string_view name, bool on) { return CommandState{name, on, std::nullopt}; };
    const auto checked = [](std::string_view name, bool on) { return CommandState{name, std::nullopt, on}; };
    // In the acUngroup rule the test selected == 1 must come first, since it guarantees that
    // selected(0) exists.
    return {
        checked("acStyleLayout", d.view().viewStyle() == vsPrintLayout),
        checked("acStyleNormal", d.view().viewStyle() == vsNormal),
        enabled("acPageNext", d.currentPageIndex() + 1 < d.pageCount()),
        enabled("acPagePrev", d.currentPageIndex() > 0),
        enabled("acUndo", d.undoStack().canUndo()),
        enabled("acRedo", d.undoStack().canRedo()),
        checked("acHelpersGrid", d.helperMethod() == hmGrid),
        checked("acSnapToGrid", d.snapToGrid()),
        enabled("acGroup", several),
        enabled("acUngroup", selected == 1 && d.selected(0)->className() == "TdtpGroupShape"),
        enabled("acMoveBack", canSink),
        enabled("acMoveToBg", canSink),
        enabled("acMoveFwd", canRise),
        enabled("acMoveToFg", canRise),
        enabled("acAlignLft", several),
        enabled("acAlignRgt", several),
        enabled("acAlignTop", several),
        enabled("acAlignBtm", several),
        enabled("acAlignCtr", any),
        enabled("acAlignMid", any),
        enabled("acAlign", any),
        enabled("acCut", any),
        enabled("acCopy", any),
        enabled("acShapeDelete", any),
        enabled("acDelete", any),
        enabled("acToolHistogram", any),
        enabled("acToolAutoLevels", any),
        enabled("acPaste", d.canPaste() || clipboardHasPicture),
        enabled("acFileSave", d.isModified()),
    };
}

const CommandState *findCommandState(const std::vector<CommandState> &states, std::string_view action)
{
    // The result points into the caller's vector, so it must not outlive that vector or a change
    // to it.
    for (const CommandState &s : states)
        if (s.action == action)
            return &s;
    return nullptr;
}

bool contextMenuAllowsCutAndCopy(const Document &document)
{
    const Shape *focus = document.focusShape();
    // Without a focused shape the answer is true.
    return !(focus && isBackground(*focus));
}

} // namespace vellora
