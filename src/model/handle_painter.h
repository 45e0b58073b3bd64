#pragma once

#include "base/error.h"
#include "base/geometry.h"
#include "gfx/bitmap32.h"
#include "gfx/pixel_rect.h"
#include "model/shape_host.h"
#include "model/value_types.h"

#include <vector>

namespace vellora {

class Shape;

// What the mouse grabs: shared by handles, drag lines, hit testing and the drag arithmetic.
// Kinds above hkPoint belong to a shape kind (Shape::dragCustomHandle()).
enum : HandleKind {
    hkNone = 0,
    hkBody = 1, // moves the shape
    hkTopLeft = 2,
    hkLeft = 3,
    hkBottomLeft = 4,
    hkBottom = 5,
    hkBottomRight = 6,
    hkRight = 7,
    hkTopRight = 8,
    hkTop = 9,
    hkRotate = 10,
    hkPoint = 11, // a shape's own point, moved freely
};

constexpr bool isResizeKind(HandleKind kind) { return kind >= hkTopLeft && kind <= hkTop; }

class HandlePainterError : public Error {
public:
    using Error::Error;
};

namespace handle_msg {
inline constexpr const char *kNoShape = "Shape object must be assigned";
}

// One handle in the shape's local frame (mm); the tracked position follows a drag.
struct Handle {
    HandleKind kind = hkNone;
    float x = 0, y = 0;
    float trackedX = 0, trackedY = 0;
};

// A line between two handles: part of the outline, grabbable as `kind` (hkNone: not).
struct DragLine {
    int from = 0, to = 0;
    HandleKind kind = hkNone;
    bool drawInOutline = true;
    bool drawWhileDragging = true;
};

// The handles of a selected shape: where they are, how they look and which one lies under
// a window point. This one draws the stippled frame with square corner handles and a round
// rotation handle beside the right edge. Canvases given to the drawing calls are the window:
// their pixel (0, 0) is the window's top-left pixel.
class HandlePainter {
public:
    explicit HandlePainter(Shape *shape = nullptr) : m_shape(shape) {}
    virtual ~HandlePainter() = default;
    HandlePainter(const HandlePainter &) = delete;
    HandlePainter &operator=(const HandlePainter &) = delete;

    Shape *shape() const { return m_shape; }
    void setShape(Shape *shape) { m_shape = shape; }

    // The document's colours (black and white without one) and the handle size in pixels.
    virtual Color handleColor() const;
    virtual Color edgeColor() const;
    virtual int handleRadius() const { return 3; }

    // Lays the handles and lines out for the shape's current size and permissions.
    virtual void buildHandles();
    // The selection frame, the handles, and the live outline of a drag.
    virtual void drawOutline(Bitmap32 &canvas);
    virtual void drawHandle(Bitmap32 &canvas, int index);
    virtual void drawSelection(Bitmap32 &canvas);
    virtual void drawDragLines(Bitmap32 &canvas);

    std::vector<Handle> &handles() { return m_handles; }
    const std::vector<Handle> &handles() const { return m_handles; }
    std::vector<DragLine> &lines() { return m_lines; }
    const std::vector<DragLine> &lines() const { return m_lines; }
    void setHandleCount(int count);
    void setLineCount(int count);

    // Window position of a handle, from its local or its tracked position.
    WindowPoint handlePoint(int index, bool tracked = false) const;
    PixelRect handleRect(int index) const;
    std::vector<PixelRect> handleRects() const;
    // The kind under the point (hkNone when none, or when the shape is not selected); the
    // handle it belongs to is grabbedIndex() afterwards (-1: none).
    HandleKind handleAt(WindowPoint point);
    int grabbedIndex() const { return m_grabbed; }
    // The tracked positions start where the handles are.
    void resetTracking();

protected:
    Shape &requireShape() const;
    // Lays out the handles a kind places itself (line ends, free corners); false when the
    // kind has none and the painter's own layout applies.
    bool buildOwnHandles();

private:
    Shape *m_shape = nullptr;
    std::vector<Handle> m_handles;
    std::vector<DragLine> m_lines;
    int m_grabbed = -1;
};

// Round handles on the corners and edge midpoints, a filled rotation handle on a stem
// above the top edge, and a thin solid frame.
class W2K3HandlePainter final : public HandlePainter {
public:
    using HandlePainter::HandlePainter;
    void buildHandles() override;
    void drawHandle(Bitmap32 &canvas, int index) override;
    void drawSelection(Bitmap32 &canvas) override;
};

// Drawing helpers shared by the painters and the editing overlays (window pixels).
void drawDottedLine(Bitmap32 &canvas, WindowPoint a, WindowPoint b, Color32 color);
void drawSolidLine(Bitmap32 &canvas, WindowPoint a, WindowPoint b, Color32 color, float width = 1);
void drawDottedRect(Bitmap32 &canvas, const PixelRect &rect, Color32 color);

} // namespace vellora
