// The document model: pages, defaults, shapes of the current page, selection and the
// notifications a shape raises into its document.
#include "model/document.h"

#include <chrono>
#include <cmath>

#include "fonts/font_manager.h"
#include "model/shape_registry.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace vellora {

// Holds the pages and their storage, the current page, focus and edit session, and tells listeners
// what changes. Streams are named by one-based page number (page 1 is Page0001.xml), so inserting
// or deleting a page renames those behind it. Methods that work on shapes load the current page
// first. Shape, selection and focus events go out at once, or wait as pending flags while
// m_updateCount is above zero until the last endUpdate() sends them. Edit input runs inside an
// EditCallGuard, so a shape that asks to be deleted meanwhile goes only when the outermost call
// ends.
std::string pageStreamName(int number)
{
    char text[32];
    std::snprintf(text, sizeof text, "Page%.4d.xml", number);
    return text;
}

// Numbers are padded to at least four digits, so 12 gives Thumb0012.bmp. renumberStreams() tells
// the two kinds of name apart by their first letter.
std::string thumbStreamName(int number)
{
    char text[32];
    std::snprintf(text, sizeof text, "Thumb%.4d.bmp", number);
    return text;
}

Document::Document()
    : m_storage(std::make_unique<Storage>()), m_defaultBackground(std::make_unique<BitmapResource>()),
      m_hitOffsets(makeHitOffsets(1.0f))
{
    m_fontManager = std::make_unique<FontManager>();
    m_defaultBackground->setContainer(m_storage.get());
    // Pages that follow the defaults show this background, so new picture data makes their
    // thumbnails stale as well as changing the document.
    m_defaultBackground->setOnDataChange([this](Resource &) {
        markDefaultThumbnailsStale();
        documentChanged();
    });
    // Rendering at screen resolution follows the view's scale.
    m_view.onScaleChanged.connect([this](float dpm) {
        if (m_renderAtScreenRes)
            m_renderDpm = dpm;
    });
    addPage();
    // addPage() marks the document modified through shapeChanged(), so the flag is cleared after
    // it; a fresh document does not count as changed.
    m_modified = false;
    m_lastModification = now();
}

// Milliseconds of a clock that never runs backwards or follows changes of the system time. Only
// differences between two readings mean anything.
std::int64_t Document::steadyNow()
{
    return std::int64_t(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

Document::~Document()
{
    // Pages reach back into the document while they go.
    onShapeDestroy.disconnectAll();
    onShapeEditClosed.disconnectAll();
    // Cleared before the pages, so a shapeRemoved() raised by a dying shape finds no session to
    // close; the view lets go of its page for the same reason.
    m_focusShape = nullptr;
    m_editedShape = nullptr;
    m_view.setPage(nullptr);
    m_pages.clear();
}

// ---- The shape-edit state ---------------------------------------------------------------------

void Document::startEdit(Shape &shape)
{
    // Starting the session that is already running changes nothing; otherwise its undo group would
    // be closed and a second one opened.
    if (m_editedShape == &shape)
        return;
    const EditCallGuard call(*this);
    // The previous session is accepted and its undo group ended before the new group begins, so
    // the two stay separate undo steps.
    stopEdit(true);
    m_editedShape = &shape;
    // Whatever the session changes is undone as one step.
    m_undo.beginGroup();
    // Tells stopEdit() that a group is open, so that beginGroup() and endGroup() stay paired.
    m_editUndoGroup = true;
    shape.beginEdit();
}

void Document::stopEdit(bool accept)
{
    Shape *shape = m_editedShape;
    if (!shape)
        return;
    const EditCallGuard call(*this);
    // Cleared before the event and endEdit(): if either leads back here, for instance through
    // shapeRemoved(), the inner call finds no session and returns.
    m_editedShape = nullptr;
    onShapeEditClosed.emit(shape);
    shape->endEdit(accept);
    // The group closes only after endEdit(), so changes made while accepting still belong to the
    // session's single undo step.
    if (m_editUndoGroup) {
        m_editUndoGroup = false;
        (void)m_undo.endGroup();
    }
}

void Document::editKeyDown(int key, std::uint32_t shift)
{
    // The shape may ask for its own deletion while it handles the key. The guard holds that back
    // until the handler has returned, and the other edit calls below do the same.
    const EditCallGuard call(*this);
    if (m_editedShape)
        m_editedShape->editKeyDown(key, shift);
}

void Document::editKeyPress(char32_t key)
{
    const EditCallGuard call(*this);
    if (m_editedShape)
        m_editedShape->editKeyPress(key);
}

void Document::editMouseDown(int button, std::uint32_t shift, WindowPoint point)
{
    const EditCallGuard call(*this);
    if (m_editedShape)
        m_editedShape->editMouseDown(button, shift, point);
}

void Document::editMouseMove(std::uint32_t shift, WindowPoint point)
{
    const EditCallGuard call(*this);
    if (m_editedShape)
        m_editedShape->editMouseMove(shift, point);
}

void Document::editMouseUp(int button, std::uint32_t shift, WindowPoint point)
{
    const EditCallGuard call(*this);
    if (m_editedShape)
        m_editedShape->editMouseUp(button, shift, point);
}

void Document::deleteShapeLater(Shape &shape)
{
    // A shape is queued once however often it asks; a second entry would outlive the shape and
    // point at freed memory.
    if (std::find(m_deferredDeletes.begin(), m_deferredDeletes.end(), &shape) == m_deferredDeletes.end())
        m_deferredDeletes.push_back(&shape);
    if (m_editCalls == 0)
        endEditCall(); // asked from outside an edit call: nothing of the shape runs now
}

void Document::endEditCall()
{
    // Nested calls only count down: from 2 to 1 returns, from 1 to 0 goes on to the queue. A
    // direct call at 0 goes on as well, which deleteShapeLater() uses.
    if (m_editCalls > 0 && --m_editCalls > 0)
        return;
    while (!m_deferredDeletes.empty()) {
        Shape *shape = m_deferredDeletes.back();
        // Taken off the queue before the deletion, because shapeRemoved() erases from the same
        // vector. The loop tests the vector afresh each time and holds no iterator across the
        // call.
        m_deferredDeletes.pop_back();
        if (m_editedShape == shape)
            m_editedShape = nullptr;
        // A shape without a parent has nobody to delete it through, so its entry is simply
        // dropped.
        if (Shape *parent = shape->parent()) {
            if (m_focusShape == shape)
                setFocusShape(nullptr);
            parent->deleteChild(parent->indexOfChild(shape));
            onShapeListChanged.emit();
        }
    }
}

// Called first by the commands that delete, reorder or align the selection, so that a busy
// document refuses them before anything has changed.
void Document::requireIdle() const
{
    if (isBusy())
        throw DocumentError(document_msg::kBusy);
}

// Moves index and view together, without loading a page or raising an event; setCurrentPageIndex()
// adds those.
void Document::setCurrentIndex(int index)
{
    m_currentPageIndex = index;
    m_view.setPage(currentPage());
}

// ---- Pages ------------------------------------------------------------------------------------

Page *Document::page(int index) const
{
    // An index out of range, -1 included, gives null; deletePage() and setCurrentPageIndex() rely
    // on that to deal with bad indexes.
    return index >= 0 && index < pageCount() ? m_pages[std::size_t(index)].get() : nullptr;
}

int Document::indexOfPage(const Page *p) const
{
    for (int i = 0; i < pageCount(); ++i)
        if (m_pages[std::size_t(i)].get() == p)
            return i;
    return -1;
}

void Document::attachPage(Page &p) { p.setDocument(this); }

Page &Document::addPage(std::unique_ptr<Page> p)
{
    // Null asks for a blank page in the default size.
    if (!p) {
        p = std::make_unique<Page>();
        p->setSize(m_defaultPageWidth, m_defaultPageHeight);
    }
    Page &added = *p;
    m_pages.push_back(std::move(p));
    attachPage(added);
    if (isLoading())
        return added; // the loader picks the current page when all are there
    // A page added behind others leaves the current page alone; only when there is none does the
    // new one become current.
    if (m_currentPageIndex < 0)
        setCurrentPageIndex(pageCount() - 1);
    {
        shapeChanged(added);
        pageChanged(added);
    }
    return added;
}

void Document::setPageCount(int count)
{
    if (count < 0 || count > kMaxPageCount)
        throw DocumentError(document_msg::kInvalidPageCount);
    while (pageCount() < count)
        addPage();
    // Pages go from the end, so no deletion has later streams to rename.
    while (pageCount() > count)
        deletePage(pageCount() - 1);
}

void Document::renumberStreams(int from, int to)
{
    // Pages never loaded still live only in their streams, so the names follow the pages.
    for (const auto &name : {pageStreamName(from), thumbStreamName(from)}) {
        const std::string target = name[0] == 'P' ? pageStreamName(to) : thumbStreamName(to);
        // The target is removed even when there is no source stream, so a page without one does
        // not pick up an old stream under its new number.
        if (m_storage->streamExists(target))
            m_storage->deleteStream(target);
        if (m_storage->streamExists(name))
            m_storage->renameStream(name, target);
    }
}

void Document::insertPage(int index, std::unique_ptr<Page> p)
{
    if (index < 0 || index > pageCount())
        throw DocumentError(document_msg::kCannotInsertPage);
    if (pageCount() >= kMaxPageCount)
        throw DocumentError(document_msg::kInvalidPageCount);
    // Runs from the last page down so that each new name is already free: inserting at index 1 of
    // three pages moves stream 3 to 4, then 2 to 3. The other direction would overwrite streams
    // still to be moved.
    for (int j = pageCount() - 1; j >= index; --j)
        renumberStreams(j + 1, j + 2);
    if (!p) {
        p = std::make_unique<Page>();
        p->setSize(m_defaultPageWidth, m_defaultPageHeight);
    }
    Page &inserted = *p;
    m_pages.insert(m_pages.begin() + index, std::move(p));
    attachPage(inserted);
    setCurrentPageIndex(index);
    // Every page from here on has a new number, so each one is announced, not just the inserted
    // page.
    for (int i = index; i < pageCount(); ++i)
        pageChanged(*page(i));
}

void Document::deletePage(int k)
{
    Page *p = page(k);
    if (!p)
        return;
    m_storage->deleteStream(pageStreamName(k + 1));
    m_storage->deleteStream(thumbStreamName(k + 1));
    // Runs upwards, the reverse of insertPage(): deleting the second of four pages moves stream 3
    // to 2, then 4 to 3.
    for (int j = k + 1; j < pageCount(); ++j)
        renumberStreams(j + 1, j);
    if (p->isLoaded()) {
        // Undo is suspended so that emptying the page records no steps for shapes that go for
        // good.
        UndoStack::SuspendGuard quiet(m_undo);
        p->clearChildren();
    }
    p->setLoaded(true); // its stream is gone
    if (m_copyPage == p)
        m_copyPage = nullptr;
    shapeRemoved(*p);
    // Out of the list but still alive in this variable, until the view has another page and the
    // document pointer is cut.
    std::unique_ptr<Page> gone = std::move(m_pages[std::size_t(k)]);
    m_pages.erase(m_pages.begin() + k);
    m_view.setPage(currentPage()); // never the page that goes
    gone->setDocument(nullptr);
    gone.reset();
    setModified(true);
    for (int i = k; i < pageCount(); ++i)
        pageChanged(*page(i));
    int current = m_currentPageIndex;
    // Deleting page 1 while 3 is current makes it 2, the same page under its new index. Deleting
    // the current page moves to the one before it, or stays at 0; deleting a later one changes
    // nothing.
    if (current >= k)
        current = std::max(current - 1, 0);
    if (pageCount() == 0)
        current = -1;
    setCurrentIndex(current);
    if (pageCount() > 0)
        m_view.updateScrollExtents();
}

void Document::setCurrentPageIndex(int index)
{
    // Loading comes before any change of state, so if it throws, the old page is still current.
    if (Page *target = page(index))
        target->ensureLoaded();
    Page *old = currentPage();
    // The old page is announced even when the index turns out to be the same.
    if (old)
        onPageChanged.emit(*old);
    if (index == m_currentPageIndex)
        return;
    // With memory preferred over speed, the page being left gives up its caches.
    if (old && m_performance == dpMemoryOverSpeed)
        old->freeCaches();
    // An index without a page means no current page, stored as -1.
    setCurrentIndex(page(index) ? index : -1);
    m_view.updateScrollExtents();
    // The focused shape belongs to the page just left.
    setFocusShape(nullptr);
    if (Page *now = currentPage())
        onPageChanged.emit(*now);
}

float Document::pageWidth() const { return currentPage() ? currentPage()->docWidth() : 0; }
float Document::pageHeight() const { return currentPage() ? currentPage()->docHeight() : 0; }

void Document::setPageWidth(float value)
{
    if (Page *p = currentPage())
        p->setSize(value, p->docHeight());
}

void Document::setPageHeight(float value)
{
    if (Page *p = currentPage())
        p->setSize(p->docWidth(), value);
}

void Document::clearDocument(bool clearContainer)
{
    m_view.setPage(nullptr);
    {
        UndoStack::SuspendGuard quiet(m_undo);
        // Each page is announced and detached while it is still in the list, then destroyed. The
        // view let go of its page above, so it does not hold one that is being freed.
        while (!m_pages.empty()) {
            Page &p = *m_pages.back();
            if (p.isLoaded())
                p.clearChildren();
            shapeRemoved(p);
            m_pages.back()->setDocument(nullptr);
            m_pages.pop_back();
        }
    }
    setCurrentIndex(-1);
    m_copyPage = nullptr;
    m_focusShape = nullptr;
    m_editedShape = nullptr;
    // Every holder of a font went with the pages.
    m_fontManager->clear();
    // Steps recorded earlier may refer to shapes that no longer exist.
    m_undo.clear();
    // Without this flag the streams stay in storage while the model is emptied.
    if (clearContainer)
        m_storage->clear();
    m_defaultBackground->clear();
}

void Document::resetProperties()
{
    // The document's own fields are set directly, not through the setters, so no page is resized
    // and no change is announced. newDocument() calls this once the pages are gone.
    m_handleColor = rgbColor(255, 255, 255);
    m_handleEdgeColor = rgbColor(0, 0, 0);
    m_hotzoneScrolling = hzsNoScroll;
    m_quality = sfLinear;
    m_renderDpm = kDefaultRenderDpm;
    m_view.restoreScreenDpm(kDefaultScreenDpm);
    m_thumbnailWidth = kDefaultThumbnailWidth;
    m_thumbnailHeight = kDefaultThumbnailHeight;
    m_view.setViewStyle(vsPrintLayout);
    m_stepAngle = 0;
    m_storeThumbnails = true;
    m_showMargins = true;
    m_readOnly = false;
    m_snapToGrid = false;
    m_fontEmbedding = false;
    m_defaultMarginLeft = m_defaultMarginTop = m_defaultMarginRight = m_defaultMarginBottom = kDefaultMargin;
    m_defaultPageColor = kDefaultPageColor;
    m_defaultPageWidth = kDefaultPageWidth;
    m_defaultPageHeight = kDefaultPageHeight;
    m_defaultGridColor = kDefaultGridColor;
    m_defaultGridSize = kDefaultGridSize;
    m_defaultBackgroundTiled = false;
}

void Document::newDocument()
{
    // Unlike the constructor, this leaves a document with no page and no current index; the caller
    // has to add the first page.
    clearDocument();
    resetProperties();
    m_saveAll = false;
    m_modified = true;
}

// ---- Defaults ---------------------------------------------------------------------------------

void Document::markDefaultThumbnailsStale()
{
    // A page not yet read is passed over without being asked, since isDefaultPage() would load it.
    for (auto &p : m_pages)
        if (p->isLoaded() ? p->isDefaultPage() : false)
            p->markThumbnailStale();
}

void Document::resizeDefaultPages()
{
    // Only a page's content says whether it follows the defaults, so a page not read yet
    // is read first (isDefaultPage() does): skipped, it would keep, and later file, its
    // old size. The new size is a change of the page (as in Page::setDefaultPage()): it
    // is modified, so the next save writes it, and its thumbnail is stale.
    for (auto &p : m_pages) {
        // A page already in the right size is left out, so it is not marked as changed and written
        // again for nothing.
        if (!p->isDefaultPage() || (p->docWidth() == m_defaultPageWidth && p->docHeight() == m_defaultPageHeight))
            continue;
        p->setSize(m_defaultPageWidth, m_defaultPageHeight);
        p->changed();
    }
}

// The field is set before the extra step, because resizeDefaultPages() reads the new value from
// it, and documentChanged() comes last so listeners see the finished state. Setting an equal value
// raises nothing. An empty last argument means there is no extra step.
#define VELLORA_DEFAULT_SETTER(Name, Type, field, extra)                                                               \
    void Document::Name(Type v)                                                                                        \
    {                                                                                                                  \
        if (field == v)                                                                                                \
            return;                                                                                                    \
        field = v;                                                                                                     \
        extra;                                                                                                         \
        documentChanged();                                                                                             \
    }
VELLORA_DEFAULT_SETTER(setDefaultMarginLeft, float, m_defaultMarginLeft, )
VELLORA_DEFAULT_SETTER(setDefaultMarginTop, float, m_defaultMarginTop, )
VELLORA_DEFAULT_SETTER(setDefaultMarginRight, float, m_defaultMarginRight, )
VELLORA_DEFAULT_SETTER(setDefaultMarginBottom, float, m_defaultMarginBottom, )
VELLORA_DEFAULT_SETTER(setDefaultGridSize, float, m_defaultGridSize, )
VELLORA_DEFAULT_SETTER(setDefaultGridColor, Color32, m_defaultGridColor, )
VELLORA_DEFAULT_SETTER(setDefaultPageColor, Color, m_defaultPageColor, markDefaultThumbnailsStale())
VELLORA_DEFAULT_SETTER(setDefaultBackgroundTiled, bool, m_defaultBackgroundTiled, markDefaultThumbnailsStale())
VELLORA_DEFAULT_SETTER(setDefaultPageWidth, float, m_defaultPageWidth, resizeDefaultPages())
VELLORA_DEFAULT_SETTER(setDefaultPageHeight, float, m_defaultPageHeight, resizeDefaultPages())
VELLORA_DEFAULT_SETTER(setShowMargins, bool, m_showMargins, )
#undef VELLORA_DEFAULT_SETTER

void Document::setThumbnailSize(int width, int height)
{
    if (width == m_thumbnailWidth && height == m_thumbnailHeight)
        return;
    m_thumbnailWidth = width;
    m_thumbnailHeight = height;
    // All pages are marked, read or not, since the size applies to each thumbnail whether or not
    // the page follows the defaults.
    for (auto &p : m_pages)
        p->markThumbnailStale();
}

void Document::setReadOnly(bool value)
{
    if (value == m_readOnly)
        return;
    m_readOnly = value;
    // Turning it on ends selecting and editing; turning it off does not bring the edit mode back.
    // setMode() refuses vmEdit for as long as it is on.
    if (value) {
        clearSelection();
        if (m_mode == vmEdit)
            m_mode = vmBrowse;
    }
}

void Document::setMode(ViewerModeType mode)
{
    if (mode == vmEdit && m_readOnly)
        return;
    m_mode = mode;
}

void Document::setDocumentModified(bool value)
{
    m_modified = value;
    // Clearing reaches down to every page, while setting marks only the document: which page
    // changed is not known here.
    if (!value)
        for (auto &p : m_pages)
            p->setModified(false);
}

void Document::endPrinting()
{
    // An end without a matching start throws, so the count cannot drop below zero and upset
    // isPrinting().
    if (m_printing == 0)
        throw DocumentError(document_msg::kEndPrinting);
    --m_printing;
}

// ---- Notifications ----------------------------------------------------------------------------

void Document::documentChanged()
{
    m_modified = true;
    onDocumentChanged.emit();
}

void Document::pageChanged(Page &p) { onPageChanged.emit(p); }

void Document::pageBoundsChanged(Page &) { m_view.updateScrollExtents(); }

void Document::shapeChanged(Shape &shape)
{
    // The modified flag and the time are set at once, even inside an update; only the event waits
    // for endUpdate().
    m_modified = true;
    touchModification();
    if (m_updateCount > 0) {
        m_pendingShape = !m_pendingShapeChanged || m_pendingShape == &shape ? &shape : nullptr;
        m_pendingShapeChanged = true;
        return;
    }
    onShapeChanged.emit(&shape);
}

void Document::selectionChanged(Shape &)
{
    if (m_updateCount > 0) {
        m_pendingSelection = true;
        return;
    }
    onSelectionChanged.emit();
}

void Document::shapeRemoved(Shape &shape)
{
    // The document keeps plain pointers to shapes. Each one that names this shape is dropped here,
    // so nothing later follows it into freed memory.
    std::erase(m_deferredDeletes, &shape);
    if (m_pendingShape == &shape)
        m_pendingShape = nullptr;
    if (m_focusShape == &shape)
        m_focusShape = nullptr;
    // Climbs from the edited shape through its parents, so removing a group or a page also closes
    // a session on a shape inside it.
    for (Shape *s = m_editedShape; s; s = s->parent())
        if (s == &shape) {
            stopEdit(true); // the edit closes before its shape goes
            break;
        }
    onShapeDestroy.emit(&shape);
}

void Document::setModified(bool value)
{
    // False is ignored: one part becoming unmodified does not make the whole document so.
    // setDocumentModified() is the way to clear the flag.
    if (value) {
        m_modified = true;
        touchModification();
    }
}

void Document::endUpdate()
{
    if (m_updateCount == 0)
        throw DocumentError(document_msg::kEndUpdate);
    // Only the outermost end sends events; inner ones just count down.
    if (--m_updateCount > 0)
        return;
    // Each flag is cleared before its event goes out, so a listener that runs an update of its own
    // does not send the same event again.
    if (std::exchange(m_pendingShapeChanged, false)) {
        onShapeChanged.emit(nullptr);
        m_pendingShape = nullptr;
    }
    if (std::exchange(m_pendingSelection, false))
        onSelectionChanged.emit();
    // However often the focus moved, one event goes out, with the shape that has it now.
    if (std::exchange(m_pendingFocus, false))
        onFocusShape.emit(m_focusShape);
}

void Document::releaseTemporaryStreams(Shape &shape, const std::vector<std::string> &names)
{
    // A stream another shape still lists stays.
    std::vector<std::string> used;
    // The releasing shape is left out, as its own listing would keep every stream alive.
    for (auto &p : m_pages)
        if (p->isLoaded())
            for (int i = 0; i < p->childCount(); ++i)
                if (p->child(i) != &shape)
                    p->child(i)->listStreams(used);
    // Pages not read yet name their streams only in their XML.
    std::vector<std::string> unread;
    for (int i = 0; i < pageCount(); ++i)
        if (!page(i)->isLoaded() && m_storage->streamExists(pageStreamName(i + 1))) {
            const auto bytes = m_storage->readStream(pageStreamName(i + 1));
            unread.emplace_back(bytes.begin(), bytes.end());
        }
    for (const std::string &n : names) {
        if (std::find(used.begin(), used.end(), n) != used.end() || !m_storage->streamExists(n))
            continue;
        // A plain text search, which errs on the side of keeping: a name that is only part of a
        // longer one, such as Pic1 in Pic12, also counts as used.
        if (std::any_of(unread.begin(), unread.end(),
                        [&](const std::string &xml) { return xml.find(n) != std::string::npos; }))
            continue;
        m_storage->deleteStream(n);
    }
}

void Document::loadError(Shape &shape, const std::string &message) { onLoadError.emit(shape, message); }

void Document::saveAdditionalInfo(Shape &shape, XmlElement &element) { onShapeSaveAdditionalInfo.emit(shape, element); }

void Document::loadAdditionalInfo(Shape &shape, XmlElement &element) { onShapeLoadAdditionalInfo.emit(shape, element); }

// ---- Shapes of the current page ---------------------------------------------------------------

int Document::shapeCount() const
{
    Page *p = currentPage();
    if (!p)
        return 0;
    // Even counting reads the page in, so the number is right for a page still waiting in its
    // stream.
    p->ensureLoaded();
    return p->childCount();
}

Shape *Document::shape(int index) const
{
    Page *p = currentPage();
    if (!p)
        return nullptr;
    p->ensureLoaded();
    return p->child(index);
}

// The methods that change the shape list go through here: the page is loaded before it is altered,
// and null tells them there is no page to work on.
Page *Document::editPage() const
{
    Page *p = currentPage();
    if (p)
        p->ensureLoaded();
    return p;
}

int Document::addShape(std::unique_ptr<Shape> s)
{
    if (!editPage())
        return -1;
    const int index = currentPage()->addChild(std::move(s));
    onShapeListChanged.emit();
    return index;
}

void Document::deleteShapeAt(int index)
{
    if (!editPage())
        return;
    // The focus is given up while the shape still exists, so listeners get a focus event;
    // shapeRemoved() alone would clear the pointer silently.
    if (m_focusShape == shape(index))
        setFocusShape(nullptr);
    currentPage()->deleteChild(index);
    onShapeListChanged.emit();
}

void Document::exchangeShapes(int i, int j)
{
    if (!editPage())
        return;
    currentPage()->exchangeChildren(i, j);
    onShapeListChanged.emit();
}

std::unique_ptr<Shape> Document::extractShape(Shape *s)
{
    if (!editPage())
        return nullptr;
    // The shape lives on with the caller, who now owns it, but it is no longer on the page and so
    // cannot keep the focus.
    if (m_focusShape == s)
        setFocusShape(nullptr);
    auto out = currentPage()->extractChild(s);
    onShapeListChanged.emit();
    return out;
}

void Document::insertShape(int index, std::unique_ptr<Shape> s)
{
    if (!editPage())
        return;
    currentPage()->insertChild(index, std::move(s));
    onShapeListChanged.emit();
}

void Document::removeShape(Shape *s)
{
    if (!editPage())
        return;
    deleteShapeAt(currentPage()->indexOfChild(s));
}

// ---- Selection --------------------------------------------------------------------------------

int Document::selectionCount() const
{
    // Selection is a flag on each shape with no list beside it, so it is counted anew on every
    // call, on the current page only.
    int n = 0;
    for (int i = 0; i < shapeCount(); ++i)
        n += shape(i)->isSelected() ? 1 : 0;
    return n;
}

Shape *Document::selected(int n) const
{
    for (int i = 0; i < shapeCount(); ++i)
        if (shape(i)->isSelected() && n-- == 0)
            return shape(i);
    return nullptr;
}

void Document::clearSelection()
{
    // Gathers the selection events of all shapes into one at the end.
    UpdateGuard update(*this);
    for (int i = 0; i < shapeCount(); ++i)
        shape(i)->select(false);
}

void Document::toggleSelection(Shape &s) { s.select(!s.isSelected()); }

void Document::setFocusShape(Shape *s)
{
    if (s == m_focusShape)
        return;
    // The new focus counts at once, even inside an update; only its event is put off.
    m_focusShape = s;
    if (m_updateCount > 0) {
        m_pendingFocus = true;
        return;
    }
    onFocusShape.emit(s);
}

// ---- Arrangement ------------------------------------------------------------------------------

template <class F>
void Document::forEachSelected(F f) const
{
    for (int i = 0; i < shapeCount(); ++i)
        if (shape(i)->isSelected())
            f(*shape(i));
}

void Document::deleteSelection()
{
    requireIdle();
    UpdateGuard update(*this);
    // Goes from the end because a deletion shifts the indexes behind it. Selected shapes that do
    // not allow deletion stay.
    for (int i = shapeCount() - 1; i >= 0; --i)
        if (shape(i)->isSelected() && shape(i)->allowDelete())
            deleteShapeAt(i);
}

void Document::sendBackward()
{
    requireIdle();
    // Going upwards moves a selected run one step as a block: A, b, c with b and c selected
    // becomes b, A, c and then b, c, A. A run already at the back stays put, since selected shapes
    // never swap with each other.
    for (int a = 1; a < shapeCount(); ++a)
        if (shape(a)->isSelected() && !shape(a - 1)->isSelected())
            exchangeShapes(a, a - 1);
}

void Document::bringForward()
{
    requireIdle();
    // The mirror of sendBackward(), from the top down. Going upwards would carry a shape all the
    // way to the front in one call.
    for (int n = shapeCount() - 2; n >= 0; --n)
        if (shape(n)->isSelected() && !shape(n + 1)->isSelected())
            exchangeShapes(n, n + 1);
}

void Document::alignSelection(Alignment how)
{
    requireIdle();
    if (!currentPage())
        return;
    // Starting from the page's edges keeps the left and top bounds within the page size and the
    // right and bottom ones at 0 or more: on a page 210 wide, shapes starting at 220 and 230 give
    // a left bound of 210.
    float minL = pageWidth(), maxR = 0, minT = pageHeight(), maxB = 0;
    forEachSelected([&](Shape &s) {
        const DocRect b = s.boundingBox();
        minL = std::min(minL, b.left);
        maxR = std::max(maxR, b.right);
        minT = std::min(minT, b.top);
        maxB = std::max(maxB, b.bottom);
    });
    UndoGuard action(*this);
    // A second pass, because the bounds must be complete before the first shape moves.
    forEachSelected([&](Shape &s) {
        const DocRect b = s.boundingBox();
        switch (how) {
        case Alignment::Left:
            s.setBoxLeft(minL);
            break;
        case Alignment::Top:
            s.setBoxTop(minT);
            break;
        case Alignment::Right:
            s.setBoxRight(maxR);
            break;
        case Alignment::Bottom:
            s.setBoxBottom(maxB);
            break;
        case Alignment::CenterHorizontally:
            // With bounds of 10 and 50 the middle is 30, so a box 20 wide gets its left edge at
            // 20.
            s.setBoxLeft((minL + maxR) / 2 - b.width() / 2);
            break;
        case Alignment::CenterVertically:
            s.setBoxTop((minT + maxB) / 2 - b.height() / 2);
            break;
        }
    });
}

void Document::alignLeft() { alignSelection(Alignment::Left); }
void Document::alignTop() { alignSelection(Alignment::Top); }
void Document::alignRight() { alignSelection(Alignment::Right); }
void Document::alignBottom() { alignSelection(Alignment::Bottom); }
void Document::alignCenterHorizontally() { alignSelection(Alignment::CenterHorizontally); }
void Document::alignCenterVertically() { alignSelection(Alignment::CenterVertically); }

} // namespace vellora

namespace vellora {

std::unique_ptr<HandlePainter> Document::createHandlePainter(Shape &shape)
{
    std::unique_ptr<HandlePainter> painter;
    switch (m_handlePainterType) {
    case hpStippleHandle:
        painter = std::make_unique<HandlePainter>();
        break;
    case hpW2K3Handle:
        painter = std::make_unique<W2K3HandlePainter>();
        break;
    case hpCustomHandle:
        if (onCreateHandlePainter)
            painter = onCreateHandlePainter(shape);
        break;
    }
    // Also catches a custom type with no callback, or one whose callback returned null, so the
    // caller always gets a painter.
    if (!painter)
        painter = std::make_unique<HandlePainter>();
    painter->setShape(&shape);
    return painter;
}

void Document::setHitSensitivity(float value)
{
    // The finite test is needed for NaN, which would slip through both comparisons after it. The
    // offsets are derived from the value and so are rebuilt with it.
    if (!std::isfinite(value) || value < 0 || value == m_hitSensitivity)
        return;
    m_hitSensitivity = value;
    m_hitOffsets = makeHitOffsets(value);
}

void Document::setHintPauses(int pause, int shortPause, int hidePause)
{
    m_hintPause = std::max(pause, 0);
    m_hintShortPause = std::max(shortPause, 0);
    m_hintHidePause = std::max(hidePause, 0);
}

void Document::setClock(Clock clock)
{
    if (clock)
        m_clock = std::move(clock);
    // Times from two clocks cannot be compared, so the idle time in animate() starts again from
    // the clock now in use. An empty clock keeps the old one.
    m_lastModification = now();
}

void Document::animate(bool interacting)
{
    // A listener or shape that calls back into animate() during a tick is ignored.
    if (m_animating)
        return;
    m_animating = true;
    // Lowers the flag on every way out; if an exception left it raised, no later tick would run.
    struct Reset {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{m_animating};
    // User activity counts as a modification here, which puts off the thumbnail work below.
    if (interacting)
        touchModification();
    // Thumbnails are redrawn only once the document has been quiet: with an interval of 2000 and
    // the last change at 10000, from 12000 on. Pages not read yet are not loaded for it.
    if (m_autoPageUpdate && currentPage() && !isBusy() && !isPrinting() &&
        now() - m_lastModification >= m_pageUpdateInterval)
        for (const auto &p : m_pages)
            if (p->isLoaded() && p->isThumbnailStale())
                p->refreshThumbnail();
    onAnimate.emit();
    // Fetched after the event, since a listener may have changed the current page.
    if (Page *p = currentPage())
        for (int i = 0; i < p->childCount(); ++i)
            p->child(i)->animateTick();
}

bool Document::locateFilename(std::string &fileName)
{
    // A handler set by the host decides alone; the built-in questions are then not asked.
    if (onLocateFilename)
        return onLocateFilename(fileName);
    if (!askYesNo || !choosePictureFile)
        return false;
    // The question shows only the bare file name, without its folders.
    const std::string bare = std::filesystem::path(fileName).filename().string();
    std::string question = "The original file %s could not be located on disk. Do you want to try and find it "
                           "yourself?";
    question.replace(question.find("%s"), 2, bare);
    if (!askYesNo(question))
        return false;
    // The user picks into a copy, so the caller's name stays untouched when the dialog is
    // cancelled or returns nothing.
    std::string chosen = fileName;
    if (!choosePictureFile(chosen) || chosen.empty())
        return false;
    fileName = chosen;
    return true;
}

} // namespace vellora
