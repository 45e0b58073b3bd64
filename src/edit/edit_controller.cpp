/*
 * Turns mouse input into selecting, dragging, rubber banding, inserting and editing, as a state
 * machine around m_state. A press records the origin, the handle kind and the pressed shape; moves
 * update the delta from that origin and let trackDrag fill the drag state of the selected shapes;
 * the release commits the result. Until then the shapes keep their geometry, so an interaction can
 * be dropped without undoing anything. The origin and delta are in document units and also
 * describe the rubber band and the insertion frame. The edit session belongs to the document, so
 * the mouse handlers first bring m_state into line with it.
 */
#include "edit/edit_controller.h"

#include "edit/selection_region.h"
#include "model/document.h"
#include "model/page.h"
#include "model/shape.h"

#include <algorithm>
#include <cmath>

namespace vellora {

namespace {

constexpr float kDragStartSquared = 10;    // a drag starts beyond sqrt(10) pixels
constexpr Color32 kFrameXor = 0xFFFFFFFFu; // inverts what lies under the insertion frame

// The corners may come in any order. Adding 1 to the far side gives even two equal points a
// rectangle one pixel wide and high; x values of 12.4 and 5.7 give 5 and 13.
PixelRect normalizedRect(WindowPoint a, WindowPoint b)
{
    const auto lo = [](float u, float v) { return int(std::floor(std::min(u, v))); };
    const auto hi = [](float u, float v) { return int(std::floor(std::max(u, v))) + 1; };
    return {lo(a.x, b.x), lo(a.y, b.y), hi(a.x, b.x), hi(a.y, b.y)};
}

} // namespace

EditController::EditController(Document &document) : m_doc(document)
{
    // A shape that goes must not stay behind as the one pressed or hinted.
    m_destroyConnection = m_doc.onShapeDestroy.connectScoped([this](Shape *s) {
        if (s == m_pressShape)
            m_pressShape = nullptr;
        if (s == m_hintShape) {
            m_hintShape = nullptr;
            m_hintPending = false;
        }
    });
}

// The mouse handlers call this before they look at m_state, and most calls that pass a press or
// release to the edit session are followed by it, because the session can end inside them.
void EditController::syncEditState()
{
    // A document made read-only meanwhile keeps nothing of what was going on.
    if (m_doc.isReadOnly() && m_state != EditState::Idle && m_state != EditState::Editing)
        endInteraction(EditState::Idle);
    // The edit session may end from inside a shape (Enter, a click outside the text) or be
    // started by a command: the state follows the document.
    if (m_state == EditState::Editing && !m_doc.editedShape())
        m_state = EditState::Idle;
    else if (m_state == EditState::Idle && m_doc.editedShape())
        m_state = EditState::Editing;
}

// A const caller cannot repair a stale Editing state, so it is reported as Idle here and corrected
// by the next syncEditState.
EditState EditController::state() const
{
    if (m_state == EditState::Editing && !m_doc.editedShape())
        return EditState::Idle;
    return m_state;
}

float EditController::scale() const { return m_doc.view().screenDpm(); }

DocPoint EditController::toDoc(WindowPoint p, bool snap) const
{
    DocPoint d = m_doc.screenToDoc(p);
    const Page *page = m_doc.currentPage();
    // Snapping works in the page's own frame, so the point is converted there, snapped and
    // converted back.
    if (snap && page)
        d = page->localToParent(page->snapPoint(page->parentToLocal(d)));
    return d;
}

void EditController::setCursor(CursorId cursor)
{
    // While the document is busy m_cursor also stays unchanged, so the same request takes effect
    // when it is repeated later.
    if (m_doc.isBusy() || cursor == m_cursor)
        return;
    m_cursor = cursor;
    m_doc.setCursor(cursor);
    onCursorChanged.emit();
}

CursorId EditController::hoverCursor(HandleKind kind, const Shape *shape) const
{
    if (isResizeKind(kind)) {
        // The kind is first turned with the shape, so that the arrows follow the edge as it lies
        // on screen. Without a shape the angle counts as 0.
        switch (turnedResizeKind(kind, shape ? shape->docAngle() : 0)) {
        case hkTopLeft:
        case hkBottomRight:
            return CursorId::SizeNWSE;
        case hkBottomLeft:
        case hkTopRight:
            return CursorId::SizeNESW;
        case hkLeft:
        case hkRight:
            return CursorId::SizeWE;
        default:
            return CursorId::SizeNS;
        }
    }
    switch (kind) {
    case hkBody:
        return CursorId::HandPoint;
    case hkRotate:
        return CursorId::Rotate;
    case hkPoint:
        return CursorId::SizeAll;
    default:
        return CursorId::Default;
    }
}

HandleKind EditController::shapeAtPoint(WindowPoint point, Shape *&found) const
{
    found = nullptr;
    const Page *page = m_doc.currentPage();
    if (!page || m_doc.isReadOnly())
        return hkNone;
    // Handles of selected shapes are tried before any bodies, so a handle can still be grabbed
    // where an unselected shape lies above it. Both passes go from the topmost child down.
    for (int i = page->childCount() - 1; i >= 0; --i) {
        Shape *s = page->child(i);
        if (!s->isSelected())
            continue;
        const HandleKind k = s->handleAt(point);
        if (k != hkNone) {
            found = s;
            return k;
        }
    }
    for (int i = page->childCount() - 1; i >= 0; --i) {
        Shape *s = page->child(i);
        if (s->allowSelect() && s->isVisible() && s->containsPoint(point)) {
            found = s;
            return hkBody;
        }
    }
    return hkNone;
}

// ---- Mouse ----------------------------------------------------------------------------------

namespace {
int buttonCode(MouseButton button)
{
    switch (button) {
    case MouseButton::Left:
        return kMouseLeft;
    case MouseButton::Right:
        return kMouseRight;
    case MouseButton::Middle:
        break;
    }
    return kMouseMiddle;
}
} // namespace

void EditController::mouseDown(MouseButton button, std::uint32_t shift, WindowPoint point)
{
    syncEditState();
    m_mouse = point;
    m_shift = shift;
    if (button == MouseButton::Left)
        m_buttons |= ssLeft;
    else if (button == MouseButton::Right)
        m_buttons |= ssRight;
    else
        m_buttons |= ssMiddle;
    hideHint();
    // Listeners get the Shift and Ctrl bits alone, and they are told before the press has any
    // effect here.
    onMouseDown.emit(button, shift & (ssShift | ssCtrl), point);
    if (m_state == EditState::Editing && button != MouseButton::Left) {
        // Other buttons belong to the session too (a freehand stroke ends on the right one).
        m_doc.editMouseDown(buttonCode(button), shift, point);
        syncEditState();
        onRepaint.emit();
        return;
    }
    if (button != MouseButton::Left || m_state == EditState::InsertingFrame)
        return;
    m_doubleClicked = false;
    // A press starts from a zero delta. finishInsert relies on it to tell a plain click from a
    // drawn frame.
    m_delta = {0, 0};
    m_pressPoint = point;
    const bool alt = (shift & ssAlt) != 0;
    // Alt reverses the grid setting: with snapping on it frees the point, with snapping off it
    // snaps it.
    m_origin = toDoc(point, m_doc.snapToGrid() != alt);

    if (m_state == EditState::Editing) {
        m_doc.editMouseDown(kMouseLeft, shift, point);
        syncEditState();
        onRepaint.emit();
        return;
    }
    if (m_state == EditState::InsertPending) {
        // With a frame the shape waits for the release; otherwise it is inserted at the pressed
        // point at once, in its own size.
        if (m_insertByFrame) {
            m_state = EditState::InsertingFrame;
            onRepaint.emit();
        } else {
            finishInsert();
        }
        return;
    }
    if (m_doc.mode() != vmEdit || m_doc.isReadOnly())
        return;
    if ((shift & ssCtrl) && m_doc.multiSelectMethod() == msmCtrl) {
        // In this mode Ctrl starts the band before any hit test, so it can also begin on top of a
        // shape.
        m_kind = hkNone;
        m_state = EditState::RubberBand;
        onRepaint.emit();
        return;
    }

    Shape *hit = nullptr;
    m_kind = shapeAtPoint(point, hit);
    m_pressShape = hit;
    m_grabbedIndex = hit && hit->handlePainter() ? hit->handlePainter()->grabbedIndex() : -1;
    if (hit) {
        Document::UpdateGuard update(m_doc);
        if (shift & ssShift) {
            m_doc.toggleSelection(*hit);
            // Shift may just have deselected the shape, and then it must not become the focus.
            if (hit->isSelected())
                m_doc.setFocusShape(hit);
        } else if (!(m_kind == hkBody && hit->isSelected())) {
            // Pressing the body of a shape that is already selected skips this, so that the whole
            // selection can be dragged together.
            m_doc.clearSelection();
            hit->select(true);
            m_doc.setFocusShape(hit);
        }
    }
    if (isResizeKind(m_kind))
        setCursor(hoverCursor(m_kind, hit));
    else if (m_kind == hkRotate) {
        // updateDrag does not snap the point for rotation, so the origin is taken again unsnapped.
        // Otherwise the angle would jump by the snapping offset at the first move.
        m_origin = toDoc(point, false);
        setCursor(CursorId::Rotate);
    } else if (m_kind == hkPoint)
        setCursor(CursorId::SizeAll);
    if (!hit) {
        // Here the old selection stays until finishRubberBand clears it on release; with other
        // methods it goes at once.
        if (m_doc.multiSelectMethod() == msmSimple)
            m_state = EditState::RubberBand;
        else
            m_doc.clearSelection();
        m_doc.setFocusShape(nullptr);
    }
    onRepaint.emit();
}

void EditController::mouseMove(std::uint32_t shift, WindowPoint point)
{
    syncEditState();
    m_mouse = point;
    m_shift = shift;
    if (!m_hz.active)
        checkHotzone(point);
    if (m_state == EditState::Editing) {
        m_doc.editMouseMove(shift, point);
        return;
    }
    const bool left = (shift & ssLeft) != 0;
    // The button bit in shift decides, and m_buttons is adjusted to match it.
    if (!left) {
        m_buttons &= ~ssLeft;
        if (!(shift & ssRight))
            hover(point);
        return;
    }
    if (m_state == EditState::InsertPending)
        return;
    updateDrag(shift);
}

void EditController::updateDrag(std::uint32_t shift)
{
    // Moving, resizing, free points and the insertion frame follow the grid. Rotation and custom
    // handles use the raw point.
    const bool snapKind =
        (m_kind >= hkBody && m_kind <= hkTop) || m_kind == hkPoint || m_state == EditState::InsertingFrame;
    const bool alt = (shift & ssAlt) != 0;
    const DocPoint p = toDoc(m_mouse, snapKind && (m_doc.snapToGrid() != alt));
    DocPoint delta{p.x - m_origin.x, p.y - m_origin.y};
    if ((shift & ssShift) && m_kind == hkBody) {
        // Along one axis only: the smaller component goes.
        if (std::fabs(delta.x) < std::fabs(delta.y))
            delta.x = 0;
        else
            delta.y = 0;
    }
    // With the grid on, many mouse moves end at the same point; comparing deltas saves tracking
    // and repainting for those.
    const bool changed = !(delta == m_delta);
    m_delta = delta;

    switch (m_state) {
    case EditState::RubberBand:
    case EditState::InsertingFrame:
        if (changed)
            onRepaint.emit();
        break;
    case EditState::Idle: {
        if (m_kind == hkNone)
            break;
        const float dx = m_mouse.x - m_pressPoint.x, dy = m_mouse.y - m_pressPoint.y;
        // The distance is measured in window pixels from the press: 3 and 1 give 10, which is not
        // enough, while 3 and 2 give 13 and start the drag.
        if (dx * dx + dy * dy <= kDragStartSquared)
            break;
        if (m_kind != hkBody) {
            if (m_pressShape)
                m_doc.setFocusShape(m_pressShape);
        } else {
            for (int i = 0; i < m_doc.selectionCount(); ++i)
                if (!m_doc.selected(i)->allowMove()) {
                    // One shape that may not move stops the whole body drag. Clearing the kind
                    // keeps later moves of this press from trying again.
                    m_kind = hkNone;
                    return;
                }
        }
        if (m_doc.selectionCount() == 0) {
            m_kind = hkNone;
            break;
        }
        m_state = EditState::Dragging;
        m_altLatched = alt;
        trackSelection();
        setCursor(m_kind == hkBody ? ((shift & ssCtrl) ? CursorId::DragCopy : CursorId::SizeAll) : m_cursor);
        onRepaint.emit();
        break;
    }
    case EditState::Dragging: {
        if (m_kind == hkBody) {
            const ViewState &v = m_doc.view();
            const bool outside = m_mouse.x < 0 || m_mouse.y < 0 || m_mouse.x >= float(v.clientWidth()) ||
                                 m_mouse.y >= float(v.clientHeight());
            if (outside && !m_hz.active) {
                // endInteraction applies nothing, so the shapes are still at their old places when
                // onDragOut is emitted.
                endInteraction(EditState::Idle);
                onDragOut.emit();
                return;
            }
            setCursor((shift & ssCtrl) ? CursorId::DragCopy : CursorId::SizeAll);
        }
        if (changed) {
            // Alt is latched again only when the delta changes, so pressing it with the mouse at
            // rest has no effect until the next real move.
            m_altLatched = alt;
            trackSelection();
            onRepaint.emit();
        }
        break;
    }
    default:
        break;
    }
}

void EditController::trackSelection()
{
    DragSettings settings;
    settings.stepAngle = m_doc.stepAngle();
    settings.altLatched = m_altLatched;
    settings.mouse = m_mouse;
    for (int i = 0; i < m_doc.selectionCount(); ++i) {
        Shape *s = m_doc.selected(i);
        // The grabbed index means something for the pressed shape only; the other selected shapes
        // get -1 and use their first handle of the kind.
        trackDrag(*s, m_kind, s == m_pressShape ? m_grabbedIndex : -1, m_delta, settings);
    }
}

void EditController::hover(WindowPoint point)
{
    if (m_state != EditState::Idle) {
        if (m_state == EditState::InsertPending && m_inserted)
            setCursor(m_inserted->insertCursor());
        return;
    }
    Shape *hit = nullptr;
    const HandleKind kind = shapeAtPoint(point, hit);
    setCursor(hoverCursor(kind, hit));
    if (kind != hkBody || !hit) {
        hideHint();
        return;
    }
    // The shape is remembered even if it shows no hint, so moving about inside it does not repeat
    // the work below.
    if (hit == m_hintShape)
        return;
    // This must be read before hideHint clears it. Going straight from one hinted shape to another
    // then uses the short pause.
    const bool wasPending = m_hintPending;
    hideHint();
    // A shape that follows its parent takes the controller's setting, others their own. An empty
    // hint text falls back to the display name.
    const bool show = hit->parentShowHint() ? m_showHints : hit->showHint();
    const std::string text = hit->hint().empty() ? hit->displayName() : hit->hint();
    m_hintShape = hit;
    if (!show || text.empty())
        return;
    m_hintPending = true;
    HintRequest r;
    r.text = text;
    r.at = point;
    r.delayMs = wasPending ? m_doc.hintShortPause() : m_doc.hintPause();
    r.hideAfterMs = m_doc.hintHidePause();
    onShowHint.emit(r);
}

void EditController::hideHint()
{
    // The fields are reset before the signal goes out, and onHideHint is emitted only if a hint
    // had been requested.
    const bool had = m_hintPending;
    m_hintShape = nullptr;
    m_hintPending = false;
    if (had)
        onHideHint.emit();
}

void EditController::mouseUp(MouseButton button, std::uint32_t shift, WindowPoint point)
{
    syncEditState();
    m_mouse = point;
    if (button == MouseButton::Right)
        m_buttons &= ~ssRight;
    else if (button == MouseButton::Middle)
        m_buttons &= ~ssMiddle;
    if (button != MouseButton::Left) {
        // Releasing another button leaves a running drag or band alone; only an edit session is
        // told of it.
        if (m_state == EditState::Editing) {
            m_doc.editMouseUp(buttonCode(button), shift, point);
            syncEditState();
            onRepaint.emit();
        }
        onMouseUp.emit(button, shift & (ssShift | ssCtrl), point);
        return;
    }
    m_buttons &= ~ssLeft;
    // The release that belongs to a double click must not commit a drag. The flag has to be set
    // after mouseDown, which clears it.
    if (m_doubleClicked) {
        m_doubleClicked = false;
        if (m_state == EditState::Dragging)
            endInteraction(EditState::Idle);
        m_kind = hkNone;
        return;
    }
    switch (m_state) {
    case EditState::Editing:
        m_doc.editMouseUp(kMouseLeft, shift, point);
        syncEditState();
        break;
    case EditState::InsertingFrame:
        // This takes the release point into the delta before the shape gets its size.
        updateDrag(shift | ssLeft);
        finishInsert();
        break;
    case EditState::RubberBand:
        finishRubberBand();
        break;
    case EditState::Dragging:
        // Ctrl counts at the moment of release: held, the selection is copied; otherwise it is
        // moved.
        if (m_kind == hkBody && (shift & ssCtrl))
            duplicateSelection();
        else
            applyDrag();
        if (Shape *f = m_doc.focusShape())
            m_doc.onShapeChanged.emit(f);
        break;
    default:
        break;
    }
    // An edit session that finishInsert opened and an insertion still waiting for its press
    // outlive the release; other states end here.
    if (m_state != EditState::Editing && m_state != EditState::InsertPending)
        m_state = state() == EditState::Editing ? EditState::Editing : EditState::Idle;
    m_kind = hkNone;
    m_pressShape = nullptr;
    // The state is settled by now, so hover can choose the cursor for whatever lies under the
    // mouse after the change.
    hover(point);
    onRepaint.emit();
    onMouseUp.emit(button, shift & (ssShift | ssCtrl), point);
}

void EditController::applyDrag()
{
    m_state = EditState::Idle;
    // A zero delta means no change for body, resize and rotate drags. Free points and the kinds
    // beyond hkPoint are applied anyway; the latter follow the mouse position rather than the
    // delta.
    if (m_delta == DocPoint{0, 0} && m_kind != hkPoint && m_kind <= hkPoint)
        return;
    Document::UndoGuard action(m_doc);
    // The positions were worked out by trackSelection during the moves; here they are committed,
    // all within one user action.
    for (int i = 0; i < m_doc.selectionCount(); ++i)
        m_doc.selected(i)->applyDrag();
}

void EditController::duplicateSelection()
{
    m_state = EditState::Idle;
    if (m_delta == DocPoint{0, 0})
        return;
    Document::UndoGuard action(m_doc);
    // The boxes are noted while the originals are still selected, because pasting makes the copies
    // the selection. Box and copy are then paired by index.
    std::vector<DocRect> boxes;
    for (int i = 0; i < m_doc.selectionCount(); ++i)
        boxes.push_back(m_doc.selected(i)->boundingBox());
    const std::string text = m_doc.copySelectionToText();
    m_doc.clearSelection();
    if (m_doc.pasteFromText(text) == 0)
        return;
    // The copies take the originals' places, moved by the drag.
    for (int i = 0; i < m_doc.selectionCount() && i < int(boxes.size()); ++i) {
        Shape *copy = m_doc.selected(i);
        copy->setBoxLeft(boxes[std::size_t(i)].left + m_delta.x);
        copy->setBoxTop(boxes[std::size_t(i)].top + m_delta.y);
    }
    if (m_doc.selectionCount() > 0)
        m_doc.setFocusShape(m_doc.selected(0));
}

void EditController::finishRubberBand()
{
    // The rectangle has to be read before the state changes, since frameRect is empty outside
    // banding and framing.
    const PixelRect r = frameRect();
    m_state = EditState::Idle;
    Document::UpdateGuard update(m_doc);
    // The selection is cleared before the size test, so a mere click on an empty spot deselects
    // everything.
    m_doc.clearSelection();
    if (m_delta == DocPoint{0, 0} || r.isEmpty())
        return;
    selectInRect(r);
}

void EditController::selectInRect(const PixelRect &rect)
{
    Page *page = m_doc.currentPage();
    if (!page)
        return;
    Document::UpdateGuard update(m_doc);
    Shape *first = nullptr;
    for (int i = 0; i < page->childCount(); ++i) {
        Shape *s = page->child(i);
        const bool inside = s->allowSelect() && s->isVisible() && regionMeetsRect(s->screenRegion(), rect);
        // Each child is set one way or the other, so the result replaces the former selection. The
        // lowest shape inside gets the focus, or none if nothing was hit.
        s->select(inside);
        if (inside && !first)
            first = s;
    }
    m_doc.setFocusShape(first);
}

void EditController::doubleClick(std::uint32_t shift, WindowPoint point)
{
    syncEditState();
    m_doubleClicked = true;
    if (m_state == EditState::Editing) {
        if (Shape *e = m_doc.editedShape())
            e->editDblClick(point);
        onRepaint.emit();
        return;
    }
    (void)shift;
    Page *page = m_doc.currentPage();
    if (!page || (m_state != EditState::Idle && m_state != EditState::Dragging))
        return;
    Shape *deepest = nullptr;
    for (int i = page->childCount() - 1; i >= 0 && !deepest; --i) {
        Shape *s = page->child(i);
        if (!s->isVisible())
            continue;
        Shape *found = nullptr;
        // The shape found may be another than the page's child s, and it is the one to be edited.
        if (s->shapeAt(point, found) && found)
            deepest = found;
    }
    if (!deepest)
        return;
    if (m_doc.isReadOnly() || !deepest->allowEdit()) {
        deepest->endEditNotify();
        return;
    }
    // The second press may already have begun a drag; it is dropped without moving anything before
    // editing starts.
    if (m_state == EditState::Dragging)
        endInteraction(EditState::Idle);
    startEdit(*deepest);
}

// ---- Insertion and the edit session ----------------------------------------------------------

void EditController::beginInsert(std::unique_ptr<Shape> shape, bool byFrame)
{
    if (m_doc.isBusy())
        throw DocumentError(document_msg::kBusy);
    // A running edit is accepted and a shape still waiting is cancelled before the new one is
    // looked at. A null shape therefore just ends what was going on.
    stopEdit(true);
    if (m_inserted)
        cancelInsert();
    if (!shape)
        return;
    // The controller owns the shape until finishInsert hands it to the document or cancelInsert
    // destroys it.
    m_inserted = std::move(shape);
    m_insertByFrame = byFrame;
    m_doc.clearSelection();
    m_state = EditState::InsertPending;
    m_kind = hkBottomRight;
    setCursor(m_inserted->insertCursor());
    onRepaint.emit();
}

void EditController::finishInsert()
{
    m_state = EditState::Idle;
    m_kind = hkNone;
    Page *page = m_doc.currentPage();
    if (!m_inserted)
        return;
    if (!page) {
        cancelInsert();
        return;
    }
    std::unique_ptr<Shape> shape = std::move(m_inserted);
    const DocPoint at = page->parentToLocal(m_origin);
    DocPoint size{shape->docWidth(), shape->docHeight()};
    // After a plain click the delta is zero and the shape keeps its own size; otherwise the frame
    // sets it.
    if (m_delta.x != 0 || m_delta.y != 0) {
        // The frame in the page's frame (its corners in any order).
        const DocPoint far = page->parentToLocal({m_origin.x + m_delta.x, m_origin.y + m_delta.y});
        size = {far.x - at.x, far.y - at.y};
    }
    shape->setBoundsRect({at.x, at.y, at.x + size.x, at.y + size.y});
    // The reference stays usable after the move, because the document then owns the same object.
    Shape &added = *shape;
    {
        // The inner scope closes the user action before listeners hear of the insertion; selecting
        // the new shape is not part of it.
        Document::UndoGuard action(m_doc);
        m_doc.addShape(std::move(shape));
    }
    m_doc.onShapeInsertClosed.emit(&added);
    added.refresh();
    {
        Document::UpdateGuard update(m_doc);
        m_doc.clearSelection();
        added.select(true);
        m_doc.setFocusShape(&added);
    }
    setCursor(CursorId::Default);
    // This shape goes straight into an edit session.
    if (added.className() == "TdtpFreehandShape")
        startEdit(added);
    onRepaint.emit();
}

void EditController::cancelInsert()
{
    // The shape is moved to a local first, so listeners find no pending insertion. It is still
    // alive during onShapeDestroy and is destroyed when the function returns.
    std::unique_ptr<Shape> shape = std::move(m_inserted);
    m_state = EditState::Idle;
    m_kind = hkNone;
    if (!shape)
        return;
    m_doc.onShapeInsertClosed.emit(nullptr);
    m_doc.onShapeDestroy.emit(shape.get());
    setCursor(CursorId::Default);
}

void EditController::startEdit(Shape &shape)
{
    hideHint();
    m_doc.startEdit(shape);
    // The document may end up with no edited shape, so the state is taken from it rather than
    // assumed.
    m_state = m_doc.editedShape() ? EditState::Editing : EditState::Idle;
    onRepaint.emit();
}

void EditController::stopEdit(bool accept)
{
    m_doc.stopEdit(accept);
    if (m_state == EditState::Editing)
        m_state = EditState::Idle;
    onRepaint.emit();
}

void EditController::endInteraction(EditState next)
{
    if (m_state == EditState::Editing && !m_doc.editedShape())
        m_state = EditState::Idle;
    // If the wanted state is already there, nothing happens, not even a repaint.
    if (next == m_state)
        return;
    hideHint();
    switch (m_state) {
    case EditState::Dragging:
    case EditState::RubberBand:
        break; // nothing was applied: the outline or band just goes
    case EditState::InsertPending:
    case EditState::InsertingFrame:
        cancelInsert();
        break;
    case EditState::Editing:
        m_doc.stopEdit(true);
        break;
    default:
        break;
    }
    // Set after the switch, because cancelInsert has put the state to Idle itself.
    m_state = next;
    m_kind = hkNone;
    m_delta = {0, 0};
    onRepaint.emit();
}

// ---- Drawing -----------------------------------------------------------------------------------

PixelRect EditController::frameRect() const
{
    if (m_state != EditState::RubberBand && m_state != EditState::InsertingFrame)
        return {};
    const WindowPoint a = m_doc.docToScreen(m_origin);
    WindowPoint b = m_doc.docToScreen({m_origin.x + m_delta.x, m_origin.y + m_delta.y});
    if (m_state == EditState::InsertingFrame && m_inserted && m_inserted->preserveAspect() &&
        m_inserted->docWidth() > 0 && m_inserted->docHeight() > 0) {
        // The frame keeps the shape's proportions, scaled by the larger of the two ratios.
        const float fw = b.x - a.x, fh = b.y - a.y;
        const float sw = m_inserted->docWidth() * scale(), sh = m_inserted->docHeight() * scale();
        // With a shape of 40 by 20 pixels and a frame of 60 by -50 the ratios are 1.5 and 2.5. The
        // larger gives 100 by -50, and copysign keeps the direction of the drag.
        const float k = std::max(std::fabs(fw / sw), std::fabs(fh / sh));
        b = {a.x + std::copysign(sw * k, fw), a.y + std::copysign(sh * k, fh)};
    }
    return normalizedRect(a, b);
}

void EditController::overlay(Bitmap32 &canvas)
{
    const EditState s = state();
    // While a drag runs its live outline stands in for the handles (drawing the selection
    // would also lay the handles out afresh and lose the tracked positions).
    if (!m_doc.isReadOnly() && s != EditState::Dragging) {
        if (Page *page = m_doc.currentPage()) {
            for (int i = 0; i < page->childCount(); ++i) {
                Shape *c = page->child(i);
                if (c->isSelected() && c->allowSelect())
                    c->paintSelection(canvas);
            }
        }
        // A shape being edited need not be selected; it gets its selection marks here, and one
        // already painted above is not painted twice.
        if (Shape *e = m_doc.editedShape(); e && !e->isSelected())
            e->paintSelection(canvas);
    }
    // This draws from the positions trackDrag left in the handles.
    if (s == EditState::Dragging)
        for (int i = 0; i < m_doc.selectionCount(); ++i)
            m_doc.selected(i)->paintHandles(canvas);
    const PixelRect r = frameRect();
    if (r.isEmpty())
        return;
    // The band takes the document's handle edge colour; the insertion frame is drawn by the
    // waiting shape itself.
    if (s == EditState::RubberBand)
        drawDottedRect(canvas, r, colorToColor32(resolveColor(m_doc.handleEdgeColor())));
    else if (m_inserted)
        m_inserted->paintFocusRect(canvas, r, kFrameXor);
}

} // namespace vellora
