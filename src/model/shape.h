#pragma once

#include "base/geometry.h"
#include "gfx/bitmap32.h"
#include "gfx/transform.h"
#include "model/shape_command.h"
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

class ContextMenu; // owned by the shell; the core only hands the pointer along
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
    int handle = 0;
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
// undo records for its own changes, and its XML form. Kinds draw by overriding paint().
class Shape {
public:
    using Callback = std::function<void(Shape &)>;

    Shape();
    virtual ~Shape();
    Shape(const Shape &) = delete;
    Shape &operator=(const Shape &) = delete;

    // The class name filed in "ClassName" and looked up in the shape registry.
    virtual std::string_view className() const { return "TdtpShape"; }

    // Copies another shape through its snapshot, then its callbacks and child state.
    void assign(const Shape &source);

    // ---- Virtual operations (slot order) ---------------------------------------------------
    virtual int childCount() const;                                  // 1
    virtual Shape *child(int index) const;                           // 2
    virtual void setDocHeight(float value);                          // 3
    virtual void setDocLeft(float value);                            // 4
    virtual void setDocTop(float value);                             // 5
    virtual void setDocWidth(float value);                           // 6
    virtual void setMasterAlpha(std::uint8_t value);                 // 7
    virtual void listStreams(std::vector<std::string> &names) const; // 8
    virtual void recordFontStyleChange(std::uint8_t kind, std::string_view property,
                                       std::uint8_t styles);                                            // 9
    virtual void recordFloatChange(std::uint8_t kind, std::string_view property, double oldValue);      // 10
    virtual void recordIntChange(std::uint8_t kind, std::string_view property, std::int64_t oldValue);  // 11
    virtual void recordChange(std::uint8_t kind, std::string_view property, std::string_view oldValue); // 12
    virtual void recordBoolChange(std::uint8_t kind, std::string_view property, bool oldValue);         // 13
    virtual void recordShapeChange(std::uint8_t kind, Shape &child);                                    // 14
    virtual DocPoint snapPoint(DocPoint point) const;                                                   // 15
    virtual void assignState(const Shape &source);                                                      // 16
    virtual void freeCache();                                                                           // 17
    virtual bool constrainSize(float &width, float &height) const;                                      // 18
    virtual bool constrainMove(float &left, float &top, float width, float height) const;               // 19
    virtual void maskPixels(Bitmap32 &bitmap, Color32 color) const;                                     // 20
    virtual void dragCustomHandle(HandleKind handle, DocPoint screenPoint);                             // 21
    virtual void changed();                                                                             // 22
    virtual void updateHandles();                                                                       // 23
    virtual void afterPaste();                                                                          // 24
    virtual void afterLoad();                                                                           // 25
    virtual void animateTick();                                                                         // 26
    virtual void endEditNotify();                                                                       // 27
    virtual void endEdit(bool accept);                                                                  // 28
    virtual void reportLoadError(const std::string &message);                                           // 29
    virtual void fitToChildren();                                                                       // 30
    virtual ContextMenu *editMenu() const;                                                              // 31
    virtual bool isMirroredOrFlipped() const;                                                           // 32
    virtual HandleKind handleAt(DocPoint screenPoint);                                                  // 33
    virtual PixelRect screenRect();                                                                     // 34
    virtual bool hitTestPixel(DocPoint screenPoint) const;                                              // 35
    virtual bool needsCache() const;                                                                    // 36
    virtual std::string displayName() const;                                                            // 37
    virtual DocPoint pasteOffset() const;                                                               // 38
    virtual DocRect childrenBounds() const;                                                             // 39
    virtual void paintCanvas(Bitmap32 &bitmap, const RenderInfo &info);                                 // 40
    virtual void paint(Bitmap32 &bitmap, const RenderInfo &info);                                       // 41
    virtual void postProcess(Bitmap32 &bitmap, const RenderInfo &info);                                 // 42
    virtual void paintHandles(Bitmap32 &canvas);                                                        // 43
    virtual void afterChildrenPaint(Bitmap32 &bitmap);                                                  // 44
    virtual void paintFocusRect(Bitmap32 &canvas, const PixelRect &rect, Color32 color);                // 45
    virtual void paintSelection(Bitmap32 &canvas);                                                      // 46
    virtual void paintOverlay(Bitmap32 &bitmap, const DocRect &area);                                   // 47
    virtual void setDocAngle(float angle);                                                              // 48
    virtual void setPosition(float left, float top);                                                    // 49
    virtual void setSize(float width, float height);                                                    // 50
    virtual void setDocument(ShapeHost *document);                                                      // 51
    virtual void setModified(bool value);                                                               // 52
    virtual void setName(std::string_view name);                                                        // 53
    virtual void setParent(Shape *parent);                                                              // 54
    virtual void setPropertyByName(std::string_view property, std::string_view value);                  // 55
    virtual void setDrawMatrix(const AffineTransform::Matrix &matrix);                                  // 56
    virtual ScreenPolygon outlineRegion() const;                                                        // 57
    virtual void adjustMargins(Margins &margins) const;                                                 // 58
    virtual std::uint8_t filingMode() const;                                                            // 59
    virtual void setFilingMode(std::uint8_t mode);                                                      // 60
    // 61, 62: construction (Shape(), createFromXml)
    virtual void setBounds(float left, float top, float width, float height);                 // 63
    virtual void applyDrag();                                                                 // 64
    virtual void setBoundsRect(const DocRect &rect);                                          // 65
    virtual void reapplyConstraints();                                                        // 66
    virtual PixelRect screenBounds() const;                                                   // 67
    virtual ScreenPolygon screenRegion() const;                                               // 68
    virtual void freeCaches();                                                                // 69
    virtual void clearChildrenForLoad();                                                      // 70
    virtual void addPlaceholder(std::unique_ptr<Shape> placeholder);                          // 71
    virtual void beginEdit();                                                                 // 72
    virtual void lockAspectRatio();                                                           // 73
    virtual bool containsPoint(DocPoint screenPoint) const;                                   // 74
    virtual bool shapeAt(DocPoint screenPoint, Shape *&found);                                // 75
    virtual void inflate(float dx, float dy);                                                 // 76
    virtual void invalidate();                                                                // 77
    virtual void editKeyDown(int &key, std::uint32_t shift);                                  // 78
    virtual void editKeyPress(char32_t &key);                                                 // 79
    virtual void editKeyUp(int &key, std::uint32_t shift);                                    // 80
    virtual void loadFromXml(const XmlElement &node);                                         // 81
    virtual void editDblClick(DocPoint screenPoint);                                          // 82
    virtual void editMouseDown(int button, std::uint32_t shift, DocPoint screenPoint);        // 83
    virtual void editMouseMove(std::uint32_t shift, DocPoint screenPoint);                    // 84
    virtual void editMouseUp(int button, std::uint32_t shift, DocPoint screenPoint);          // 85
    virtual bool applyCommand(const ShapeCommand &command);                                   // 86
    virtual void refresh();                                                                   // 87
    virtual void saveToXml(XmlElement &node) const;                                           // 88
    virtual void setAllCurbs(float value);                                                    // 89
    virtual void setCurbs(float left, float top, float right, float bottom);                  // 90
    virtual void setBoundsKeepAngle(float left, float top, float width, float height);        // 91
    virtual void setDocBounds(float left, float top, float width, float height, float angle); // 92
    virtual void centerAt(float x, float y);                                                  // 93
    virtual int addChild(std::unique_ptr<Shape> shape);                                       // 94
    virtual void clearChildren();                                                             // 95
    virtual void deleteChild(int index);                                                      // 96
    virtual void exchangeChildren(int i, int j);                                              // 97
    virtual std::unique_ptr<Shape> extractChild(Shape *shape);                                // 98
    virtual int indexOfChild(const Shape *shape) const;                                       // 99
    virtual void insertChild(int index, std::unique_ptr<Shape> shape);                        // 100
    virtual int removeChild(Shape *shape);                                                    // 101
    virtual bool wantsCanvasPaint() const;                                                    // 102
    // Renames a container stream this shape or a descendant refers to (a pasted
    // snapshot whose stream name was taken by other data). The base passes it on.
    virtual void renameStream(std::string_view oldName, std::string_view newName);

    // ---- Non-virtual operations ------------------------------------------------------------
    void beginUpdate();
    void endUpdate();
    int updateCount() const { return m_updateCount; }

    // A new shape of this one's registered class holding the same XML.
    std::unique_ptr<Shape> clone() const;
    // Loads a new shape of the class the node names (see the shape registry).
    static std::unique_ptr<Shape> createFromXml(const XmlElement &node);

    // Snapshot strings: the shape's container streams and its XML in one byte string.
    std::string saveToString() const;
    void loadFromString(std::string_view bytes);

    void drawTo(Bitmap32 &destination, const DocRect &area, bool local, const RenderInfo &info);
    std::unique_ptr<Bitmap32> makeBitmap(int width, int height, int border, DeviceType device);

    // ---- Properties ------------------------------------------------------------------------
    float docLeft() const { return m_docLeft; }
    float docTop() const { return m_docTop; }
    float docWidth() const { return m_docWidth; }
    float docHeight() const { return m_docHeight; }
    float docAngle() const { return m_docAngle; }
    double angleCos() const { return m_cos; }
    double angleSin() const { return m_sin; }
    std::uint8_t masterAlpha() const { return std::uint8_t(m_masterAlpha); }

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

    Anchors anchors() const { return m_anchors; }
    void setAnchors(Anchors value) { m_anchors = value; }
    float aspectRatio() const { return m_aspectRatio; }
    void setAspectRatio(float value) { m_aspectRatio = value; }
    bool keepOnClear() const { return m_keepOnClear; }
    void setKeepOnClear(bool value) { m_keepOnClear = value; }
    Color cacheColor() const { return m_cacheColor; }
    void setCacheColor(Color value) { m_cacheColor = value; }
    const SizeConstraint &constraint() const { return m_constraint; }
    void setConstraint(const SizeConstraint &value) { m_constraint = value; }

    float curbLeft() const { return m_curbs.left; }
    float curbTop() const { return m_curbs.top; }
    float curbRight() const { return m_curbs.right; }
    float curbBottom() const { return m_curbs.bottom; }
    const Margins &effectiveMargins() const { return m_effectiveMargins; }

    bool isFlipped() const { return m_flipped; }
    void setFlipped(bool value);
    bool isMirrored() const { return m_mirrored; }
    void setMirrored(bool value);
    bool isGrouped() const { return m_grouped; }
    void setGrouped(bool value);
    bool preserveAspect() const { return m_preserveAspect; }
    void setPreserveAspect(bool value);
    bool isVisible() const { return m_visible; }
    void setVisible(bool value);
    std::int32_t tag() const { return m_tag; }
    void setTag(std::int32_t value) { m_tag = value; }
    bool forceCache() const { return m_forceCache; }
    void setForceCache(bool value);

    const std::string &name() const { return m_name; }
    const std::string &hint() const { return m_hint; }
    void setHint(std::string_view value) { m_hint = value; }
    bool showHint() const { return m_showHint; }
    void setShowHint(bool value);
    bool parentShowHint() const { return m_parentShowHint; }
    void setParentShowHint(bool value) { m_parentShowHint = value; }
    CursorId insertCursor() const { return m_insertCursor; }
    void setInsertCursor(CursorId value) { m_insertCursor = value; }
    ContextMenu *popupMenu() const { return m_popupMenu; }
    void setPopupMenu(ContextMenu *menu) { m_popupMenu = menu; }

    bool isModified() const { return m_modified; }
    bool isSelected() const { return m_selected; }
    void select(bool value);

    std::uint32_t shapeId() const { return m_shapeId; }
    void setShapeId(std::uint32_t id) { m_shapeId = id; }
    ShapeHost *document() const { return m_document; }
    Shape *parent() const { return m_parent; }

    DragState &dragState() { return m_drag; }
    const AffineTransform::Matrix &drawMatrix() const { return m_drawMatrix; }

    // The cached raster and its resolution (0: stale).
    const Bitmap32 *cache() const { return m_cache.get(); }
    float cacheDpm() const { return m_cacheDpm; }

    void setChangeCallback(Callback cb) { m_changeCallback = std::move(cb); }
    void setEditClosedCallback(Callback cb) { m_editClosedCallback = std::move(cb); }
    void setBoundsCallback(Callback cb) { m_boundsCallback = std::move(cb); }

    // Moves the shape so that one edge of its bounding box (parent frame) takes the value.
    void setBoxLeft(float value);
    void setBoxTop(float value);
    void setBoxRight(float value);
    void setBoxBottom(float value);

    // ---- Frames ----------------------------------------------------------------------------
    DocPoint localToParent(DocPoint p) const;
    DocPoint parentToLocal(DocPoint p) const;
    DocPoint localToDoc(DocPoint p) const;
    DocPoint docToLocal(DocPoint p) const;
    // Cache pixels of a local point; (-1, -1) while the cache is stale.
    DocPoint localToCache(DocPoint p) const;
    DocRect boundingBox() const;       // parent frame
    DocRect extendedBox() const;       // parent frame, margins included
    DocRect localExtendedRect() const; // local frame, margins included

    // Turns the shape about its centre to the angle (keeps the centre in place).
    void rotateAboutCenter(float angle);

protected:
    // Hands an undo record to the document: to the undo list normally, to the redo list
    // while the document replays; nothing without a document or while records are suspended.
    void addCommand(ShapeCommand command);
    // Marks the cached raster stale here and in every ancestor.
    void markCacheStale();
    void recomputeEffectiveMargins();

private:
    friend class ShapeFiling;
    friend class ShapeDrawing;

    void adoptChild(Shape &child);
    void releaseChild(Shape &child);
    void anchorChildren(float oldWidth, float oldHeight, float newWidth, float newHeight);
    DocPoint screenToLocal(DocPoint screenPoint) const;
    std::array<DocPoint, 4> screenCorners() const;

    // Persistent fields.
    Color m_cacheColor = 0;
    bool m_allowEdit = true;
    bool m_allowDelete = true;
    bool m_allowResize = true;
    bool m_allowMove = true;
    bool m_allowRotate = true;
    bool m_allowSelect = true;
    Anchors m_anchors = kDefaultAnchors;
    float m_aspectRatio = 0;
    bool m_keepOnClear = false;
    std::unique_ptr<Bitmap32> m_cache;
    float m_cacheDpm = 0;
    int m_cacheOriginX = 0; // ⌈mL·d⌉ and ⌈mT·d⌉ of the current raster
    int m_cacheOriginY = 0;
    Margins m_effectiveMargins;
    SizeConstraint m_constraint;
    float m_docAngle = 0;
    double m_cos = 1;
    double m_sin = 0;
    float m_docHeight = 0;
    ShapeHost *m_document = nullptr;
    float m_docWidth = 0;
    DragState m_drag;
    bool m_flipped = false;
    bool m_grouped = false;
    std::unique_ptr<HandlePainter> m_handlePainter;
    std::string m_hint;
    CursorId m_insertCursor = kCrossCursor;
    AffineTransform::Matrix m_drawMatrix;
    std::uint32_t m_masterAlpha = 255;
    bool m_mirrored = false;
    bool m_modified = false;
    bool m_forceCache = false;
    Shape *m_parent = nullptr;
    bool m_parentShowHint = false;
    ContextMenu *m_popupMenu = nullptr;
    bool m_preserveAspect = false;
    bool m_selected = false;
    std::uint32_t m_shapeId = 0;
    std::vector<std::unique_ptr<Shape>> m_children;
    bool m_showHint = false;
    Margins m_curbs;
    std::int32_t m_tag = 0;
    int m_updateCount = 0;
    int m_recordsSuspended = 0; // loading: children come and go without undo records
    bool m_visible = true;
    bool m_pendingChange = false;
    Callback m_changeCallback;
    Callback m_editClosedCallback;
    Callback m_boundsCallback;
    float m_docLeft = 0;
    float m_docTop = 0;
    std::string m_name;
};

// The hit-offset list a document keeps for its HitSensitivity: (0, 0), then the four
// axis offsets for k = n down to 1, then four diagonals; 4·n + 5 offsets in all.
std::vector<HitOffset> makeHitOffsets(float hitSensitivity);

} // namespace vellora
