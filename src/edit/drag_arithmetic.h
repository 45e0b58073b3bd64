#pragma once

#include "base/geometry.h"
#include "model/handle_painter.h"

namespace vellora {

class Shape;

// The settings a drag step depends on besides the mouse.
struct DragSettings {
    float stepAngle = 0; // the document's StepAngle
    bool altLatched = false;
    WindowPoint mouse; // handed to a shape's own handles (Shape::dragCustomHandle())
};

// Works out where a shape would go when its handle of `kind` is dragged by `delta` (document
// mm, the parent chain's frame): fills the shape's drag state (new left, top, size, angle)
// and the tracked positions of its handles, without changing the shape. `grabbed` is the
// handle index for rotation and free points (-1: the first handle of that kind).
// Shape::applyDrag() commits the result.
void trackDrag(Shape &shape, HandleKind kind, int grabbed, DocPoint delta, const DragSettings &settings);

// The rotation a rotation-handle drag gives, snapped to the angle step when StepAngle > 0
// XOR Alt (5 degree steps when StepAngle is 0).
float snapRotation(float docAngle, float change, const DragSettings &settings);

// The resize cursor a handle of `kind` shows on a shape turned by `angle` degrees: the kind is
// advanced by one for every 45 degrees (kinds 2..9 in a ring).
HandleKind turnedResizeKind(HandleKind kind, float angle);

} // namespace vellora
