// The document view in a real Qt window (offscreen): mouse and keys go in as Qt events,
// the model is checked afterwards.
#include "edit/edit_controller.h"
#include "model/clipboard.h"
#include "model/document.h"
#include "model/page.h"
#include "shapes/polygon_shape_kinds.h"
#include "shapes/text/text_shape.h"
#include "shell/document_view.h"
#include "shell/qt_environment.h"
#include "support/cli_runner.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace vellora {
namespace {

// Sets up a document, its controller and a shown view for each test. Members are destroyed in
// reverse order, so the view goes first, while the controller and the document it was built on
// still exist.
struct ViewFixture : ::testing::Test {
    ViewFixture()
    {
        // Qt needs its application object before the first widget, so this comes before the view
        // is made.
        application();
        doc.setClipboard(&clipboard);
        view = std::make_unique<DocumentView>(doc, controller);
        view->resize(800, 600);
        view->show();
        // Delivers the pending show and resize events, so the viewport has its real size when
        // syncFromModel runs.
        QApplication::processEvents();
        view->syncFromModel();
    }

    RectangleShape &addRect(float left, float top, float w, float h)
    {
        auto r = std::make_unique<RectangleShape>();
        r->setDocBounds(left, top, w, h, 0);
        // The reference is taken before the pointer is moved away. It stays valid because the move
        // hands over ownership and leaves the rectangle at its address.
        RectangleShape &ref = *r;
        doc.addShape(std::move(r));
        return ref;
    }

    // Goes from shape coordinates through document millimetres to viewport pixels, rounded to
    // whole pixels as a mouse would report them. The result holds only for the current zoom and
    // size.
    QPoint at(const Shape &s, float x, float y) const
    {
        const WindowPoint p = doc.docToScreen(s.localToDoc({x, y}));
        return QPoint(qRound(p.x), qRound(p.y));
    }
    // Turns a pixel distance into millimetres at the current scale: at 4 pixels per millimetre, 74
    // pixels are 18.5.
    float mm(int pixels) const { return float(pixels) / doc.view().screenDpm(); }

    // `button` is the one that changed and `held` the state after the event. A press therefore
    // names the left button twice, a move has no button but one held, and a release holds none.
    // The event is handled before send returns.
    void send(QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons held,
              Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QWidget *vp = view->viewport();
        QMouseEvent e(type, QPointF(p), vp->mapToGlobal(QPointF(p)), button, held, mods);
        QApplication::sendEvent(vp, &e);
    }
    void dragMouse(QPoint from, QPoint to, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, mods);
        // The way is split into two moves, so the tests also cover a drag that is updated on its
        // way.
        const QPoint mid = (from + to) / 2;
        send(QEvent::MouseMove, mid, Qt::NoButton, Qt::LeftButton, mods);
        send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, mods);
        send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, mods);
    }

    Document doc;
    MemoryClipboard clipboard;
    EditController controller{doc};
    std::unique_ptr<DocumentView> view;
};

TEST_F(ViewFixture, DraggingARectangleMovesItByThePixelsInMillimetres)
{
    RectangleShape &r = addRect(40, 40, 30, 20);
    // (15, 10) is the centre of the 30 by 20 rectangle, away from the corners, where a drag would
    // resize.
    const QPoint from = at(r, 15, 10);
    const QPoint to = from + QPoint(74, -37);
    dragMouse(from, to);
    EXPECT_NEAR(r.docLeft(), 40 + mm(74), 1e-2);
    EXPECT_NEAR(r.docTop(), 40 - mm(37), 1e-2);
    EXPECT_TRUE(r.isSelected());
    // One undo has to bring back both coordinates, so the press, both moves and the release count
    // as one step.
    doc.undo();
    EXPECT_NEAR(r.docLeft(), 40, 1e-3);
    EXPECT_NEAR(r.docTop(), 40, 1e-3);
}

TEST_F(ViewFixture, DraggingTheBottomRightCornerResizes)
{
    RectangleShape &r = addRect(40, 40, 30, 20);
    r.select(true);
    const QPoint corner = at(r, 30, 20);
    dragMouse(corner, corner + QPoint(37, 19));
    EXPECT_NEAR(r.docLeft(), 40, 1e-3);
    EXPECT_NEAR(r.docWidth(), 30 + mm(37), 2e-2);
    EXPECT_NEAR(r.docHeight(), 20 + mm(19), 2e-2);
}

TEST_F(ViewFixture, TextIsEditedInPlaceByTypingAndUndoneInOneStep)
{
    auto owned = std::make_unique<TextShape>();
    TextShape &t = *owned;
    t.setText(u"Hello");
    t.setPosition(30, 30);
    doc.addShape(std::move(owned));
    // The click point comes from the text's own size, which depends on its contents.
    const QPoint inside = at(t, t.docWidth() / 2, t.docHeight() / 2);
    // Qt reports a double click as press, release, double click, release; the second press is
    // replaced by the double click event.
    send(QEvent::MouseButtonPress, inside, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, inside, Qt::LeftButton, Qt::NoButton);
    send(QEvent::MouseButtonDblClick, inside, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, inside, Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(controller.state(), EditState::Editing);
    // Typing replaces the whole old text: the eight characters less the one taken by Backspace
    // leave "Good da", and Return ends the editing.
    QTest::keyClicks(view.get(), QStringLiteral("Good day"));
    QTest::keyClick(view.get(), Qt::Key_Backspace);
    QTest::keyClick(view.get(), Qt::Key_Return);
    EXPECT_EQ(controller.state(), EditState::Idle);
    EXPECT_EQ(t.text(), u"Good da");
    doc.undo();
    EXPECT_EQ(t.text(), u"Hello");
}

TEST_F(ViewFixture, ZoomOfAHundredPercentRefitsOnWideningAndOneHundredFiftyDoesNot)
{
    const float before = doc.view().screenDpm();
    view->resize(1000, 600);
    QApplication::processEvents();
    const float wider = doc.view().screenDpm();
    // The width grows by 1000/800 = 1.25 at the same height. The limit of 1.2 leaves room for
    // borders that don't grow along.
    EXPECT_GT(wider, before * 1.2f);

    doc.view().setZoomPercent(150);
    view->syncFromModel();
    const float zoomed = doc.view().screenDpm();
    view->resize(1200, 600);
    QApplication::processEvents();
    EXPECT_FLOAT_EQ(doc.view().screenDpm(), zoomed);

    // Ctrl and the wheel zoom in by a tenth.
    QWidget *vp = view->viewport();
    // An angle delta of 120 is one notch of an ordinary wheel, so 150 percent becomes 165.
    QWheelEvent wheel(QPointF(100, 100), vp->mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(vp, &wheel);
    EXPECT_NEAR(doc.view().screenDpm(), zoomed * 1.1f, 1e-3);
    EXPECT_NEAR(doc.view().zoomPercent(), 165, 1e-2);
}

TEST_F(ViewFixture, TheViewPaintsThePageAndTheHandlesOfTheSelection)
{
    RectangleShape &r = addRect(40, 40, 30, 20);
    r.setFillColor(rgbColor(255, 0, 0));
    r.select(true);
    const QImage shot = view->viewport()->grab().toImage();
    const QPoint middle = at(r, 15, 10);
    EXPECT_EQ(shot.pixelColor(middle).red(), 255);
    EXPECT_EQ(shot.pixelColor(middle).green(), 0);
    // The default painter's corner handle: a white disc ringed in black.
    const QPoint corner = at(r, 0, 0);
    EXPECT_EQ(shot.pixelColor(corner), QColor(Qt::white));
}

TEST_F(ViewFixture, AnErrorInsideAnEventBecomesAMessageAndChangesNothing)
{
    RectangleShape &r = addRect(40, 40, 30, 20);
    r.select(true);
    QSignalSpy errors(view.get(), &DocumentView::errorOccurred);
    // While the document is busy, Delete must end in the signal and leave the shape. The same key
    // after endBusy shows that the view still works after an error.
    doc.beginBusy();
    QTest::keyClick(view.get(), Qt::Key_Delete);
    doc.endBusy();
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.at(0).at(0).toString(), QStringLiteral("Threading error (working already)"));
    EXPECT_EQ(doc.shapeCount(), 1);
    QTest::keyClick(view.get(), Qt::Key_Delete);
    EXPECT_EQ(doc.shapeCount(), 0);
}

TEST(EditorProgram, WithoutADisplayItSaysSoInOneLineAndFails)
{
    // The variables are passed empty, so the display or Qt platform of the test run doesn't decide
    // the outcome.
    const test::CliRun run = test::runProgram(VELLORA_EDITOR_PATH, {VELLORA_RESOURCES_DIR "/samples/text-card.vlx"},
                                              {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "vellora: no display to open a window on (DISPLAY and WAYLAND_DISPLAY are not set)\n");
    EXPECT_TRUE(run.out.empty());
}

} // namespace
} // namespace vellora
