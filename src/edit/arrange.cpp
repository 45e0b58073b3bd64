/*
 * Restacks the shapes of the current page, carries a selection over to another page and lines
 * shapes up. The public commands refuse a busy document before they touch anything and make their
 * changes under one UndoGuard. Stacking is done purely by swapping neighbours, and the floor index
 * keeps every swap above a background at index 0. The two "move to" commands share moveEach, while
 * the one-step commands make a single pass of their own.
 */
#include "edit/arrange.h"

#include "model/document.h"
#include "model/page.h"

#include <string>
#include <vector>

namespace vellora {

bool isBackground(const Shape &shape) { return shape.name() == kBackgroundName; }

bool hasBackground(const Document &document) { return document.shapeCount() > 0 && isBackground(*document.shape(0)); }

namespace {

void requireIdle(const Document &document)
{
    if (document.isBusy())
        throw DocumentError(document_msg::kBusy);
}

// The lowest index a moving shape may take.
int floorIndex(const Document &document) { return hasBackground(document) ? 1 : 0; }

// The selected shapes that may move, bottom first.
std::vector<Shape *> movingShapes(const Document &document)
{
    // Starting at the floor index skips a selected background at index 0; the name test also
    // leaves out a shape of that name higher up.
    std::vector<Shape *> out;
    for (int i = floorIndex(document); i < document.shapeCount(); ++i)
        if (Shape *s = document.shape(i); s->isSelected() && !isBackground(*s))
            out.push_back(s);
    return out;
}

int indexOf(const Document &document, const Shape *shape)
{
    for (int i = 0; i < document.shapeCount(); ++i)
        if (document.shape(i) == shape)
            return i;
    return -1;
}

// Carries the shape to the index by neighbour swaps: the same order as taking it out and
// inserting it there, without the remove and insert records.
void carryTo(Document &document, Shape *shape, int target)
{
    // When the shape is not on the page, i is -1: the first loop does not start for a target of 0
    // or more, and the i >= 0 test stops the second.
    int i = indexOf(document, shape);
    for (; i > target; --i)
        document.exchangeShapes(i, i - 1);
    for (; i >= 0 && i < target; ++i)
        document.exchangeShapes(i, i + 1);
}

Shape *moveEach(Document &document, bool toTop)
{
    requireIdle(document);
    // Pointers are collected before the first swap, because indices shift while shapes are
    // carried.
    const std::vector<Shape *> moving = movingShapes(document);
    if (moving.empty())
        return nullptr;
    Document::UndoGuard action(document);
    const int floor = floorIndex(document);
    for (Shape *s : moving) {
        s->select(false);
        // With background B and a, b, c above it, a and c selected: towards the bottom a stays at
        // 1, then c goes to 1, giving B c a b. Towards the top the result is B b a c.
        carryTo(document, s, toTop ? document.shapeCount() - 1 : floor);
    }
    Shape *last = moving.back();
    last->select(true);
    document.setFocusShape(last);
    return last;
}

} // namespace

void moveBack(Document &document)
{
    requireIdle(document);
    Document::UndoGuard action(document);
    const int floor = floorIndex(document);
    // Going upwards lets a selected block move as one: u S S becomes S u S at a = 1 and S S u at a
    // = 2. Starting at floor + 1 keeps a - 1 off the background.
    for (int a = floor + 1; a < document.shapeCount(); ++a)
        if (document.shape(a)->isSelected() && !document.shape(a - 1)->isSelected())
            document.exchangeShapes(a, a - 1);
}

void moveForward(Document &document)
{
    requireIdle(document);
    Document::UndoGuard action(document);
    const int floor = floorIndex(document);
    // Going downwards moves a block together: S S u becomes S u S, then u S S. An upward pass
    // would find the lower S blocked by its selected neighbour and split the block.
    for (int n = document.shapeCount() - 2; n >= floor; --n)
        if (document.shape(n)->isSelected() && !document.shape(n + 1)->isSelected())
            document.exchangeShapes(n, n + 1);
}

Shape *moveToBackground(Document &document) { return moveEach(document, false); }

Shape *moveToForeground(Document &document) { return moveEach(document, true); }

int moveSelectionToPage(Document &document, int targetPage, bool copy)
{
    requireIdle(document);
    if (targetPage == document.currentPageIndex() || !document.page(targetPage) || document.selectionCount() == 0)
        return 0;
    // The shapes travel as the clipboard carries them, so they keep everything they hold.
    const std::string shapes = document.copySelectionToText();
    // Returning here, before the deletion, keeps the selection when there is no text to paste.
    if (shapes.empty())
        return 0;
    Document::UndoGuard action(document);
    // The originals are deleted before the page switch, while the selection is still that of the
    // source page.
    if (!copy)
        document.deleteSelection();
    document.setCurrentPageIndex(targetPage);
    return document.pasteFromText(shapes);
}

void alignSelection(Document &document, AlignCommand how)
{
    requireIdle(document);
    if (!document.currentPage() || document.selectionCount() == 0)
        return;
    Document::UndoGuard action(document);
    if (document.selectionCount() == 1) {
        Shape *s = document.selected(0);
        const DocRect box = s->boundingBox();
        // A box 30 wide on a page 90 wide gets its left edge at (90 - 30) / 2 = 30.
        if (how == AlignCommand::Center)
            s->setBoxLeft((document.pageWidth() - box.width()) / 2);
        else if (how == AlignCommand::Middle)
            s->setBoxTop((document.pageHeight() - box.height()) / 2);
    }
    switch (how) {
    case AlignCommand::Left:
        document.alignLeft();
        break;
    case AlignCommand::Center:
        document.alignCenterHorizontally();
        break;
    case AlignCommand::Right:
        document.alignRight();
        break;
    case AlignCommand::Top:
        document.alignTop();
        break;
    case AlignCommand::Middle:
        document.alignCenterVertically();
        break;
    case AlignCommand::Bottom:
        document.alignBottom();
        break;
    }
}

} // namespace vellora
