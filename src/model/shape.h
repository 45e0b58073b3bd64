#pragma once

#include "base/geometry.h"
#include "base/scoped_bracket.h"
#include "gfx/bitmap32.h"
#include "gfx/map_sampler.h"
#include "gfx/transform.h"
#include "model/handle_painter.h"
#include "model/property_table.h"
#include "model/shape_command.h"
#include "model/shape_editing.h"
#include "model/shape_geometry.h"
#include "model/shape_host.h"
#include "model/value_types.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vellora {

class XmlElement;

// Anchor bits: how a child follows its group when the group is resized.
enum AnchorBit : std::uint16_t {
    anDefault = 1,
    anPosXProp = 2,
    anPosYProp = 4,
    anSizeXProp = 8,
    anSizeYProp = 16,
    anLeftLock = 32,
    anTopLock = 64,
    anRightLock = 128,
    anBottomLock = 256,
};
using Anchors = std::uint16_t;
constexpr Anchors kDefaultAnchors = anDefault | anLeftLock | anTopLock; // 0x61

// Size limits in millimetres; 0 means no limit.
struct SizeConstraint {
    float minHeight = 0;
    float minWidth = 0;
    float maxHeight = 0;
    float maxWidth = 0;
};

// Values tracked while a handle is dragged; applyDrag() commits them.
struct DragState {
    float newAngle = 0;
    int handle = 0; // index of the grabbed handle
    // For a kind's own point handle (kPointHandle): where the grabbed one is dragged to,
    // in the local frame (mm).
    HandleKind grabbedKind = 0;
    DocPoint handlePosition;
    float newHeight = 0;
    float newLeft = 0;
    float newTop = 0;
    float newWidth = 0;
    AffineTransform::Matrix matrix;
};

// Cached rasters beyond these sizes are not made; such a shape draws nothing.
constexpr int kMaxCacheSide = 32768;
constexpr std::int64_t kMaxCachePixels = std::int64_t(1) << 28;

// The base of everything drawn: a rotated rectangle in millimetres with children,
// permissions, anchors, size limits, a cached raster of its appearance, hit testing,
// undo records for its own changes, and its XML form. Kinds draw by overriding paint()
// and declare their properties once, in a table (see properties()).
class Shape : public ShapeEditing {
public:
    using Callback = std::function<void(Shape &)>;
    using Properties = PropertyTable<Shape>;

    Shape();
    ~Shape() override;
    Shape(const Shape &) = delete;
    Shape &operator=(const Shape &) = delete;

    // ---- Identity --------------------------------------------------------------------------
    // The class name filed in "ClassName" and looked up in the shape registry.
    virtual std::string_view className() const { return "TdtpShape"; }
    virtual std::string displayName() const;
    // The kind's properties: filing, undo replay and the property panels read them.
    virtual const Properties &properties() const;
    static const Properties &propertyTable();

    std::uint32_t shapeId() const { return m_shapeId; }
    void setShapeId(std::uint32_t id) { m_shapeId = id; }
    const std::string &name() const { return m_name; }
    void setName(std::string_view name);
    std::int32_t tag() const { return m_tag; }
    void setTag(std::int32_t value) { m_tag = value; }
    const std::string &hint() const { return m_hint; }
    void setHint(std::string_view value) { m_hint = value; }
    bool showHint() const { return m_showHint; }
    void setShowHint(bool value);
    bool parentShowHint() const { return m_parentShowHint; }
    void setParentShowHint(bool value) { m_parentShowHint = value; }

    // ---- Tree ------------------------------------------------------------------------------
    ShapeHost *document() const { return m_document; }
    virtual void setDocument(ShapeHost *document);
    Shape *parent() const { return m_parent; }
    void setParent(Shape *parent);
    int childCount() const;
    Shape *child(int index) const;
    int indexOfChild(const Shape *shape) const;
    int addChild(std::unique_ptr<Shape> shape);
    void insertChild(int index, std::unique_ptr<Shape> shape);
    void deleteChild(int index);
    int removeChild(Shape *shape);
    [[nodiscard]] std::unique_ptr<Shape> extractChild(Shape *shape);
    void exchangeChildren(int i, int j);
    void clearChildren();
    void addPlaceholder(std::unique_ptr<Shape> placeholder);

    // ---- Permissions -----------------------------------------------------------------------
    bool allowEdit() const { return m_allowEdit; }
    void setAllowEdit(bool v) { m_allowEdit = v; }
    bool allowDelete() const { return m_allowDelete; }
    void setAllowDelete(bool v) { m_allowDelete = v; }
    bool allowResize() const { return m_allowResize; }
    void setAllowResize(bool v) { m_allowResize = v; }
    bool allowMove() const { return m_allowMove; }
    void setAllowMove(bool v) { m_allowMove = v; }
    bool allowRotate() const { return m_allowRotate; }
    void setAllowRotate(bool v) { m_allowRotate = v; }
    bool allowSelect() const { return m_allowSelect; }
    void setAllowSelect(bool v);
    bool keepOnClear() const { return m_keepOnClear; }
    void setKeepOnClear(bool value) { m_keepOnClear = value; }

    // ---- Geometry --------------------------------------------------------------------------
    float docLeft() const { return m_docLeft; }
    float docTop() const { return m_docTop; }
    float docWidth() const { return m_docWidth; }
    float docHeight() const { return m_docHeight; }
    float docAngle() const { return m_docAngle; }
    double angleCos() const { return m_cos; }
    double angleSin() const { return m_sin; }
    void setDocLeft(float value);
    void setDocTop(float value);
    void setDocWidth(float value);
    void setDocHeight(float value);
    virtual void setDocAngle(float angle);
    void setPosition(float left, float top);
    virtual void setSize(float width, float height);
    void setBounds(float left, float top, float width, float height);
    virtual void setBoundsRect(const DocRect &rect);
    void setBoundsKeepAngle(float left, float top, float width, float height);
    virtual void setDocBounds(float left, float top, float width, float height, float angle);
    void centerAt(float x, float y);
    void inflate(float dx, float dy);
    // Turns the shape about its centre to the angle (keeps the centre in place).
    void rotateAboutCenter(float angle);
    // Moves the shape so that one edge of its bounding box (parent frame) takes the value.
    void setBoxLeft(float value);
    void setBoxTop(float value);
    void setBoxRight(float value);
    void setBoxBottom(float value);
    virtual DocPoint snapPoint(DocPoint point) const;

    bool isFlipped() const { return m_flipped; }
    void setFlipped(bool value);
    bool isMirrored() const { return m_mirrored; }
    void setMirrored(bool value);
    virtual bool isMirroredOrFlipped() const;

    Anchors anchors() const { return m_anchors; }
    void setAnchors(Anchors value) { m_anchors = value; }
    bool isGrouped() const { return m_grouped; }
    void setGrouped(bool value);
    bool preserveAspect() const { return m_preserveAspect; }
    void setPreserveAspect(bool value);
    float aspectRatio() const { return m_aspectRatio; }
    void setAspectRatio(float value) { m_aspectRatio = value; }
    void lockAspectRatio();
    const SizeConstraint &constraint() const { return m_constraint; }
    void setConstraint(const SizeConstraint &value) { m_constraint = value; }
    bool constrainSize(float &width, float &height) const;
    bool constrainMove(float &left, float &top, float width, float height) const;
    void reapplyConstraints();
    void fitToChildren();
    DocRect childrenBounds() const;

    // Frames.
    DocPoint localToParent(DocPoint p) const;
    DocPoint parentToLocal(DocPoint p) const;
    DocPoint localToDoc(DocPoint p) const;
    DocPoint docToLocal(DocPoint p) const;
    // Cache pixels of a local point; (-1, -1) while the cache is stale.
    DocPoint localToCache(DocPoint p) const;
    DocRect boundingBox() const;       // parent frame
    DocRect extendedBox() const;       // parent frame, margins included
    DocRect localExtendedRect() const; // local frame, margins included

    // Margins: curbs are the shape's own room around its box (an outline's half width);
    // the effective margins add what its effects paint outside.
    float curbLeft() const { return m_curbs.left; }
    float curbTop() const { return m_curbs.top; }
    float curbRight() const { return m_curbs.right; }
    float curbBottom() const { return m_curbs.bottom; }
    void setAllCurbs(float value);
    void setCurbs(float left, float top, float right, float bottom);
    const Margins &effectiveMargins() const { return m_effectiveMargins; }
    virtual void adjustMargins(Margins &margins) const;

    // ---- Painting and the cached raster ----------------------------------------------------
    std::uint8_t masterAlpha() const { return std::uint8_t(m_masterAlpha); }
    void setMasterAlpha(std::uint8_t value);
    bool isVisible() const { return m_visible; }
    void setVisible(bool value);
    Color cacheColor() const { return m_cacheColor; }
    void setCacheColor(Color value) { m_cacheColor = value; }
    bool forceCache() const { return m_forceCache; }
    void setForceCache(bool value);
    bool needsCache() const;
    // The cached raster and its resolution (0: stale).
    const Bitmap32 *cache() const { return m_cache.get(); }
    float cacheDpm() const { return m_cacheDpm; }
    void freeCache();
    void freeCaches();
    const AffineTransform::Matrix &drawMatrix() const { return m_drawMatrix; }
    virtual void setDrawMatrix(const AffineTransform::Matrix &matrix);

    void drawTo(Bitmap32 &destination, const DocRect &area, bool local, const RenderInfo &info);
    // Makes the cached rasters that drawing this shape at `info` over `area` (in the parent's
    // frame) would make, here and in the children drawn straight, without drawing anything
    // else. The drawing that follows then only maps them.
    void prepareCaches(const DocRect &area, const RenderInfo &info);
    std::unique_ptr<Bitmap32> makeBitmap(int width, int height, int border, DeviceType device);
    // The kind's appearance in its local frame; the base draws nothing.
    virtual void paint(Bitmap32 &bitmap, const RenderInfo &info);
    // Work that may run on another thread before the shape is painted at `info` (decoding
    // its picture at the size the output needs), or an empty function when there is none.
    // Called on the painting thread; the work itself touches only what the shape keeps for
    // itself, and paint() then finds it ready. The base has none.
    virtual std::function<void()> preparePaint(const RenderInfo &info);
    // After paint(), on the same raster (effects work here).
    virtual void postProcess(Bitmap32 &bitmap, const RenderInfo &info);
    // After the children were drawn onto the shape's raster.
    virtual void afterChildrenPaint(Bitmap32 &bitmap);
    bool wantsCanvasPaint() const;
    void paintCanvas(Bitmap32 &bitmap, const RenderInfo &info);
    void paintOverlay(Bitmap32 &bitmap, const DocRect &area);
    void maskPixels(Bitmap32 &bitmap, Color32 color) const;

    // Change notification and repainting.
    void changed();
    void refresh();
    void invalidate();
    void beginUpdate();
    void endUpdate();
    // beginUpdate() / endUpdate() for a scope: the change notification waits for its end.
    using UpdateGuard = ScopedBracket<Shape, &Shape::beginUpdate, &Shape::endUpdate>;
    int updateCount() const { return m_updateCount; }
    void setChangeCallback(Callback cb) { m_changeCallback = std::move(cb); }
    void setEditClosedCallback(Callback cb) { m_editClosedCallback = std::move(cb); }
    void setBoundsCallback(Callback cb) { m_boundsCallback = std::move(cb); }

    // ---- Hit testing (window pixels) -------------------------------------------------------
    // Document points and window points through the document's view; a shape without a
    // document has no view and maps them one to one.
    WindowPoint docToWindow(DocPoint p) const;
    DocPoint windowToDoc(WindowPoint p) const;
    bool hitTestPixel(WindowPoint screenPoint) const;
    bool containsPoint(WindowPoint screenPoint) const;
    virtual bool shapeAt(WindowPoint screenPoint, Shape *&found);
    PixelRect screenRect();
    PixelRect screenBounds() const;
    ScreenPolygon screenRegion() const;
    virtual ScreenPolygon outlineRegion() const;

    // ---- Filing and undo -------------------------------------------------------------------
    virtual void saveToXml(XmlElement &node) const;
    virtual void loadFromXml(const XmlElement &node);
    // After loading and after a paste, once the shape sits in its document.
    virtual void afterLoad();
    virtual void afterPaste();
    DocPoint pasteOffset() const;
    // Loads a new shape of the class the node names (see the shape registry).
    [[nodiscard]] static std::unique_ptr<Shape> createFromXml(const XmlElement &node);
    // A new shape of this one's registered class holding the same XML.
    [[nodiscard]] std::unique_ptr<Shape> clone() const;
    // Copies another shape through its snapshot, then its callbacks and child state.
    void assign(const Shape &source);
    void assignState(const Shape &source);
    // Snapshot strings: the shape's container streams and its XML in one byte string.
    [[nodiscard]] std::string saveToString() const;
    void loadFromString(std::string_view bytes);
    // How resources are filed (kept by kinds that hold pictures).
    virtual std::uint8_t filingMode() const;
    virtual void setFilingMode(std::uint8_t mode);
    // The container streams this shape and its descendants use.
    virtual void listStreams(std::vector<std::string> &names) const;
    // Renames a container stream this shape or a descendant refers to (a pasted
    // snapshot whose stream name was taken by other data). The base passes it on.
    virtual void renameStream(std::string_view oldName, std::string_view newName);
    void reportLoadError(const std::string &message);
    // Children are about to be replaced by loading; kinds drop what they derive from them.
    virtual void clearChildrenForLoad();

    bool isModified() const { return m_modified; }
    virtual void setModified(bool value);
    // Replays an undo record: through the property table for property changes.
    virtual bool applyCommand(const ShapeCommand &command);
    // Sets a property from its undo-record text; an undeclared name is an error.
    void setPropertyByName(std::string_view property, std::string_view value);
    void recordShapeChange(std::uint8_t kind, Shape &child);

    // ---- Editing (ShapeEditing) ------------------------------------------------------------
    void beginEdit() override;
    void endEdit(bool accept) override;
    // Tells the edit-closed listener that the session ended.
    void endEditNotify();
    HandleKind handleAt(WindowPoint screenPoint) override;
    void updateHandles() override;
    void applyDrag() override;
    // The live outline of a drag, through the tracked handle positions.
    virtual void paintHandles(Bitmap32 &canvas);
    virtual void paintSelection(Bitmap32 &canvas);
    // The frame shown while the shape is inserted by dragging (XOR: drawn twice, it is gone).
    virtual void paintFocusRect(Bitmap32 &canvas, const PixelRect &rect, Color32 color);
    CursorId insertCursor() const { return m_insertCursor; }
    void setInsertCursor(CursorId value) { m_insertCursor = value; }
    ContextMenu *popupMenu() const { return m_popupMenu; }
    void setPopupMenu(ContextMenu *menu) { m_popupMenu = menu; }

    // ---- View state (never filed) ----------------------------------------------------------
    bool isSelected() const { return m_view.selected; }
    void select(bool value);
    DragState &dragState() { return m_view.drag; }
    // Made by the document on first need (updateHandles()); null outside a document.
    HandlePainter *handlePainter() const { return m_view.handlePainter.get(); }

protected:
    // Hands an undo record to the document: to the undo list normally, to the redo list
    // while the document replays; nothing without a document or while records are suspended.
    void addCommand(ShapeCommand command);
    // Records the current (old) value of a property of the kind's table for undo; call it
    // before the field changes. A name the table does not declare as recorded is an error.
    void recordProperty(std::string_view name);
    // Marks the cached raster stale here and in every ancestor.
    void markCacheStale();
    void recomputeEffectiveMargins();

private:
    friend class ShapeFiling;
    friend class ShapeDrawing;

    // Rebuilds the cached raster when it is stale or coarser than `info` asks (or finer, with
    // exactDpm). False when the raster would be too large or of no size: it is freed and the
    // shape draws nothing.
    bool refreshCache(const RenderInfo &info);

    template <auto Field>
    static Property<Shape> marginProperty(std::string_view name);
    template <auto Field>
    static Property<Shape> constraintProperty(std::string_view name);
    static void saveAnchors(const Shape &shape, XmlElement &node);
    static void loadAnchors(Shape &shape, const XmlElement &node);

    // Loading: children come and go without undo records while a guard is held.
    void suspendRecords() { ++m_recordsSuspended; }
    void resumeRecords() { --m_recordsSuspended; }
    using RecordsSuspendedGuard = ScopedBracket<Shape, &Shape::suspendRecords, &Shape::resumeRecords>;

    void adoptChild(Shape &child);
    void releaseChild(Shape &child);
    void anchorChildren(float oldWidth, float oldHeight, float newWidth, float newHeight);
    DocPoint screenToLocal(WindowPoint screenPoint) const;
    std::array<WindowPoint, 4> screenCorners() const;

    // ---- Persistent fields (filed through the property table) ------------------------------
    bool m_allowEdit = true;
    bool m_allowDelete = true;
    bool m_allowResize = true;
    bool m_allowMove = true;
    bool m_allowRotate = true;
    bool m_allowSelect = true;
    Anchors m_anchors = kDefaultAnchors;
    float m_aspectRatio = 0;
    Margins m_curbs;
    SizeConstraint m_constraint;
    float m_docAngle = 0;
    float m_docLeft = 0;
    float m_docTop = 0;
    float m_docHeight = 0;
    float m_docWidth = 0;
    bool m_flipped = false;
    bool m_grouped = false;
    bool m_mirrored = false;
    std::string m_name;
    bool m_preserveAspect = false;
    std::int32_t m_tag = 0;
    bool m_visible = true;
    std::uint32_t m_masterAlpha = 255;

    // ---- Derived geometry ------------------------------------------------------------------
    double m_cos = 1;
    double m_sin = 0;
    Margins m_effectiveMargins;
    AffineTransform::Matrix m_drawMatrix;

    // ---- Settings of the running program (not filed) ---------------------------------------
    Color m_cacheColor = rgbColor(0, 0, 0);
    bool m_keepOnClear = false;
    bool m_forceCache = false;
    std::string m_hint;
    bool m_showHint = false;
    bool m_parentShowHint = false;
    CursorId m_insertCursor = CursorId::Cross;
    ContextMenu *m_popupMenu = nullptr;

    // ---- The cached raster -----------------------------------------------------------------
    std::unique_ptr<Bitmap32> m_cache;
    InkExtent m_cacheInk; // of the raster as made: it is drawn many times
    float m_cacheDpm = 0;
    int m_cacheOriginX = 0; // ⌈mL·d⌉ and ⌈mT·d⌉ of the current raster
    int m_cacheOriginY = 0;

    // ---- Tree and document -----------------------------------------------------------------
    ShapeHost *m_document = nullptr;
    Shape *m_parent = nullptr;
    std::vector<std::unique_ptr<Shape>> m_children;
    std::uint32_t m_shapeId = 0;
    bool m_modified = false;
    int m_updateCount = 0;
    int m_recordsSuspended = 0; // see RecordsSuspendedGuard
    bool m_pendingChange = false;
    Callback m_changeCallback;
    Callback m_editClosedCallback;
    Callback m_boundsCallback;

    // ---- View state: selection, the drag in progress, the handles --------------------------
    struct ViewState {
        bool selected = false;
        DragState drag;
        std::unique_ptr<HandlePainter> handlePainter;
    } m_view;
};

// The hit-offset list a document keeps for its HitSensitivity: (0, 0), then the four
// axis offsets for k = n down to 1, then four diagonals; 4·n + 5 offsets in all.
std::vector<HitOffset> makeHitOffsets(float hitSensitivity);

} // namespace vellora
