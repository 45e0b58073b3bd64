#pragma once

#include "base/scoped_bracket.h"
#include "base/signal.h"
#include "model/clipboard.h"
#include "model/handle_painter.h"
#include "model/page.h"
#include "model/shape_host.h"
#include "model/storage.h"
#include "model/undo_stack.h"
#include "model/value_types.h"
#include "model/view_state.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace vellora {

class DocumentError : public Error {
public:
    using Error::Error;
};

namespace document_msg {
inline constexpr const char *kInvalidPageCount = "Invalid page count";
inline constexpr const char *kBusy = "Threading error (working already)";
inline constexpr const char *kEndUpdate = "EndUpdate called more often than BeginUpdate";
inline constexpr const char *kEndUndo = "EndUndo called more often than BeginUndo";
inline constexpr const char *kEndPrinting = "EndPrinting called more often than BeginPrinting";
inline constexpr const char *kNoIndex = "No index found in archive";
inline constexpr const char *kCannotFindFile = "Cannot find file \"%s\"";
inline constexpr const char *kNoArchive = "Archive does not exist";
inline constexpr const char *kCannotInsertPage = "Cannot insert a page at that position";
} // namespace document_msg

// Which edge or centre line the selected shapes are lined up on (their bounding boxes,
// against the box around the whole selection).
enum class Alignment : std::uint8_t { Left, Top, Right, Bottom, CenterHorizontally, CenterVertically };

constexpr int kMaxPageCount = 25;
constexpr int kDefaultThumbnailWidth = 80;
constexpr int kDefaultThumbnailHeight = 60;

// "Page0001.xml", "Thumb0001.bmp" for page number n (1-based).
std::string pageStreamName(int number);
std::string thumbStreamName(int number);

// The document without its widget: pages, defaults, the container and filing, selection
// and focus, the clipboard text, page output and the events. Beside it, and owned by it:
// the view state (view(): zoom, scroll, where the page is shown) and the undo stack
// (undoStack()). The shell's view feeds it events and paints what it renders.
class Document final : public ShapeHost {
public:
    Document();
    ~Document() override;
    Document(const Document &) = delete;
    Document &operator=(const Document &) = delete;

    // ---- Pages -----------------------------------------------------------------------------
    int pageCount() const { return int(m_pages.size()); }
    void setPageCount(int count);
    Page *page(int index) const;
    int indexOfPage(const Page *page) const;
    Page *currentPage() const { return page(m_currentPageIndex); }
    int currentPageIndex() const { return m_currentPageIndex; }
    void setCurrentPageIndex(int index);
    Page &addPage(std::unique_ptr<Page> page = nullptr);
    void insertPage(int index, std::unique_ptr<Page> page = nullptr);
    void deletePage(int index);
    float pageWidth() const;
    float pageHeight() const;
    void setPageWidth(float value);
    void setPageHeight(float value);
    // Makes the lazily read page's content available (no-op when loaded).
    void loadPage(Page &page);

    // Clears everything and sets the defaults back; adds no page.
    void newDocument();
    // Removes every page and empties the undo lists (and the container unless told not to).
    void clearDocument(bool clearContainer = true);

    // ---- Shapes of the current page ------------------------------------------------------
    int shapeCount() const;
    Shape *shape(int index) const;
    int addShape(std::unique_ptr<Shape> shape);
    void deleteShapeAt(int index);
    void exchangeShapes(int i, int j);
    [[nodiscard]] std::unique_ptr<Shape> extractShape(Shape *shape);
    void insertShape(int index, std::unique_ptr<Shape> shape);
    void removeShape(Shape *shape);

    // ---- Selection and focus -------------------------------------------------------------
    int selectionCount() const;
    Shape *selected(int n) const;
    bool hasSelection() const { return selectionCount() > 0; }
    void clearSelection();
    void toggleSelection(Shape &shape);
    Shape *focusShape() const { return m_focusShape; }
    void setFocusShape(Shape *shape);

    // ---- Arrangement -----------------------------------------------------------------------
    void deleteSelection();
    void sendBackward();
    void bringForward();
    void alignLeft();
    void alignTop();
    void alignRight();
    void alignBottom();
    void alignCenterHorizontally();
    void alignCenterVertically();

    // ---- Defaults --------------------------------------------------------------------------
    float defaultMarginLeft() const { return m_defaultMarginLeft; }
    float defaultMarginTop() const { return m_defaultMarginTop; }
    float defaultMarginRight() const { return m_defaultMarginRight; }
    float defaultMarginBottom() const { return m_defaultMarginBottom; }
    float defaultGridSize() const { return m_defaultGridSize; }
    Color32 defaultGridColor() const { return m_defaultGridColor; }
    Color defaultPageColor() const { return m_defaultPageColor; }
    bool defaultBackgroundTiled() const { return m_defaultBackgroundTiled; }
    float defaultPageWidth() const { return m_defaultPageWidth; }
    float defaultPageHeight() const { return m_defaultPageHeight; }
    BitmapResource &defaultBackground() { return *m_defaultBackground; }
    void setDefaultMarginLeft(float v);
    void setDefaultMarginTop(float v);
    void setDefaultMarginRight(float v);
    void setDefaultMarginBottom(float v);
    void setDefaultGridSize(float v);
    void setDefaultGridColor(Color32 v);
    void setDefaultPageColor(Color v);
    void setDefaultBackgroundTiled(bool v);
    void setDefaultPageWidth(float v);
    void setDefaultPageHeight(float v);

    // ---- Settings ----------------------------------------------------------------------------
    Color handleColor() const override { return m_handleColor; }
    void setHandleColor(Color c) { m_handleColor = c; }
    Color handleEdgeColor() const override { return m_handleEdgeColor; }
    void setHandleEdgeColor(Color c) { m_handleEdgeColor = c; }
    HandlePainterType handlePainterType() const { return m_handlePainterType; }
    void setHandlePainterType(HandlePainterType v) { m_handlePainterType = v; }
    MultiSelectMethodType multiSelectMethod() const { return m_multiSelectMethod; }
    void setMultiSelectMethod(MultiSelectMethodType v) { m_multiSelectMethod = v; }
    bool allowKeyInput() const { return m_allowKeyInput; }
    void setAllowKeyInput(bool v) { m_allowKeyInput = v; }
    // How far around a point a hit test looks (the hit-offset table is rebuilt).
    float hitSensitivity() const { return m_hitSensitivity; }
    void setHitSensitivity(float value);
    // With dpMemoryOverSpeed a page's cached rasters go when another page becomes current.
    DocPerformanceType performance() const { return m_performance; }
    void setPerformance(DocPerformanceType v) { m_performance = v; }
    int hintPause() const { return m_hintPause; }
    int hintShortPause() const { return m_hintShortPause; }
    int hintHidePause() const { return m_hintHidePause; }
    void setHintPauses(int pause, int shortPause, int hidePause);
    // Stale page thumbnails are rebuilt once the document has rested this long.
    bool autoPageUpdate() const { return m_autoPageUpdate; }
    void setAutoPageUpdate(bool v) { m_autoPageUpdate = v; }
    int pageUpdateInterval() const { return m_pageUpdateInterval; }
    void setPageUpdateInterval(int ms) { m_pageUpdateInterval = std::max(ms, 0); }
    // The version of the document component.
    static constexpr const char *version() { return "2.6.0"; }
    HZScrollingType hotzoneScrolling() const { return m_hotzoneScrolling; }
    void setHotzoneScrolling(HZScrollingType v) { m_hotzoneScrolling = v; }
    StretchFilter quality() const { return m_quality; }
    void setQuality(StretchFilter v) { m_quality = v; }
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool value);
    ViewerModeType mode() const { return m_mode; }
    void setMode(ViewerModeType mode);
    float renderDpm() const { return m_renderDpm; }
    void setRenderDpm(float dpm);
    bool storeThumbnails() const { return m_storeThumbnails; }
    void setStoreThumbnails(bool v) { m_storeThumbnails = v; }
    bool showMargins() const { return m_showMargins; }
    void setShowMargins(bool v);
    bool snapToGrid() const { return m_snapToGrid; }
    void setSnapToGrid(bool v) { m_snapToGrid = v; }
    float stepAngle() const { return m_stepAngle; }
    void setStepAngle(float v) { m_stepAngle = v; }
    int thumbnailWidth() const { return m_thumbnailWidth; }
    int thumbnailHeight() const { return m_thumbnailHeight; }
    void setThumbnailSize(int width, int height);
    bool fontEmbedding() const { return m_fontEmbedding; }
    void setFontEmbedding(bool v) { m_fontEmbedding = v; }
    HelperMethodType helperMethod() const { return m_helperMethod; }
    void setHelperMethod(HelperMethodType v) { m_helperMethod = v; }
    Color color() const { return m_color; }
    void setColor(Color c) { m_color = c; }
    DeviceType device() const { return m_device; }
    void setDevice(DeviceType d) { m_device = d; }
    bool renderAtScreenRes() const { return m_renderAtScreenRes; }
    void setRenderAtScreenRes(bool v) { m_renderAtScreenRes = v; }
    bool archiveDirect() const { return m_archiveDirect; }
    void setArchiveDirect(bool v) { m_archiveDirect = v; }
    bool useClipboard() const { return m_useClipboard; }
    void setUseClipboard(bool v) { m_useClipboard = v; }
    bool undoPastSave() const { return m_undoPastSave; }
    void setUndoPastSave(bool v) { m_undoPastSave = v; }
    // Set when older content asks every page to be written at the next save; never cleared.
    void setSaveAll() { m_saveAll = true; }

    bool isModified() const { return m_modified; }
    void setDocumentModified(bool value);

    // ---- Busy, printing, notification brackets ----------------------------------------------
    // Each pair also has a guard below that holds it for a scope.
    bool isBusy() const { return m_busy > 0; }
    void beginBusy() { ++m_busy; }
    void endBusy()
    {
        if (m_busy > 0)
            --m_busy;
    }
    bool isPrinting() const { return m_printing > 0; }
    void beginPrinting() { ++m_printing; }
    void endPrinting();

    // ---- View and page output --------------------------------------------------------------
    ViewState &view() { return m_view; }
    const ViewState &view() const { return m_view; }
    // What the view shows of the current page in the window rectangle `clip`.
    // Selected shapes draw their handles on it unless `selection` is false.
    Bitmap32 paintPage(const PixelRect &clip, bool selection = true);
    // How paintPage() asks the current page to draw itself.
    RenderInfo screenRenderInfo() const;
    // Makes the cached rasters of the current page's shapes that paintPage() would make for
    // the page in full view, ahead of it (on a document no view shows yet, this may run on
    // another thread). Returns the request they were made for: should screenRenderInfo()
    // differ by the time the page is painted, the caches may be of another kind.
    RenderInfo prepareScreenCaches();
    // The current page alone at a resolution, for export and the command line.
    Bitmap32 renderPage(int index, float dpm, DeviceType device, bool overlays = false);

    // ---- Undo and redo -------------------------------------------------------------------
    UndoStack &undoStack() { return m_undo; }
    const UndoStack &undoStack() const { return m_undo; }
    // One user action: groups the records and holds the notifications back (counted).
    void beginUndo();
    void endUndo();
    void undo();
    void redo();
    // Replays one command on the shape it names (the current page first).
    bool applyCommand(const ShapeCommand &command);

    // ---- Dropped files -----------------------------------------------------------------------
    // A picture file dropped at a window point: it replaces the picture of the picture
    // shape under the point (not the page background "tlo"), or becomes a new picture
    // shape there, kept inside the page. Returns the shape that shows it (null when the
    // picture is empty or there is no page). A file that is no readable picture throws.
    Shape *dropImageFile(const std::string &fileName, WindowPoint screenPoint);
    // Asked for a linked picture file that is gone (OnLocateFilename): the shell asks the
    // user and answers the new path, or an empty one. Without a handler nothing is found.
    using LocateFileHandler = std::function<std::string(const std::string &missingFile)>;
    void setLocateFileHandler(LocateFileHandler handler) { m_locateFile = std::move(handler); }
    std::string locateFile(const std::string &missingFile) override
    {
        return m_locateFile ? m_locateFile(missingFile) : std::string();
    }

    // ---- Clipboard ------------------------------------------------------------------------
    void setClipboard(Clipboard *clipboard) { m_clipboard = clipboard; }
    std::string copySelectionToText() const;
    int pasteFromText(const std::string &text);
    void copy();
    void cut();
    void paste();
    bool canPaste() const;

    // ---- Load and save --------------------------------------------------------------------
    Storage &container() { return *m_storage; }
    void saveToStorage();
    void loadFromStorage();
    void saveToFile(const std::filesystem::path &name);
    std::vector<std::uint8_t> saveToBytes();
    void loadFromFile(const std::filesystem::path &name);
    void loadFromBytes(std::span<const std::uint8_t> bytes);
    void writeIndexXml(XmlElement &root);
    void readIndexXml(const XmlElement &root);

    // ---- The animation tick and the modification clock --------------------------------------
    // Milliseconds on a monotonic clock; tests may set their own.
    using Clock = std::function<std::int64_t()>;
    void setClock(Clock clock);
    std::int64_t now() const { return m_clock(); }
    // When the document last changed (or an interaction last ran).
    std::int64_t lastModification() const { return m_lastModification; }
    void touchModification() { m_lastModification = now(); }
    // One tick of the animation timer (every kAnimationTickMs): rebuilds stale thumbnails
    // once the document rested PageUpdateInterval ms (with AutoPageUpdate), raises
    // onAnimate and ticks every shape of the current page. `interacting` counts as a change.
    static constexpr int kAnimationTickMs = 50;
    void animate(bool interacting = false);

    // A linked picture's file is missing: the handler may give a new name (true) or not.
    // Without a handler, the question below is asked through the shell's asker.
    std::function<bool(std::string &fileName)> onLocateFilename;
    std::function<bool(const std::string &question)> askYesNo;
    std::function<bool(std::string &fileName)> choosePictureFile;
    bool locateFilename(std::string &fileName);

    // ---- Events ---------------------------------------------------------------------------
    Signal<> onAnimate;
    Signal<Shape *> onShapeInsertClosed;
    // The shape is drawn differently: its screen area needs repainting.
    Signal<const PixelRect &> onInvalidate;
    // Decides the painter when HandlePainter is hpCustomHandle (leave it null for the plain one).
    std::function<std::unique_ptr<HandlePainter>(Shape &)> onCreateHandlePainter;
    // Each may have any number of listeners (connect() / disconnect()).
    Signal<> onDocumentChanged, onSelectionChanged, onShapeListChanged;
    Signal<Shape *> onShapeChanged, onFocusShape, onShapeDestroy, onShapeEditClosed;
    // While onShapeChanged reports the changes of an update bracket without a shape: the one
    // shape that changed in it, or null when several did (or one of them was removed). A
    // slider step changes one shape inside its undo record, and a view need only redraw that
    // shape's area.
    Shape *soleChangedShape() const { return m_pendingShape; }
    Signal<Page &> onPageChanged;
    Signal<Bitmap32 &, const PixelRect & /*page*/> onPaintBackground, onPaintForeground;
    Signal<ProgressType, int /*count*/, int /*total*/, float /*fraction*/> onProgress;
    Signal<XmlElement &> onLoadAdditionalInfo, onSaveAdditionalInfo;
    Signal<Shape &, const std::string &> onLoadError;
    Signal<Shape &, XmlElement &> onShapeLoadAdditionalInfo, onShapeSaveAdditionalInfo;

    // ---- ShapeHost -------------------------------------------------------------------------
    void shapeChanged(Shape &shape) override;
    void selectionChanged(Shape &shape) override;
    void shapeRemoved(Shape &shape) override;
    void setModified(bool value) override;
    bool isLoading() const override { return m_loading > 0; }
    void beginUpdate() override { ++m_updateCount; }
    void endUpdate() override;
    WindowPoint docToScreen(DocPoint p) const override { return m_view.docToScreen(p); }
    DocPoint screenToDoc(WindowPoint p) const override { return m_view.screenToDoc(p); }
    float screenDpm() const override { return m_view.screenDpm(); }
    void invalidateRect(const PixelRect &rect) override { onInvalidate.emit(rect); }
    void setCursor(CursorId cursor) override { m_cursor = cursor; }
    CursorId cursor() const override { return m_cursor; }
    const std::vector<HitOffset> &hitOffsets() const override { return m_hitOffsets; }
    std::uint32_t newShapeId() override { return ++m_nextShapeId; }
    bool isUndoEnabled() const override { return m_undo.isRecording(); }
    bool isReplaying() const override { return m_undo.isUndoing(); }
    void addUndo(ShapeCommand command) override { m_undo.push(std::move(command)); }
    void addRedo(ShapeCommand command) override { m_undo.pushRedo(std::move(command)); }
    Storage *storage() override { return m_storage.get(); }
    void releaseTemporaryStreams(Shape &shape, const std::vector<std::string> &names) override;
    void loadError(Shape &shape, const std::string &message) override;
    void saveAdditionalInfo(Shape &shape, XmlElement &element) override;
    void loadAdditionalInfo(Shape &shape, XmlElement &element) override;
    std::unique_ptr<HandlePainter> createHandlePainter(Shape &shape) override;

    void endEdit(bool accept) override { stopEdit(accept); }
    Shape *editedShape() const override { return m_editedShape; }
    void deleteShapeLater(Shape &shape) override;
    FontManager *fontManager() override { return m_fontManager.get(); }
    Clipboard *clipboard() override { return m_clipboard; }

    // ---- The shape-edit state --------------------------------------------------------------
    // Makes the shape the edited one (leaving any other edit accepted first); a shape
    // without an edit session of its own ends it again at once.
    void startEdit(Shape &shape);
    // Ends the edit state: the shape's session closes, accepted or not.
    void stopEdit(bool accept);
    // Keys while a shape is edited go to it.
    void editKeyDown(int key, std::uint32_t shift);
    void editKeyPress(char32_t key);
    // The mouse while a shape is edited (window pixels; button kMouseLeft and so on, shift
    // the ss* bits with the buttons held).
    void editMouseDown(int button, std::uint32_t shift, WindowPoint point);
    void editMouseMove(std::uint32_t shift, WindowPoint point);
    void editMouseUp(int button, std::uint32_t shift, WindowPoint point);

    // ---- Scoped brackets --------------------------------------------------------------------
    // Each guard holds one begin/end pair of the document for its scope (see ScopedBracket
    // for what happens when ending throws).
    // beginUpdate() / endUpdate(): notifications held back, then sent once.
    using UpdateGuard = ScopedBracket<Document, &Document::beginUpdate, &Document::endUpdate>;
    // beginUndo() / endUndo(): one user action.
    using UndoGuard = ScopedBracket<Document, &Document::beginUndo, &Document::endUndo>;
    // beginBusy() / endBusy(): refuses other work meanwhile.
    using BusyGuard = ScopedBracket<Document, &Document::beginBusy, &Document::endBusy>;
    // beginPrinting() / endPrinting(): pages draw for output, the view paints nothing.
    using PrintingGuard = ScopedBracket<Document, &Document::beginPrinting, &Document::endPrinting>;

    // Raised by pages.
    void documentChanged();
    void pageChanged(Page &page);
    void pageBoundsChanged(Page &page);

private:
    // The loading counter (isLoading()): set while a container or a page is read.
    void beginLoading() { ++m_loading; }
    void endLoading() { --m_loading; }
    using LoadingGuard = ScopedBracket<Document, &Document::beginLoading, &Document::endLoading>;

    void requireIdle() const;
    // Counts the edit calls on the stack; the outermost one frees the shapes an edit
    // session asked to delete (deleteShapeLater).
    void beginEditCall() { ++m_editCalls; }
    void endEditCall();
    using EditCallGuard = ScopedBracket<Document, &Document::beginEditCall, &Document::endEditCall>;
    // Makes the page at the index current (-1: none) and shows it in the view.
    void setCurrentIndex(int index);
    // The current page with its content read.
    Page *editPage() const;
    void loadContainer(std::unique_ptr<Storage> fresh);
    void attachPage(Page &page);
    void renumberStreams(int from, int to);
    void markDefaultThumbnailsStale();
    void resizeDefaultPages();
    void resetProperties();
    void alignSelection(Alignment how);
    template <class F>
    void forEachSelected(F f) const;

    std::vector<std::unique_ptr<Page>> m_pages;
    int m_currentPageIndex = -1;
    std::unique_ptr<Storage> m_storage;
    std::unique_ptr<BitmapResource> m_defaultBackground;

    float m_defaultMarginLeft = kDefaultMargin, m_defaultMarginTop = kDefaultMargin;
    float m_defaultMarginRight = kDefaultMargin, m_defaultMarginBottom = kDefaultMargin;
    float m_defaultGridSize = kDefaultGridSize;
    Color32 m_defaultGridColor = kDefaultGridColor;
    Color m_defaultPageColor = kDefaultPageColor;
    bool m_defaultBackgroundTiled = false;
    float m_defaultPageWidth = kDefaultPageWidth, m_defaultPageHeight = kDefaultPageHeight;

    Color m_handleColor = rgbColor(255, 255, 255), m_handleEdgeColor = rgbColor(0, 0, 0);
    HZScrollingType m_hotzoneScrolling = hzsNoScroll;
    StretchFilter m_quality = sfLinear;
    bool m_readOnly = false;
    ViewerModeType m_mode = vmEdit;
    float m_renderDpm = kDefaultRenderDpm;
    bool m_storeThumbnails = true;
    bool m_showMargins = true;
    bool m_snapToGrid = false;
    float m_stepAngle = 0;
    int m_thumbnailWidth = kDefaultThumbnailWidth, m_thumbnailHeight = kDefaultThumbnailHeight;
    bool m_fontEmbedding = false;
    HelperMethodType m_helperMethod = hmNone;
    Color m_color = systemColor(scAppWorkSpace);
    DeviceType m_device = dtScreen;
    bool m_renderAtScreenRes = false;
    bool m_archiveDirect = false;
    bool m_useClipboard = true;
    bool m_undoPastSave = false;
    bool m_saveAll = false;
    bool m_modified = false;

    int m_busy = 0, m_printing = 0, m_loading = 0, m_updateCount = 0;
    bool m_pendingShapeChanged = false, m_pendingSelection = false, m_pendingFocus = false;
    Shape *m_pendingShape = nullptr;
    Shape *m_focusShape = nullptr;
    CursorId m_cursor = CursorId::Default;
    std::vector<HitOffset> m_hitOffsets;
    float m_hitSensitivity = 1.0f;
    HandlePainterType m_handlePainterType = hpW2K3Handle;
    MultiSelectMethodType m_multiSelectMethod = msmSimple;
    bool m_allowKeyInput = true;
    DocPerformanceType m_performance = dpMemoryOverSpeed;
    int m_hintPause = 500, m_hintShortPause = 50, m_hintHidePause = 2500;
    bool m_autoPageUpdate = false;
    int m_pageUpdateInterval = 2000;
    static std::int64_t steadyNow();
    Clock m_clock = &Document::steadyNow;
    std::int64_t m_lastModification = 0;
    bool m_animating = false;
    std::uint32_t m_nextShapeId = 0;

    ViewState m_view;
    UndoStack m_undo;

    Clipboard *m_clipboard = nullptr;
    LocateFileHandler m_locateFile;
    Shape *m_editedShape = nullptr;
    bool m_editUndoGroup = false;
    int m_editCalls = 0;
    std::vector<Shape *> m_deferredDeletes;
    std::unique_ptr<FontManager> m_fontManager;
    std::string m_internalClipboard;
    Page *m_copyPage = nullptr;
};

} // namespace vellora
