#pragma once

#include "base/geometry.h"
#include "base/shift_state.h"
#include "base/signal.h"
#include "edit/drag_arithmetic.h"
#include "gfx/bitmap32.h"
#include "gfx/pixel_rect.h"
#include "model/shape_host.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vellora {

class Document;
class Shape;

enum class MouseButton : std::uint8_t { Left, Right, Middle };

// What the user is doing with the mouse on the current page.
enum class EditState : std::uint8_t {
    Idle,           // 0
    Dragging,       // 1: moving, resizing or rotating with a live outline
    RubberBand,     // 2: selecting the shapes a rectangle touches
    InsertPending,  // 3: a new shape waits for a click or a frame
    InsertingFrame, // 4: the new shape's frame is being dragged
    Editing,        // 5: a shape's own edit session (text typed in place)
};

// A tooltip the view should show after `delayMs` and hide after `hideAfterMs`.
struct HintRequest {
    std::string text;
    WindowPoint at; // where the mouse rests (the tip goes 24 pixels below)
    int delayMs = 0;
    int hideAfterMs = 0;
};

// Key codes beyond those of base/shift_state.h that the editor itself reacts to.
inline constexpr int kKeyF5 = 116;
// The control characters the clipboard shortcuts arrive as.
inline constexpr char32_t kCharCopy = 3, kCharPaste = 22, kCharCut = 24;

// The mouse-editing state machine of a document's view, free of any toolkit: the view feeds
// it mouse, key, wheel and timer events in window pixels and paints what overlay() draws over
// the page the document renders. It holds the selection gestures (click, Shift-click, rubber
// band), handle drags with their live outlines, snapping, Ctrl-drag duplication, insertion
// of new shapes, the shape edit session, hover cursors and tooltips, and hot-zone scrolling.
class EditController {
public:
    explicit EditController(Document &document);
    EditController(const EditController &) = delete;
    EditController &operator=(const EditController &) = delete;

    Document &document() const { return m_doc; }
    EditState state() const;
    HandleKind grabbedKind() const { return m_kind; }
    DocPoint dragOrigin() const { return m_origin; }
    DocPoint dragDelta() const { return m_delta; }

    // ---- Events from the view (window pixels; `shift` holds ssShift/ssCtrl/ssAlt and the
    // ssLeft/ssRight/ssMiddle bits of the buttons held) ------------------------------------
    void mouseDown(MouseButton button, std::uint32_t shift, WindowPoint point);
    void mouseMove(std::uint32_t shift, WindowPoint point);
    void mouseUp(MouseButton button, std::uint32_t shift, WindowPoint point);
    void doubleClick(std::uint32_t shift, WindowPoint point);
    // True when the key was the editor's (the view then passes it on no further).
    bool keyDown(int key, std::uint32_t shift);
    bool keyPress(char32_t ch);
    bool keyUp(int key, std::uint32_t shift);
    // A wheel turn of `steps` notches (positive: away from the user). Ctrl zooms, Shift
    // scrolls sideways, otherwise the view scrolls down or up.
    void wheel(int steps, std::uint32_t shift);

    // ---- Timers -------------------------------------------------------------------------
    // The 50 ms animation tick (see Document::animate()).
    void animationTick();
    // The caret of a text being edited blinks.
    void caretTick();
    // Hot-zone scrolling: checked on every mouse move and, while active(), every 50 ms by the
    // view's timer. `parentWidth`/`parentHeight` are the client size of the view's parent
    // window and `outerWidth` the view's own width with its frame.
    void setHotzoneGeometry(int parentWidth, int parentHeight, int outerWidth);
    bool hotzoneActive() const { return m_hz.active; }
    void hotzoneTick();
    static constexpr int kHotzoneTickMs = 50;

    // ---- Commands -----------------------------------------------------------------------
    // Starts inserting a shape made by the application: by click, or by dragging a frame.
    void beginInsert(std::unique_ptr<Shape> shape, bool byFrame);
    Shape *insertedShape() const { return m_inserted.get(); }
    void startEdit(Shape &shape);
    void stopEdit(bool accept);
    // Ends whatever runs (a drag unapplied, a rubber band unselected, an insertion
    // cancelled) and enters `state`.
    void endInteraction(EditState state = EditState::Idle);
    // Selects exactly the top-level shapes whose screen region meets the rectangle.
    void selectInRect(const PixelRect &rect);
    // The hit test of the page: the kind (hkNone when nothing) and the shape hit.
    HandleKind shapeAtPoint(WindowPoint point, Shape *&shape) const;
    // Moves the selection by a distance in millimetres as one undo step.
    void nudgeSelection(float dx, float dy);

    // ---- What the view shows --------------------------------------------------------------
    // Draws the selection handles, the live outline, the rubber band and the insertion frame
    // onto the window-sized canvas (its pixel (0, 0) is the window's).
    void overlay(Bitmap32 &canvas);
    CursorId cursor() const { return m_cursor; }
    // The rubber band or insertion frame in window pixels (empty when none).
    PixelRect frameRect() const;
    // Whether the view's own tooltips are on (a shape with ParentShowHint follows it).
    void setShowHints(bool value) { m_showHints = value; }

    // ---- Events to the view -----------------------------------------------------------------
    Signal<> onRepaint; // the overlay changed: repaint (the page image may be kept)
    Signal<> onCursorChanged;
    Signal<const HintRequest &> onShowHint;
    Signal<> onHideHint;
    Signal<> onDragOut; // a moved selection left the window: start a drag and drop
    Signal<MouseButton, std::uint32_t, WindowPoint> onMouseDown, onMouseUp;

private:
    struct Hotzone {
        bool active = false;
        std::int64_t last = 0;
        double accel = 0;
        WindowPoint lastPoint;
        int parentWidth = 0, parentHeight = 0, outerWidth = 0;
    };

    DocPoint toDoc(WindowPoint p, bool snap) const;
    float scale() const;
    void setCursor(CursorId cursor);
    CursorId hoverCursor(HandleKind kind, const Shape *shape) const;
    void hover(WindowPoint point);
    void hideHint();
    void updateDrag(std::uint32_t shift);
    void trackSelection();
    void applyDrag();
    void duplicateSelection();
    void finishInsert();
    void cancelInsert();
    void finishRubberBand();
    bool checkHotzone(WindowPoint point);
    void syncEditState();

    Document &m_doc;
    EditState m_state = EditState::Idle;
    HandleKind m_kind = hkNone;
    int m_grabbedIndex = -1;
    Shape *m_pressShape = nullptr;
    DocPoint m_origin, m_delta;
    WindowPoint m_pressPoint, m_mouse;
    std::uint32_t m_buttons = 0, m_shift = 0;
    bool m_altLatched = false;
    bool m_doubleClicked = false;
    std::unique_ptr<Shape> m_inserted;
    bool m_insertByFrame = false;
    CursorId m_cursor = CursorId::Default;
    bool m_showHints = true;
    Shape *m_hintShape = nullptr;
    bool m_hintPending = false;
    Hotzone m_hz;
    ScopedConnection m_destroyConnection;
};

} // namespace vellora
