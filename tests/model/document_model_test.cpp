/*
 * Tests Document in memory: page limits, the view's mapping between pixels and millimetres,
 * painting, change events, and the begin/end brackets for updates, undo, busy work and printing.
 * The geometry tests first set a client size and a zoom, because these fix the scale that the
 * expected numbers rest on. The event tests connect a listener, clear what adding a shape
 * reported, then change the shape and look at what arrives. The guard tests leave a scope normally
 * and by exception, and then check that the bracket was closed.
 */
#include "model/document.h"
#include "support/shape_test_host.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vellora {
namespace {

TEST(DocumentModel, PageCountStaysWithinItsLimits)
{
    Document doc;
    EXPECT_EQ(doc.pageCount(), 1);
    EXPECT_EQ(doc.currentPageIndex(), 0);
    try {
        // 26 is one above the highest count accepted, and the refusal leaves the document usable
        // for the calls that follow.
        doc.setPageCount(26);
        ADD_FAILURE();
    } catch (const DocumentError &e) {
        EXPECT_STREQ(e.what(), "Invalid page count");
    }
    doc.setPageCount(25);
    EXPECT_EQ(doc.pageCount(), 25);
    // Zero pages is a valid state, in which the current index is -1; code that uses the current
    // page has to allow for it.
    doc.setPageCount(0);
    EXPECT_EQ(doc.pageCount(), 0);
    EXPECT_EQ(doc.currentPageIndex(), -1);
    EXPECT_THROW(doc.setPageCount(-1), DocumentError);
}

TEST(DocumentModel, DeletingTheCurrentLastPageMovesBack)
{
    Document doc;
    doc.setPageCount(3);
    doc.setCurrentPageIndex(2);
    // Index 2 no longer exists once two pages remain, so the current page falls back to 1.
    doc.deletePage(2);
    EXPECT_EQ(doc.currentPageIndex(), 1);
    doc.setCurrentPageIndex(0);
    // Here the following page moves into the deleted one's place, and the index stays 0.
    doc.deletePage(0);
    EXPECT_EQ(doc.currentPageIndex(), 0);
}

TEST(DocumentModel, ScreenAndDocumentCoordinatesAreInverse)
{
    Document doc;
    doc.view().setClientSize(800, 600);
    doc.view().zoomToWidth();
    const float s = doc.screenDpm();
    // Fitting the width takes 23 pixels off the client area: (800 - 23) / 210 gives 3.7 pixels per
    // millimetre.
    EXPECT_NEAR(s, (800 - 23) / 210.0f, 1e-4);
    // The page sits ten pixels into the scroll area.
    const WindowPoint corner = doc.docToScreen({doc.page(0)->docLeft(), doc.page(0)->docTop()});
    EXPECT_NEAR(corner.x, 10, 1e-3);
    // The page's 777 pixels and ten on either side make 797, which fits into 800; this is why the
    // sideways scroll of 40 below has no effect.
    EXPECT_NEAR(doc.view().virtualWidth(), 210 * s + 20, 1e-2);
    doc.view().setScrollPosition(40, 70);
    EXPECT_FLOAT_EQ(doc.view().windowLeft(), 0); // the page fits the width: no sideways scrolling
    EXPECT_NEAR(doc.view().windowTop(), 70 / s, 1e-4);
    // Fractions make the round trip fail if either direction rounds to whole pixels.
    const DocPoint p{37.5f, 12.25f};
    const DocPoint back = doc.screenToDoc(doc.docToScreen(p));
    EXPECT_NEAR(back.x, p.x, 1e-4);
    EXPECT_NEAR(back.y, p.y, 1e-4);
}

TEST(DocumentModel, ZoomFollowsWidthOnlyAtOneHundredPercent)
{
    Document doc;
    doc.view().setClientSize(400, 300);
    doc.view().zoomToWidth();
    const float fit = doc.screenDpm();
    // 823 less 23 leaves 800 pixels for 210 mm, so at one hundred percent the scale follows the
    // new width.
    doc.view().setClientSize(823, 300);
    EXPECT_NEAR(doc.screenDpm(), 800 / 210.0f, 1e-4);
    doc.view().setZoomPercent(150);
    EXPECT_NEAR(doc.screenDpm(), 1.5f * 800 / 210.0f, 1e-3);
    // At 150 percent the scale stays based on the earlier 800 pixels, although the window has
    // become narrower.
    doc.view().setClientSize(400, 300);
    EXPECT_NEAR(doc.screenDpm(), 1.5f * 800 / 210.0f, 1e-3);
    doc.view().zoomToPage();
    // The height decides here: 277 / 297 is about 0.93, while the width alone would allow 377 /
    // 210, about 1.8.
    EXPECT_NEAR(doc.screenDpm(), (300 - 23) / 297.0f, 1e-4);
    EXPECT_LT(doc.screenDpm(), fit);
}

TEST(DocumentModel, NotificationsInsideABracketArriveOnceWithoutAShape)
{
    test::registerTestShapes();
    Document doc;
    std::vector<Shape *> changed;
    doc.onShapeChanged.connect([&](Shape *s) { changed.push_back(s); });
    auto shape = std::make_unique<test::RectTestShape>();
    // The document takes over the pointer below, so a reference is kept to change the shape
    // afterwards.
    auto &s = *shape;
    doc.addShape(std::move(shape));
    // Adding the shape may already have reported changes; they are dropped so that the count
    // starts at zero.
    changed.clear();
    doc.beginUpdate();
    s.setDocLeft(5);
    s.setDocTop(6);
    EXPECT_TRUE(changed.empty());
    doc.endUpdate();
    ASSERT_EQ(changed.size(), 1u);
    // The one event stands for both changes, so it names no shape. Listeners have to accept null.
    EXPECT_EQ(changed[0], nullptr);
    try {
        doc.endUpdate();
        ADD_FAILURE();
    } catch (const DocumentError &e) {
        EXPECT_STREQ(e.what(), "EndUpdate called more often than BeginUpdate");
    }
    EXPECT_THROW(doc.endPrinting(), DocumentError);
}

TEST(DocumentModel, ReadOnlyEndsEditingModeAndSelection)
{
    test::registerTestShapes();
    Document doc;
    doc.addShape(std::make_unique<test::RectTestShape>());
    doc.shape(0)->select(true);
    doc.setReadOnly(true);
    EXPECT_FALSE(doc.hasSelection());
    EXPECT_EQ(doc.mode(), vmBrowse);
    // A read-only document ignores the request and stays in browse mode; it does not throw.
    doc.setMode(vmEdit);
    EXPECT_EQ(doc.mode(), vmBrowse);
}

TEST(DocumentModel, BusyDocumentRefusesWork)
{
    Document doc;
    doc.beginBusy();
    try {
        doc.undo();
        ADD_FAILURE();
    } catch (const DocumentError &e) {
        EXPECT_STREQ(e.what(), "Threading error (working already)");
    }
    // Saving is refused too, not just editing, until endBusy has closed the bracket.
    EXPECT_THROW(doc.saveToBytes(), DocumentError);
    EXPECT_THROW(doc.deleteSelection(), DocumentError);
    doc.endBusy();
    EXPECT_NO_THROW(doc.saveToBytes());
}

TEST(DocumentModel, PaintedViewShowsDeskPageAndShapes)
{
    test::registerTestShapes();
    Document doc;
    doc.setColor(rgbColor(0, 0, 255));
    doc.view().setClientSize(233, 300);
    doc.view().zoomToWidth(); // 1 pixel per millimetre, page at (10, 10)
    auto shape = std::make_unique<test::RectTestShape>();
    shape->setBounds(50, 50, 20, 20);
    shape->fill = 0xFF00FF00;
    doc.addShape(std::move(shape));
    const Bitmap32 view = doc.paintPage({0, 0, 233, 300});
    // (5, 5) is desk and (30, 30) bare page. The shape starts at 50 mm, so with the page at pixel
    // 10 it covers 60 to 80, and (70, 70) lies inside it.
    EXPECT_EQ(view.pixel(5, 5), 0xFF0000FFu);
    EXPECT_EQ(view.pixel(30, 30), 0xFFFFFFFFu);
    EXPECT_EQ(view.pixel(70, 70), 0xFF00FF00u);
    const Bitmap32 part = doc.paintPage({60, 60, 100, 100});
    // The partial picture counts from its own corner: (10, 10) in it is (70, 70) in the view.
    EXPECT_EQ(part.pixel(10, 10), 0xFF00FF00u);
}

TEST(DocumentModel, NewDocumentRestoresDefaultsWithoutPages)
{
    Document doc;
    doc.setDefaultMarginLeft(2);
    doc.setThumbnailSize(10, 10);
    doc.newDocument();
    // Unlike a freshly constructed document, which has one page, this one starts with none.
    EXPECT_EQ(doc.pageCount(), 0);
    EXPECT_FLOAT_EQ(doc.defaultMarginLeft(), 10);
    EXPECT_EQ(doc.thumbnailWidth(), 80);
    EXPECT_TRUE(doc.isModified());
    doc.setDefaultPageWidth(100);
    doc.addPage();
    EXPECT_FLOAT_EQ(doc.page(0)->docWidth(), 100);
    // A changed default applies to the page that already exists as well as to pages added later.
    doc.setDefaultPageHeight(50);
    EXPECT_FLOAT_EQ(doc.page(0)->docHeight(), 50);
}

TEST(DocumentModel, ViewingNeverMovesOrModifiesThePages)
{
    test::registerTestShapes();
    Document source;
    source.setPageCount(2);
    auto shape = std::make_unique<test::RectTestShape>();
    shape->setBounds(20, 30, 40, 10);
    source.addShape(std::move(shape));
    const std::vector<std::uint8_t> bytes = source.saveToBytes();
    // These streams are the reference for the comparison after all the viewing is done.
    const std::vector<std::uint8_t> page1 = source.container().readStream("Page0001.xml");
    const std::vector<std::uint8_t> page2 = source.container().readStream("Page0002.xml");

    Document doc;
    doc.loadFromBytes(bytes);
    ViewState &view = doc.view();
    view.setClientSize(640, 480);
    view.zoomToWidth();
    view.setZoomPercent(150);
    view.setScrollPosition(30, 40);
    view.zoomIn();
    view.zoomOut();
    view.zoomToPage();
    view.setViewStyle(vsNormal);
    view.setViewStyle(vsPrintLayout);
    view.setClientSize(300, 200);
    doc.setCurrentPageIndex(1);
    doc.setCurrentPageIndex(0);
    (void)doc.paintPage({0, 0, 300, 200});
    // The view keeps its own offset for the page. The page's stored position must stay zero, or
    // merely looking at a document would change its file.
    EXPECT_GT(view.pageOrigin().x, 0);
    for (int i = 0; i < 2; ++i) {
        EXPECT_FLOAT_EQ(doc.page(i)->docLeft(), 0) << i;
        EXPECT_FLOAT_EQ(doc.page(i)->docTop(), 0) << i;
        EXPECT_FALSE(doc.page(i)->isModified()) << i;
    }
    EXPECT_FALSE(doc.isModified());
    EXPECT_EQ(doc.undoStack().undoCount(), 0);
    // Even after a save the streams must match byte for byte, which would expose a change that the
    // modified flags missed.
    doc.saveToBytes();
    EXPECT_EQ(doc.container().readStream("Page0001.xml"), page1);
    EXPECT_EQ(doc.container().readStream("Page0002.xml"), page2);
}

TEST(DocumentModel, APageFiledAwayFromTheOriginIsShownAndHitAtTheViewsOrigin)
{
    test::registerTestShapes();
    Document doc;
    doc.page(0)->setPosition(7, 3); // as older files have it: the view's origin of their day
    doc.setColor(rgbColor(0, 0, 255));
    doc.view().setClientSize(233, 300);
    doc.view().zoomToWidth(); // 1 pixel per millimetre, page at (10, 10)
    auto owned = std::make_unique<test::RectTestShape>();
    owned->setBounds(50, 50, 20, 20);
    owned->fill = 0xFF00FF00;
    Shape &shape = *owned;
    doc.addShape(std::move(owned));
    // The page's position is taken off in the mapping: at one pixel per millimetre its corner (7,
    // 3) lands on pixel (10, 10), not on (17, 13).
    const WindowPoint corner = doc.docToScreen({7, 3});
    EXPECT_NEAR(corner.x, 10, 1e-3);
    EXPECT_NEAR(corner.y, 10, 1e-3);
    const DocPoint back = doc.screenToDoc({10, 10});
    EXPECT_NEAR(back.x, 7, 1e-4);
    EXPECT_NEAR(back.y, 3, 1e-4);
    const Bitmap32 view = doc.paintPage({0, 0, 233, 300});
    EXPECT_EQ(view.pixel(5, 5), 0xFF0000FFu);
    EXPECT_EQ(view.pixel(30, 30), 0xFFFFFFFFu);
    EXPECT_EQ(view.pixel(70, 70), 0xFF00FF00u);
    EXPECT_TRUE(shape.containsPoint({70, 70}));
    EXPECT_FALSE(shape.containsPoint({45, 45}));
    Shape *found = nullptr;
    EXPECT_TRUE(doc.currentPage()->shapeAt({65, 65}, found));
    EXPECT_EQ(found, &shape);
    // Painting and hit testing must leave the stored position as it was, not move the page to the
    // origin.
    EXPECT_FLOAT_EQ(doc.page(0)->docLeft(), 7);
    EXPECT_FLOAT_EQ(doc.page(0)->docTop(), 3);
}

TEST(DocumentModel, EventsReachEveryListenerUntilItDisconnects)
{
    test::registerTestShapes();
    Document doc;
    std::string calls;
    const Connection a = doc.onDocumentChanged.connect([&] { calls += 'a'; });
    doc.onDocumentChanged.connect([&] { calls += 'b'; });
    doc.setDefaultMarginLeft(3);
    // Listeners are called in the order in which they connected.
    EXPECT_EQ(calls, "ab");
    EXPECT_TRUE(doc.onDocumentChanged.disconnect(a));
    doc.setDefaultMarginLeft(4);
    EXPECT_EQ(calls, "abb");

    // A listener that leaves while its shape goes.
    std::vector<Shape *> gone;
    // Declared ahead of the connect call so that the listener can capture it by reference and find
    // its own id there when it runs.
    Connection once = 0;
    once = doc.onShapeDestroy.connect([&](Shape *s) {
        gone.push_back(s);
        // The listener removes itself while the event is still being sent; the one connected after
        // it must be called all the same.
        doc.onShapeDestroy.disconnect(once);
    });
    int seen = 0;
    doc.onShapeDestroy.connect([&](Shape *) { ++seen; });
    doc.addShape(std::make_unique<test::RectTestShape>());
    doc.addShape(std::make_unique<test::RectTestShape>());
    // Kept for comparing addresses only, as the shape is deleted on the next line.
    Shape *first = doc.shape(0);
    doc.deleteShapeAt(0);
    doc.deleteShapeAt(0);
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(gone[0], first);
    // Two deletions reach the second listener, while the first heard of one and then left.
    EXPECT_EQ(seen, 2);
}

TEST(DocumentModel, AnUpdateGuardSendsOnceAndEndsEvenWhenTheScopeThrows)
{
    test::registerTestShapes();
    Document doc;
    std::vector<Shape *> changed;
    doc.onShapeChanged.connect([&](Shape *s) { changed.push_back(s); });
    doc.addShape(std::make_unique<test::RectTestShape>());
    Shape &s = *doc.shape(0);
    changed.clear();
    {
        Document::UpdateGuard update(doc);
        s.setDocLeft(5);
        s.setDocTop(6);
        EXPECT_TRUE(changed.empty());
    }
    // Leaving the scope is what sends the event; nothing here calls endUpdate.
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0], nullptr);

    try {
        Document::UpdateGuard update(doc);
        s.setDocLeft(7);
        throw std::runtime_error("inside");
    } catch (const std::runtime_error &) {
    }
    EXPECT_EQ(changed.size(), 2u);                // the bracket ended and sent what it held
    EXPECT_THROW(doc.endUpdate(), DocumentError); // and the count is back at zero

    // A listener's exception leaves a scope that ends normally...
    const Connection thrower = doc.onShapeChanged.connect([](Shape *) { throw std::logic_error("listener"); });
    // The listener throws while the guard is closing the bracket, so the guard's destructor has to
    // let exceptions out when the scope ends normally.
    EXPECT_THROW(
        {
            Document::UpdateGuard update(doc);
            s.setDocLeft(8);
        },
        std::logic_error);
    // The bracket counts as closed although the listener threw, so another endUpdate is one too
    // many.
    EXPECT_THROW(doc.endUpdate(), DocumentError);
    // ...but never replaces the exception already leaving one.
    try {
        // This time the guard closes during unwinding. A second exception leaving its destructor
        // would end the program through std::terminate, so the listener's one has to be held back.
        Document::UpdateGuard update(doc);
        s.setDocLeft(9);
        throw std::runtime_error("first");
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "first");
    }
    EXPECT_THROW(doc.endUpdate(), DocumentError);
    doc.onShapeChanged.disconnect(thrower);
}

TEST(DocumentModel, UndoBusyAndPrintingGuardsHoldTheirBracketForTheScope)
{
    test::registerTestShapes();
    Document doc;
    doc.addShape(std::make_unique<test::RectTestShape>());
    Shape &s = *doc.shape(0);
    // Adding the shape was recorded, and clearing that makes the counts below start from zero.
    doc.undoStack().clear();
    {
        Document::UndoGuard action(doc);
        s.setDocLeft(20);
        s.setDocTop(30);
        EXPECT_EQ(doc.undoStack().groupDepth(), 1);
    }
    // The count is of single changes, two here, although they were grouped; one undo then takes
    // back both.
    EXPECT_EQ(doc.undoStack().undoCount(), 2);
    doc.undo(); // one action
    EXPECT_EQ(doc.undoStack().undoCount(), 0);
    EXPECT_FLOAT_EQ(s.docLeft(), 0);
    EXPECT_FLOAT_EQ(s.docTop(), 0);
    try {
        Document::UndoGuard action(doc);
        throw std::runtime_error("x");
    } catch (const std::runtime_error &) {
    }
    // An exception must not leave the group open, or later unrelated edits would join it.
    EXPECT_EQ(doc.undoStack().groupDepth(), 0);
    EXPECT_THROW(doc.endUndo(), DocumentError);

    {
        Document::BusyGuard busy(doc);
        EXPECT_TRUE(doc.isBusy());
        EXPECT_THROW(doc.undo(), DocumentError);
    }
    EXPECT_FALSE(doc.isBusy());
    try {
        Document::BusyGuard busy(doc);
        throw std::runtime_error("x");
    } catch (const std::runtime_error &) {
    }
    EXPECT_FALSE(doc.isBusy());

    {
        Document::PrintingGuard printing(doc);
        EXPECT_TRUE(doc.isPrinting());
        // The view paints nothing of the page while it prints.
        doc.setColor(rgbColor(0, 0, 255));
        EXPECT_EQ(doc.paintPage({0, 0, 40, 40}).pixel(30, 30), 0xFF0000FFu);
    }
    EXPECT_FALSE(doc.isPrinting());
    EXPECT_THROW(doc.endPrinting(), DocumentError);
}

TEST(DocumentModel, APageThatFailsToLoadLeavesTheLoadingStateBalanced)
{
    Document source;
    source.setPageCount(2);
    source.saveToBytes();
    // Well formed at the start, but neither element is closed, so the failure comes in the middle
    // of parsing.
    const std::string broken = "<?xml version=\"1.0\"?><Page><Shape>";
    // Written straight into the container after the save, so the document does not replace it with
    // a good page.
    source.container().writeStream("Page0002.xml",
                                   {reinterpret_cast<const std::uint8_t *>(broken.data()), broken.size()});
    Document doc;
    // Opening succeeds, because the damaged page is not read until it is asked for.
    doc.loadFromBytes(source.container().saveToBytes());
    EXPECT_FALSE(doc.isLoading());
    EXPECT_FALSE(doc.isBusy());
    EXPECT_THROW(doc.page(1)->ensureLoaded(), Error);
    EXPECT_FALSE(doc.isLoading());
    // Recording must be on after the failure, or later edits could not be undone.
    EXPECT_TRUE(doc.undoStack().isRecording());
}

} // namespace
} // namespace vellora
