/*
 * Checks how masks shape a bitmap's alpha, from the arithmetic that joins two byte values up to a
 * MaskEffect applied to a rendered box. In the effect tests a mask is added to an effect owned by
 * a shape, a draw matrix places the box, and apply combines the mask's map into the alpha, which
 * the tests read by shifting a pixel right by 24. The combine tests hold the map loops to the
 * single-value rule.
 */
#include "effects/mask_effect.h"

#include "effects/effect_test_util.h"
#include "model/resources/bitmap_resource.h"
#include "shapes/polygon_shape.h"

#include <gtest/gtest.h>

namespace vellora {
namespace {

TEST(MaskCombineTest, TheEightOperations)
{
    // Two rules traced: moMultiply gives 128 x 128 / 255 = 64, and moExclusion works out as a + b
    // - a x b / 255, so 128 and 128 give 256 - 64 = 192. Operation 8 is outside the known set and
    // leaves the first value as it was.
    struct Case {
        int op;
        std::uint32_t a, b, out;
    } cases[] = {
        {moMultiply, 0, 200, 0},
        {moMultiply, 255, 77, 77},
        {moMultiply, 77, 255, 77},
        {moMultiply, 128, 128, 64},
        {moAdd, 200, 100, 255},
        {moAdd, 20, 30, 50},
        {moSubstract, 20, 30, 0},
        {moSubstract, 30, 20, 10},
        {moReplace, 9, 200, 200},
        {moMax, 9, 200, 200},
        {moMin, 9, 200, 9},
        {moDifference, 9, 200, 191},
        {moExclusion, 255, 0, 255},
        {moExclusion, 255, 77, 255},
        {moExclusion, 0, 77, 77},
        {moExclusion, 77, 0, 77},
        {moExclusion, 128, 128, 192},
        {moExclusion, 10, 255, 255},
        {8, 33, 44, 33},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(combineValues(c.a, c.b, c.op), c.out) << "op " << c.op << " a " << c.a << " b " << c.b;
        ByteMap a, b;
        a.setSize(1, 1);
        b.setSize(1, 1);
        a.values[0] = std::uint8_t(c.a);
        b.values[0] = std::uint8_t(c.b);
        combineMaps(&a, &b, c.op);
        EXPECT_EQ(a.values[0], c.out) << "map, op " << c.op;
    }
    // Both maps hold two cells, so the size check must compare width and height, not the cell
    // count.
    ByteMap a, b;
    a.setSize(2, 1);
    b.setSize(1, 2);
    EXPECT_THROW(combineMaps(&a, &b, moAdd), Error);
    EXPECT_THROW(combineMaps(&a, nullptr, moAdd), Error);
}

// The whole-map loops compute each rule without its table or branches: every pair of
// values, at every offset a vector loop can leave for its tail, must give the pixel rule.
TEST(MaskCombineTest, MapsEqualTheValueRuleForEveryPair)
{
    // Counting with an int relies on the enumerators from moMultiply to moExclusion being
    // consecutive.
    for (int op = moMultiply; op <= moExclusion; ++op) {
        for (int extra : {0, 37}) {
            // The row is the first value and the column the second, so 256 x 256 cells hold each
            // pair once. With 37 more columns the second value wraps to 0 to 36, and as 293 = 4 x
            // 64 + 37, rows start at shifting offsets.
            const int w = 256 + extra;
            ByteMap a, b;
            a.setSize(w, 256);
            b.setSize(w, 256);
            for (std::size_t i = 0; i < a.values.size(); ++i) {
                a.values[i] = std::uint8_t(i / std::size_t(w));
                b.values[i] = std::uint8_t(i % std::size_t(w));
            }
            // combineMaps overwrites its first map, so the inputs have to be copied beforehand.
            const ByteMap before = a;
            combineMaps(&a, &b, op);
            for (std::size_t i = 0; i < a.values.size(); ++i)
                ASSERT_EQ(a.values[i], combineValues(before.values[i], b.values[i], op))
                    << "op " << op << " a " << int(before.values[i]) << " b " << int(b.values[i]);
        }
    }
}

// A 100 x 50 mm rectangle carrying one MaskEffect. The shape owns the effect and the bare pointer
// merely refers to it, so the pointer is valid only while the shape lives.
struct MaskedShape {
    std::unique_ptr<RectangleShape> shape = test::rectangle(100, 50);
    MaskEffect *effect = nullptr;

    MaskedShape()
    {
        shape->setUseOutline(false);
        shape->setAllCurbs(0);
        auto e = std::make_unique<MaskEffect>();
        effect = e.get();
        shape->addEffect(std::move(e));
    }
};

TEST(MaskEffectTest, NewFeatherMaskSoftensInsideTheFormerEdge)
{
    MaskedShape m;
    Mask *mask = m.effect->addMaskOfClass("TdtpFeatherMask", true);
    ASSERT_EQ(mask->className(), "TdtpFeatherMask");
    EXPECT_EQ(mask->operation(), moReplace);
    EXPECT_FLOAT_EQ(m.shape->effectiveMargins().left, 1.5f);
    EXPECT_FLOAT_EQ(m.shape->effectiveMargins().bottom, 1.5f);
    auto r = test::boxRaster(*m.shape, test::kDpm600, 1.5f);
    m.effect->apply(r.bitmap, r.info);
    // The margin is round(1.5 x 23.622) = 35 pixels, so column 35 is the first inside the box.
    // From there the alpha rises inwards: near 0 at the edge, partial 8 columns in, full 200
    // columns in.
    const int x0 = int(std::lround(1.5 * test::kDpm600));
    const int cy = r.bitmap.height() / 2;
    EXPECT_EQ(r.bitmap.pixel(x0 + 200, cy) >> 24, 255u);
    EXPECT_EQ(r.bitmap.pixel(x0 - 1, cy) >> 24, 0u) << "just outside the former edge";
    EXPECT_LT(r.bitmap.pixel(x0, cy) >> 24, 20u) << "just inside it";
    EXPECT_EQ(r.bitmap.pixel(x0 - 5, cy) >> 24, 0u);
    const std::uint32_t mid = r.bitmap.pixel(x0 + 8, cy) >> 24;
    EXPECT_GT(mid, 0u);
    EXPECT_LT(mid, 255u);

    // A disabled feather changes nothing but still reserves its room.
    mask->setEnabled(false);
    EXPECT_FLOAT_EQ(m.shape->effectiveMargins().left, 1.5f);
    auto plain = test::boxRaster(*m.shape, 4, 1.5f);
    const Bitmap32 before = plain.bitmap;
    m.effect->apply(plain.bitmap, plain.info);
    EXPECT_EQ(0, std::memcmp(before.bits(), plain.bitmap.bits(), std::size_t(before.width() * before.height() * 4)));
}

TEST(MaskEffectTest, FeatherZeroRemapsTheAlpha)
{
    FeatherMask f;
    // With no feather only the remap max(0, 2a - 255) is left: 100 gives 0, 200 gives 145 and 255
    // stays 255. The same remap keeps a blurred edge inside the former outline, since values below
    // about half become 0.
    f.setFeather(0);
    ByteMap a, out;
    a.setSize(3, 1);
    a.values = {100, 200, 255};
    out.setSize(3, 1);
    f.paint(out, a, {0, 0, 3, 1});
    EXPECT_EQ(out.values, (std::vector<std::uint8_t>{0, 145, 255}));
}

TEST(MaskEffectTest, BitmapMaskGreyCutsAndOutsideFollowsItsSwitch)
{
    MaskedShape m;
    // The cast is unchecked, and addMaskOfClass answers an unknown name with a plain mask, so the
    // class name must match the type cast to.
    auto *mask = static_cast<BitmapMask *>(m.effect->addMaskOfClass("TdtpBitmapMask", true));
    Bitmap32 grey(4, 4);
    grey.clear(0xFF808080u);
    mask->picture().setBitmap(&grey);
    auto r = test::boxRaster(*m.shape, 1, 0);
    // At 1 pixel per mm the box covers columns 0 to 99; the 20 extra columns provide pixels
    // outside it, such as column 110.
    Bitmap32 wide(r.bitmap.width() + 20, r.bitmap.height());
    wide.fillRect({0, 0, wide.width(), wide.height()}, 0xFF3366CCu);
    m.shape->setDrawMatrix({1, 0, 0, 1, 0, 0});
    m.effect->apply(wide, r.info);
    EXPECT_EQ(wide.pixel(50, 25) >> 24, 128u);
    EXPECT_EQ(wide.pixel(110, 25) >> 24, 0u) << "outside the box the shape is cut away";

    mask->setOutsideIsTransparent(true);
    wide.fillRect({0, 0, wide.width(), wide.height()}, 0xFF3366CCu);
    m.effect->apply(wide, r.info);
    EXPECT_EQ(wide.pixel(110, 25) >> 24, 255u);

    // Without a picture only the flip step runs: "Multiply" removes everything.
    mask->picture().setBitmap(nullptr);
    // The bitmap is not refilled, so alpha 128 from the previous call goes in and the empty map
    // multiplies it by 0.
    m.effect->apply(wide, r.info);
    EXPECT_EQ(wide.pixel(50, 25) >> 24, 0u);
}

// A redraw reuses the last painted map only while the picture, its placement, its
// rotation and the size are what they were.
TEST(MaskEffectTest, BitmapMaskRedrawFollowsEveryChange)
{
    MaskedShape m;
    auto *mask = static_cast<BitmapMask *>(m.effect->addMaskOfClass("TdtpBitmapMask", true));
    // Grey steps from 0 to 224 from left to right, so a half turn or a moved placement changes the
    // result.
    Bitmap32 ramp(8, 2);
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 2; ++y)
            ramp.setPixel(x, y, color32(std::uint32_t(x * 32), std::uint32_t(x * 32), std::uint32_t(x * 32)));
    mask->picture().setBitmap(&ramp);
    const auto r = test::boxRaster(*m.shape, 1, 0);
    // Each call starts from an opaque bitmap, since apply alters its input. The draw matrix is
    // copied from m's shape because boxRaster set it there only, and a fresh shape must be placed
    // the same way to be comparable.
    auto alphaOf = [&](MaskedShape &s) {
        s.shape->setDrawMatrix(m.shape->drawMatrix());
        Bitmap32 b = r.bitmap;
        b.fillRect(b.boundsRect(), 0xFF3366CCu);
        s.effect->apply(b, r.info);
        std::vector<std::uint32_t> alpha;
        for (int y = 0; y < b.height(); ++y)
            for (int x = 0; x < b.width(); ++x)
                alpha.push_back(b.pixel(x, y) >> 24);
        return alpha;
    };
    auto alphaAfterApply = [&] { return alphaOf(m); };
    const auto first = alphaAfterApply();
    EXPECT_EQ(alphaAfterApply(), first);

    // Each change against a freshly made mask with the same settings.
    auto fresh = [&](auto configure) {
        MaskedShape f;
        auto *other = static_cast<BitmapMask *>(f.effect->addMaskOfClass("TdtpBitmapMask", true));
        configure(*other);
        return alphaOf(f);
    };
    Bitmap32 changed = ramp;
    changed.setPixel(0, 0, 0xFFFFFFFFu);
    mask->picture().setBitmap(&changed);
    const auto afterPicture = alphaAfterApply();
    // Shows that the change is visible at all; without this a stale map could pass the comparison
    // with the fresh mask.
    EXPECT_NE(afterPicture, first);
    EXPECT_EQ(afterPicture, fresh([&](BitmapMask &o) { o.picture().setBitmap(&changed); }));

    mask->setRotation(mrRotate180);
    const auto afterRotation = alphaAfterApply();
    EXPECT_NE(afterRotation, afterPicture);
    EXPECT_EQ(afterRotation, fresh([&](BitmapMask &o) {
                  o.picture().setBitmap(&changed);
                  o.setRotation(mrRotate180);
              }));

    // The arguments are left, top, width and height as fractions of the box, so the picture now
    // covers columns 25 to 99.
    mask->setPlacement(0.25f, 0, 0.75f, 1);
    const auto afterPlacement = alphaAfterApply();
    EXPECT_NE(afterPlacement, afterRotation);
    EXPECT_EQ(afterPlacement, fresh([&](BitmapMask &o) {
                  o.picture().setBitmap(&changed);
                  o.setRotation(mrRotate180);
                  o.setPlacement(0.25f, 0, 0.75f, 1);
              }));
}

TEST(MaskEffectTest, PolygonEllipseCutsTheCornersAndPlainFlippedMaskFillsAll)
{
    EXPECT_EQ(quarterArc(100 * M_PI / 2).size(), 17u);
    MaskedShape m;
    m.effect->addMaskOfClass("TdtpPolygonMask", true);
    auto r = test::boxRaster(*m.shape, 2, 0);
    m.effect->apply(r.bitmap, r.info);
    EXPECT_EQ(r.bitmap.pixel(1, 1) >> 24, 0u);
    EXPECT_EQ(r.bitmap.pixel(198, 98) >> 24, 0u);
    EXPECT_EQ(r.bitmap.pixel(100, 50) >> 24, 255u);
    int partial = 0;
    // The box is 200 x 100 pixels, and row 20 crosses the ellipse near x = 19 and x = 181, where
    // partly covered pixels must appear.
    for (int x = 0; x < 200; ++x) {
        const std::uint32_t a = r.bitmap.pixel(x, 20) >> 24;
        partial += a > 0 && a < 255;
    }
    EXPECT_GT(partial, 0) << "the boundary is antialiased";

    MaskedShape p;
    // An unknown class name falls back to the plain mask. Its map stays 0, the flip turns it to
    // 255, and moReplace writes that over the alpha, even in the 2 pixel margin where it was 0.
    Mask *plain = p.effect->addMaskOfClass("TdtpNoSuchMask", true);
    EXPECT_EQ(plain->className(), "TdtpMask");
    plain->setFlipAlphaChannel(true);
    plain->setOperation(moReplace);
    auto all = test::boxRaster(*p.shape, 1, 2);
    p.effect->apply(all.bitmap, all.info);
    for (int y = 0; y < all.bitmap.height(); y += 7)
        for (int x = 0; x < all.bitmap.width(); x += 7)
            ASSERT_EQ(all.bitmap.pixel(x, y) >> 24, 255u) << x << "," << y << ": margins included";
}

// Each mask paints into a cleared map: a polygon after a mask that filled the whole map must
// cut exactly as it does alone.
TEST(MaskEffectTest, EachMaskStartsFromAnEmptyMap)
{
    // The ellipse covers the middle of the shape only, so the map's other cells are what a
    // left-over value would change.
    const auto ellipse = [](MaskEffect &e) {
        static_cast<PolygonMask *>(e.addMaskOfClass("TdtpPolygonMask", true))->setPlacement(0.25f, 0.25f, 0.5f, 0.5f);
    };
    MaskedShape alone;
    ellipse(*alone.effect);
    auto want = test::boxRaster(*alone.shape, 2, 0);
    alone.effect->apply(want.bitmap, want.info);

    MaskedShape both;
    // The plain mask has to come first: its flip leaves 255 in the map, and if that survived,
    // cells outside the ellipse such as (5, 5) would stay opaque.
    both.effect->addMaskOfClass("TdtpMask", true)->setFlipAlphaChannel(true);
    ellipse(*both.effect);
    auto got = test::boxRaster(*both.shape, 2, 0);
    both.effect->apply(got.bitmap, got.info);
    ASSERT_EQ(got.bitmap.width(), want.bitmap.width());
    ASSERT_EQ(got.bitmap.height(), want.bitmap.height());
    EXPECT_EQ(got.bitmap.pixel(5, 5) >> 24, 0u) << "outside the ellipse is cut";
    for (int y = 0; y < got.bitmap.height(); ++y)
        for (int x = 0; x < got.bitmap.width(); ++x)
            ASSERT_EQ(got.bitmap.pixel(x, y), want.bitmap.pixel(x, y)) << x << "," << y;
}

} // namespace
} // namespace vellora
