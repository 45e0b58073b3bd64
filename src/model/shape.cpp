/*
 * Implements the shared behaviour of shapes that form a tree, where a parent owns its children and
 * each child points back to its parent and document. Edits to the child list and to properties
 * pass undo records to the document, mark caches stale up the parent chain and end in changed(),
 * which sets the modified state and notifies listeners. Update brackets hold those notices back
 * until the outermost one closes. Repainting, selection, undo and handle painters all go through
 * the document, so a shape without one skips those steps.
 */
#include "model/shape.h"

#include "base/number_text.h"
#include "base/rounding.h"
#include "model/shape_error.h"
#include "model/shape_registry.h"
#include "model/storage.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vellora {

Shape::Shape() = default;

Shape::~Shape()
{
    // Children go first so none of them reaches back into a half-destroyed parent.
    for (auto &c : m_children) {
        c->m_parent = nullptr;
        c->m_document = nullptr;
    }
    m_children.clear();
}

void Shape::assign(const Shape &source)
{
    if (&source == this)
        return;
    clearChildrenForLoad();
    // The text form rebuilds the content and the children; assignState() then adds the callbacks,
    // pairing up the children just loaded.
    loadFromString(source.saveToString());
    assignState(source);
}

// ---- Children -------------------------------------------------------------------------------

int Shape::childCount() const { return int(m_children.size()); }

Shape *Shape::child(int index) const
{
    // Null for an index out of range, which deleteChild() and exchangeChildren() use as their test
    // for a missing child.
    return index >= 0 && index < childCount() ? m_children[std::size_t(index)].get() : nullptr;
}

int Shape::indexOfChild(const Shape *shape) const
{
    for (int i = 0; i < childCount(); ++i)
        if (m_children[std::size_t(i)].get() == shape)
            return i;
    return -1;
}

void Shape::adoptChild(Shape &c)
{
    c.setParent(this);
    // Reaches the whole subtree and, when the document differs, gives every shape in it a new id.
    c.setDocument(m_document);
    markCacheStale();
}

void Shape::releaseChild(Shape &c)
{
    // Deselect while the document is still set, or it would get no selectionChanged() for this
    // shape.
    c.select(false);
    c.setParent(nullptr);
    c.setDocument(nullptr);
    markCacheStale();
}

int Shape::addChild(std::unique_ptr<Shape> shape)
{
    if (!shape)
        return -1;
    const int index = childCount();
    Shape &c = *shape;
    ShapeCommand cmd{sckChildInserted, m_shapeId, {}, intText(index).str(), {}, 0};
    m_children.push_back(std::move(shape));
    adoptChild(c);
    // The id can only be read after adoptChild(), because joining a document replaces it. The
    // index in the command was taken before the insertion.
    cmd.childId = c.shapeId();
    addCommand(std::move(cmd));
    c.invalidate();
    changed();
    return index;
}

void Shape::insertChild(int index, std::unique_ptr<Shape> shape)
{
    if (!shape)
        return;
    // Out-of-range positions are pulled in: with 3 children, -1 inserts at the front and 9 appends
    // at 3.
    index = std::clamp(index, 0, childCount());
    Shape &c = *shape;
    ShapeCommand cmd{sckChildInserted, m_shapeId, {}, intText(index).str(), {}, 0};
    m_children.insert(m_children.begin() + index, std::move(shape));
    adoptChild(c);
    cmd.childId = c.shapeId();
    addCommand(std::move(cmd));
    c.invalidate();
    changed();
}

void Shape::deleteChild(int index)
{
    Shape *c = child(index);
    if (!c)
        return;
    // The record and the repaint both come before the release, while the child still has its
    // parent, its document and its place in the list.
    recordShapeChange(sckChildRemoved, *c);
    c->invalidate();
    if (m_document) {
        // The list covers the child's descendants too. Only names that Storage recognises as
        // temporary are handed over; other streams are left out of the release.
        std::vector<std::string> names, temporary;
        c->listStreams(names);
        for (auto &n : names)
            if (Storage::isTempStreamName(n))
                temporary.push_back(std::move(n));
        if (!temporary.empty())
            m_document->releaseTemporaryStreams(*c, temporary);
        c->select(false);
        m_document->shapeRemoved(*c);
    }
    releaseChild(*c);
    // Destroys the child, so c must not be used from here on.
    m_children.erase(m_children.begin() + index);
    changed();
}

// Hands ownership to the caller, or returns null if the shape is not a direct child. Unlike
// deleteChild(), it neither releases temporary streams nor calls shapeRemoved(), since the shape
// lives on.
std::unique_ptr<Shape> Shape::extractChild(Shape *shape)
{
    const int index = indexOfChild(shape);
    if (index < 0)
        return nullptr;
    recordShapeChange(sckChildRemoved, *shape);
    shape->invalidate();
    releaseChild(*shape);
    // The pointer is moved out first; erasing the slot then removes an empty entry instead of
    // destroying the shape.
    std::unique_ptr<Shape> out = std::move(m_children[std::size_t(index)]);
    m_children.erase(m_children.begin() + index);
    changed();
    return out;
}

int Shape::removeChild(Shape *shape)
{
    const int index = indexOfChild(shape);
    // For a shape that is not a child the index is -1; deleteChild() ignores it and the caller
    // gets -1 back.
    deleteChild(index);
    return index;
}

void Shape::clearChildren()
{
    while (childCount() > 0)
        deleteChild(0);
}

void Shape::exchangeChildren(int i, int j)
{
    if (i == j || !child(i) || !child(j))
        return;
    // Only the owning pointers trade places, so both shapes keep their ids, parent and document.
    std::swap(m_children[std::size_t(i)], m_children[std::size_t(j)]);
    markCacheStale();
    m_children[std::size_t(i)]->invalidate();
    m_children[std::size_t(j)]->invalidate();
    changed();
}

void Shape::clearChildrenForLoad()
{
    const UpdateGuard update(*this);
    // Runs from the end and stops at the first child marked to be kept, which also spares
    // everything before it. With a kept child at 0 and others at 1 and 2, only 2 and 1 are
    // deleted. clearChildren() has no such exception.
    for (int i = childCount() - 1; i >= 0; --i) {
        if (m_children[std::size_t(i)]->keepOnClear())
            break;
        deleteChild(i);
    }
}

void Shape::addPlaceholder(std::unique_ptr<Shape> placeholder)
{
    if (!placeholder)
        return;
    Shape &p = *placeholder;
    // The front position matters: clearChildrenForLoad() works backwards and stops here, so
    // children added behind the placeholder can still be cleared. The reference p survives the
    // move because only the pointer changes hands.
    insertChild(0, std::move(placeholder));
    p.setBoundsKeepAngle(p.docLeft(), p.docTop(), 40, 30);
    p.setAnchors(anSizeXProp | anSizeYProp | anLeftLock | anTopLock);
    p.setKeepOnClear(true);
    fitToChildren();
}

// ---- Update brackets and notification ------------------------------------------------------

void Shape::beginUpdate() { ++m_updateCount; }

void Shape::endUpdate()
{
    if (m_updateCount <= 0)
        throw ShapeError("EndUpdate called more often than BeginUpdate");
    // Only the outermost bracket reports. After two beginUpdate() calls and a change, the first
    // endUpdate() leaves the count at 1 and stays silent; the second reaches 0 and notifies once.
    if (--m_updateCount == 0 && m_pendingChange)
        changed();
}

void Shape::changed()
{
    if (m_document && m_document->isLoading())
        return;
    setModified(true);
    // The modified flag is already set at this point; only the callbacks wait for the bracket to
    // close.
    if (m_updateCount > 0) {
        m_pendingChange = true;
        return;
    }
    if (m_changeCallback)
        m_changeCallback(*this);
    if (m_document)
        m_document->shapeChanged(*this);
    m_pendingChange = false;
}

void Shape::setModified(bool value)
{
    // Clearing runs down through all descendants, while setting runs up through the parents. The
    // climb stops at a parent that is already modified.
    m_modified = value;
    if (!value) {
        for (auto &c : m_children)
            c->setModified(false);
        return;
    }
    if (m_parent && !m_parent->isModified())
        m_parent->setModified(true);
    if (m_document)
        m_document->setModified(true);
}

void Shape::markCacheStale()
{
    // A cache level of 0 marks the cache as unusable. Ancestors are included because what they
    // have cached may show this shape.
    for (Shape *s = this; s; s = s->m_parent)
        s->m_cacheDpm = 0;
}

void Shape::invalidate()
{
    if (m_document)
        m_document->invalidateRect(screenRect());
}

void Shape::refresh()
{
    markCacheStale();
    for (auto &c : m_children)
        c->refresh();
    recomputeEffectiveMargins();
    invalidate();
}

void Shape::recomputeEffectiveMargins()
{
    Margins m = m_curbs;
    adjustMargins(m);
    if (m_grouped && !m_children.empty()) {
        // Every side takes at least the largest margin found on any child. With own margins of 2,
        // 2, 8, 2 and a largest child margin of 5, the result is 5, 5, 8, 5.
        float largest = -std::numeric_limits<float>::infinity();
        for (const auto &c : m_children) {
            Margins q;
            c->adjustMargins(q);
            largest = std::max({largest, q.left, q.top, q.right, q.bottom});
        }
        m.left = std::max(m.left, largest);
        m.top = std::max(m.top, largest);
        m.right = std::max(m.right, largest);
        m.bottom = std::max(m.bottom, largest);
    }
    m_effectiveMargins = m;
}

void Shape::adjustMargins(Margins &m) const
{
    // Mirroring can bring either side's margin to the other, so both take the larger: left 1 and
    // right 4 become 4 and 4.
    if (m_mirrored)
        m.left = m.right = std::max(m.left, m.right);
    if (m_flipped)
        m.top = m.bottom = std::max(m.top, m.bottom);
}

// ---- Undo records -----------------------------------------------------------------------------

void Shape::addCommand(ShapeCommand command)
{
    if (!m_document || m_recordsSuspended > 0)
        return;
    // Undo recording wins when it is enabled; otherwise a replay turns the command into a redo
    // record. In any other state the command is dropped.
    if (m_document->isUndoEnabled())
        m_document->addUndo(std::move(command));
    else if (m_document->isReplaying())
        m_document->addRedo(std::move(command));
}

// ---- Setters -----------------------------------------------------------------------------------

void Shape::setDocLeft(float value)
{
    // Like the three setters below, replaces one value and passes the other three on unchanged; an
    // equal value does nothing.
    if (value != m_docLeft)
        setBoundsKeepAngle(value, m_docTop, m_docWidth, m_docHeight);
}

void Shape::setDocTop(float value)
{
    if (value != m_docTop)
        setBoundsKeepAngle(m_docLeft, value, m_docWidth, m_docHeight);
}

void Shape::setDocWidth(float value)
{
    if (value != m_docWidth)
        setBoundsKeepAngle(m_docLeft, m_docTop, value, m_docHeight);
}

void Shape::setDocHeight(float value)
{
    if (value != m_docHeight)
        setBoundsKeepAngle(m_docLeft, m_docTop, m_docWidth, value);
}

void Shape::setMasterAlpha(std::uint8_t value)
{
    if (value == m_masterAlpha)
        return;
    // Recorded ahead of the assignment, while the old value is still in the field.
    recordProperty("MasterAlpha");
    m_masterAlpha = value;
    invalidate();
    changed();
}

void Shape::setDocAngle(float angle)
{
    // Normalized before the comparison, so another spelling of the current angle is no change and
    // leaves no undo record.
    const float a = normalizeAngle(angle);
    if (a == m_docAngle)
        return;
    recordProperty("DocAngle");
    invalidate();
    m_docAngle = a;
    // The stored sine and cosine belong to m_docAngle and have to be renewed whenever it changes.
    m_cos = std::cos(double(a) * kDegToRad);
    m_sin = std::sin(double(a) * kDegToRad);
    if (m_parent)
        m_parent->markCacheStale();
    invalidate();
    changed();
}

// Writes only the fields and their undo records; unlike setDocLeft() and setDocTop(), it calls
// neither invalidate() nor changed() itself.
void Shape::setPosition(float left, float top)
{
    const HostUpdateGuard update(m_document);
    if (left != m_docLeft) {
        recordProperty("DocLeft");
        m_docLeft = left;
    }
    if (top != m_docTop) {
        recordProperty("DocTop");
        m_docTop = top;
    }
}

void Shape::setSize(float width, float height)
{
    if (width != m_docWidth) {
        recordProperty("DocWidth");
        m_docWidth = width;
    }
    if (height != m_docHeight) {
        recordProperty("DocHeight");
        m_docHeight = height;
    }
    markCacheStale();
}

void Shape::setDocument(ShapeHost *document)
{
    if (document == m_document)
        return;
    m_view.handlePainter.reset(); // made by the old document
    m_document = document;
    // Ids come from the document, so one remembered from before the move no longer names this
    // shape. On leaving a document the last id stays.
    if (m_document)
        m_shapeId = m_document->newShapeId();
    invalidate();
    for (auto &c : m_children)
        c->setDocument(document);
}

void Shape::setName(std::string_view name)
{
    if (name == m_name)
        return;
    m_name = name;
    changed();
}

void Shape::setParent(Shape *parent)
{
    if (parent == m_parent)
        return;
    m_parent = parent;
    invalidate();
}

void Shape::setAllowSelect(bool v)
{
    m_allowSelect = v;
    // Deselecting passes the permission test in select(), which blocks only a new selection, so
    // this works with the flag already off.
    if (!v)
        select(false);
}

void Shape::select(bool value)
{
    if (value && !m_allowSelect)
        return;
    if (value == m_view.selected)
        return;
    m_view.selected = value;
    if (m_document)
        m_document->selectionChanged(*this);
    invalidate();
}

void Shape::setFlipped(bool value)
{
    if (value == m_flipped)
        return;
    m_flipped = value;
    rotateAboutCenter(-m_docAngle);
    // The effective margins depend on the flag through adjustMargins(), so they are recomputed
    // along with the caches.
    refresh();
    changed();
}

void Shape::setMirrored(bool value)
{
    if (value == m_mirrored)
        return;
    m_mirrored = value;
    rotateAboutCenter(-m_docAngle);
    refresh();
    changed();
}

void Shape::setGrouped(bool value)
{
    if (value == m_grouped)
        return;
    m_grouped = value;
    recomputeEffectiveMargins();
    markCacheStale();
    invalidate();
    changed();
}

void Shape::setPreserveAspect(bool value)
{
    // The ratio is taken from the current size on every call with true, even if the option was on
    // already. A shape of 40 by 30 locks at about 1.33.
    if (value)
        lockAspectRatio();
    m_preserveAspect = value;
}

void Shape::lockAspectRatio()
{
    m_preserveAspect = true;
    m_aspectRatio = m_docWidth / m_docHeight;
}

void Shape::setVisible(bool value)
{
    if (value == m_visible)
        return;
    if (!value)
        select(false);
    // Requested once before and once after the flag changes, so that both hiding and showing
    // repaint the area.
    invalidate();
    m_visible = value;
    if (m_parent)
        m_parent->markCacheStale();
    invalidate();
    changed();
}

void Shape::setForceCache(bool value)
{
    if (value == m_forceCache)
        return;
    m_forceCache = value;
    markCacheStale();
    invalidate();
}

void Shape::setShowHint(bool value)
{
    m_showHint = value;
    m_parentShowHint = false;
}

void Shape::setAllCurbs(float value) { setCurbs(value, value, value, value); }

void Shape::setCurbs(float left, float top, float right, float bottom)
{
    if (left == m_curbs.left && top == m_curbs.top && right == m_curbs.right && bottom == m_curbs.bottom)
        return;
    m_curbs = {left, top, right, bottom};
    recomputeEffectiveMargins();
    m_cacheDpm = 0;
}

// ---- Small base behaviours --------------------------------------------------------------------

void Shape::listStreams(std::vector<std::string> &names) const
{
    for (const auto &c : m_children)
        c->listStreams(names);
}

void Shape::renameStream(std::string_view oldName, std::string_view newName)
{
    for (auto &c : m_children)
        c->renameStream(oldName, newName);
}

void Shape::assignState(const Shape &source)
{
    // Children are paired by position up to the shorter list, and a pair of different classes is
    // skipped, so differing trees do no harm.
    const int n = std::min(childCount(), source.childCount());
    for (int i = 0; i < n; ++i) {
        Shape *mine = child(i);
        const Shape *theirs = source.child(i);
        if (mine->className() == theirs->className())
            mine->assignState(*theirs);
    }
    m_changeCallback = source.m_changeCallback;
    m_editClosedCallback = source.m_editClosedCallback;
    m_boundsCallback = source.m_boundsCallback;
}

void Shape::afterPaste() {}
void Shape::afterLoad() {}
void Shape::endEdit(bool) {}
bool Shape::isMirroredOrFlipped() const { return m_mirrored || m_flipped; }
std::string Shape::displayName() const { return m_name; }
DocPoint Shape::pasteOffset() const { return {3, 3}; }
bool Shape::wantsCanvasPaint() const { return false; }
std::uint8_t Shape::filingMode() const { return 3; }
void Shape::setFilingMode(std::uint8_t) {}

void Shape::endEditNotify()
{
    if (m_editClosedCallback)
        m_editClosedCallback(*this);
}

void Shape::beginEdit()
{
    // Closes an edit still open before a new one starts: first this shape's own callback, then the
    // document.
    endEditNotify();
    if (m_document)
        m_document->endEdit(false);
}

void Shape::reportLoadError(const std::string &message)
{
    if (m_document)
        m_document->loadError(*this, message);
}

void Shape::updateHandles()
{
    if (!m_document)
        return;
    if (!m_view.handlePainter) {
        // A document may have no painter of its own to offer. The plain HandlePainter then steps
        // in, so the pointer is set from here on.
        m_view.handlePainter = m_document->createHandlePainter(*this);
        if (!m_view.handlePainter)
            m_view.handlePainter = std::make_unique<HandlePainter>();
    }
    m_view.handlePainter->setShape(this);
    // Rebuilt on every call, because the shape may have moved or changed size since the last one.
    m_view.handlePainter->buildHandles();
}

HandleKind Shape::handleAt(WindowPoint screenPoint)
{
    updateHandles();
    // Without a document updateHandles() creates nothing, hence the test and the answer kNoHandle.
    return m_view.handlePainter ? m_view.handlePainter->handleAt(screenPoint) : kNoHandle;
}

void Shape::paintHandles(Bitmap32 &canvas)
{
    // The handles keep the positions the drag tracked: no rebuilding here.
    if (!m_document)
        return;
    if (!m_view.handlePainter)
        updateHandles();
    m_view.handlePainter->drawDragLines(canvas);
}

void Shape::paintSelection(Bitmap32 &canvas)
{
    if (!m_document)
        return;
    updateHandles();
    m_view.handlePainter->drawSelection(canvas);
}

// Lists the offsets to probe around a point: the centre, then the four axis arms from the far end
// inwards, then four diagonal points. A sensitivity of 2.5 gives arms of 10 steps and 1 + 40 + 4 =
// 45 offsets; a sensitivity of 0 still gives arms of 2.
std::vector<HitOffset> makeHitOffsets(float hitSensitivity)
{
    const int n = std::max(2, roundEven32Saturated(double(hitSensitivity) * 4));
    const int cappedN = std::min(n, 1 << 12); // a sensitivity from a file cannot ask for millions
    std::vector<HitOffset> out;
    // Exactly the final count: four per step, the centre and four diagonals, at most 16389 with
    // the cap.
    out.reserve(std::size_t(cappedN) * 4 + 5);
    out.push_back({0, 0});
    for (int k = cappedN; k >= 1; --k) {
        out.push_back({k, 0});
        out.push_back({-k, 0});
        out.push_back({0, k});
        out.push_back({0, -k});
    }
    // Puts the diagonal points about as far out as the arm ends: for 10 steps, 7.1 rounds to 7,
    // and (7, 7) lies about 9.9 from the centre.
    const int r = roundEven32Saturated(0.71 * cappedN);
    out.push_back({r, r});
    out.push_back({-r, r});
    out.push_back({r, -r});
    out.push_back({-r, -r});
    return out;
}

} // namespace vellora
