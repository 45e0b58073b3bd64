#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vellora {

// Kinds of undo command a shape records. Effect-capable shapes add kinds of their own.
enum ShapeCommandKind : std::uint8_t {
    sckPropertyChange = 0, // Value holds the old value as text
    sckChildInserted = 1,  // Value holds the new child's index
    sckChildRemoved = 2,   // Snapshot holds the removed child
};

// One undo or redo step as a shape records it and replays it. The document owns the
// lists; a shape only fills commands in and applies them.
struct ShapeCommand {
    std::uint8_t kind = sckPropertyChange;
    std::uint32_t shapeId = 0;          // the changed shape (kind 0) or the parent (kinds 1 and 2)
    std::string propertyName;           // kind 0: the property; kind 2: "ClassName"
    std::string value;                  // old value text / child index / removed child's class name
    std::vector<std::uint8_t> snapshot; // kind 2: index, ShapeId, then the child's snapshot string
    // The ShapeId of the inserted child (kind 1). Children move between indexes without a
    // record (reordering), so replay finds the child by identity and uses the index only
    // when no child carries that id.
    std::uint32_t childId = 0;
};

// Font style bits as undo records spell them ("B", "I", "U", "S").
enum FontStyleBit : std::uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

} // namespace vellora
