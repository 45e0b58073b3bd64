#include "model/document.h"
#include "support/shape_test_host.h"

#include <gtest/gtest.h>

namespace vellora {
namespace {

TEST(DocumentModel, PageCountStaysWithinItsLimits)
{
    Document doc;
    EXPECT_EQ(doc.pageCount(), 1);
    EXPECT_EQ(doc.currentPageIndex(), 0);
    try {
        doc.setPageCount(26);
        ADD_FAILURE();
    } catch (const DocumentError &e) {
        EXPECT_STREQ(e.what(), "Invalid page count");
    }
    doc.setPageCount(25);
    EXPECT_EQ(doc.pageCount(), 25);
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
    doc.deletePage(2);
    EXPECT_EQ(doc.currentPageIndex(), 1);
    doc.setCurrentPageIndex(0);
    doc.deletePage(0);
    EXPECT_EQ(doc.currentPageIndex(), 0);
}

TEST(DocumentModel, ScreenAndDocumentCoordinatesAreInverse)
{
    Document doc;
    doc.setClientSize(800, 600);
    doc.zoomToWidth();
    const float s = doc.screenDpm();
    EXPECT_NEAR(s, (800 - 23) / 210.0f, 1e-4);
    // The page sits ten pixels into the scroll area.
    const DocPoint corner = doc.docToScreen({doc.page(0)->docLeft(), doc.page(0)->docTop()});
    EXPECT_NEAR(corner.x, 10, 1e-3);
    EXPECT_NEAR(doc.virtualWidth(), 210 * s + 20, 1e-2);
    doc.setScrollPosition(40, 70);
    EXPECT_FLOAT_EQ(doc.windowLeft(), 0); // the page fits the width: no sideways scrolling
    EXPECT_NEAR(doc.windowTop(), 70 / s, 1e-4);
    const DocPoint p{37.5f, 12.25f};
    const DocPoint back = doc.screenToDoc(doc.docToScreen(p));
    EXPECT_NEAR(back.x, p.x, 1e-4);
    EXPECT_NEAR(back.y, p.y, 1e-4);
}

TEST(DocumentModel, ZoomFollowsWidthOnlyAtOneHundredPercent)
{
    Document doc;
    doc.setClientSize(400, 300);
    doc.zoomToWidth();
    const float fit = doc.screenDpm();
    doc.setClientSize(823, 300);
    EXPECT_NEAR(doc.screenDpm(), 800 / 210.0f, 1e-4);
    doc.setZoomPercent(150);
    EXPECT_NEAR(doc.screenDpm(), 1.5f * 800 / 210.0f, 1e-3);
    doc.setClientSize(400, 300);
    EXPECT_NEAR(doc.screenDpm(), 1.5f * 800 / 210.0f, 1e-3);
    doc.zoomToPage();
    EXPECT_NEAR(doc.screenDpm(), (300 - 23) / 297.0f, 1e-4);
    EXPECT_LT(doc.screenDpm(), fit);
}

TEST(DocumentModel, NotificationsInsideABracketArriveOnceWithoutAShape)
{
    test::registerTestShapes();
    Document doc;
    std::vector<Shape *> changed;
    doc.onShapeChanged = [&](Shape *s) { changed.push_back(s); };
    auto shape = std::make_unique<test::RectTestShape>();
    auto &s = *shape;
    doc.addShape(std::move(shape));
    changed.clear();
    doc.beginUpdate();
    s.setDocLeft(5);
    s.setDocTop(6);
    EXPECT_TRUE(changed.empty());
    doc.endUpdate();
    ASSERT_EQ(changed.size(), 1u);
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
    doc.setClientSize(233, 300);
    doc.zoomToWidth(); // 1 pixel per millimetre, page at (10, 10)
    auto shape = std::make_unique<test::RectTestShape>();
    shape->setBounds(50, 50, 20, 20);
    shape->fill = 0xFF00FF00;
    doc.addShape(std::move(shape));
    const Bitmap32 view = doc.paintPage({0, 0, 233, 300});
    EXPECT_EQ(view.pixel(5, 5), 0xFF0000FFu);
    EXPECT_EQ(view.pixel(30, 30), 0xFFFFFFFFu);
    EXPECT_EQ(view.pixel(70, 70), 0xFF00FF00u);
    const Bitmap32 part = doc.paintPage({60, 60, 100, 100});
    EXPECT_EQ(part.pixel(10, 10), 0xFF00FF00u);
}

TEST(DocumentModel, NewDocumentRestoresDefaultsWithoutPages)
{
    Document doc;
    doc.setDefaultMarginLeft(2);
    doc.setThumbnailSize(10, 10);
    doc.newDocument();
    EXPECT_EQ(doc.pageCount(), 0);
    EXPECT_FLOAT_EQ(doc.defaultMarginLeft(), 10);
    EXPECT_EQ(doc.thumbnailWidth(), 80);
    EXPECT_TRUE(doc.isModified());
    doc.setDefaultPageWidth(100);
    doc.addPage();
    EXPECT_FLOAT_EQ(doc.page(0)->docWidth(), 100);
    doc.setDefaultPageHeight(50);
    EXPECT_FLOAT_EQ(doc.page(0)->docHeight(), 50);
}

} // namespace
} // namespace vellora
