/*
 * Draws test shapes onto white pages and checks the result by paint counts, cache state and single
 * pixels. A shape is either painted straight into the page or painted into a cache of its own that
 * is then mapped onto the page; the tests pin down when each path is taken and when a cache is
 * reused, rebuilt or dropped. Hit tests read the alpha of that cache, so they draw first. Later
 * tests cover bitmaps made from a shape, paint jobs run on a second thread ahead of drawing, and
 * comparison with stored images.
 */
#include "base/rounding.h"
#include "model/paint_preparation.h"
#include "model/shape.h"
#include "support/golden.h"
#include "support/raster_pictures.h"
#include "support/shape_test_host.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace vellora {
namespace {

using test::FakeDocument;
using test::RectTestShape;

// Sets the resolution at which caches are built. It need not match the page: several tests render
// at 23.6 pixels per millimetre onto a page made with 5.9.
RenderInfo renderAt(float dpm, bool exact = false, DeviceType device = dtPrinter)
{
    RenderInfo info;
    info.device = device;
    info.dpm = dpm;
    info.exactDpm = exact;
    return info;
}

// Sizes are in millimetres and dpm is pixels per millimetre, so 40 x 30 at 5.9 gives 236 x 177
// pixels. The white fill lets a test recognise pixels that drawing left alone.
Bitmap32 page(float widthMm, float heightMm, float dpm)
{
    Bitmap32 b(roundEven32(widthMm * dpm), roundEven32(heightMm * dpm));
    b.clear(kWhite32);
    return b;
}

// The area starts at (0, 0). Pass the same size as was given to page(), or millimetres no longer
// fall on the pixels the tests look at.
void drawPage(Shape &s, Bitmap32 &b, float widthMm, float heightMm, const RenderInfo &info)
{
    s.drawTo(b, {0, 0, widthMm, heightMm}, false, info);
}

// ---- Direct and cached paths -----------------------------------------------------------------

TEST(ShapeDrawCache, ReusedForLowerResolutionRebuiltForHigherOrExact)
{
    // The last argument of setDocBounds is the angle; 30 degrees forces the cached path. paints
    // counts calls of paint(), so a draw served from the cache leaves it unchanged.
    RectTestShape s;
    s.setDocBounds(5, 10, 20, 10, 30);
    Bitmap32 b = page(40, 30, 5.9f);
    struct Step {
        float dpm;
        bool exact;
        int wantPaints;
        float wantCacheDpm;
    };
    // The steps share one shape and build on each other, so their order matters. At the fourth,
    // 30.0 exceeds the cached 23.6 and paints goes from 1 to 2; at the fifth a finer cache exists,
    // but the exact flag refuses it and paints becomes 3.
    const Step steps[] = {
        {23.6f, false, 1, 23.6f}, // first draw builds the cache
        {5.9f, false, 1, 23.6f},  // a finer cache serves a coarser draw
        {23.6f, false, 1, 23.6f}, // same resolution: reused
        {30.0f, false, 2, 30.0f}, // finer request: rebuilt
        {5.9f, true, 3, 5.9f},    // exact resolution asked for: rebuilt
    };
    for (const Step &st : steps) {
        SCOPED_TRACE(st.dpm);
        drawPage(s, b, 40, 30, renderAt(st.dpm, st.exact));
        EXPECT_EQ(s.paints, st.wantPaints);
        EXPECT_FLOAT_EQ(s.cacheDpm(), st.wantCacheDpm);
        ASSERT_NE(s.cache(), nullptr);
    }
    // Any change of appearance makes it stale.
    s.setDocWidth(21);
    // A resolution of 0 marks the cache as stale. The next draw asks for the same 5.9 as the last
    // build and still has to paint, taking paints from 3 to 4.
    EXPECT_EQ(s.cacheDpm(), 0);
    drawPage(s, b, 40, 30, renderAt(5.9f));
    EXPECT_EQ(s.paints, 4);
}

TEST(ShapeDrawCache, DirectPathFreesAnOldCacheAndPaintsOnce)
{
    FakeDocument doc;
    RectTestShape s;
    s.setDocument(&doc);
    s.setDocBounds(5, 10, 20, 10, 30);
    Bitmap32 b = page(40, 30, 5.9f);
    drawPage(s, b, 40, 30, renderAt(5.9f));
    ASSERT_NE(s.cache(), nullptr);
    EXPECT_NE(std::count(doc.cursorHistory.begin(), doc.cursorHistory.end(), CursorId::AppStart), 0);
    EXPECT_EQ(doc.cursorValue, CursorId::Default); // put back after the rebuild

    // With the turn gone nothing calls for a cache any more. The next draw must free the old
    // raster as well as bypass it, or its memory would stay in use.
    s.setDocAngle(0);
    EXPECT_FALSE(s.needsCache());
    drawPage(s, b, 40, 30, renderAt(5.9f));
    EXPECT_EQ(s.cache(), nullptr);
    EXPECT_EQ(s.cacheDpm(), 0);
    EXPECT_EQ(s.paints, 2);
    // Painted straight into the page at the right place: (15 mm, 15 mm) is inside the box.
    EXPECT_EQ(b.pixel(roundEven32(15 * 5.9f), roundEven32(15 * 5.9f)), 0xFF3060C0u);
}

// Each setting is put back before the next one is tried, so every check rests on a single cause.
// 254 is the smallest step away from opaque.
TEST(ShapeDrawCache, NeedsCacheForRotationOpacityMirrorOrForce)
{
    RectTestShape s;
    s.setBoundsKeepAngle(0, 0, 10, 10);
    EXPECT_FALSE(s.needsCache());
    s.setMasterAlpha(254);
    EXPECT_TRUE(s.needsCache());
    s.setMasterAlpha(255);
    s.setFlipped(true);
    EXPECT_TRUE(s.needsCache());
    s.setFlipped(false);
    s.setForceCache(true);
    EXPECT_TRUE(s.needsCache());
}

// The single paint shows that the shape was rendered, and the changed page pixel shows that the
// raster reached the page before it was dropped.
TEST(ShapeDrawCache, FreeCacheFlagDropsTheRasterAfterCompositing)
{
    RectTestShape s;
    s.setDocBounds(5, 10, 20, 10, 30);
    Bitmap32 b = page(40, 30, 5.9f);
    RenderInfo info = renderAt(5.9f);
    info.freeCache = true;
    drawPage(s, b, 40, 30, info);
    EXPECT_EQ(s.cache(), nullptr);
    EXPECT_EQ(s.paints, 1);
    EXPECT_NE(b.pixel(roundEven32(17 * 5.9f), roundEven32(10 * 5.9f)), kWhite32); // something was drawn
}

TEST(ShapeDrawCache, OversizedRasterDrawsNothingAndKeepsNoCache)
{
    struct Case {
        const char *what;
        float width, height, curb;
    };
    // At 23.622 pixels per millimetre, 2000 mm is about 47244 pixels, over the side limit. 1000 mm
    // gives 23622, which passes that limit, but the square of it is about 558 million against 2^28
    // = 268 million. The curb of 1e30 yields a size that is finite as a float yet far outside the
    // range of an int.
    const Case cases[] = {
        {"side beyond 32768 pixels", 2000, 10, 0},
        {"area beyond 2^28 pixels", 1000, 1000, 0}, // 23622 x 23622
        {"huge curbs from a file", 10, 10, 1e30f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RectTestShape s;
        s.setDocBounds(0, 0, c.width, c.height, 30);
        s.setAllCurbs(c.curb);
        Bitmap32 b = page(10, 10, 2);
        drawPage(s, b, 10, 10, renderAt(23.622047f));
        EXPECT_EQ(s.cache(), nullptr);
        EXPECT_EQ(s.paints, 0);
        EXPECT_EQ(b.pixel(5, 5), kWhite32);
    }
}

TEST(ShapeDrawCache, OutsideTheAreaNothingIsDone)
{
    RectTestShape s;
    // Turned about its centre (55, 55), the box reaches at most 7.1 mm from there. Its nearest
    // edge stays near 48 mm, clear of the 40 x 30 page, so not even a cache is built.
    s.setDocBounds(50, 50, 10, 10, 30);
    Bitmap32 b = page(40, 30, 5.9f);
    drawPage(s, b, 40, 30, renderAt(5.9f));
    EXPECT_EQ(s.paints, 0);
    EXPECT_EQ(s.cache(), nullptr);
}

TEST(ShapeDrawCache, CacheIsClearedToCacheColourWithAlphaZero)
{
    RectTestShape s;
    s.setDocBounds(0, 0, 10, 10, 0);
    s.setAllCurbs(1);
    s.setCacheColor(rgbColor(0x11, 0x22, 0x33));
    // Unturned and opaque, the shape would otherwise be painted directly and have no cache to
    // inspect.
    s.setForceCache(true);
    Bitmap32 b = page(12, 12, 4);
    drawPage(s, b, 12, 12, renderAt(4));
    ASSERT_NE(s.cache(), nullptr);
    // The curbs widen the raster on both sides: (10 + 1 + 1) mm * 4 = 48 pixels. Pixel (0, 0) thus
    // lies in the 4-pixel strip outside the shape.
    EXPECT_EQ(s.cache()->width(), 4 + 44);
    EXPECT_EQ(s.cache()->pixel(0, 0), 0x00112233u); // margin pixel: the cache colour, transparent
    EXPECT_EQ(s.cache()->outerColor(), 0x00112233u);
}

// Made ahead, the caches are those drawing would make, and drawing then only maps them.
TEST(ShapeDrawCache, PreparedCachesAreTheOnesDrawingMakesAndAreNotMadeAgain)
{
    // Built twice with the same content, once to be prepared and once to be drawn without
    // preparation. The raw pointers stay valid as long as root, which owns the children.
    struct Tree {
        RectTestShape root;
        RectTestShape *turned, *straight, *hidden, *away, *group, *inner;
        Tree()
        {
            root.setDocBounds(0, 0, 40, 30, 0);
            auto add = [](Shape &parent, float x, float y, float angle) {
                auto child = std::make_unique<RectTestShape>();
                child->setDocBounds(x, y, 8, 6, angle);
                child->marker = true;
                // Fetched before the move, which leaves child null.
                RectTestShape *added = child.get();
                parent.addChild(std::move(child));
                return added;
            };
            turned = add(root, 4, 4, 30);
            straight = add(root, 20, 4, 0);
            hidden = add(root, 4, 16, 30);
            hidden->setVisible(false);
            away = add(root, 60, 60, 30); // outside the page
            group = add(root, 20, 14, 0);
            group->setDocBounds(20, 14, 16, 12, 0);
            inner = add(*group, 2, 2, 45); // cached inside a group drawn straight
        }
    };
    const RenderInfo info = renderAt(23.622047f, false, dtScreen);
    Tree prepared;
    prepared.root.prepareCaches({0, 0, 40, 30}, info);
    for (RectTestShape *s : {prepared.turned, prepared.inner}) {
        EXPECT_EQ(s->paints, 1);
        EXPECT_FLOAT_EQ(s->cacheDpm(), info.dpm);
    }
    // Preparation skips these for different reasons: the unturned shapes are painted directly and
    // need no cache, while the hidden one and the one off the page would need a cache but are not
    // drawn.
    for (RectTestShape *s : {&prepared.root, prepared.straight, prepared.hidden, prepared.away, prepared.group}) {
        EXPECT_EQ(s->paints, 0);
        EXPECT_EQ(s->cache(), nullptr);
    }

    Tree plain;
    Bitmap32 want = page(40, 30, 5.9f), got = page(40, 30, 5.9f);
    drawPage(plain.root, want, 40, 30, info);
    drawPage(prepared.root, got, 40, 30, info);
    // Still 1 after drawing, so the prepared caches were used as they were. The pixel comparison
    // then shows that they give the same page as caches built during drawing.
    EXPECT_EQ(prepared.turned->paints, 1);
    EXPECT_EQ(prepared.inner->paints, 1);
    EXPECT_TRUE(test::samePixels(got, want));
}

// ---- Hit tests ---------------------------------------------------------------------------------

TEST(ShapeHitTest, PixelThresholdFollowsMasterAlpha)
{
    struct Case {
        std::uint32_t pixelAlpha;
        std::uint8_t master;
        bool hit;
    };
    // The limit is 50 at full opacity and shrinks with the master alpha: 50 * 128 / 255 is about
    // 25, so at 128 a pixel alpha of 25 misses and 26 hits. A faint shape stays as easy to pick as
    // an opaque one.
    const Case cases[] = {{50, 255, false}, {51, 255, true}, {25, 128, false}, {26, 128, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.pixelAlpha << " at " << int(c.master));
        FakeDocument doc;
        RectTestShape s;
        s.setDocument(&doc);
        s.setDocBounds(0, 0, 20, 20, 0);
        s.fill = withAlpha(0x3060C0, c.pixelAlpha);
        s.outline = 0;
        s.setForceCache(true);
        s.setMasterAlpha(c.master);
        Bitmap32 b = page(20, 20, 5);
        drawPage(s, b, 20, 20, renderAt(5));
        ASSERT_NE(s.cache(), nullptr);
        // Pixel (50, 50) is (10, 10) mm at 5 pixels per millimetre, the point tested below. The
        // raster holds the fill's own alpha even when the master alpha is 128, so the hit test
        // must allow for the master alpha itself.
        ASSERT_EQ(alphaOf(s.cache()->pixel(50, 50)), c.pixelAlpha);
        EXPECT_EQ(s.hitTestPixel({10, 10}), c.hit); // screen = document mm here
        EXPECT_TRUE(s.hitTestPixel({30, 10}));      // outside the raster: a hit
        s.setDocument(nullptr);
        EXPECT_FALSE(s.hitTestPixel({10, 10})); // no document: inside is a miss
    }
}

// The children cover 10 to 30 and 20 to 40 mm across. Both contain x = 25, where the one added
// last wins; x = 12 belongs to the first alone.
TEST(ShapeHitTest, ShapeAtFindsTheTopmostChildUnderThePoint)
{
    FakeDocument doc;
    Shape root;
    root.setDocument(&doc);
    root.setBoundsKeepAngle(0, 0, 100, 100);
    for (float left : {10.0f, 20.0f}) {
        auto c = std::make_unique<RectTestShape>();
        c->setBoundsKeepAngle(left, 10, 20, 20);
        root.addChild(std::move(c));
    }
    root.child(0)->setAllCurbs(1);
    Shape *found = nullptr;
    EXPECT_TRUE(root.shapeAt({25, 15}, found));
    EXPECT_EQ(found, root.child(1));
    EXPECT_TRUE(root.shapeAt({12, 15}, found));
    EXPECT_EQ(found, root.child(0));
    EXPECT_FALSE(root.shapeAt({80, 80}, found)); // inside the root, over no child
    EXPECT_TRUE(root.child(0)->containsPoint({12, 15}));
    // The right edge is at 30 mm: half a millimetre beyond it still counts, 5 mm beyond it does
    // not.
    EXPECT_TRUE(root.child(0)->containsPoint({30.5f, 15})); // within the hit offsets of the edge
    EXPECT_FALSE(root.child(0)->containsPoint({35, 15}));
}

// ---- Bitmaps -----------------------------------------------------------------------------------

TEST(ShapeMakeBitmap, ScalesTheShapeIntoTheSizeWithABorder)
{
    RectTestShape s;
    s.setDocBounds(30, 40, 20, 10, 0);
    s.outline = 0;
    // The tighter side decides the scale: 40 / 20 = 2 against 40 / 10 = 4. The shape becomes 40 x
    // 20 pixels and starts right after the border at (2, 2), not centred, so it fills rows 2 to 21
    // and row 23 is empty. The border is added on both sides, 40 + 2 + 2 = 44, and the shape's
    // place in the document has no effect.
    auto b = s.makeBitmap(40, 40, 2, dtPrinter); // scale 2 px/mm
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->width(), 44);
    EXPECT_EQ(b->height(), 44);
    EXPECT_EQ(b->pixel(2 + 20, 2 + 10), 0xFF3060C0u);
    EXPECT_EQ(b->pixel(2 + 20, 2 + 21), 0u); // below the 20-pixel-high shape
    EXPECT_EQ(s.makeBitmap(0, 40, 2, dtPrinter), nullptr);
    EXPECT_EQ(s.makeBitmap(40, 40, -1, dtPrinter), nullptr);
}

// Only alpha 0 counts as transparent. Such a pixel keeps its colour and becomes opaque; an alpha
// of 1 is already enough to be replaced by the mask colour, without blending.
TEST(ShapeMaskPixels, TransparentBecomesOpaqueOthersTakeTheColour)
{
    Bitmap32 b(3, 1);
    b.setPixel(0, 0, 0x00123456);
    b.setPixel(1, 0, 0x01FFFFFF);
    b.setPixel(2, 0, 0xFF000000);
    Shape().maskPixels(b, 0xFFAA5500);
    EXPECT_EQ(b.pixel(0, 0), 0xFF123456u);
    EXPECT_EQ(b.pixel(1, 0), 0xFFAA5500u);
    EXPECT_EQ(b.pixel(2, 0), 0xFFAA5500u);
}

// ---- Preparation on a second thread -------------------------------------------------------------

// A shape whose preparation takes a while and whose painting tells whether it was done.
class SlowPreparedShape : public RectTestShape {
public:
    // Atomic because the job increments it on the preparing thread while paint() reads it on the
    // drawing one.
    std::atomic<int> preparations{0};
    bool fails = false;
    bool preparedWhenPainted = false;

    // Returns the work to be done ahead, or an empty function when there is none. The job captures
    // this, so the shape must outlive the preparation that runs it.
    std::function<void()> preparePaint(const RenderInfo &info) override
    {
        if (info.device != dtPrinter)
            return {};
        return [this] {
            // Slow enough that drawing can reach a shape before its job has finished. Unless
            // painting waits for the job, preparedWhenPainted comes out false.
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
            // Counted before the throw, so a failing job also shows that it ran.
            ++preparations;
            if (fails)
                throw std::runtime_error("no picture");
        };
    }
    void paint(Bitmap32 &bitmap, const RenderInfo &info) override
    {
        preparedWhenPainted = preparations.load() > 0;
        RectTestShape::paint(bitmap, info);
    }
};

TEST(PaintPreparation, EveryJobRunsOnceAndIsDoneBeforeItsShapeIsPainted)
{
    RectTestShape root;
    root.setDocBounds(0, 0, 40, 30, 0);
    std::vector<SlowPreparedShape *> shapes;
    for (int i = 0; i < 5; ++i) {
        auto s = std::make_unique<SlowPreparedShape>();
        s->setDocBounds(float(i * 6), 5, 5, 5, 0);
        s->fails = i == 2; // a failed preparation still leaves the shape to paint
        shapes.push_back(s.get());
        root.addChild(std::move(s));
    }
    Bitmap32 b = page(40, 30, 5.9f);
    {
        // Must stay alive throughout drawPage: current() points to it from its construction until
        // the end of this block. The root adds no job, which leaves one for each of the five
        // children.
        const PaintPreparation preparation(root, renderAt(5.9f));
        EXPECT_EQ(PaintPreparation::current(), &preparation);
        EXPECT_EQ(preparation.jobCount(), 5u);
        drawPage(root, b, 40, 30, renderAt(5.9f));
    }
    EXPECT_EQ(PaintPreparation::current(), nullptr);
    for (SlowPreparedShape *s : shapes) {
        EXPECT_EQ(s->preparations.load(), 1);
        EXPECT_TRUE(s->preparedWhenPainted);
        EXPECT_EQ(s->paints, 1);
    }

    // The screen has nothing to prepare.
    const PaintPreparation none(root, renderAt(5.9f, false, dtScreen));
    EXPECT_EQ(none.jobCount(), 0u);
}

// ---- Golden images -----------------------------------------------------------------------------

// Antialiased edges may differ by a little between builds; nothing else may.
void expectMatchesGolden(const Bitmap32 &actual, const std::string &name)
{
    test::expectMatchesGolden(actual, "shape/" + name, test::GoldenTolerance{3, 255});
}

TEST(ShapeGolden, RotatedTranslucentMirroredRectangle)
{
    // Pixels per millimetre times 25.4 gives the dpi in the image names: 5.9055 is 150 and 23.622
    // is 600. The choice of name below only has to tell these two apart.
    for (const float dpm : {5.905511811f, 23.622047244f}) {
        RectTestShape s;
        s.setDocBounds(8, 14, 20, 12, 30);
        s.setAllCurbs(0.5f);
        s.setMasterAlpha(128);
        s.fill = 0xFF3060C0;
        s.outline = 0xFFC02010;
        s.marker = true;
        s.setMirrored(true);
        Bitmap32 b = page(36, 30, dpm);
        drawPage(s, b, 36, 30, renderAt(dpm, false, dtPrinter));
        expectMatchesGolden(b, dpm < 10 ? "rotated_rect_150dpi" : "rotated_rect_600dpi");
    }
}

} // namespace
} // namespace vellora
