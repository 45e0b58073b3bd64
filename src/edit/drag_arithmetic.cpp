/*
 * Computes where a dragged shape would end up, without moving it. trackDrag turns the mouse delta
 * into the shape's own frame, reduces the handle kind to a shift, two scale factors and an angle,
 * and writes the resulting geometry to the shape's drag state. It then puts the same
 * transformation on the handles' tracked positions, from which a live outline can be drawn. The
 * helpers choose the handle, snap the rotation and turn resize kinds along with the shape.
 */
#include "edit/drag_arithmetic.h"

#include "base/rounding.h"
#include "model/shape.h"

#include <algorithm>
#include <cmath>

namespace vellora {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The direction of a local point seen from the centre, in degrees, growing the way a
// positive DocAngle turns (counter-clockwise on screen).
double directionOf(double x, double y, double w, double h) { return std::atan2(x - w / 2, y - h / 2) * 180 / kPi; }

// The grabbed index counts only if it is in range and of the right kind. Otherwise, as with -1,
// the first handle of that kind is taken, and the result is -1 if there is none.
int handleIndex(const HandlePainter &painter, HandleKind kind, int grabbed)
{
    const auto &handles = painter.handles();
    if (grabbed >= 0 && grabbed < int(handles.size()) && handles[std::size_t(grabbed)].kind == kind)
        return grabbed;
    for (int i = 0; i < int(handles.size()); ++i)
        if (handles[std::size_t(i)].kind == kind)
            return i;
    return -1;
}

} // namespace

float snapRotation(float docAngle, float change, const DragSettings &settings)
{
    // Equal flags mean free rotation: a step angle with Alt held, or no step angle and no Alt.
    if ((settings.stepAngle > 0) == settings.altLatched)
        return change;
    const double step = settings.stepAngle > 0 ? settings.stepAngle : 5.0;
    // It is the final angle that lands on a step, not the change. At 10 degrees with a change of
    // 18 and a step of 15, 28 rounds to 30, so 20 is returned.
    return float(std::round((double(docAngle) + change) / step) * step - docAngle);
}

HandleKind turnedResizeKind(HandleKind kind, float angle)
{
    if (!isResizeKind(kind))
        return kind;
    // Adding 22.5 centres each 45 degree sector on its direction. For 100 degrees, 122.5 rounds to
    // 122, and 122 / 45 gives 2 places.
    const long turned = std::lround(std::nearbyint(double(angle) + 22.5)); // ties to even
    // The second modulo keeps n within 0..7 for negative angles too.
    const int n = int(((turned / 45) % 8 + 8) % 8);
    return hkTopLeft + (kind - hkTopLeft + n) % 8;
}

void trackDrag(Shape &shape, HandleKind kind, int grabbed, DocPoint delta, const DragSettings &settings)
{
    shape.updateHandles();
    HandlePainter *painter = shape.handlePainter();
    // The delta in the shape's own frame: rotated through the shape and its parents.
    const DocPoint o = shape.docToLocal({0, 0}), d = shape.docToLocal(delta);
    // Subtracting the converted origin cancels the translation and leaves the delta merely turned.
    const double dx = double(d.x) - o.x, dy = double(d.y) - o.y;
    const double w = shape.docWidth(), h = shape.docHeight();

    // p and q shift the top left corner in the shape's frame, rx and ry scale the size, and alpha
    // is the change of angle. The starting values leave the shape as it is.
    double p = 0, q = 0, rx = 1, ry = 1, alpha = 0;
    int pointIndex = -1;
    DocPoint pointTo;
    double newW = w, newH = h;
    switch (kind) {
    case hkBody:
        p = dx;
        q = dy;
        break;
    case hkTopLeft:
    case hkLeft:
    case hkBottomLeft:
    case hkBottom:
    case hkBottomRight:
    case hkRight:
    case hkTopRight:
    case hkTop: {
        const bool left = kind == hkTopLeft || kind == hkLeft || kind == hkBottomLeft;
        const bool right = kind == hkBottomRight || kind == hkRight || kind == hkTopRight;
        const bool top = kind == hkTopLeft || kind == hkTopRight || kind == hkTop;
        const bool bottom = kind == hkBottomLeft || kind == hkBottom || kind == hkBottomRight;
        // A zero width or height keeps its ratio at 1 instead of dividing by zero.
        if (w > 0 && left)
            rx = (w - dx) / w;
        if (w > 0 && right)
            rx = (w + dx) / w;
        if (h > 0 && top)
            ry = (h - dy) / h;
        if (h > 0 && bottom)
            ry = (h + dy) / h;
        if (shape.preserveAspect()) {
            if (kind == hkLeft || kind == hkRight)
                ry = rx;
            if (kind == hkBottom || kind == hkTop)
                rx = ry;
        }
        // Never below a millimetre: dragging an edge past the opposite one stops there.
        float cw = float(std::max(rx * w, 1.0)), ch = float(std::max(ry * h, 1.0));
        (void)shape.constrainSize(cw, ch);
        newW = cw;
        newH = ch;
        // The ratios are taken again from the final size, because the minimum and constrainSize
        // may have overruled the mouse. Size and tracked handles then agree.
        rx = w > 0 ? newW / w : 1;
        ry = h > 0 ? newH / h : 1;
        // Dragging a left edge must leave the right one in place: width 40 and dx 10 give a new
        // width of 30 and a shift of 10.
        if (left)
            p = w - newW;
        if (top)
            q = h - newH;
        // If a side handle also changes the height, the growth is split evenly: from 20 to 30, q
        // is -5 and the middle line stays put.
        if (kind == hkLeft || kind == hkRight)
            q = (h - newH) / 2;
        if (kind == hkBottom || kind == hkTop)
            p = (w - newW) / 2;
        break;
    }
    case hkRotate: {
        const int i = painter ? handleIndex(*painter, hkRotate, grabbed) : -1;
        if (i >= 0) {
            const Handle &hd = painter->handles()[std::size_t(i)];
            double change = directionOf(hd.x + dx, hd.y + dy, w, h) - directionOf(hd.x, hd.y, w, h);
            // Crossing the seam of atan2 would look like almost a full turn: from 170 to -175 is
            // -345, which becomes 15.
            change = std::remainder(change, 360.0);
            alpha = snapRotation(shape.docAngle(), float(change), settings);
        }
        break;
    }
    case hkPoint:
        if (painter) {
            const int i = handleIndex(*painter, hkPoint, grabbed);
            if (i >= 0) {
                Handle &hd = painter->handles()[std::size_t(i)];
                hd.trackedX = float(hd.x + dx);
                hd.trackedY = float(hd.y + dy);
                pointIndex = i;
                pointTo = {hd.trackedX, hd.trackedY};
            }
        }
        break;
    default:
        // Other kinds belong to the shape itself and get the mouse position, not the delta.
        shape.dragCustomHandle(kind, settings.mouse);
        break;
    }

    DragState &ds = shape.dragState();
    const double c = shape.angleCos(), s = shape.angleSin();
    ds.handle = kind;
    ds.grabbedKind = kind;
    if (kind == hkPoint) {
        // A kind's own point: which one, and where it goes in the shape's frame.
        ds.handle = pointIndex;
        ds.handlePosition = pointTo;
    }
    // The shift is turned back from the shape's frame into that of docLeft and docTop. With c = 0
    // and s = 1, a p of 10 lowers newTop by 10.
    ds.newLeft = float(shape.docLeft() + c * p + s * q);
    ds.newTop = float(shape.docTop() - s * p + c * q);
    ds.newWidth = float(rx * w);
    ds.newHeight = float(ry * h);
    ds.newAngle = float(shape.docAngle() + alpha);

    // Free points and custom handles stop here; the scaling and turning below suits body, resize
    // and rotate drags alone.
    if (!painter || kind < hkBody || kind > hkRotate)
        return;
    // Scale, then turn about the new centre (Rotate(-alpha): the way DocAngle turns), then
    // move: the outline the shape will have, in its present frame.
    const double a = -alpha * kPi / 180, ca = std::cos(a), sa = std::sin(a);
    const double cx = ds.newWidth / 2.0, cy = ds.newHeight / 2.0;
    for (Handle &hd : painter->handles()) {
        double x = hd.x * rx, y = hd.y * ry;
        if (alpha != 0) {
            const double ux = x - cx, uy = y - cy;
            x = cx + ux * ca - uy * sa;
            y = cy + ux * sa + uy * ca;
        }
        hd.trackedX = float(x + p);
        hd.trackedY = float(y + q);
    }
}

} // namespace vellora
