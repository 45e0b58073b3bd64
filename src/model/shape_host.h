#pragma once

#include "base/geometry.h"
#include "base/scoped_bracket.h"
#include "gfx/bitmap32.h"
#include "gfx/pixel_rect.h"
#include "model/shape_command.h"
#include "model/value_types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vellora {

class Clipboard;
class FontManager;
class Shape;
class Storage;
class XmlElement;

// A pixel offset tried around a point when hit testing.
struct HitOffset {
    int dx = 0;
    int dy = 0;
    friend constexpr bool operator==(const HitOffset &, const HitOffset &) = default;
};

// Cursor identifiers the core hands to the view (the shell maps them to real cursors).
// The values are fixed, since the shell maps each one to a picture; from -30 down the
// pictures are the application's own.
enum class CursorId : std::int16_t {
    Default = 0, // the view's own cursor
    Arrow = -2,
    Cross = -3,
    SizeNESW = -6,
    SizeNS = -7,
    SizeNWSE = -8,
    SizeWE = -9,
    HourGlass = -11,
    HandPoint = -21,
    SizeAll = -22,
    AppStart = -19,    // busy, but the user may go on working
    Rotate = -30,      // over a rotation handle
    DragCopy = -31,    // moving a selection with Ctrl held copies it
    InsertLine = -33,  // while a line is being inserted
    InsertShape = -35, // rectangles, triangles, stars, rounded rectangles
    InsertEllipse = -36,
    InsertText = -37,
    InsertPicture = -38,
};

// Handle kinds (see model/handle_painter.h); kNoHandle means "no handle here".
using HandleKind = int;
constexpr HandleKind kNoHandle = 0;

class HandlePainter;

// What a shape needs from the document that holds it. A shape without a host works as
// a plain data object: every one of these calls is skipped.
class ShapeHost {
public:
    virtual ~ShapeHost() = default;

    // Notifications.
    virtual void shapeChanged(Shape &shape) = 0; // raises the document's OnShapeChanged
    virtual void selectionChanged(Shape &shape) = 0;
    virtual void shapeRemoved(Shape &shape) = 0; // the shape leaves the document
    virtual void setModified(bool value) = 0;
    virtual bool isLoading() const = 0;
    // The document's change bracket (counted).
    virtual void beginUpdate() = 0;
    virtual void endUpdate() = 0;

    // Screen: document millimetres ↔ window pixels, and repainting.
    virtual WindowPoint docToScreen(DocPoint p) const = 0;
    virtual DocPoint screenToDoc(WindowPoint p) const = 0;
    virtual void invalidateRect(const PixelRect &rect) = 0;
    virtual void setCursor(CursorId cursor) = 0;
    virtual CursorId cursor() const = 0;
    virtual const std::vector<HitOffset> &hitOffsets() const = 0;

    // Undo and redo.
    virtual std::uint32_t newShapeId() = 0;
    virtual bool isUndoEnabled() const = 0;
    virtual bool isReplaying() const = 0;
    virtual void addUndo(ShapeCommand command) = 0;
    virtual void addRedo(ShapeCommand command) = 0;

    // The container; null when the document has none.
    virtual Storage *storage() = 0;
    // Temporary ("TMP...") streams of a shape that leaves the document. The document
    // deletes those no other shape still lists.
    virtual void releaseTemporaryStreams(Shape &shape, const std::vector<std::string> &names) = 0;

    // Events.
    virtual void loadError(Shape &shape, const std::string &message) = 0;
    virtual void saveAdditionalInfo(Shape &shape, XmlElement &element) = 0;
    virtual void loadAdditionalInfo(Shape &shape, XmlElement &element) = 0;

    // Editing.
    virtual std::unique_ptr<HandlePainter> createHandlePainter(Shape &shape) = 0;
    // The colours handles are drawn in.
    virtual Color handleColor() const { return rgbColor(255, 255, 255); }
    virtual Color handleEdgeColor() const { return rgbColor(0, 0, 0); }
    // Leaves the edit state at once (a shape without an edit session of its own).
    virtual void endEdit(bool accept) = 0;
    // The shape in the edit state, if any.
    virtual Shape *editedShape() const { return nullptr; }
    // Removes and frees the shape once the edit call that asked for it has returned (a
    // shape cannot be freed while its own code runs). Without a host nothing happens.
    virtual void deleteShapeLater(Shape &) {}

    // Text: the document's font cache (glyph outlines and their embedding), the screen
    // resolution carets are placed at, and the clipboard editing copies to.
    virtual FontManager *fontManager() { return nullptr; }
    virtual float screenDpm() const { return kDefaultScreenDpm; }
    virtual Clipboard *clipboard() { return nullptr; }

    // Pictures: where a linked picture file that is gone may be found now (the user's
    // answer to the locate question); empty when nobody knows.
    virtual std::string locateFile(const std::string &missingFile)
    {
        (void)missingFile;
        return {};
    }
};

// The host's change bracket for a scope; a null host (a shape without a document) holds none.
using HostUpdateGuard = ScopedBracket<ShapeHost, &ShapeHost::beginUpdate, &ShapeHost::endUpdate>;

} // namespace vellora
