#pragma once

#include "base/error.h"

namespace vellora {

// Failures of the shape base: update brackets, XML nodes, snapshot strings.
class ShapeError : public Error {
public:
    using Error::Error;
};

// Snapshot strings come from the clipboard and undo records; these are their faults.
inline constexpr const char *kSnapshotDamaged = "Shape snapshot is damaged";
inline constexpr const char *kSnapshotForeignStream = "Shape snapshot carries a stream the shape does not use";
inline constexpr const char *kShapesNestedTooDeeply = "Shapes are nested too deeply";

} // namespace vellora
