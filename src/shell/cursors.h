#pragma once

#include "model/shape_host.h"

#include <QCursor>

namespace vellora {

// The Qt cursor for a cursor id of the core; the rotation and copy cursors are our own
// pictures, drawn once.
QCursor cursorFor(CursorId id);

} // namespace vellora
