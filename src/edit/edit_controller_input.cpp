// The edit controller's keys, wheel and timers, hot-zone scrolling among them.
#include "edit/edit_controller.h"

#include "model/document.h"
#include "model/page.h"
#include "model/shape.h"
#include "shapes/text/text_base_shape.h"

#include <algorithm>
#include <cmath>

namespace vellora {

namespace {

// One wheel notch scrolls kWheelLines * kLineStep = 27 pixels.
constexpr int kLineStep = 9; // pixels per scroll line
constexpr int kWheelLines = 3;

} // namespace

// ---- Keys and wheel --------------------------------------------------------------------------

bool EditController::keyDown(int key, std::uint32_t shift)
{
    syncEditState();
    if (!m_doc.allowKeyInput())
        return false;
    // A shape being edited takes every key, Escape and Delete included, so none of the shortcuts
    // below run during a session.
    if (m_doc.editedShape()) {
        m_doc.editKeyDown(key, shift);
        // Synced a second time because the shape has just handled the key, so the controller's
        // state is current before the repaint.
        syncEditState();
        onRepaint.emit();
        return true;
    }
    // The grid size wins over Ctrl: the 0.1 mm fine step applies only while snapping is off.
    const float nudge = m_doc.snapToGrid() ? m_doc.defaultGridSize() : ((shift & ssCtrl) ? 0.1f : 1.0f);
    switch (key) {
    case kKeyEscape:
        // With nothing to cancel, Escape is left to the view.
        if (m_state == EditState::Idle)
            return false;
        endInteraction(EditState::Idle);
        return true;
    case kKeyDelete:
        if (m_doc.mode() != vmEdit || m_doc.isReadOnly())
            return false;
        m_doc.deleteSelection();
        onRepaint.emit();
        return true;
    case kKeyF2:
        // Only the first selected shape is edited. The key counts as handled even when that shape
        // refuses editing.
        if (m_doc.selectionCount() > 0 && !m_doc.isReadOnly()) {
            Shape *s = m_doc.selected(0);
            if (s->allowEdit())
                startEdit(*s);
            return true;
        }
        return false;
    case kKeyF5:
        if (Page *p = m_doc.currentPage())
            p->refresh();
        onRepaint.emit();
        return true;
    case kKeyLeft:
    case kKeyRight:
    case kKeyUp:
    case kKeyDown:
        if (m_doc.selectionCount() == 0 || m_state != EditState::Idle || m_doc.isReadOnly() || m_doc.mode() != vmEdit)
            return false;
        nudgeSelection(key == kKeyLeft    ? -nudge
                       : key == kKeyRight ? nudge
                                          : 0,
                       key == kKeyUp     ? -nudge
                       : key == kKeyDown ? nudge
                                         : 0);
        return true;
    default:
        return false;
    }
}

bool EditController::keyPress(char32_t ch)
{
    syncEditState();
    if (!m_doc.allowKeyInput())
        return false;
    if (m_doc.editedShape()) {
        m_doc.editKeyPress(ch);
        syncEditState();
        onRepaint.emit();
        return true;
    }
    switch (ch) {
    case kCharCopy:
        m_doc.copy();
        return true;
    case kCharPaste:
        // In a read-only document or outside edit mode the shortcut does nothing, yet it is still
        // consumed. Copy has no such condition.
        if (m_doc.mode() == vmEdit && !m_doc.isReadOnly())
            m_doc.paste();
        onRepaint.emit();
        return true;
    case kCharCut:
        if (m_doc.mode() == vmEdit && !m_doc.isReadOnly())
            m_doc.cut();
        onRepaint.emit();
        return true;
    default:
        return false;
    }
}

bool EditController::keyUp(int key, std::uint32_t shift)
{
    if (!m_doc.allowKeyInput())
        return false;
    if (Shape *e = m_doc.editedShape()) {
        int k = key;
        e->editKeyUp(k, shift);
        return true;
    }
    return false;
}

// All or nothing: one selected shape that may not move keeps the whole selection in place. This is
// checked before the undo guard opens, so a refused nudge opens no undo step.
void EditController::nudgeSelection(float dx, float dy)
{
    if (m_doc.isBusy())
        return;
    for (int i = 0; i < m_doc.selectionCount(); ++i)
        if (!m_doc.selected(i)->allowMove())
            return;
    Document::UndoGuard action(m_doc);
    for (int i = 0; i < m_doc.selectionCount(); ++i) {
        Shape *s = m_doc.selected(i);
        s->setPosition(s->docLeft() + dx, s->docTop() + dy);
    }
    onRepaint.emit();
}

// Scrolling runs against the sign of `steps`: 2 notches away from the user give d = -54, so
// scrollY drops by 54. With Ctrl the same turn calls zoomIn() twice.
void EditController::wheel(int steps, std::uint32_t shift)
{
    if (steps == 0)
        return;
    ViewState &v = m_doc.view();
    if (shift & ssCtrl) {
        for (int i = 0; i < std::abs(steps); ++i)
            steps > 0 ? v.zoomIn() : v.zoomOut();
    } else {
        const float d = float(-steps * kWheelLines * kLineStep);
        if (shift & ssShift)
            v.setScrollPosition(v.scrollX() + d, v.scrollY());
        else
            v.setScrollPosition(v.scrollX(), v.scrollY() + d);
    }
    // The mouse is still at the same window pixel but now over another point of the page, so a
    // running gesture is recomputed from the last stored shift state.
    if (m_state == EditState::Dragging || m_state == EditState::RubberBand || m_state == EditState::InsertingFrame)
        updateDrag(m_shift);
    onRepaint.emit();
}

// ---- Timers ------------------------------------------------------------------------------------

void EditController::animationTick()
{
    const EditState s = state();
    m_doc.animate(s != EditState::Idle && s != EditState::Editing);
}

void EditController::caretTick()
{
    // The cast yields null both when no shape is edited and when the edited one holds no text.
    if (auto *text = dynamic_cast<TextBaseShape *>(m_doc.editedShape())) {
        text->caretTick();
        onRepaint.emit();
    }
}

void EditController::setHotzoneGeometry(int parentWidth, int parentHeight, int outerWidth)
{
    m_hz.parentWidth = parentWidth;
    m_hz.parentHeight = parentHeight;
    m_hz.outerWidth = outerWidth;
}

void EditController::hotzoneTick()
{
    // Uses the last known mouse position, so scrolling goes on while the mouse rests in the zone.
    if (m_hz.active)
        checkHotzone(m_mouse);
}

// Returns true when it scrolled. Scrolling starts once the mouse is slow enough inside a border
// band 7% of the client size wide, then speeds up with time and with closeness to the edge.
bool EditController::checkHotzone(WindowPoint point)
{
    const HZScrollingType mode = m_doc.hotzoneScrolling();
    // Time and position are recorded here too, so the next speed is measured from this call.
    auto stop = [&] {
        m_hz.active = false;
        m_hz.lastPoint = point;
        m_hz.last = m_doc.now();
        return false;
    };
    if (mode == hzsNoScroll || m_state == EditState::InsertingFrame || state() == EditState::Editing)
        return stop();
    const std::int64_t now = m_doc.now();
    // The lower bound avoids a division by zero; the upper one keeps a long pause from causing a
    // huge jump.
    const double e = double(std::clamp<std::int64_t>(now - m_hz.last, 1, 200));
    const double moved = std::hypot(point.x - m_hz.lastPoint.x, point.y - m_hz.lastPoint.y);
    const double speed = moved / e * 1000;
    m_hz.last = now;
    m_hz.lastPoint = point;
    // A mouse merely crossing the band starts nothing: 2 pixels in 50 ms is 40 pixels a second,
    // too fast, while 1 pixel is 20 and passes. Once active, speed no longer matters.
    if (!m_hz.active && speed > 30)
        return false;
    const ViewState &v = m_doc.view();
    const double cw = v.clientWidth(), ch = v.clientHeight();
    if (point.x < 0 || point.y < 0 || point.x >= m_hz.parentWidth || point.y >= m_hz.parentHeight)
        return stop();
    // Strength runs from 0 at the band's inner border to -1 or 1 at the edge. With a client width
    // of 1000 the band is 70 pixels, so x = 35 gives fx = -0.5.
    double fx = 0, fy = 0;
    if (point.x < 0.07 * cw)
        fx = point.x / (0.07 * cw) - 1;
    else if (point.x > cw - 0.07 * cw)
        fx = 1 - (cw - point.x) / (0.07 * std::max(m_hz.outerWidth, 1));
    if (point.y < 0.07 * ch)
        fy = point.y / (0.07 * ch) - 1;
    else if (point.y > ch - 0.07 * ch)
        fy = 1 - (ch - point.y) / (0.07 * ch);
    if (fx == 0 && fy == 0)
        return stop();
    // Scrolling needs an interaction that follows the mouse unless it is wanted always.
    const bool withOutline = m_state == EditState::Dragging || m_state == EditState::RubberBand;
    if (!withOutline && mode != hzsAlways)
        return stop();
    // Milliseconds spent scrolling, restarted at 10 on each new start.
    m_hz.accel = m_hz.active ? m_hz.accel + e : 10;
    m_hz.active = true;
    auto step = [&](double f) {
        // The squared strength is capped by a ramp. For f = -0.5 and 50 ms ticks, the first step
        // is 1 pixel (10 / 700 * 100, rounded); from 175 ms on, 0.25 is the smaller and each step
        // is 25 pixels.
        const double a = std::min(f * f, m_hz.accel / 700);
        return std::round(e * (f > 0 ? 1 : (f < 0 ? -1 : 0)) * a * 2);
    };
    ViewState &view = m_doc.view();
    view.setScrollPosition(view.scrollX() + float(step(fx)), view.scrollY() + float(step(fy)));
    if (withOutline)
        updateDrag(m_shift | ssLeft);
    onRepaint.emit();
    return true;
}

} // namespace vellora
