// User actions and their replay, and the selection as clipboard text.
#include "model/document.h"

#include "base/base64.h"
#include "model/shape_registry.h"
#include "model/shape_snapshot.h"
#include "model/xml.h"

#include <algorithm>
#include <optional>

namespace vellora {

// ---- User actions -----------------------------------------------------------------------------

void Document::beginUndo()
{
    // Opens an undo group and an update bracket together, so each call needs its own endUndo().
    m_undo.beginGroup();
    beginUpdate();
}

void Document::endUndo()
{
    // An unmatched call throws before endUpdate(), so it does not close an update bracket that
    // someone else opened.
    if (!m_undo.endGroup())
        throw DocumentError(document_msg::kEndUndo);
    endUpdate();
}

// ---- Replay -----------------------------------------------------------------------------------

bool Document::applyCommand(const ShapeCommand &command)
{
    // An id of 0 addresses no shape, so the search is skipped.
    if (command.shapeId == 0)
        return false;
    // The current page's shapes are tried first, then every loaded page. Unread pages are passed
    // over rather than read for a replay.
    if (Page *p = currentPage(); p && p->isLoaded())
        for (int i = 0; i < p->childCount(); ++i)
            if (p->child(i)->applyCommand(command))
                return true;
    for (auto &p : m_pages)
        if (p->isLoaded() && p->applyCommand(command))
            return true;
    return false;
}

void Document::undo()
{
    requireIdle();
    if (!isUndoEnabled())
        return;
    // The replay ends after the action's bracket: its notifications go out while the
    // commands it records still land in the redo list.
    UndoStack::ReplayGuard replay(m_undo, UndoStack::Replay::Undo);
    UndoGuard action(*this);
    // One action may be several entries: three whose continues flags are true, true and false are
    // replayed together, and the loop stops after the third. A command that finds no shape does
    // not stop the rest.
    while (std::optional<UndoEntry> entry = m_undo.takeUndo()) {
        applyCommand(entry->command);
        if (!entry->continues)
            break;
    }
}

void Document::redo()
{
    requireIdle();
    if (!isUndoEnabled())
        return;
    // The same guard order as in undo(): the one declared first is destroyed last, so the replay
    // outlives the action's bracket.
    UndoStack::ReplayGuard replay(m_undo, UndoStack::Replay::Redo);
    UndoGuard action(*this);
    while (std::optional<UndoEntry> entry = m_undo.takeRedo()) {
        applyCommand(entry->command);
        if (!entry->continues)
            break;
    }
}

// ---- Clipboard text ---------------------------------------------------------------------------

std::string Document::copySelectionToText() const
{
    if (!hasSelection())
        return {};
    XmlDocument doc = XmlDocument::withRoot("Selection");
    XmlElement root = doc.root();
    for (int i = 0; i < shapeCount(); ++i) {
        const Shape &s = *shape(i);
        if (!s.isSelected())
            continue;
        XmlElement e = root.addChild("shape");
        const std::string snapshot = s.saveToString();
        // A snapshot can hold bytes that XML text cannot carry, hence the base64. The class name
        // stands beside it because pasting has to create the shape before it can load the
        // snapshot.
        e.setText(base64Encode({reinterpret_cast<const std::uint8_t *>(snapshot.data()), snapshot.size()}));
        e.childOrAdd("ClassName").setText(s.className());
    }
    return doc.save(XmlLayout::Readable);
}

namespace {

// One shape of a pasted text, already decoded: className goes to createShape() and snapshot to
// loadFromString().
struct PasteItem {
    std::string className;
    std::string snapshot;
};

// Everything a pasted text could be refused for is checked here, before anything
// changes: the text comes from any program.
bool preparePaste(const std::string &text, std::vector<PasteItem> &items)
{
    try {
        const XmlDocument doc = XmlDocument::parse(std::string_view(text));
        const XmlElement root = doc.root();
        if (!root || root.name() != "Selection" || !root.firstChild())
            return false;
        for (const XmlElement e : root.children("shape")) {
            PasteItem item;
            item.className = e.readString("ClassName", "");
            const std::vector<std::uint8_t> bytes = base64Decode(e.text());
            item.snapshot.assign(bytes.begin(), bytes.end());
            const ParsedSnapshot snap = parseSnapshot(item.snapshot);
            const XmlDocument shapeXml = XmlDocument::parse(snap.xml);
            // Refuses by throwing, which the catch below turns into false, and has to run before
            // the probe loads the same XML.
            checkShapeNesting(shapeXml.root());
            if (!snap.streams.empty()) {
                // A throwaway shape is loaded from the XML to learn which stream names it lists.
                // One stream that is reserved or not listed refuses the whole text, not just that
                // shape.
                auto probe = createShape(item.className);
                probe->loadFromXml(shapeXml.root());
                std::vector<std::string> allowed;
                probe->listStreams(allowed);
                for (const SnapshotStream &s : snap.streams)
                    if (isReservedStreamName(s.name) ||
                        std::find(allowed.begin(), allowed.end(), s.name) == allowed.end())
                        return false;
            }
            items.push_back(std::move(item));
        }
    } catch (const std::exception &) {
        // Items gathered before the failure stay in the list, so the caller must not use it after
        // false.
        return false;
    }
    return !items.empty();
}

} // namespace

int Document::pasteFromText(const std::string &text)
{
    Page *p = editPage();
    std::vector<PasteItem> items;
    if (!p || !preparePaste(text, items))
        return 0;
    // Cleared only once the text has passed, so a refused paste keeps the user's selection.
    clearSelection();
    int count = 0;
    std::vector<Shape *> added;
    try {
        for (const PasteItem &item : items) {
            Shape *s = p->child(p->addChild(createShape(item.className)));
            // Noted before the snapshot is loaded, so a shape whose loading throws is removed too.
            // The page owns the shapes; these pointers only serve to find them again.
            added.push_back(s);
            s->loadFromString(item.snapshot);
            s->afterPaste();
            s->refresh();
            s->select(true);
            ++count;
        }
    } catch (const std::exception &) {
        // Checked above; should a kind still refuse, nothing of this paste stays.
        for (auto it = added.rbegin(); it != added.rend(); ++it)
            p->deleteChild(p->indexOfChild(*it));
        return 0;
    }
    // Sent once for the whole paste, and not at all when it was rolled back.
    onShapeListChanged.emit();
    return count;
}

void Document::copy()
{
    requireIdle();
    if (!hasSelection())
        return;
    UndoGuard action(*this);
    const std::string text = copySelectionToText();
    if (m_useClipboard && m_clipboard)
        m_clipboard->setText(text);
    else
        m_internalClipboard = text;
    m_copyPage = currentPage();
}

void Document::cut()
{
    requireIdle();
    // The outer guard joins the copy and the deletion into one action, although copy() opens a
    // guard of its own.
    UndoGuard action(*this);
    copy();
    deleteSelection();
    // The originals are gone, so pasting back on the same page needs no offset and puts the shapes
    // where they were.
    m_copyPage = nullptr;
}

void Document::paste()
{
    requireIdle();
    UndoGuard action(*this);
    const std::string text = m_useClipboard && m_clipboard ? m_clipboard->text() : m_internalClipboard;
    if (pasteFromText(text) == 0)
        return;
    // Shapes pasted on the page they were copied from would cover the originals exactly, so they
    // are shifted; on another page they keep their position.
    if (currentPage() && currentPage() == m_copyPage) {
        for (int i = 0; i < shapeCount(); ++i) {
            Shape &s = *shape(i);
            if (!s.isSelected())
                continue;
            const DocPoint offset = s.pasteOffset();
            // Snapping replaces only the vertical step: with an offset of 5 by 5 and a grid of 2,
            // the shape moves 5 across and 2 down.
            const float dy = m_snapToGrid ? m_defaultGridSize : offset.y;
            s.setPosition(s.docLeft() + offset.x, s.docTop() + dy);
        }
    }
    m_copyPage = currentPage();
    // The pasted shapes become the clipboard, so a further paste lands further on.
    copy();
}

bool Document::canPaste() const
{
    // A quick look at how the text begins, not a full check: other XML passes here too, and
    // pasteFromText() then returns 0.
    if (m_useClipboard && m_clipboard)
        return m_clipboard->hasText() && m_clipboard->text().starts_with("<?xml");
    return !m_internalClipboard.empty();
}

} // namespace vellora
