#pragma once

#include "model/clipboard.h"
#include "model/page.h"
#include "model/shape_host.h"
#include "model/storage.h"
#include "model/value_types.h"

#include <cstdint>
#include <deque>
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

constexpr int kMaxPageCount = 25;
constexpr std::uint64_t kUndoSizeCap = 10485760;
constexpr int kDefaultThumbnailWidth = 80;
constexpr int kDefaultThumbnailHeight = 60;

// "Page0001.xml", "Thumb0001.bmp" for page number n (1-based).
std::string pageStreamName(int number);
std::string thumbStreamName(int number);

// One undo or redo step with its place in a user action.
struct UndoEntry {
    ShapeCommand command;
    bool continues = false;
    std::uint64_t size() const;
};

// The document without its widget: pages, defaults, the container, undo and redo, the
// clipboard text, selection, the view state and page painting. The shell's view feeds
// it events and paints what it renders.
class Document final : public ShapeHost {
public:
    using Event = std::function<void()>;
    using ShapeEvent = std::function<void(Shape *)>;
    using PageEvent = std::function<void(Page &)>;
    using PaintEvent = std::function<void(Bitmap32 &, const PixelRect &page)>;
    using ProgressEvent = std::function<void(ProgressType, int count, int total, float fraction)>;
    using XmlEvent = std::function<void(XmlElement &)>;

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
    std::unique_ptr<Shape> extractShape(Shape *shape);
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
    Color handleColor() const { return m_handleColor; }
    void setHandleColor(Color c) { m_handleColor = c; }
    Color handleEdgeColor() const { return m_handleEdgeColor; }
    void setHandleEdgeColor(Color c) { m_handleEdgeColor = c; }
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
    float screenDpm() const { return m_screenDpm; }
    void setScreenScale(float dpm);
    bool storeThumbnails() const { return m_storeThumbnails; }
    void setStoreThumbnails(bool v) { m_storeThumbnails = v; }
    bool showMargins() const { return m_showMargins; }
    void setShowMargins(bool v);
    bool snapToGrid() const { return m_snapToGrid; }
    void setSnapToGrid(bool v) { m_snapToGrid = v; }
    float stepAngle() const { return m_stepAngle; }
    void setStepAngle(float v) { m_stepAngle = v; }
    ViewStyleType viewStyle() const { return m_viewStyle; }
    void setViewStyle(ViewStyleType v);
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

    // ---- View: zoom, scroll and coordinates ------------------------------------------------
    float windowLeft() const { return m_windowLeft; }
    float windowTop() const { return m_windowTop; }
    float scrollX() const { return m_scrollX; }
    float scrollY() const { return m_scrollY; }
    float virtualWidth() const { return m_virtualWidth; }
    float virtualHeight() const { return m_virtualHeight; }
    int clientWidth() const { return m_clientWidth; }
    int clientHeight() const { return m_clientHeight; }
    // The view's client size changed (refits the width at 100 % with AutoWidth).
    void setClientSize(int width, int height);
    void setScrollPosition(float x, float y);
    void setVirtualArea(float x, float y, float width, float height);
    void updateScrollExtents();
    float zoomPercent() const { return m_zoomPercent; }
    void setZoomPercent(float value);
    bool autoWidth() const { return m_autoWidth; }
    void setAutoWidth(bool v) { m_autoWidth = v; }
    void zoomIn();
    void zoomOut();
    void zoomToWidth();
    void zoomToPage();
    // What the view shows of the current page in the window rectangle `clip`.
    Bitmap32 paintPage(const PixelRect &clip);
    // The current page alone at a resolution, for export and the command line.
    Bitmap32 renderPage(int index, float dpm, DeviceType device, bool overlays = false);

    // ---- Undo and redo -------------------------------------------------------------------
    bool isUndoEnabledSetting() const { return m_undoEnabled; }
    void setUndoEnabled(bool value);
    void beginUndo();
    void endUndo();
    void suspendUndo() { ++m_undoSuspended; }
    void resumeUndo()
    {
        if (m_undoSuspended > 0)
            --m_undoSuspended;
    }
    void mergeNextChange() { m_mergeNext = true; }
    void undo();
    void redo();
    void clearUndo();
    int undoCount() const { return int(m_undoList.size()); }
    int redoCount() const { return int(m_redoList.size()); }
    std::uint64_t undoSize() const { return m_undoSize; }
    const std::deque<UndoEntry> &undoList() const { return m_undoList; }
    bool applyCommand(const ShapeCommand &command);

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

    // ---- Events ---------------------------------------------------------------------------
    Event onDocumentChanged, onSelectionChanged, onShapeListChanged, onUpdateScrollPosition;
    ShapeEvent onShapeChanged, onFocusShape, onShapeDestroy, onShapeEditClosed;
    PageEvent onPageChanged;
    PaintEvent onPaintBackground, onPaintForeground;
    ProgressEvent onProgress;
    XmlEvent onLoadAdditionalInfo, onSaveAdditionalInfo;
    std::function<void(Shape &, const std::string &)> onLoadError;
    std::function<void(Shape &, XmlElement &)> onShapeLoadAdditionalInfo, onShapeSaveAdditionalInfo;

    // ---- ShapeHost -------------------------------------------------------------------------
    void shapeChanged(Shape &shape) override;
    void selectionChanged(Shape &shape) override;
    void shapeRemoved(Shape &shape) override;
    void setModified(bool value) override;
    bool isLoading() const override { return m_loading > 0; }
    void beginUpdate() override { ++m_updateCount; }
    void endUpdate() override;
    DocPoint docToScreen(DocPoint p) const override;
    DocPoint screenToDoc(DocPoint p) const override;
    void invalidateRect(const PixelRect &) override {}
    void setCursor(CursorId cursor) override { m_cursor = cursor; }
    CursorId cursor() const override { return m_cursor; }
    const std::vector<HitOffset> &hitOffsets() const override { return m_hitOffsets; }
    std::uint32_t newShapeId() override { return ++m_nextShapeId; }
    bool isUndoEnabled() const override { return m_undoEnabled && m_undoSuspended == 0; }
    bool isReplaying() const override { return m_undoing; }
    void addUndo(ShapeCommand command) override;
    void addRedo(ShapeCommand command) override;
    Storage *storage() override { return m_storage.get(); }
    void releaseTemporaryStreams(Shape &shape, const std::vector<std::string> &names) override;
    void loadError(Shape &shape, const std::string &message) override;
    void saveAdditionalInfo(Shape &shape, XmlElement &element) override;
    void loadAdditionalInfo(Shape &shape, XmlElement &element) override;
    std::unique_ptr<HandlePainter> createHandlePainter(Shape &) override { return nullptr; }
    void endEdit(bool accept) override { stopEdit(accept); }
    Shape *editedShape() const override { return m_editedShape; }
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

    // Changes made while quiet (view state such as the page origin) record nothing and
    // announce nothing.
    void beginQuiet() { ++m_quiet; }
    void endQuiet() { --m_quiet; }

    // Raised by pages.
    void documentChanged();
    void pageChanged(Page &page);
    void pageBoundsChanged(Page &page);

private:
    friend class DocumentFiler;

    void requireIdle() const;
    // The current page with its content read.
    Page *editPage() const;
    void loadContainer(std::unique_ptr<Storage> fresh);
    void attachPage(Page &page);
    void renumberStreams(int from, int to);
    void markDefaultThumbnailsStale();
    void resizeDefaultPages();
    void resetProperties();
    void fitWidth();
    void alignSelection(int how);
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

    Color m_handleColor = 0xFFFFFF, m_handleEdgeColor = 0;
    HZScrollingType m_hotzoneScrolling = hzsNoScroll;
    StretchFilter m_quality = sfLinear;
    bool m_readOnly = false;
    ViewerModeType m_mode = vmEdit;
    float m_renderDpm = kDefaultRenderDpm;
    float m_screenDpm = kDefaultScreenDpm;
    bool m_storeThumbnails = true;
    bool m_showMargins = true;
    bool m_snapToGrid = false;
    float m_stepAngle = 0;
    ViewStyleType m_viewStyle = vsPrintLayout;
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

    int m_quiet = 0, m_busy = 0, m_printing = 0, m_loading = 0, m_updateCount = 0;
    bool m_pendingShapeChanged = false, m_pendingSelection = false, m_pendingFocus = false;
    Shape *m_focusShape = nullptr;
    CursorId m_cursor = 0;
    std::vector<HitOffset> m_hitOffsets;
    std::uint32_t m_nextShapeId = 0;

    float m_windowLeft = 0, m_windowTop = 0;
    float m_scrollX = 0, m_scrollY = 0, m_virtualWidth = 0, m_virtualHeight = 0;
    int m_clientWidth = 150, m_clientHeight = 250;
    float m_zoomPercent = 100;
    bool m_autoWidth = true;
    bool m_updatingExtents = false;

    std::deque<UndoEntry> m_undoList, m_redoList;
    std::uint64_t m_undoSize = 0;
    int m_undoDepth = 0;
    bool m_groupHasCommand = false;
    int m_undoSuspended = 0;
    bool m_undoing = false, m_redoing = false, m_mergeNext = false;
    bool m_undoEnabled = true;

    Clipboard *m_clipboard = nullptr;
    Shape *m_editedShape = nullptr;
    std::unique_ptr<FontManager> m_fontManager;
    std::string m_internalClipboard;
    Page *m_copyPage = nullptr;
};

} // namespace vellora
