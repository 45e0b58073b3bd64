/*
 * Drives the edit controller as a window would, through mouse, key and timer calls, and checks the
 * shapes, the selection, the undo stack, the cursor and the drawn pixels afterwards. Tests name
 * positions in millimetres, on the page or within a shape, and the fixture turns them into window
 * points through the document's view. Time is a plain number that a test advances by hand, so
 * pauses need no waiting. A press, moves with the button held and a release form one gesture, and
 * the shape takes its new bounds at the release. The last tests compare frames that the view
 * renderer updated piece by piece with complete redraws.
 */
#include "edit/document_commands.h"
#include "edit/drag_arithmetic.h"
#include "edit/edit_controller.h"
#include "edit/view_renderer.h"
#include "effects/shadow_frame_effects.h"
#include "model/clipboard.h"
#include "model/document.h"
#include "model/effect_shape.h"
#include "model/page.h"
#include "model/vlx_file.h"
#include "shapes/group_shape.h"
#include "shapes/lines/line_shape.h"
#include "shapes/polygon_shape_kinds.h"
#include "shapes/text/text_shape.h"

#include "frame_compare.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vellora {
namespace {

// A document on an 800 x 600 view at the width fit, with the controller on top of it.
struct EditFixture : ::testing::Test {
    EditFixture() : ctl(doc)
    {
        doc.setClipboard(&clipboard);
        doc.view().setClientSize(800, 600);
        doc.view().zoomToWidth();
        // The document reads the fixture's own counter, so time stands still until a test adds to
        // clock.
        doc.setClock([this] { return clock; });
        ctl.setHotzoneGeometry(800, 600, 804);
    }

    RectangleShape &addRect(float left, float top, float w, float h, float angle = 0)
    {
        auto r = std::make_unique<RectangleShape>();
        r->setDocBounds(left, top, w, h, angle);
        // The document owns the shape after addShape, so the reference is taken first; it is
        // usable as long as the shape stays in the document.
        RectangleShape &ref = *r;
        doc.addShape(std::move(r));
        return ref;
    }

    // Window point of a page point (mm from the page's corner).
    WindowPoint at(float x, float y) const
    {
        const Page &p = *doc.currentPage();
        return doc.docToScreen(p.localToParent({x, y}));
    }
    // Goes through the shape's own position and angle at the moment of the call, so the same x and
    // y give another window point once the shape has moved or turned.
    WindowPoint local(const Shape &s, float x, float y) const { return doc.docToScreen(s.localToDoc({x, y})); }
    float px(float mm) const { return mm * doc.view().screenDpm(); }

    void drag(WindowPoint from, WindowPoint to, std::uint32_t mods = 0)
    {
        // The moves carry ssLeft because the button is down, while press and release name the
        // button in their first argument. Modifiers such as ssCtrl are held through the whole
        // gesture.
        ctl.mouseDown(MouseButton::Left, mods, from);
        // Through a midpoint, as a hand would.
        ctl.mouseMove(mods | ssLeft, {(from.x + to.x) / 2, (from.y + to.y) / 2});
        ctl.mouseMove(mods | ssLeft, to);
        ctl.mouseUp(MouseButton::Left, mods, to);
    }

    std::int64_t clock = 1000;
    Document doc;
    MemoryClipboard clipboard;
    // Declared after doc because the constructor binds to it, and members are built in the order
    // of declaration.
    EditController ctl;
};

TEST(DragArithmetic, ResizeCursorTurnsWithTheShape)
{
    // The eight resize handles lie 45 degrees apart, so the shown one changes half-way, at 22.5:
    // 22 degrees still gives hkTopLeft, 23 gives hkLeft. Angles run counter-clockwise on screen,
    // which takes the top left corner to the bottom left at 90. Body and rotation handle do not
    // turn.
    struct Case {
        HandleKind kind;
        float angle;
        HandleKind shown;
    } cases[] = {
        {hkTopLeft, 0, hkTopLeft}, {hkTopLeft, 90, hkBottomLeft}, {hkTopLeft, 22, hkTopLeft},
        {hkTopLeft, 23, hkLeft},   {hkTop, 180, hkBottom},        {hkRight, 270, hkBottom},
        {hkTopRight, 45, hkTop},   {hkBody, 90, hkBody},          {hkRotate, 90, hkRotate},
    };
    for (const Case &c : cases)
        EXPECT_EQ(turnedResizeKind(c.kind, c.angle), c.shown) << c.kind << " at " << c.angle;
}

TEST(DragArithmetic, RotationSnapsToTheStepUnlessAltToggles)
{
    // The resulting angle is snapped, not the amount turned: from 30 by 20 is 50, which goes to 45
    // with a step of 45, so the turn is 15. Alt switches a set step off, and with no step set it
    // brings in one of 5 degrees: 10 + 3.4 = 13.4 goes to 15, a turn of 5.
    struct Case {
        float step;
        bool alt;
        float from, by, expected;
    } cases[] = {
        {15, false, 0, 20, 15}, {15, true, 0, 20, 20},   {0, true, 0, 22, 20},     {0, false, 0, 22, 22},
        {0, true, 10, 3.4f, 5}, {45, false, 30, 20, 15}, {90, false, 0, -50, -90},
    };
    for (const Case &c : cases) {
        DragSettings s;
        s.stepAngle = c.step;
        s.altLatched = c.alt;
        EXPECT_NEAR(c.from + snapRotation(c.from, c.by, s), c.from + c.expected, 1e-4)
            << "step " << c.step << " alt " << c.alt << " from " << c.from << " by " << c.by;
    }
}

TEST_F(EditFixture, DraggingEachHandleGivesTheExpectedBox)
{
    // The edge opposite the handle stays put. Pulling the left edge 50 mm to the right would leave
    // a width of 40 - 50 = -10; it is held at 1 mm, and with the right edge still at 60 the left
    // one ends at 59. A side handle ignores movement along its own edge, as the 7 mm in the
    // hkRight case show.
    struct Case {
        HandleKind kind;
        float angle;
        DocPoint delta; // page mm
        float left, top, width, height;
    } cases[] = {
        {hkBody, 0, {5, -3}, 25, 17, 40, 20},
        {hkRight, 0, {10, 7}, 20, 20, 50, 20},
        {hkLeft, 0, {50, 0}, 59, 20, 1, 20}, // the minimum size, not -10 mm
        {hkBottomRight, 0, {-5, 10}, 20, 20, 35, 30},
        {hkTopLeft, 0, {5, 5}, 25, 25, 35, 15},
        {hkTop, 0, {0, 30}, 20, 39, 40, 1}, // the top stops a millimetre above the bottom
        // At 90 degrees the shape's x axis points up the page: a drag 10 mm up widens it.
        {hkRight, 90, {0, -10}, 20, 20, 50, 20},
    };
    for (const Case &c : cases) {
        RectangleShape &r = addRect(20, 20, 40, 20, c.angle);
        // Tracking records the pending drag and applyDrag() turns it into new bounds, so the two
        // are called in this order.
        trackDrag(r, c.kind, -1, c.delta, {});
        r.applyDrag();
        EXPECT_NEAR(r.docLeft(), c.left, 1e-3) << c.kind;
        EXPECT_NEAR(r.docTop(), c.top, 1e-3) << c.kind;
        EXPECT_NEAR(r.docWidth(), c.width, 1e-3) << c.kind;
        EXPECT_NEAR(r.docHeight(), c.height, 1e-3) << c.kind;
        EXPECT_NEAR(r.docAngle(), c.angle, 1e-3) << c.kind;
    }
}

TEST_F(EditFixture, TheRotationHandleFollowsTheMouse)
{
    RectangleShape &r = addRect(50, 50, 40, 20);
    r.select(true);
    // The rotation handle sits 3 mm above the top edge's middle; move it to the right of the
    // centre: the top edge turns to face right, a quarter turn clockwise on screen.
    const WindowPoint handle = local(r, 20, -3);
    ASSERT_EQ(r.handleAt(handle), hkRotate);
    // The target lies level with the centre and to its right, so the top edge turns from facing up
    // to facing right. Angles count counter-clockwise, so a quarter turn clockwise reads as 270.
    drag(handle, local(r, 60, 10));
    EXPECT_NEAR(r.docAngle(), 270, 0.5);
    // The centre stays where it was.
    const DocPoint c = r.localToDoc({20, 10});
    // The shape began at (50, 50) and measures 40 x 20, so its centre was at (70, 60) on the page.
    // localToParent brings that into the document coordinates that localToDoc returns.
    const DocPoint expected = doc.currentPage()->localToParent({70, 60});
    EXPECT_NEAR(c.x, expected.x, 1e-2);
    EXPECT_NEAR(c.y, expected.y, 1e-2);
}

TEST_F(EditFixture, HandlesOfTheDefaultPainterAndTheirPermissions)
{
    RectangleShape &r = addRect(50, 50, 40, 20);
    r.select(true);
    // Handle positions in the shape's own millimetres: corners and edge middles of a 40 x 20 box,
    // and the rotation handle 3 mm above the top.
    struct Case {
        DocPoint local;
        HandleKind kind;
    } cases[] = {{{0, 0}, hkTopLeft},     {{20, 0}, hkTop},          {{40, 0}, hkTopRight},
                 {{40, 10}, hkRight},     {{40, 20}, hkBottomRight}, {{20, 20}, hkBottom},
                 {{0, 20}, hkBottomLeft}, {{0, 10}, hkLeft},         {{20, -3}, hkRotate}};
    for (const Case &c : cases)
        EXPECT_EQ(r.handleAt(local(r, c.local.x, c.local.y)), c.kind) << c.kind;
    // The rotation handle is drawn lime on its stem; without AllowRotate neither is drawn.
    auto limePixels = [&] {
        // A new white canvas for each count, so every pixel of another colour comes from
        // paintSelection.
        Bitmap32 canvas(800, 600);
        canvas.clear(0xFFFFFFFF);
        r.paintSelection(canvas);
        int lime = 0, stem = 0;
        // Half-way up the 3 mm between the top edge and the handle, where the stem alone is drawn.
        // The check covers three pixels side by side to allow for rounding.
        const WindowPoint top = local(r, 20, -1.5f);
        for (int y = 0; y < canvas.height(); ++y)
            for (int x = 0; x < canvas.width(); ++x)
                lime += canvas.pixel(x, y) == 0xFF00FF00u;
        for (int dx = -1; dx <= 1; ++dx)
            stem += canvas.pixel(int(top.x) + dx, int(top.y)) != 0xFFFFFFFFu;
        return std::pair{lime, stem};
    };
    EXPECT_GT(limePixels().first, 0);
    EXPECT_GT(limePixels().second, 0);
    r.setAllowRotate(false);
    EXPECT_EQ(limePixels(), std::pair(0, 0));
    // The permission governs hit testing as well as drawing, so a handle that is not shown cannot
    // be grabbed either.
    EXPECT_EQ(r.handleAt(local(r, 20, -3)), hkNone);
    r.setAllowResize(false);
    EXPECT_EQ(r.handleAt(local(r, 0, 0)), hkNone);
    // The stippled painter's edges can be grabbed between the corners.
    doc.setHandlePainterType(hpStippleHandle);
    RectangleShape &s = addRect(10, 120, 40, 20);
    s.select(true);
    EXPECT_EQ(s.handleAt(local(s, 0, 10)), hkLeft);
    EXPECT_EQ(s.handleAt(local(s, 20, 20)), hkBottom);
    // The right edge is at 40, so this point lies 1.2 mm outside the shape. With this painter,
    // that is a place to rotate from.
    EXPECT_EQ(s.handleAt(local(s, 41.2f, 10)), hkRotate);
    r.select(false);
    EXPECT_EQ(r.handleAt(local(r, 20, -3)), hkNone) << "only a selected shape has handles";
}

TEST_F(EditFixture, HoverCursorOverACornerOfATurnedShape)
{
    RectangleShape &r = addRect(80, 80, 40, 20, 90);
    r.select(true);
    ctl.mouseMove(0, local(r, 0, 0));
    // At 90 degrees the shape's own top left corner sits at the bottom left on screen, so the
    // cursor shows the other diagonal than it would on an upright shape.
    EXPECT_EQ(ctl.cursor(), CursorId::SizeNESW);
    ctl.mouseMove(0, local(r, 20, 10));
    EXPECT_EQ(ctl.cursor(), CursorId::HandPoint);
    ctl.mouseMove(0, local(r, 20, -3));
    EXPECT_EQ(ctl.cursor(), CursorId::Rotate);
    ctl.mouseMove(0, at(5, 280));
    EXPECT_EQ(ctl.cursor(), CursorId::Default);
}

TEST_F(EditFixture, TooltipsWaitTheirPauseAndComeSoonerFromShapeToShape)
{
    RectangleShape &a = addRect(20, 20, 20, 20);
    RectangleShape &b = addRect(60, 20, 20, 20);
    RectangleShape &quiet = addRect(100, 20, 20, 20);
    a.setHint("Logo");
    a.setShowHint(true);
    // No hint text is set for b, so its name serves as the text, as the second request below
    // shows.
    b.setName("Frame");
    b.setParentShowHint(true); // follows the view's own switch, which is on
    std::vector<HintRequest> shown;
    int hidden = 0;
    ctl.onShowHint.connect([&](const HintRequest &r) { shown.push_back(r); });
    ctl.onHideHint.connect([&] { ++hidden; });
    ctl.mouseMove(0, local(a, 10, 10));
    ctl.mouseMove(0, local(a, 11, 10)); // resting on the same shape asks nothing new
    ctl.mouseMove(0, local(b, 10, 10));
    ctl.mouseMove(0, local(quiet, 10, 10)); // no hint switch: nothing shown
    ctl.mouseMove(0, at(150, 250));
    // Five moves lead to two requests, one for a and one for b. The first waits the full 500 ms;
    // the second follows straight from another shape and waits 50.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "Logo");
    EXPECT_EQ(shown[0].delayMs, 500);
    EXPECT_EQ(shown[0].hideAfterMs, 2500);
    EXPECT_EQ(shown[1].text, "Frame");
    EXPECT_EQ(shown[1].delayMs, 50);
    EXPECT_GE(hidden, 2);
}

TEST_F(EditFixture, ADragStartsBeyondThreePixels)
{
    RectangleShape &r = addRect(50, 50, 40, 20);
    // Two pixels stay a click and four become a drag. Both end in Idle at the release.
    for (float distance : {2.0f, 4.0f}) {
        const WindowPoint p = local(r, 20, 10);
        ctl.mouseDown(MouseButton::Left, 0, p);
        ctl.mouseMove(ssLeft, {p.x + distance, p.y});
        EXPECT_EQ(ctl.state(), distance > 3 ? EditState::Dragging : EditState::Idle) << distance;
        ctl.mouseUp(MouseButton::Left, 0, {p.x + distance, p.y});
        EXPECT_EQ(ctl.state(), EditState::Idle);
    }
    EXPECT_TRUE(r.isSelected());
}

TEST_F(EditFixture, TheLiveOutlineFollowsTheDrag)
{
    RectangleShape &r = addRect(50, 50, 40, 20);
    const WindowPoint p = local(r, 20, 10);
    ctl.mouseDown(MouseButton::Left, 0, p);
    // The button is still down, so the drag is live when the overlay is drawn.
    ctl.mouseMove(ssLeft, {p.x + 40, p.y + 30});
    Bitmap32 canvas(800, 600);
    canvas.clear(0xFFFFFFFF);
    ctl.overlay(canvas);
    auto darkNear = [&](WindowPoint q) {
        // Looks at a block of 3 x 3 pixels, since rounding may put a thin line one pixel off.
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (canvas.pixelS(int(q.x) + dx, int(q.y) + dy) == 0xFF000000u)
                    return true;
        return false;
    };
    const WindowPoint edge = local(r, 20, 0);
    EXPECT_TRUE(darkNear({edge.x + 40, edge.y + 30})) << "the outline where the shape will go";
    EXPECT_FALSE(darkNear(edge)) << "nothing left where it was";
    EXPECT_NEAR(r.docLeft(), 50, 1e-4) << "the shape itself waits for the release";
    ctl.mouseUp(MouseButton::Left, 0, {p.x + 40, p.y + 30});
}

TEST_F(EditFixture, MovingAShapeIsOneUndoStep)
{
    RectangleShape &r = addRect(50, 50, 40, 20);
    // The count is compared with its value from before the drag, because adding the shape may have
    // left records of its own.
    const int before = doc.undoStack().undoCount();
    // The grabbed point goes from (20, 10) to (32, 17), so the shape moves by 12 and 7 mm, to 62
    // and 57.
    drag(local(r, 20, 10), local(r, 32, 17));
    EXPECT_NEAR(r.docLeft(), 62, 1e-3);
    EXPECT_NEAR(r.docTop(), 57, 1e-3);
    EXPECT_GT(doc.undoStack().undoCount(), before);
    doc.undo();
    EXPECT_NEAR(r.docLeft(), 50, 1e-3);
    EXPECT_NEAR(r.docTop(), 50, 1e-3);
}

TEST_F(EditFixture, ShiftKeepsAMoveOnOneAxisAndSnappingFollowsTheGridXorAlt)
{
    RectangleShape &r = addRect(50, 50, 40, 20);
    // The mouse goes 12 mm across and 4 mm down; the larger distance picks the axis and the
    // smaller one is dropped.
    drag(local(r, 20, 10), local(r, 32, 14), ssShift);
    EXPECT_NEAR(r.docLeft(), 62, 1e-3);
    EXPECT_NEAR(r.docTop(), 50, 1e-3);

    doc.setSnapToGrid(true); // 5 mm grid
    // The two mouse points are snapped, and the shape moves by their difference: 70.4 to 78.1
    // becomes 70 to 80, a move of 10. The shape goes from 62 to 72 and so does not itself land on
    // a grid line.
    const WindowPoint from = at(70.4f, 60.3f), to = at(78.1f, 66.2f);
    drag(from, to);
    EXPECT_NEAR(r.docLeft(), 72, 1e-3) << "70 -> 80 on the grid";
    EXPECT_NEAR(r.docTop(), 55, 1e-3) << "60 -> 65 on the grid";
    drag(at(80.0f, 60.0f), at(83.0f, 61.5f), ssAlt); // Alt turns the grid off again
    EXPECT_NEAR(r.docLeft(), 75, 2e-2);
    EXPECT_NEAR(r.docTop(), 56.5f, 2e-2);
}

TEST_F(EditFixture, CtrlDragDuplicatesAsOneUndoStep)
{
    RectangleShape &a = addRect(50, 50, 40, 20);
    RectangleShape &b = addRect(100, 50, 20, 20);
    a.select(true);
    b.select(true);
    // The drag goes 30 mm down, so the copies end at 50 + 30 = 80. They take over the selection,
    // and the originals stay unselected where they were.
    drag(local(a, 20, 10), local(a, 20, 40), ssCtrl);
    ASSERT_EQ(doc.shapeCount(), 4);
    EXPECT_FALSE(a.isSelected());
    EXPECT_NEAR(a.docTop(), 50, 1e-3) << "the originals stay";
    EXPECT_EQ(doc.selectionCount(), 2);
    EXPECT_NEAR(doc.selected(0)->docTop(), 80, 1e-3);
    EXPECT_NEAR(doc.selected(1)->docLeft(), 100, 1e-3);
    EXPECT_NEAR(doc.selected(1)->docTop(), 80, 1e-3);
    // Adding two shapes and moving them must share one record, or this undo would leave a copy
    // behind.
    doc.undo(); // one user action
    EXPECT_EQ(doc.shapeCount(), 2);
    EXPECT_NEAR(a.docTop(), 50, 1e-3);
}

TEST_F(EditFixture, RubberBandSelectsWhatItTouchesByEitherMethod)
{
    RectangleShape &a = addRect(20, 20, 20, 20);
    RectangleShape &b = addRect(60, 20, 20, 20);
    RectangleShape &c = addRect(20, 100, 20, 20);
    // The same band is started by a plain drag in one method and by a Ctrl drag in the other. The
    // selection is cleared in between, so the second pass cannot succeed on the results of the
    // first.
    for (MultiSelectMethodType method : {msmSimple, msmCtrl}) {
        doc.setMultiSelectMethod(method);
        doc.clearSelection();
        // From empty space left of a to the middle of b: touches a and b, not c.
        const std::uint32_t mods = method == msmCtrl ? ssCtrl : 0;
        drag(at(10, 10), at(70, 30), mods);
        EXPECT_TRUE(a.isSelected()) << int(method);
        EXPECT_TRUE(b.isSelected()) << int(method);
        EXPECT_FALSE(c.isSelected()) << int(method);
        EXPECT_EQ(doc.focusShape(), &a);
    }
    // msmCtrl: a plain press on empty space clears the selection and starts no band.
    ctl.mouseDown(MouseButton::Left, 0, at(150, 250));
    EXPECT_EQ(ctl.state(), EditState::Idle);
    // The last pass left a and b selected, so a count of 0 shows that the press itself cleared
    // them.
    EXPECT_EQ(doc.selectionCount(), 0);
    ctl.mouseUp(MouseButton::Left, 0, at(150, 250));
}

TEST_F(EditFixture, ShiftClickTogglesAndAClickReplacesTheSelection)
{
    RectangleShape &a = addRect(20, 20, 20, 20);
    RectangleShape &b = addRect(60, 20, 20, 20);
    auto click = [&](WindowPoint p, std::uint32_t mods) {
        ctl.mouseDown(MouseButton::Left, mods, p);
        ctl.mouseUp(MouseButton::Left, mods, p);
    };
    click(local(a, 10, 10), 0);
    click(local(b, 10, 10), ssShift);
    EXPECT_TRUE(a.isSelected());
    EXPECT_TRUE(b.isSelected());
    EXPECT_EQ(doc.focusShape(), &b);
    // A second Shift click takes the shape out again, which leaves b alone selected. The plain
    // click after it must then both add a and drop b.
    click(local(a, 10, 10), ssShift);
    EXPECT_FALSE(a.isSelected());
    click(local(a, 10, 10), 0);
    EXPECT_TRUE(a.isSelected());
    EXPECT_FALSE(b.isSelected());
}

TEST_F(EditFixture, ABodyDragIsRefusedWhenAnySelectedShapeMayNotMove)
{
    RectangleShape &a = addRect(20, 20, 20, 20);
    RectangleShape &b = addRect(60, 20, 20, 20);
    // The drag grabs a, which may move by itself. The refusal comes from b, because a body drag
    // moves the whole selection.
    b.setAllowMove(false);
    a.select(true);
    b.select(true);
    drag(local(a, 10, 10), local(a, 30, 10));
    EXPECT_NEAR(a.docLeft(), 20, 1e-3);
}

TEST_F(EditFixture, InsertingByFrameAndByClick)
{
    std::vector<Shape *> closed;
    // Connected before the first insertion, so it collects one entry per insertion: two shapes
    // and, for the cancelled one, a null pointer.
    doc.onShapeInsertClosed.connect([&](Shape *s) { closed.push_back(s); });
    auto frame = std::make_unique<EllipseShape>();
    ctl.beginInsert(std::move(frame), true);
    EXPECT_EQ(ctl.state(), EditState::InsertPending);
    // The drag runs left and down, so the corners must be put in order: left 10, top 40, and 20 mm
    // each way.
    drag(at(30, 40), at(10, 60)); // any direction
    ASSERT_EQ(doc.shapeCount(), 1);
    Shape &e = *doc.shape(0);
    EXPECT_NEAR(e.docLeft(), 10, 1e-2);
    EXPECT_NEAR(e.docTop(), 40, 1e-2);
    EXPECT_NEAR(e.docWidth(), 20, 1e-2);
    EXPECT_NEAR(e.docHeight(), 20, 1e-2);
    EXPECT_TRUE(e.isSelected());

    auto byClick = std::make_unique<RectangleShape>();
    byClick->setSize(30, 12);
    // With false the shape keeps the size it came with, and the click places its top left corner.
    // With true, as above, the dragged frame sets position and size.
    ctl.beginInsert(std::move(byClick), false);
    // Starting an insertion clears the selection, here the ellipse that was selected when its own
    // insertion finished.
    EXPECT_FALSE(e.isSelected());
    ctl.mouseDown(MouseButton::Left, 0, at(100, 100));
    ctl.mouseUp(MouseButton::Left, 0, at(100, 100));
    ASSERT_EQ(doc.shapeCount(), 2);
    EXPECT_NEAR(doc.shape(1)->docLeft(), 100, 1e-2);
    EXPECT_NEAR(doc.shape(1)->docWidth(), 30, 1e-2);

    ctl.beginInsert(std::make_unique<RectangleShape>(), true);
    EXPECT_TRUE(ctl.keyDown(kKeyEscape, 0));
    EXPECT_EQ(doc.shapeCount(), 2);
    ASSERT_EQ(closed.size(), 3u);
    EXPECT_EQ(closed[2], nullptr) << "a cancelled insertion closes with no shape";
}

TEST_F(EditFixture, EscapeCancelsADragUnapplied)
{
    RectangleShape &r = addRect(50, 50, 40, 20);
    const WindowPoint p = local(r, 20, 10);
    ctl.mouseDown(MouseButton::Left, 0, p);
    ctl.mouseMove(ssLeft, {p.x + 40, p.y});
    ASSERT_EQ(ctl.state(), EditState::Dragging);
    EXPECT_TRUE(ctl.keyDown(kKeyEscape, 0));
    // The button is still down when Escape ends the drag, so a release follows and must not apply
    // the abandoned move.
    ctl.mouseUp(MouseButton::Left, 0, {p.x + 40, p.y});
    EXPECT_NEAR(r.docLeft(), 50, 1e-3);

    // So does turning the document read-only in the middle of a drag.
    ctl.mouseDown(MouseButton::Left, 0, p);
    ctl.mouseMove(ssLeft, {p.x + 40, p.y});
    ASSERT_EQ(ctl.state(), EditState::Dragging);
    // The next mouse event finds the document read-only and the drag is dropped; the release after
    // it changes nothing.
    doc.setReadOnly(true);
    ctl.mouseMove(ssLeft, {p.x + 60, p.y});
    ctl.mouseUp(MouseButton::Left, 0, {p.x + 60, p.y});
    EXPECT_EQ(ctl.state(), EditState::Idle);
    EXPECT_NEAR(r.docLeft(), 50, 1e-3);
}

TEST_F(EditFixture, KeysDeleteNudgeAndTheClipboard)
{
    RectangleShape &r = addRect(50, 50, 40, 20);
    addRect(10, 10, 5, 5);
    r.select(true);
    // An arrow key moves by 1 mm, and with Ctrl by 0.1 mm. The undo below takes back the small
    // step alone.
    EXPECT_TRUE(ctl.keyDown(kKeyRight, 0));
    EXPECT_TRUE(ctl.keyDown(kKeyDown, ssCtrl));
    EXPECT_NEAR(r.docLeft(), 51, 1e-4);
    EXPECT_NEAR(r.docTop(), 50.1f, 1e-4);
    doc.undo();
    EXPECT_NEAR(r.docTop(), 50, 1e-4);
    EXPECT_NEAR(r.docLeft(), 51, 1e-4) << "each nudge is its own step";

    EXPECT_TRUE(ctl.keyPress(kCharCopy));
    EXPECT_TRUE(clipboard.hasText());
    EXPECT_TRUE(ctl.keyPress(kCharPaste));
    EXPECT_EQ(doc.shapeCount(), 3);
    // Pasting leaves the new shape as the sole selection, so Delete brings the count from 3 to 2
    // and not lower.
    EXPECT_TRUE(ctl.keyDown(kKeyDelete, 0));
    EXPECT_EQ(doc.shapeCount(), 2);

    // Without key input the key is reported as not handled, even though a shape is selected that
    // Delete would otherwise remove.
    doc.setAllowKeyInput(false);
    doc.shape(0)->select(true);
    EXPECT_FALSE(ctl.keyDown(kKeyDelete, 0));
    EXPECT_EQ(doc.shapeCount(), 2);
}

TEST_F(EditFixture, DoubleClickAndF2EditATextInPlace)
{
    auto owned = std::make_unique<TextShape>();
    TextShape &t = *owned;
    t.setText(u"Hello");
    t.setPosition(30, 30);
    doc.addShape(std::move(owned));
    const WindowPoint inside = local(t, t.docWidth() / 2, t.docHeight() / 2);
    // A double click arrives as press, release, double click, release, so the shape is already
    // selected when the editing begins.
    ctl.mouseDown(MouseButton::Left, 0, inside);
    ctl.mouseUp(MouseButton::Left, 0, inside);
    ctl.doubleClick(0, inside);
    ctl.mouseUp(MouseButton::Left, 0, inside);
    ASSERT_EQ(ctl.state(), EditState::Editing);
    // The range covers the literal's closing zero as well, and the test on c keeps it from being
    // sent as a key.
    for (char32_t c : U"Bye")
        if (c)
            ctl.keyPress(c);
    EXPECT_TRUE(ctl.keyDown(kKeyReturn, 0));
    EXPECT_EQ(ctl.state(), EditState::Idle);
    // The typed letters replace "Hello" instead of joining it, so editing starts with the old text
    // due to be overwritten. Return stores the result as one undo step.
    EXPECT_EQ(t.text(), u"Bye");
    doc.undo();
    EXPECT_EQ(t.text(), u"Hello");

    t.select(true);
    EXPECT_TRUE(ctl.keyDown(kKeyF2, 0));
    EXPECT_EQ(ctl.state(), EditState::Editing);
    EXPECT_TRUE(ctl.keyDown(kKeyEscape, 0)); // goes to the text: cancels its edit
    EXPECT_EQ(ctl.state(), EditState::Idle);
}

TEST_F(EditFixture, GroupAndUngroupAreOneStepEachAndLeaveNoEmptyGroup)
{
    RectangleShape &a = addRect(20, 20, 20, 20);
    // Turned by 30 degrees, so that grouping and ungrouping have an angle to preserve as well as a
    // position.
    RectangleShape &b = addRect(60, 30, 20, 20, 30);
    RectangleShape &c = addRect(20, 100, 20, 20);
    a.select(true);
    b.select(true);
    GroupShape *g = groupSelection(doc);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(doc.shapeCount(), 2);
    EXPECT_EQ(doc.shape(0), g) << "where the first selected shape was";
    EXPECT_EQ(doc.focusShape(), g);
    EXPECT_EQ(g->childCount(), 2);
    doc.undo();
    ASSERT_EQ(doc.shapeCount(), 3);
    // Undo puts the two shapes back in their old places, so c is at index 2 again, above them.
    EXPECT_EQ(doc.shape(2), &c);
    doc.redo();
    ASSERT_EQ(doc.shapeCount(), 2);

    doc.clearSelection();
    doc.shape(0)->select(true);
    // The result is the number of groups taken apart. The children take the group's place in the
    // order, so the turned one is found at index 1.
    EXPECT_EQ(ungroupSelection(doc), 1);
    ASSERT_EQ(doc.shapeCount(), 3);
    for (int i = 0; i < doc.shapeCount(); ++i)
        EXPECT_EQ(doc.shape(i)->className(), "TdtpRectangleShape") << "no group left";
    EXPECT_NEAR(doc.shape(1)->docAngle(), 30, 1e-3);
    EXPECT_NEAR(doc.shape(1)->docLeft(), 60, 1e-3);
    doc.undo();
    ASSERT_EQ(doc.shapeCount(), 2);
    EXPECT_EQ(doc.shape(0)->className(), "TdtpGroupShape");
    EXPECT_EQ(doc.shape(0)->childCount(), 2);
}

TEST_F(EditFixture, HotZoneScrollsOnlyWhenTheModeAllows)
{
    doc.view().setZoomPercent(300); // room to scroll
    RectangleShape &r = addRect(10, 10, 20, 20);
    doc.setHotzoneScrolling(hzsWhenMouseDown);
    // Five pixels above the bottom of a view 600 high, within the zone that can scroll.
    const WindowPoint edge{400, 595};
    // Resting near the bottom edge without a drag: nothing.
    for (int i = 0; i < 5; ++i) {
        clock += 50;
        ctl.mouseMove(0, edge);
        ctl.hotzoneTick();
    }
    EXPECT_EQ(doc.view().scrollY(), 0);
    // Dragging the shape there scrolls, and the shape keeps following the mouse.
    const WindowPoint p = local(r, 10, 10);
    ctl.mouseDown(MouseButton::Left, 0, p);
    ctl.mouseMove(ssLeft, {p.x + 10, p.y + 10});
    for (int i = 0; i < 10; ++i) {
        // Scrolling depends on time spent in the zone, so the clock moves on before each tick;
        // with a standing clock the ticks would all fall at the same instant.
        clock += 50;
        ctl.mouseMove(ssLeft, edge);
        ctl.hotzoneTick();
    }
    EXPECT_TRUE(ctl.hotzoneActive());
    EXPECT_GT(doc.view().scrollY(), 0);
    // Read after the scrolling and before the release, since the same window point now lies over
    // another part of the document. The grabbed centre must be dropped there, so the scrolled
    // distance counts as part of the drag.
    const DocPoint under = doc.screenToDoc(edge);
    ctl.mouseUp(MouseButton::Left, 0, edge);
    EXPECT_NEAR(r.localToDoc({10, 10}).y, under.y, 0.2);

    // hzsAlways scrolls on a mere rest.
    doc.setHotzoneScrolling(hzsAlways);
    // The drag left the view scrolled down, which gives the top edge room to scroll back; from 0
    // the comparison below could not hold.
    const float y = doc.view().scrollY();
    for (int i = 0; i < 5; ++i) {
        clock += 50;
        ctl.mouseMove(0, {400, 5});
        ctl.hotzoneTick();
    }
    EXPECT_LT(doc.view().scrollY(), y);
}

TEST_F(EditFixture, AnimationTickRebuildsStaleThumbnailsOnceTheDocumentRests)
{
    doc.setAutoPageUpdate(true);
    doc.setPageUpdateInterval(2000);
    int animated = 0;
    doc.onAnimate.connect([&] { ++animated; });
    addRect(10, 10, 20, 20);
    Page &page = *doc.currentPage();
    page.markThumbnailStale();
    // The interval is 2000 ms. The first tick comes 1000 ms after the change and leaves the
    // thumbnail alone, the second comes at 2500 and rebuilds it. onAnimate fires on both, whether
    // or not anything is rebuilt.
    clock += 1000;
    ctl.animationTick();
    EXPECT_TRUE(page.isThumbnailStale()) << "too soon after the change";
    clock += 1500;
    ctl.animationTick();
    EXPECT_FALSE(page.isThumbnailStale());
    EXPECT_EQ(animated, 2);
}

TEST_F(EditFixture, ALineShowsItsEndsAsHandlesAndDraggingOneMovesOnlyThatEnd)
{
    auto owned = std::make_unique<LineShape>();
    LineShape &line = *owned;
    doc.addShape(std::move(owned));
    line.setPoint(0, {10, 20});
    line.setPoint(1, {50, 20});
    // Read back from the line and kept as values, so the checks after the drag compare with the
    // true starting points.
    const DocPoint start = line.point(0), end = line.point(1);
    line.select(true);

    ASSERT_NE(line.handlePainter(), nullptr);
    HandlePainter &painter = *line.handlePainter();
    // A line shows a point handle at either end and none of the box handles, so a drag moves an
    // end instead of resizing a frame.
    ASSERT_EQ(painter.handles().size(), 2u);
    for (const Handle &h : painter.handles())
        EXPECT_EQ(h.kind, hkPoint);

    const WindowPoint grab = at(end.x, end.y);
    const WindowPoint to = at(end.x + 10, end.y + 15);
    EXPECT_EQ(painter.handleAt(grab), hkPoint);
    drag(grab, to);

    EXPECT_NEAR(line.point(0).x, start.x, 0.05);
    EXPECT_NEAR(line.point(0).y, start.y, 0.05);
    EXPECT_NEAR(line.point(1).x, end.x + 10, 0.2);
    EXPECT_NEAR(line.point(1).y, end.y + 15, 0.2);
    doc.undo();
    EXPECT_NEAR(line.point(1).x, end.x, 0.05);
}

TEST(DocumentSettings, LeavingAPageFreesItsCachesOnlyWhenMemoryComesFirst)
{
    for (DocPerformanceType perf : {dpMemoryOverSpeed, dpSpeedOverMemory}) {
        Document doc;
        doc.setPageCount(2);
        doc.setPerformance(perf);
        auto r = std::make_unique<RectangleShape>();
        r->setDocBounds(10, 10, 20, 20, 30); // turned: drawn through a cached raster
        Shape &s = *r;
        doc.addShape(std::move(r));
        doc.view().setClientSize(400, 400);
        (void)doc.paintPage({0, 0, 400, 400});
        // Proves that painting did create a cache. Without this, a null pointer after the page
        // change would say nothing about freeing it.
        ASSERT_NE(s.cache(), nullptr);
        doc.setCurrentPageIndex(1);
        EXPECT_EQ(s.cache() != nullptr, perf == dpSpeedOverMemory) << int(perf);
    }
    Document doc;
    EXPECT_STREQ(Document::version(), "2.6.0");
    const std::size_t before = doc.hitOffsets().size();
    // A higher sensitivity means more offsets around the mouse position to try, so near misses can
    // still hit a shape.
    doc.setHitSensitivity(3);
    EXPECT_GT(doc.hitOffsets().size(), before);
}

TEST(DocumentSettings, AMissingPictureIsLocatedByTheHandlerOrByAskingTheUser)
{
    Document doc;
    std::string asked;
    // Stands in for the message box: it notes the question and says yes, so the file chooser below
    // is used next. The chooser returns its choice by writing to name.
    doc.askYesNo = [&](const std::string &q) {
        asked = q;
        return true;
    };
    doc.choosePictureFile = [](std::string &name) {
        name = "/tmp/found.png";
        return true;
    };
    std::string name = "/gone/logo.png";
    EXPECT_TRUE(doc.locateFilename(name));
    EXPECT_EQ(name, "/tmp/found.png");
    EXPECT_EQ(asked, "The original file logo.png could not be located on disk. Do you want to try and find it "
                     "yourself?");
    // Once this handler is set its refusal is final: the two callbacks above would still have
    // found a file, yet the result is false and the name is unchanged.
    doc.onLocateFilename = [](std::string &) { return false; };
    name = "/gone/logo.png";
    EXPECT_FALSE(doc.locateFilename(name));
    EXPECT_EQ(name, "/gone/logo.png");
}

} // namespace
} // namespace vellora

namespace vellora {
namespace {

// A sample card shown 900 × 600 at its width, with its view renderer.
struct ViewRendererTest : ::testing::Test {
    void open(const char *sample)
    {
        loadVlxFile(doc, std::string(VELLORA_RESOURCES_DIR "/samples/") + sample);
        doc.setCurrentPageIndex(0);
        doc.view().setClientSize(900, 600);
        doc.view().zoomToWidth();
        (void)renderer.render();
    }
    // The controller and the renderer refer to doc and the renderer also to ctl, so the three are
    // declared in this order.
    Document doc;
    EditController ctl{doc};
    ViewRenderer renderer{doc, ctl};
};

// A step of an effect slider changes one shape inside its undo record: the view redraws
// that shape's area, not the page, and shows what a fresh drawing shows.
TEST_F(ViewRendererTest, AnEffectStepInAnUndoRecordRedrawsOnlyItsShape)
{
    open("effects-card.vlx");
    EffectShape *target = nullptr;
    ShadowEffect *shadow = nullptr;
    // Stops at the first shape that carries a shadow; target and shadow are then set together.
    for (int i = 0; i < doc.shapeCount() && !shadow; ++i)
        if (auto *s = dynamic_cast<EffectShape *>(doc.shape(i)))
            if ((shadow = s->findEffect<ShadowEffect>()))
                target = s;
    ASSERT_TRUE(shadow);
    for (const float blur : {2.f, 7.5f, 1.f}) {
        doc.undoStack().mergeNext();
        doc.beginUndo();
        shadow->setBlur(blur);
        doc.endUndo();
        // Asked after the record closes, because that is when the renderer has to decide between
        // one shape's area and the whole page.
        EXPECT_FALSE(renderer.isPageStale()) << blur;
        // Copied by value, as the renderer draws its next frame before the two are compared.
        const Bitmap32 kept = renderer.render();
        renderer.invalidatePage();
        EXPECT_EQ(test::pixelsApart(kept, renderer.render()), 0) << blur;
    }
    // Two shapes changed in one record leave no single area: the page is drawn again.
    Shape *other = doc.shape(0) == target ? doc.shape(1) : doc.shape(0);
    doc.beginUndo();
    shadow->setBlur(3.f);
    // Picks a value that differs from the current one, since setting the same alpha again would
    // not be a change.
    other->setMasterAlpha(other->masterAlpha() == 200 ? 201 : 200);
    doc.endUndo();
    EXPECT_TRUE(renderer.isPageStale());
}

TEST_F(ViewRendererTest, AFrameAfterADragEqualsAFreshRendering)
{
    open("text-card.vlx");
    // Drag the card's background (it covers the whole card) part of the way and let go.
    const WindowPoint p = doc.docToScreen(doc.currentPage()->localToParent({3, 45}));
    ctl.mouseDown(MouseButton::Left, 0, p);
    // Frames are drawn at two stages of the drag, so that anything a partial update leaves behind
    // would still be in the last frame.
    ctl.mouseMove(ssLeft, {p.x + 40, p.y + 30});
    (void)renderer.render();
    ctl.mouseMove(ssLeft, {p.x + 90, p.y + 50});
    (void)renderer.render();
    ctl.mouseUp(MouseButton::Left, 0, {p.x + 90, p.y + 50});
    ctl.mouseMove(0, {5, 5});
    // Removes the handles, so that the two frames are compared on the page's own content.
    doc.clearSelection();
    const Bitmap32 kept = renderer.render();
    renderer.invalidatePage();
    const Bitmap32 &fresh = renderer.render();
    ASSERT_EQ(kept.width(), fresh.width());
    EXPECT_EQ(test::pixelsApart(kept, fresh), 0);
}

// Frames with nothing selected show the page alone; the handles come and go with the
// selection, and a change made while nothing was selected is not lost from later frames.
TEST_F(ViewRendererTest, SelectionFramesFollowChangesMadeWhileNothingWasSelected)
{
    open("text-card.vlx");
    ASSERT_GE(doc.shapeCount(), 2);
    Shape *first = doc.shape(doc.shapeCount() - 1), *second = doc.shape(doc.shapeCount() - 2);
    // The reference frame without a selection, copied so that later frames can be measured against
    // it.
    const Bitmap32 page = renderer.render();

    first->select(true);
    EXPECT_GT(test::pixelsApart(page, renderer.render()), 0) << "no handles drawn";
    doc.clearSelection();
    EXPECT_EQ(test::pixelsApart(page, renderer.render()), 0) << "handles left behind";

    // Moves the second shape by 4 and 3 mm while no handles are shown. The next selection frame
    // must build on this state and not on a picture kept from the earlier selection.
    second->setBoundsKeepAngle(second->docLeft() + 4, second->docTop() + 3, second->docWidth(), second->docHeight());
    const Bitmap32 moved = renderer.render();
    EXPECT_GT(test::pixelsApart(page, moved), 0);
    first->select(true);
    const Bitmap32 selected = renderer.render();
    // A renderer that never drew a frame before shows what the kept one must.
    ViewRenderer fresh{doc, ctl};
    EXPECT_EQ(test::pixelsApart(selected, fresh.render()), 0);
}

} // namespace
} // namespace vellora
