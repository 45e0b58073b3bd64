/*
 * Tests a straight line with optional heads and a freehand shape drawn with the mouse. The line's
 * two end points determine its box, its relative points and one closed outline, which is put
 * together from a run of points for each end; that step is tested alone first. The freehand tests
 * run edit sessions through the document: start, press, moves, release, then a key or button that
 * accepts or cancels. Both shapes are also filed to XML and read back.
 */
#include "base/shift_state.h"
#include "model/document.h"
#include "model/page.h"
#include "model/xml.h"
#include "shapes/lines/freehand_shape.h"
#include "shapes/lines/line_shape.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vellora {
namespace {

LineShape &addLine(Document &doc, DocPoint from, DocPoint to)
{
    auto owned = std::make_unique<LineShape>();
    // Taken before ownership moves to the document; moving the pointer leaves the shape at its
    // address, so the reference stays good.
    LineShape &line = *owned;
    doc.addShape(std::move(owned));
    line.setPoint(0, from);
    line.setPoint(1, to);
    return line;
}

// ---- One end -------------------------------------------------------------------------------------

struct EndCase {
    const char *what;
    ArrowStyle style;
    float lineLength, headWidth, headLength, lineWidth;
    // The count includes the two body corners, so a plain end has 2 and an arrow head adds 3.
    std::size_t points; // appended for this end
    double base;        // where the head's base lies on the axis, from the end
};

TEST(LineEnd, HeadsAreClippedToTheLineAndDroppedWhenNarrow)
{
    // A head takes at most 0.7 of the line's length, so 7 mm on a 5 mm line becomes 3.5. It must
    // also be wider than the line: at equal widths, 1 and 1, it is dropped and the two plain
    // corners remain. An open arrow of length 1 keeps its head but loses the four wing points,
    // giving 5 instead of 9.
    const EndCase cases[] = {
        {"plain end", ArrowStyle::NoArrow, 40, 5, 7, 1, 2, 0},
        {"full head", ArrowStyle::Arrow, 40, 5, 7, 1, 5, 7},
        {"head on a 5 mm line: 0.7 x 5", ArrowStyle::Arrow, 5, 5, 7, 1, 5, 3.5},
        {"head narrower than the line", ArrowStyle::Arrow, 40, 0.8f, 7, 1, 2, 0},
        {"head as wide as the line", ArrowStyle::Diamond, 40, 1, 7, 1, 2, 0},
        {"diamond", ArrowStyle::Diamond, 40, 5, 7, 1, 5, 7},
        {"rectangle", ArrowStyle::Rectangle, 40, 5, 7, 1, 6, 7},
        {"open arrow with wings", ArrowStyle::OpenArrow, 40, 5, 7, 1, 9, 7},
        {"open arrow too short for wings", ArrowStyle::OpenArrow, 40, 5, 1, 1, 5, 1},
    };
    for (const EndCase &c : cases) {
        SCOPED_TRACE(c.what);
        LineShape owner;
        Arrow arrow(owner);
        arrow.setStyle(c.style);
        arrow.setWidth(c.headWidth);
        arrow.setLength(c.headLength);
        Contour out;
        // The end at the origin, the line running off to the left: the axis is +x.
        appendLineEnd(out, {0, 0}, {-c.lineLength, 0}, arrow, c.lineWidth, 10);
        ASSERT_EQ(out.size(), c.points);
        // The body corners P and Q sit at the head's base, half the line width off the axis.
        EXPECT_NEAR(out.front().x, -c.base, 1e-5);
        EXPECT_NEAR(out.back().x, -c.base, 1e-5);
        EXPECT_NEAR(out.front().y, -c.lineWidth / 2, 1e-5);
        EXPECT_NEAR(out.back().y, c.lineWidth / 2, 1e-5);
    }
}

TEST(LineEnd, EveryHeadStyleSpansItsWidthAndReachesTheEnd)
{
    for (ArrowStyle style : {ArrowStyle::Arrow, ArrowStyle::OpenArrow, ArrowStyle::StealthArrow, ArrowStyle::Diamond,
                             ArrowStyle::Oval, ArrowStyle::Rectangle}) {
        SCOPED_TRACE(std::string(arrowStyleName(style)));
        LineShape owner;
        Arrow arrow(owner);
        arrow.setStyle(style);
        Contour out;
        // A diagonal line ending at (10, 10): everything is measured along and across it.
        appendLineEnd(out, {10, 10}, {-20, -20}, arrow, 1, 20);
        // The end's direction is (1, 1) scaled to length 1, so each component is the root of 0.5.
        // A point's offset is projected on that direction and on the one at right angles to it:
        // (9, 9) lies 1.414 behind the end and 0 across.
        const double s = std::sqrt(0.5);
        // The starting values lie far outside the figure, so the first point replaces them.
        double along = -1e9, acrossMin = 1e9, acrossMax = -1e9;
        for (const DocPoint &p : out) {
            const double x = p.x - 10, y = p.y - 10;
            along = std::max(along, (x + y) * s);
            acrossMin = std::min(acrossMin, (-x + y) * s);
            acrossMax = std::max(acrossMax, (-x + y) * s);
        }
        EXPECT_NEAR(along, 0, 1e-4);        // the tip is the end point
        EXPECT_NEAR(acrossMin, -2.5, 1e-4); // half the head's width either side
        EXPECT_NEAR(acrossMax, 2.5, 1e-4);
    }
    EXPECT_EQ(arrowStyleFromName("StealthArrow"), ArrowStyle::StealthArrow);
    // A name has to match in full; a near miss gives no value instead of the closest style.
    EXPECT_EQ(arrowStyleFromName("stealth"), std::nullopt);
}

// ---- The line shape ----------------------------------------------------------------------------

TEST(LineShape, BoxFitsTheEndsWithAtLeastOneMillimetre)
{
    Document doc;
    struct Case {
        DocPoint from, to;
        DocRect box;
        // Ends as fractions of the box. They keep the direction that the box alone loses: from
        // (50, 30) to (10, 10) gives the same box as the reverse line, but with the ends at (1, 1)
        // and (0, 0).
        DocPoint rel0, rel1;
    } cases[] = {
        {{10, 20}, {50, 20}, {10, 20, 50, 21}, {0, 0}, {1, 0}},
        {{30, 40}, {30, 10}, {30, 10, 31, 40}, {0, 1}, {0, 0}},
        {{50, 30}, {10, 10}, {10, 10, 50, 30}, {1, 1}, {0, 0}},
    };
    for (const Case &c : cases) {
        LineShape &line = addLine(doc, c.from, c.to);
        // A level line has no height, so its box is extended downwards from 20 to 21; an upright
        // one is extended to the right, from 30 to 31.
        EXPECT_EQ(line.boundingBox(), c.box);
        EXPECT_EQ(line.relativePoint(0), c.rel0);
        EXPECT_EQ(line.relativePoint(1), c.rel1);
        // The extension must not shift the ends: the level line's have relative y 0, which still
        // gives 20.
        EXPECT_EQ(line.point(0), c.from);
        EXPECT_EQ(line.point(1), c.to);
    }
}

TEST(LineShape, GeneratesOneClosedContourFromBothEnds)
{
    Document doc;
    LineShape &line = addLine(doc, {10, 20}, {50, 20});
    line.setLineWidth(2);
    line.generatePoints();
    ASSERT_EQ(line.contours().size(), 1u);
    // Without heads: the body rectangle, local to the box (end 0 first, its corners
    // either side of the axis pointing away from end 1).
    const Contour want{{0, 1}, {0, -1}, {40, -1}, {40, 1}};
    EXPECT_EQ(line.contours()[0], want);
    line.arrow(1)->setStyle(ArrowStyle::Arrow);
    line.generatePoints();
    // Two points for the plain end and five for the one with the arrow head.
    EXPECT_EQ(line.contours()[0].size(), 7u);
    // Drawn filled in black by default.
    const Bitmap32 page = doc.renderPage(0, 10, dtPrinter);
    // Ten pixels per mm: this is (30, 20) on the axis, while row 230 is 3 mm below it, outside the
    // 1 mm half width. The mask drops alpha.
    EXPECT_EQ(page.pixel(300, 200) & 0xFFFFFF, 0u);
    EXPECT_EQ(page.pixel(300, 230) & 0xFFFFFF, 0xFFFFFFu);
}

TEST(LineShape, TurningTurnsTheEndsAndKeepsTheAngleZero)
{
    Document doc;
    LineShape &line = addLine(doc, {10, 20}, {50, 30});
    line.setDocAngle(90);
    // The turn is worked into the end points and not stored, so a further turn starts from 0
    // again.
    EXPECT_EQ(line.docAngle(), 0);
    EXPECT_NEAR(line.docWidth(), 10, 1e-4);
    EXPECT_NEAR(line.docHeight(), 40, 1e-4);
    // Turned about the box's corner: the far end went from (40, 10) to (10, -40).
    EXPECT_NEAR(line.point(1).x - line.point(0).x, 10, 1e-4);
    // With y pointing down, this turn takes an offset (x, y) to (y, -x).
    EXPECT_NEAR(line.point(1).y - line.point(0).y, -40, 1e-4);
}

TEST(LineShape, FrameDrawnBackwardsKeepsTheDirection)
{
    LineShape line;
    // Left is greater than right and top greater than bottom. The box is put in order, while the
    // ends keep the order in which the frame was drawn.
    line.setBoundsRect({50, 40, 10, 20}); // from the bottom-right corner to the top-left
    EXPECT_EQ(line.boundingBox(), (DocRect{10, 20, 50, 40}));
    EXPECT_EQ(line.point(0), (DocPoint{50, 40}));
    EXPECT_EQ(line.point(1), (DocPoint{10, 20}));
}

TEST(LineShape, InsertionFrameIsADottedDiagonalThatErasesItself)
{
    LineShape line;
    Bitmap32 canvas(20, 20);
    canvas.clear(0xFF204060);
    line.paintFocusRect(canvas, {2, 2, 12, 12}, 0xFFFFFFFF);
    // 0x204060 with every colour bit flipped is 0xDFBF9F, and alpha stays FF. Flipping again
    // restores the pixel, which is why the second call must use the same rectangle and colour.
    EXPECT_EQ(canvas.pixel(2, 2), 0xFFDFBF9Fu); // inverted
    EXPECT_EQ(canvas.pixel(3, 3), 0xFF204060u); // dotted: every other pixel
    EXPECT_EQ(canvas.pixel(11, 11), 0xFF204060u);
    EXPECT_EQ(canvas.pixel(10, 10), 0xFFDFBF9Fu);
    EXPECT_EQ(canvas.pixel(11, 2), 0xFF204060u); // no frame round it
    line.paintFocusRect(canvas, {2, 2, 12, 12}, 0xFFFFFFFF);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(canvas.pixel(x, y), 0xFF204060u) << x << ", " << y;
}

TEST(LineShape, EndHandlesMoveTheEnds)
{
    Document doc;
    LineShape &line = addLine(doc, {10, 20}, {50, 40});
    OwnHandleLayout layout;
    ASSERT_TRUE(line.ownHandles(layout));
    ASSERT_EQ(layout.handles.size(), 2u);
    // Handle positions are local to the box: (50, 40) less the corner (10, 20).
    EXPECT_EQ(layout.handles[1].position, (DocPoint{40, 20}));
    ASSERT_EQ(layout.lines.size(), 1u);
    EXPECT_EQ(layout.lines[0].kind, 1);
    line.setMirrored(true);
    ASSERT_TRUE(line.ownHandles(layout));
    // Mirroring reflects x within the box's width of 40, so 40 becomes 0 and y stays.
    EXPECT_EQ(layout.handles[1].position, (DocPoint{0, 20}));
    line.setMirrored(false);

    DragState &drag = line.dragState();
    // The drag state is filled in by hand with what a mouse drag of end 1 would leave in it, then
    // applied.
    drag.grabbedKind = kPointHandle;
    drag.handle = 1;
    drag.handlePosition = {60, -5}; // local: the page's (70, 15)
    line.applyDrag();
    // The box's top moves from 20 to 15, so the other end's relative position has to be worked out
    // again for it to stay where it is on the page.
    EXPECT_EQ(line.point(0), (DocPoint{10, 20}));
    EXPECT_EQ(line.point(1), (DocPoint{70, 15}));
    EXPECT_EQ(line.boundingBox(), (DocRect{10, 15, 70, 20}));

    // Turning with the rotation handle swaps the box's sides about its centre.
    LineShape &flat = addLine(doc, {10, 50}, {50, 50});
    DragState &turn = flat.dragState();
    // Clearing the state leaves no end handle grabbed, so the new box and angle are what gets
    // applied.
    turn = {};
    turn.newLeft = flat.docLeft(), turn.newTop = flat.docTop();
    turn.newWidth = flat.docWidth(), turn.newHeight = flat.docHeight();
    turn.newAngle = 90;
    flat.applyDrag();
    EXPECT_EQ(flat.docAngle(), 0);
    EXPECT_NEAR(flat.docWidth(), 1, 1e-4);
    EXPECT_NEAR(flat.docHeight(), 40, 1e-4);
    // The box is 40 x 1 with its top at 50, so the centre is at 50.5. Turned, it is 1 x 40 and its
    // top is at 30.5.
    EXPECT_NEAR(flat.docTop() + flat.docHeight() / 2, 50.5, 1e-4);
}

TEST(LineShape, FilingReadsBackHeadsEndsAndWidth)
{
    Document doc;
    LineShape &line = addLine(doc, {12.5f, 30}, {60, 8});
    line.setLineWidth(0.4f);
    line.arrow(0)->setStyle(ArrowStyle::Oval);
    line.arrow(0)->setWidth(3);
    line.arrow(1)->setStyle(ArrowStyle::StealthArrow);
    line.arrow(1)->setLength(4.5f);
    XmlDocument xml = XmlDocument::withRoot("Shape");
    XmlElement root = xml.root();
    line.saveToXml(root);
    const std::string text = xml.save(XmlLayout::Compact);
    // Styles are filed by name and not by number.
    EXPECT_NE(text.find("<Style>StealthArrow</Style>"), std::string::npos);
    const XmlDocument reread = XmlDocument::parse(text);
    auto copy = Shape::createFromXml(reread.root());
    const auto &back = static_cast<const LineShape &>(*copy);
    EXPECT_EQ(back.point(0), line.point(0));
    EXPECT_EQ(back.point(1), line.point(1));
    EXPECT_EQ(back.lineWidth(), 0.4f);
    EXPECT_EQ(back.arrow(0)->style(), ArrowStyle::Oval);
    EXPECT_EQ(back.arrow(0)->width(), 3);
    EXPECT_EQ(back.arrow(1)->length(), 4.5f);
    EXPECT_EQ(back.contours(), line.contours());
    XmlDocument again = XmlDocument::withRoot("Shape");
    XmlElement againRoot = again.root();
    back.saveToXml(againRoot);
    // Saving the reread line gives the same text, so values do not drift over repeated loading and
    // saving.
    EXPECT_EQ(again.save(XmlLayout::Compact), text);
}

TEST(LineShape, HostileFileValuesGiveASoundLine)
{
    std::string manyPoints = "<Points>";
    for (int i = 0; i < 100000; ++i)
        manyPoints += "<Point><X>" + std::to_string(i) + "</X><Y>5</Y></Point>";
    manyPoints += "</Points>";
    const std::string cases[] = {
        manyPoints, // only the two ends count
        "<Arrow0><Style>Banner</Style><Width>9</Width></Arrow0><LineWidth>2</LineWidth>",
        "<Points><Point><X>NaN</X></Point><Point><X>1E30</X><Y>-1E30</Y></Point></Points>",
        "<Arrow1><Style>Oval</Style><Width>1E30</Width><Length>1E30</Length></Arrow1>",
        "<Arrow1><Style>StealthArrow</Style><Width>3</Width><Length>-7</Length></Arrow1><LineWidth>-1</LineWidth>",
        "<Points><Point><X>4</X><Y>4</Y></Point><Point><X>4</X><Y>4</Y></Point></Points>",
    };
    for (const std::string &body : cases) {
        // The first body runs to millions of characters, so a failure message shows just its
        // beginning.
        SCOPED_TRACE(body.substr(0, 80));
        Document doc;
        XmlDocument xml = XmlDocument::parse("<Shape><ClassName>TdtpLineShape</ClassName>" + body + "</Shape>");
        auto shape = Shape::createFromXml(xml.root());
        const auto &line = static_cast<const LineShape &>(*shape);
        EXPECT_EQ(line.arrow(0)->style(), ArrowStyle::NoArrow); // an unknown name leaves the style
        doc.addShape(std::move(shape));
        // Drawing has to come to an end with these values; the size check only confirms that a
        // page came back.
        const Bitmap32 page = doc.renderPage(0, 4, dtPrinter);
        EXPECT_GT(page.width(), 0);
    }
}

// ---- Freehand ----------------------------------------------------------------------------------

struct FreehandFixture : ::testing::Test {
    Document doc;
    FreehandShape *shape = nullptr;

    void SetUp() override
    {
        auto owned = std::make_unique<FreehandShape>();
        shape = owned.get();
        // A small starting box that the first stroke replaces with one fitted to its points.
        shape->setBounds(10, 10, 1, 1);
        doc.addShape(std::move(owned));
        // The shape must belong to the document before its edit session can start.
        doc.startEdit(*shape);
    }
    // The edit calls take window positions, so page millimetres are converted first.
    WindowPoint at(float x, float y) const { return doc.docToScreen({x, y}); }
    // A stroke along x from (x0, y) in steps of `step` mm.
    void stroke(float x0, float y, float step, int count)
    {
        doc.editMouseDown(kMouseLeft, ssLeft, at(x0, y));
        for (int i = 1; i < count; ++i)
            doc.editMouseMove(ssLeft, at(x0 + step * float(i), y + 0.01f * float(i)));
        // The release comes at the position of the last move, so it adds no distance of its own.
        doc.editMouseUp(kMouseLeft, 0, at(x0 + step * float(count - 1), y + 0.01f * float(count - 1)));
    }
};

TEST_F(FreehandFixture, StrokesKeepHalfAMillimetreBetweenPoints)
{
    struct Case {
        float step;
        std::size_t points;
    } cases[] = {{0.4f, 11}, {0.6f, 20}, {0.2f, 8}};
    float y = 12;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.step);
        stroke(12, y, c.step, 20);
        y += 3;
        const Contour &last = shape->contours()[shape->contours().size() - 2]; // a new one was started
        EXPECT_EQ(last.size(), c.points);
        // The last gap is left out, because the release point is kept even when it is too close.
        for (std::size_t i = 1; i + 1 < last.size(); ++i) {
            const float dx = last[i].x - last[i - 1].x, dy = last[i].y - last[i - 1].y;
            EXPECT_GT(dx * dx + dy * dy, FreehandShape::kMinStepSquared) << i;
        }
    }
    EXPECT_TRUE(shape->contours().back().empty());
    // The box follows the strokes; the points stay where they were drawn on the page.
    EXPECT_NEAR(shape->docLeft(), 12, 1e-3);
    EXPECT_NEAR(shape->docTop(), 12, 1e-3);
    // The box moved from its starting corner to the stroke, so the stored local points had to
    // shift the other way to stay put on the page.
    EXPECT_NEAR(shape->localToDoc(shape->contours()[0][0]).x, 12, 1e-3);
    doc.editKeyDown(kKeyReturn, 0);
    EXPECT_EQ(doc.editedShape(), nullptr);
    EXPECT_EQ(shape->contours().size(), 3u); // the empty last stroke is dropped
}

TEST_F(FreehandFixture, KeysAndTheRightButtonEndTheSession)
{
    struct Case {
        int key;
        bool kept;
        bool closed;
    } cases[] = {{kKeyEscape, false, false}, {kKeyCancel, false, false}, {32, true, true},     {kKeyTab, true, false},
                 {kKeyReturn, true, false},  {kKeyExecute, true, false}, {kKeyF2, true, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        SetUp();
        // Counted after SetUp, because each SetUp adds a shape to the same document.
        const int before = doc.shapeCount();
        stroke(20, 20, 1, 5);
        doc.editKeyDown(c.key, 0);
        EXPECT_EQ(doc.editedShape(), nullptr);
        EXPECT_EQ(doc.shapeCount(), c.kept ? before : before - 1);
        // A cancelled shape has been removed from the document, so its pointer must not be used.
        if (c.kept) {
            EXPECT_EQ(shape->isClosed(), c.closed);
        }
    }
    // Escape right away: a new freehand shape with nothing drawn goes.
    SetUp();
    const int before = doc.shapeCount();
    doc.editKeyDown(kKeyEscape, 0);
    EXPECT_EQ(doc.shapeCount(), before - 1);
    // Accepting an empty shape removes it too.
    SetUp();
    doc.stopEdit(true);
    // The earlier count still serves: Escape removed one shape and SetUp added one, so the
    // document was back at that number.
    EXPECT_EQ(doc.shapeCount(), before - 1);
    // The right button held at a press ends the session, accepting what was drawn.
    SetUp();
    stroke(20, 20, 1, 5);
    doc.editMouseDown(kMouseLeft, ssLeft | ssRight, at(30, 30));
    EXPECT_EQ(doc.editedShape(), nullptr);
    EXPECT_EQ(doc.shapeCount(), before);
}

TEST_F(FreehandFixture, WithoutAutoRestartTheFirstStrokeEndsTheSession)
{
    shape->setAutoRestart(false);
    stroke(20, 20, 1, 5);
    EXPECT_EQ(doc.editedShape(), nullptr);
    ASSERT_EQ(shape->contours().size(), 1u);
    // Steps of 1 mm exceed the minimum distance, so all five positions are kept, and no empty
    // contour follows them.
    EXPECT_EQ(shape->contours()[0].size(), 5u);
}

TEST_F(FreehandFixture, StrokesDrawAsOpenOutlinesAndFileTheirPoints)
{
    // An L: down, then right. Open, so nothing joins its ends across the corner.
    doc.editMouseDown(kMouseLeft, ssLeft, at(20, 10));
    for (int i = 1; i <= 20; ++i)
        doc.editMouseMove(ssLeft, at(20, 10 + float(i)));
    for (int i = 1; i <= 20; ++i)
        doc.editMouseMove(ssLeft, at(20 + float(i), 30));
    doc.editMouseUp(kMouseLeft, 0, at(40, 30));
    doc.editKeyDown(kKeyReturn, 0);
    shape->setOutlineWidth(1);
    const Bitmap32 page = doc.renderPage(0, 10, dtPrinter);
    EXPECT_NE(page.pixel(200, 200) & 0xFFFFFF, 0xFFFFFFu); // on the down stroke
    EXPECT_NE(page.pixel(300, 300) & 0xFFFFFF, 0xFFFFFFu); // on the stroke to the right
    // (30, 20) mm is the middle of the straight line from (20, 10) to (40, 30), which a closed
    // outline would draw.
    EXPECT_EQ(page.pixel(300, 200) & 0xFFFFFF, 0xFFFFFFu); // the diagonal is not drawn
    // (25, 25) mm lies inside the triangle of the two strokes and that diagonal, so a fill would
    // colour it.
    EXPECT_EQ(page.pixel(250, 250) & 0xFFFFFF, 0xFFFFFFu); // nor filled

    XmlDocument xml = XmlDocument::withRoot("Shape");
    XmlElement root = xml.root();
    // Strokes restart unless told otherwise, so reading false back shows that the setting was
    // filed.
    shape->setAutoRestart(false);
    shape->saveToXml(root);
    const XmlDocument reread = XmlDocument::parse(xml.save(XmlLayout::Compact));
    auto copy = Shape::createFromXml(reread.root());
    const auto &back = static_cast<const FreehandShape &>(*copy);
    // The counts are asserted before the loops, which index both shapes with the same numbers.
    ASSERT_EQ(back.contours().size(), shape->contours().size());
    for (std::size_t i = 0; i < back.contours().size(); ++i) {
        ASSERT_EQ(back.contours()[i].size(), shape->contours()[i].size());
        for (std::size_t k = 0; k < back.contours()[i].size(); ++k) { // six digits in the file
            EXPECT_NEAR(back.contours()[i][k].x, shape->contours()[i][k].x, 1e-4);
            EXPECT_NEAR(back.contours()[i][k].y, shape->contours()[i][k].y, 1e-4);
        }
    }
    EXPECT_FALSE(back.autoRestart());
    EXPECT_FALSE(back.isClosed());
    EXPECT_FALSE(back.useFill());
}

} // namespace
} // namespace vellora
