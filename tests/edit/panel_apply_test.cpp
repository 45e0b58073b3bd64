/*
 * Applies property panel values to selected shapes of a Document and checks the shapes, the change
 * notices and the undo stack. The usual path is add, select, panelShapeList and then applyNumber,
 * whose serves argument decides which of the listed shapes take the value. Tests without the
 * fixture cover the choice of panel, the parsing and limits of typed values, colour clearing and
 * the symbol grid. The last test drives an EditController and compares a long-lived ViewRenderer
 * with a new one after each step.
 */
#include "edit/edit_controller.h"
#include "edit/panel_apply.h"
#include "edit/view_renderer.h"
#include "model/document.h"
#include "model/page.h"
#include "model/resources/bitmap_resource.h"
#include "model/vlx_file.h"
#include "shapes/lines/line_shape.h"
#include "shapes/picture/bitmap_shape.h"
#include "shapes/picture/crop_bitmap.h"
#include "shapes/polygon_shape_kinds.h"
#include "shapes/text/polygon_text.h"
#include "shapes/text/projective_text.h"
#include "shapes/text/text_shape.h"
#include "support/temp_dir.h"

#include "frame_compare.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vellora {
namespace {

struct PanelFixture : ::testing::Test {
    PanelFixture()
    {
        doc.view().setClientSize(800, 600);
        doc.view().zoomToWidth();
    }
    // Adds a shape of type T and returns a reference to it. The document owns the shape, so the
    // reference is good for as long as the document keeps it. With the default arguments all
    // shapes lie on top of each other.
    template <class T>
    T &add(float left = 10, float top = 10, float w = 20, float h = 10)
    {
        auto s = std::make_unique<T>();
        s->setDocBounds(left, top, w, h, 0);
        T &ref = *s;
        doc.addShape(std::move(s));
        return ref;
    }
    // Replaces the selection and sets the focus separately; focus may be null. Each call also
    // empties the undo stack, so steps recorded before it can no longer be undone.
    void select(std::initializer_list<Shape *> shapes, Shape *focus)
    {
        doc.clearSelection();
        for (Shape *s : shapes)
            s->select(true);
        doc.setFocusShape(focus);
        // What the set-up did is no step the tests undo.
        doc.undoStack().setEnabled(false);
        doc.undoStack().setEnabled(true);
    }
    Document doc;
};

// Related kinds need not share a panel: WavyText and CurvedText have their own, while
// ProjectiveText uses the general polygon text panel. CropBitmap shares the bitmap panel, and a
// plain Shape gets the basic one.
TEST(PanelChoice, TheMostSpecificKindChoosesThePanel)
{
    const struct Case {
        std::unique_ptr<Shape> shape;
        PanelKind kind;
        std::string_view name;
    } cases[] = {
        {std::make_unique<TriangleShape>(), PanelKind::Polygon, "frPolygonShape"},
        {std::make_unique<StarShape>(), PanelKind::Star, "frStarShape"},
        {std::make_unique<LineShape>(), PanelKind::Line, "frLineShape"},
        {std::make_unique<RoundRectShape>(), PanelKind::RoundRect, "frRoundRectShape"},
        {std::make_unique<EllipseShape>(), PanelKind::Polygon, "frPolygonShape"},
        {std::make_unique<CropBitmap>(), PanelKind::Bitmap, "frBitmapShape"},
        {std::make_unique<WavyText>(), PanelKind::WavyText, "frWavyText"},
        {std::make_unique<CurvedText>(), PanelKind::CurvedText, "frCurvedText"},
        {std::make_unique<ProjectiveText>(), PanelKind::PolygonText, "frPolygonText"},
        {std::make_unique<MemoShape>(), PanelKind::Memo, "frMemoShape"},
        {std::make_unique<TextShape>(), PanelKind::Text, "frTextShape"},
        {std::make_unique<Shape>(), PanelKind::Shape, "frShape"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(panelKindFor(*c.shape), c.kind) << c.shape->className();
        EXPECT_EQ(panelObjectName(c.kind), c.name);
    }
}

TEST_F(PanelFixture, TheListHoldsTheSelectionInPageOrderWithTheFocusedShapeFirst)
{
    auto &a = add<RectangleShape>();
    auto &b = add<EllipseShape>();
    auto &c = add<RectangleShape>();
    add<RectangleShape>();
    select({&a, &b, &c}, &c);
    // The focused shape changes places with the first entry: a, b, c becomes c, b, a, not c, a, b.
    // The fourth rectangle is not selected and does not appear.
    EXPECT_EQ(panelShapeList(doc), (std::vector<Shape *>{&c, &b, &a}));
    select({&a, &c}, nullptr);
    EXPECT_EQ(panelShapeList(doc), (std::vector<Shape *>{&a, &c}));
}

TEST_F(PanelFixture, AChangeOfSeveralShapesIsOneUndoStepAndOneRepaint)
{
    auto &r = add<RectangleShape>();
    auto &e = add<EllipseShape>();
    auto &text = add<TextShape>();
    select({&r, &e, &text}, &e);
    int notices = 0;
    // Connected after the set-up, so only notices caused by the panel change are counted.
    doc.onShapeChanged.connect([&](Shape *) { ++notices; });
    const auto shapes = panelShapeList(doc);
    // The text shape is in the list but is not served by serves::polygon, so the result is 2 of 3.
    EXPECT_EQ(applyNumber(doc, shapes, serves::polygon, "FillAlpha", 77), 2);
    EXPECT_EQ(r.fillAlpha(), 77);
    EXPECT_EQ(e.fillAlpha(), 77);
    // Two shapes changed but one notice arrived, so a handler cannot count on one call per changed
    // shape.
    EXPECT_EQ(notices, 1);
    doc.undo();
    EXPECT_EQ(r.fillAlpha(), 255);
    EXPECT_EQ(e.fillAlpha(), 255);
    EXPECT_FALSE(doc.undoStack().canUndo());
}

TEST_F(PanelFixture, ASliderDragOverOneShapeLeavesOneRecord)
{
    auto &r = add<RectangleShape>();
    select({&r}, &r);
    const auto shapes = panelShapeList(doc);
    // Twenty values from 10 to 200 go through in slider mode. They merge into one record that
    // keeps the value from before the drag, so a single undo leads from 200 back to 255.
    for (int v = 10; v <= 200; v += 10)
        applyNumber(doc, shapes, serves::anyShape, "MasterAlpha", v, ApplyMode::Slider);
    EXPECT_EQ(r.masterAlpha(), 200);
    doc.undo();
    EXPECT_EQ(r.masterAlpha(), 255);
    EXPECT_FALSE(doc.undoStack().canUndo());
}

TEST_F(PanelFixture, ValuesOutsideAPropertysRangeAndUnknownPropertiesChangeNothing)
{
    auto &r = add<RectangleShape>();
    select({&r}, &r);
    const auto shapes = panelShapeList(doc);
    // The result counts the shapes the value was offered to, not those that changed: an unknown
    // property still gives 1.
    EXPECT_EQ(applyNumber(doc, shapes, serves::anyShape, "NoSuchProperty", 3), 1);
    // NaN fails every ordered comparison and has no integer value, so it has to be turned away
    // before it reaches the alpha.
    applyNumber(doc, shapes, serves::anyShape, "FillAlpha", std::nan(""));
    EXPECT_EQ(r.fillAlpha(), 255);
    EXPECT_TRUE(sameNumber(shapes, serves::anyShape, "FillAlpha"));
}

TEST(PanelEntries, TypedValuesFollowTheBoxesRules)
{
    EXPECT_FALSE(parseEntry(""));
    EXPECT_FALSE(parseEntry("-"));
    EXPECT_FALSE(parseEntry("abc"));
    // Spaces around a number are ignored; empty text, a lone minus sign and letters give no value.
    EXPECT_EQ(parseEntry(" 12.5 "), 12.5);

    // The typed number is rounded to the given decimals before the factor is applied: 2.54 with
    // one decimal is 2.5, and times 10 that is 25.0, not 25.4. At factor 1, 999 is accepted and
    // 1000 refused, with either sign.
    const struct {
        double typed;
        float factor;
        int decimals;
        std::optional<float> mm;
    } places[] = {
        {1000, 1, 0, std::nullopt}, {999, 1, 0, 999.0f},  {-1000, 1, 0, std::nullopt},
        {-999, 1, 0, -999.0f},      {2.54, 10, 1, 25.0f}, {1.5, 25.4f, 2, 38.1f},
    };
    for (const auto &c : places) {
        const auto mm = entryToMillimetres(c.typed, c.factor, c.decimals);
        // An ASSERT, because *c.mm below may only be read when both sides hold a value.
        ASSERT_EQ(mm.has_value(), c.mm.has_value()) << c.typed;
        if (mm) {
            EXPECT_NEAR(*mm, *c.mm, 1e-4) << c.typed;
        }
    }
    // A full turn either way becomes 0, and anything beyond it is refused rather than wrapped.
    // Angles in between keep their sign, so -45 does not become 315.
    const struct {
        double typed;
        std::optional<float> angle;
    } angles[] = {{360, 0.0f}, {-360, 0.0f}, {-361, std::nullopt}, {361, std::nullopt}, {359.5, 359.5f}, {-45, -45.0f}};
    for (const auto &c : angles)
        EXPECT_EQ(entryToAngle(c.typed), c.angle) << c.typed;

    // Unlike the entries above, these rules pull a value to the nearest limit instead of refusing
    // it: star sides to 4 to 20, the indent to 1 to 99, font points to 1 to 250. Outline width
    // stops at 3 and character spacing at 5, while a negative spacing passes unchanged.
    const struct {
        double (*rule)(double);
        double typed, applied;
    } clamps[] = {
        {clampStarSides, 3, 4},        {clampStarSides, 25, 20},        {clampStarSides, 7, 7},
        {clampStarIndent, 120, 99},    {clampStarIndent, 0, 1},         {clampFontPoints, 300, 250},
        {clampFontPoints, 0, 1},       {clampOutlineWidth, 3.5, 3},     {clampOutlineWidth, 0.4, 0.4},
        {clampCharacterSpacing, 6, 5}, {clampCharacterSpacing, -1, -1},
    };
    for (const auto &c : clamps)
        EXPECT_EQ(c.rule(c.typed), c.applied) << c.typed;
    EXPECT_NEAR(millimetresToPoints(pointsToMillimetres(12)), 12, 1e-9);
}

TEST_F(PanelFixture, SpinStepIsTheGridWhileSnapping)
{
    doc.setDefaultGridSize(5);
    doc.setSnapToGrid(true);
    // The step follows the grid size only while snapping is on; otherwise it is 1, although the
    // grid size is still 5.
    EXPECT_EQ(panelSpinStep(doc), 5);
    doc.setSnapToGrid(false);
    EXPECT_EQ(panelSpinStep(doc), 1);
}

TEST(TransparentColorRange, PixelsWithinTheToleranceOfEachChannelBecomeClear)
{
    Bitmap32 b(4, 1);
    b.setPixel(0, 0, color32(200, 100, 50));
    // Red is off by exactly 10, which still counts as within the tolerance. The next pixel is off
    // by 11 in blue alone, and one channel outside is enough to keep it.
    b.setPixel(1, 0, color32(210, 100, 50));
    b.setPixel(2, 0, color32(200, 100, 61));
    b.setPixel(3, 0, color32(0, 0, 0));
    const Bitmap32 out = clearColorRange(b, rgbColor(200, 100, 50), 10);
    // A cleared pixel becomes white with alpha 0; its own colour does not stay behind the alpha.
    EXPECT_EQ(out.pixel(0, 0), 0x00FFFFFFu);
    EXPECT_EQ(out.pixel(1, 0), 0x00FFFFFFu);
    EXPECT_EQ(out.pixel(2, 0), b.pixel(2, 0));
    EXPECT_EQ(out.pixel(3, 0), b.pixel(3, 0));
    // Ranges stop at 0 and 255.
    EXPECT_EQ(clearColorRange(b, rgbColor(0, 0, 0), 250).pixel(3, 0), 0x00FFFFFFu);
}

TEST_F(PanelFixture, NarrowingTheToleranceBringsPixelsBackAndTheResultSurvivesSaving)
{
    Bitmap32 ramp(16, 1);
    // Red rises by 4 per pixel from 100 to 160, so a tolerance t around 100 clears the pixels with
    // 4 * x <= t.
    for (int x = 0; x < 16; ++x)
        ramp.setPixel(x, 0, color32(100 + 4 * std::uint32_t(x), 100, 100));
    auto &pic = add<BitmapShape>();
    pic.resource().setBitmapNamed(&ramp, ".png");
    pic.setDocBounds(5, 5, 30, 2, 0);
    select({&pic}, &pic);
    const auto shapes = panelShapeList(doc);
    // The resource stays locked while its bitmap is read; the lock ends with the lambda, before
    // the next apply changes the picture.
    const auto clearCount = [&] {
        const ResourceLock lock(pic.resource());
        int n = 0;
        for (int x = 0; x < 16; ++x)
            n += alphaOf(pic.resource().bitmap()->pixel(x, 0)) == 0;
        return n;
    };
    // One object serves both calls. The second, narrower result cannot be worked out from the
    // first, whose cleared pixels have lost their colour, so the unchanged picture has to be kept
    // between calls.
    TransparentColor transparent;
    EXPECT_EQ(transparent.apply(doc, shapes, rgbColor(100, 100, 100), 40), 1);
    // 40 / 4 = 10, so pixels 0 to 10 are clear. With a tolerance of 8 only pixels 0 to 2 are.
    EXPECT_EQ(clearCount(), 11);
    transparent.apply(doc, shapes, rgbColor(100, 100, 100), 8);
    EXPECT_EQ(clearCount(), 3);
    // Exchanging the bitmap must leave the shape's size and place on the page alone.
    EXPECT_EQ(pic.docWidth(), 30);
    EXPECT_EQ(pic.docLeft(), 5);
    // Applying a transparent colour records no undo step.
    EXPECT_FALSE(doc.undoStack().canUndo());

    test::TempDir dir;
    saveVlxFile(doc, dir.path() / "t.vlx");
    Document again;
    loadVlxFile(again, dir.path() / "t.vlx");
    // Shapes are looked up on the current page, so the loaded document is set to the page the
    // picture was added to.
    again.setCurrentPageIndex(doc.currentPageIndex());
    auto *back = dynamic_cast<BitmapShape *>(again.shape(again.shapeCount() - 1));
    ASSERT_NE(back, nullptr);
    const ResourceLock lock(back->resource());
    ASSERT_NE(back->resource().bitmap(), nullptr);
    int clear = 0;
    for (int x = 0; x < 16; ++x)
        clear += alphaOf(back->resource().bitmap()->pixel(x, 0)) == 0;
    EXPECT_EQ(clear, 3);
    // Pixel 10 was clear at tolerance 40 and came back at 8; its full colour must be what was
    // saved.
    EXPECT_EQ(back->resource().bitmap()->pixel(10, 0), ramp.pixel(10, 0));
}

TEST(SymbolGrid, CellsGiveTheCodesOfTheCodePage)
{
    // The grid has 28 columns and 8 rows, filled row by row from code 32: column 1, row 1 is 32 +
    // 28 + 1 = 61, and the last cell is 32 + 7 * 28 + 27 = 255.
    EXPECT_EQ(symbolCode(0, 0), 32);
    EXPECT_EQ(symbolCode(27, 7), 255);
    EXPECT_EQ(symbolCode(1, 1), 61);
    EXPECT_EQ(symbolCharacter(32), u' ');
    // In code page 1252, 0x80 is the euro sign, so codes cannot simply be taken as Unicode values,
    // though 255 happens to agree. A code above 255 gives 0.
    EXPECT_EQ(symbolCharacter(0x80), u'\u20AC');
    EXPECT_EQ(symbolCharacter(255), u'\u00FF');
    EXPECT_EQ(symbolCharacter(300), 0);
}

// The view keeps its frame between changes and redraws only what changed; after every step
// it must show exactly what a view drawing everything afresh shows.
TEST_F(PanelFixture, IncrementalFramesEqualFreshOnes)
{
    loadVlxFile(doc, VELLORA_RESOURCES_DIR "/samples/text-card.vlx");
    doc.setCurrentPageIndex(0);
    doc.view().setClientSize(800, 500);
    doc.view().zoomToWidth();
    EditController controller(doc);
    ViewRenderer renderer(doc, controller);
    (void)renderer.render();
    // Both renderers use the same document and controller, so selection and drag state are equal
    // and only the kept frame can make a difference. A failed ASSERT leaves just this lambda, not
    // the test.
    const auto sameAsFresh = [&](const char *step) {
        const Bitmap32 kept = renderer.render();
        ViewRenderer fresh(doc, controller);
        const Bitmap32 &full = fresh.render();
        ASSERT_EQ(kept.width(), full.width());
        ASSERT_EQ(kept.height(), full.height());
        EXPECT_EQ(test::pixelsApart(kept, full), 0) << step;
    };
    // The page needs at least four shapes for index 3, and more than four for a and b to be
    // different ones.
    Shape *a = doc.shape(doc.shapeCount() - 1);
    Shape *b = doc.shape(3);
    select({a}, a);
    sameAsFresh("selected");
    for (int v = 240; v >= 90; v -= 50) {
        applyNumber(doc, panelShapeList(doc), serves::anyShape, "MasterAlpha", v, ApplyMode::Slider);
        // The page must not be marked stale by a slider step; otherwise the next render would draw
        // it all again and the comparison would say nothing about partial redraws.
        EXPECT_FALSE(renderer.isPageStale());
        sameAsFresh("slider step");
    }
    select({b}, b);
    sameAsFresh("another shape selected");
    applyNumber(doc, panelShapeList(doc), serves::anyShape, "DocLeft", b->docLeft() + 4);
    sameAsFresh("moved through the panel");
    doc.clearSelection();
    sameAsFresh("nothing selected");
    controller.mouseDown(MouseButton::Left, 0, {5, 5});
    controller.mouseMove(ssLeft, {300, 200});
    sameAsFresh("rubber band");
    // The band shrinks from (300, 200) to (120, 90), so the strip it no longer covers has to be
    // restored from what lies beneath.
    controller.mouseMove(ssLeft, {120, 90});
    sameAsFresh("rubber band narrowed");
    controller.mouseUp(MouseButton::Left, 0, {120, 90});
    sameAsFresh("rubber band released");
    // A drag of a shape: the live outline moves over a kept frame.
    const WindowPoint grip = doc.docToScreen(b->localToDoc({b->docWidth() / 2, b->docHeight() / 2}));
    // The grip is the middle of b, turned into page and then window coordinates. It is worked out
    // once before the drag, so the steps below are measured from a fixed point.
    controller.mouseDown(MouseButton::Left, 0, grip);
    for (int step = 1; step <= 3; ++step) {
        controller.mouseMove(ssLeft, {grip.x + 30.0f * float(step), grip.y + 12.0f * float(step)});
        EXPECT_EQ(controller.state(), EditState::Dragging);
        sameAsFresh("dragging");
    }
    // The release point equals the third move, 3 * 30 and 3 * 12, so dropping adds no further
    // movement.
    controller.mouseUp(MouseButton::Left, 0, {grip.x + 90, grip.y + 36});
    sameAsFresh("dropped");
}

} // namespace
} // namespace vellora
