#include "gfx/cpu_features.h"
#include "gfx/map_sampler.h"
#include "gfx/transform.h"
#include "support/vector_levels.h"

#include "base/error.h"
#include "gfx/blend.h"
#include "support/raster_pictures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vellora;

namespace {

void expectPoint(const AffineTransform &t, DocPoint in, DocPoint expected)
{
    const DocPoint p = t.transformPoint(in);
    EXPECT_NEAR(p.x, expected.x, 1e-5) << "from " << in.x << "," << in.y;
    EXPECT_NEAR(p.y, expected.y, 1e-5) << "from " << in.x << "," << in.y;
}

// The same mapping without the affine promise, so the sampler maps every pixel on its own.
class OpaqueTransform final : public Transform {
public:
    explicit OpaqueTransform(const AffineTransform &t) : m_inner(t) {}
    std::unique_ptr<Transform> clone() const override { return std::make_unique<OpaqueTransform>(m_inner); }
    void invert() override { m_inner.invert(); }
    DocPoint transformPoint(DocPoint p) const override { return m_inner.transformPoint(p); }

private:
    AffineTransform m_inner;
};

Bitmap32 pattern(int w, int h)
{
    Bitmap32 b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.setPixel(x, y, color32(x * 255 / (w - 1), y * 255 / (h - 1), (x * 7 + y * 13) & 0xFF, 255));
    return b;
}

// Renders the whole of src through t onto dst in one draw.
void renderThrough(const AffineTransform &t, const Bitmap32 &src, Bitmap32 &dst)
{
    MapSampler s;
    s.setDestination(dst);
    s.setSource(src);
    s.setTransform(t);
    s.render(0, 0, float(src.width()), float(src.height()));
}

} // namespace

TEST(AffineTransform, ComposesInOrderAndInverts)
{
    AffineTransform rot;
    rot.rotate(90, 0, 0);
    expectPoint(rot, {1, 0}, {0, 1});

    AffineTransform ts;
    ts.translate(10, 0);
    ts.scale(2, 2);
    expectPoint(ts, {0, 0}, {20, 0}); // the scale applies after the translation

    AffineTransform about;
    about.rotate(180, 5, 5);
    expectPoint(about, {0, 0}, {10, 10});
    expectPoint(about, {5, 5}, {5, 5});

    AffineTransform id;
    id.invert();
    EXPECT_EQ(id.matrix(), AffineTransform::Matrix{});

    AffineTransform t;
    t.translate(3, -7);
    t.rotate(33, 1, 2);
    t.scale(1.5, 0.25);
    AffineTransform twice = t;
    twice.invert();
    twice.invert();
    const auto &a = t.matrix(), &b = twice.matrix();
    for (auto [x, y] :
         {std::pair{a.m11, b.m11}, {a.m12, b.m12}, {a.m21, b.m21}, {a.m22, b.m22}, {a.dx, b.dx}, {a.dy, b.dy}})
        EXPECT_NEAR(x, y, 1e-9);
    AffineTransform inv = t;
    inv.invert();
    const DocPoint there = t.transformPoint({4.5f, 9.25f});
    expectPoint(inv, there, {4.5f, 9.25f});

    // Assign through the base copies the matrix; clone keeps the kind.
    AffineTransform copy;
    copy.assign(static_cast<const Transform &>(t));
    EXPECT_EQ(copy.matrix(), t.matrix());
    EXPECT_TRUE(t.clone()->isAffine());

    AffineTransform singular(AffineTransform::Matrix{1, 2, 2, 4, 0, 0});
    EXPECT_FALSE(singular.isInvertible());
}

TEST(MapSampler, SpreadOffsetsEndsExactlyOnTheTotal)
{
    struct Case {
        std::int32_t total;
        int m;
        std::vector<std::int32_t> expected;
    };
    const Case cases[] = {
        {10, 4, {0, 2, 5, 7, 10}}, {-10, 4, {0, -2, -5, -7, -10}}, {3, 5, {0, 0, 1, 1, 2, 3}}, {0, 3, {0, 0, 0, 0}},
        {-1, 1, {0, -1}},
    };
    for (const Case &c : cases) {
        std::vector<std::int32_t> table(std::size_t(c.m) + 1, 99);
        MapSampler::spreadOffsets(c.total, c.m, table.data());
        EXPECT_EQ(table, c.expected) << c.total << " over " << c.m;
    }
}

TEST(MapSampler, SpreadOffsetsIsTheMirroredFloorEverywhere)
{
    std::uint32_t seed = 7;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed;
    };
    std::vector<std::int32_t> table;
    for (int round = 0; round < 400; ++round) {
        const int m = round < 390 ? int(next() % 5000) + 1 : 65536 + int(next() % 1000);
        const std::int32_t total = std::int32_t(next()) >> (next() % 31);
        table.assign(std::size_t(m) + 1, 0);
        MapSampler::spreadOffsets(total, m, table.data());
        const std::int64_t t = std::abs(std::int64_t(total));
        for (int i = 0; i <= m; i += 1 + m / 64) {
            const std::int64_t expected = (total < 0 ? -1 : 1) * (std::int64_t(i) * t / m);
            ASSERT_EQ(table[std::size_t(i)], expected) << total << " over " << m << " at " << i;
        }
        ASSERT_EQ(table[std::size_t(m)], total);
    }
}

TEST(MapSampler, OversamplingOutsideOneToSixIsRejected)
{
    MapSampler s;
    EXPECT_EQ(s.oversampling(), 2);
    s.setOversampling(3);
    try {
        s.setOversampling(7);
        FAIL() << "oversampling 7 accepted";
    } catch (const Error &e) {
        EXPECT_STREQ(e.what(), "Illegal oversampling value");
    }
    EXPECT_THROW(s.setOversampling(0), Error);
    EXPECT_EQ(s.oversampling(), 3);
}

TEST(MapSampler, IdentityAveragesFourSubSamplesAroundTheCentre)
{
    const Bitmap32 src = pattern(16, 12);
    Bitmap32 dst(16, 12);
    AffineTransform id;
    MapSampler s;
    s.setDestination(dst);
    s.setSource(src);
    s.setTransform(id);
    const Color32 *line = s.scanline(4, 5, 3);
    // Sub-samples at +-0.25 about the centre x + 0.5 land at x + 0.25 and x + 0.75: the pixel
    // mixes with its right and lower neighbours.
    for (int i = 0; i < 3; ++i) {
        const int x = 4 + i, y = 5;
        const Color32 expected = [&] {
            std::uint32_t sum[4] = {0, 0, 0, 0};
            for (int ox : {64, 192})
                for (int oy : {64, 192}) {
                    const Color32 c = src.pixelXS(x * 256 + ox, y * 256 + oy);
                    for (int k = 0; k < 4; ++k)
                        sum[k] += (c >> (8 * k)) & 0xFF;
                }
            return (sum[3] / 4 << 24) | (sum[2] / 4 << 16) | (sum[1] / 4 << 8) | sum[0] / 4;
        }();
        EXPECT_EQ(line[i], expected) << "pixel " << i;
        EXPECT_NE(line[i], src.pixel(x, y));
    }
    // A single sample exactly on a pixel position returns that pixel unmixed.
    EXPECT_EQ(src.pixelXS(3 * 256, 2 * 256), src.pixel(3, 2));
}

TEST(MapSampler, EdgesFadeToTheOuterColour)
{
    Bitmap32 src(8, 8);
    src.clear(0xFFFF0000);
    src.setOuterColor(0x00FF0000);
    EXPECT_EQ(src.pixelXS(0, 512), 0x00FF0000u);       // left edge
    EXPECT_EQ(src.pixelXS(7 * 256, 512), 0x00FF0000u); // last column
    EXPECT_EQ(src.pixelXS(512, 512), 0xFFFF0000u);
    Bitmap32 dst(8, 8);
    // Shifted by half a pixel, the first destination centre maps onto source position 0.
    AffineTransform shifted;
    shifted.translate(0.5, 0);
    MapSampler s;
    s.setOversampling(1);
    s.setDestination(dst);
    s.setSource(src);
    s.setTransform(shifted);
    const Color32 *line = s.scanline(0, 3, 9);
    EXPECT_EQ(line[0], 0x00FF0000u);
    EXPECT_EQ(line[4], 0xFFFF0000u);
    EXPECT_EQ(line[8], 0x00FF0000u);
}

TEST(MapSampler, IncrementalRowsEqualPerPixelMapping)
{
    // The 24.8 stepping must land on the same samples as mapping every pixel, exactly for
    // right angles and within a level for any angle.
    const Bitmap32 src = pattern(40, 30);
    struct Case {
        double angle;
        int oversampling;
        int tolerance;
    };
    for (const Case c : {Case{180, 1, 0}, Case{90, 2, 0}, Case{30, 1, 1}, Case{-17.5, 3, 1}}) {
        AffineTransform t;
        t.rotate(c.angle, 20, 15);
        Bitmap32 dst(40, 30);
        MapSampler fast, slow;
        const OpaqueTransform opaque(t);
        for (auto [s, tr] : {std::pair<MapSampler *, const Transform *>{&fast, &t}, {&slow, &opaque}}) {
            s->setOversampling(c.oversampling);
            s->setDestination(dst);
            s->setSource(src);
            s->setTransform(*tr);
        }
        for (int y = 0; y < 30; y += 7) {
            std::vector<Color32> a(fast.scanline(0, y, 40), fast.scanline(0, y, 40) + 40);
            const Color32 *b = slow.scanline(0, y, 40);
            for (int x = 0; x < 40; ++x)
                for (int k = 0; k < 32; k += 8)
                    ASSERT_LE(std::abs(int((a[std::size_t(x)] >> k) & 0xFF) - int((b[x] >> k) & 0xFF)), c.tolerance)
                        << "angle " << c.angle << " at " << x << "," << y;
        }
        // Count = 1 maps its single centre directly.
        const Color32 one = fast.scanline(5, 6, 1)[0];
        EXPECT_EQ(one, slow.scanline(5, 6, 1)[0]);
    }
}

TEST(MapSampler, RenderRotatesAndBlendsWithMasterAlpha)
{
    // A 4x2 raster with one red pixel at its top-right, turned 90 degrees clockwise about
    // the origin and moved into view: the red pixel lands at the bottom-right.
    Bitmap32 src(40, 20);
    src.clear(0xFF0000FF);
    src.fillRect({30, 0, 40, 10}, 0xFFFF0000);
    Bitmap32 dst(20, 40);
    dst.clear(0xFFFFFFFF);
    AffineTransform t;
    t.rotate(90);
    t.translate(20, 0);
    renderThrough(t, src, dst);
    EXPECT_EQ(dst.pixel(15, 35), 0xFFFF0000u);
    EXPECT_EQ(dst.pixel(5, 5), 0xFF0000FFu);

    Bitmap32 half(10, 10);
    half.clear(0xFFFFFFFF);
    Bitmap32 black(10, 10);
    black.clear(0xFF000000);
    black.setMasterAlpha(128);
    renderThrough(AffineTransform(), black, half);
    EXPECT_NEAR(double(redOf(half.pixel(5, 5))), 127.0, 1.0);

    // Entirely outside the destination: nothing happens.
    AffineTransform away;
    away.translate(-500, -500);
    Bitmap32 untouched(10, 10);
    untouched.clear(0xFF123456);
    renderThrough(away, black, untouched);
    EXPECT_EQ(untouched.pixel(0, 0), 0xFF123456u);
    EXPECT_EQ(untouched.pixel(9, 9), 0xFF123456u);
}

TEST(MapSampler, RenderEqualsCompositingWholeRows)
{
    // Render leaves out pixels that cannot reach the source's ink; the picture must be the
    // same as sampling and laying down every row in full.
    const Bitmap32 dense = pattern(37, 23);
    // A dense source, and a sparse one: mostly transparent (with colour under the zero
    // alpha) around a few blobs of ink, where rendering skips what reaches no ink.
    Bitmap32 sparse = pattern(37, 23);
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x) {
            const bool ink = (x - 6) * (x - 6) + (y - 5) * (y - 5) < 9 || (x >= 20 && x <= 22 && y >= 12) ||
                             (x == 36 && y == 0) || (x == 30 && y == 8);
            if (!ink)
                sparse.setPixel(x, y, sparse.pixel(x, y) & 0x00FFFFFF);
        }
    struct Case {
        double angle, scale, dx, dy;
    };
    for (const Case c :
         {Case{30, 1, 10, -5}, Case{-75, 0.3, 40, 30}, Case{12, 4.5, -20, 3}, Case{180, 1, 60, 40}, Case{0, 1, 7, 3},
          Case{0, 1, 7.4f, 3.6f}, Case{0, 2.5, -3, 1}, Case{0, 0.6, 5, 5}, Case{90, 1.3, 50, 2}})
        for (const Bitmap32 *base : {&dense, static_cast<const Bitmap32 *>(&sparse)}) {
            Bitmap32 src = *base;
            src.setMasterAlpha(180);
            src.setCombineMode(cmMerge);
            AffineTransform t;
            t.rotate(c.angle, 18, 11);
            t.scale(c.scale, c.scale);
            t.translate(c.dx, c.dy);
            Bitmap32 rendered(64, 48), manual(64, 48);
            rendered.clear(0x80FFFFFF);
            manual.clear(0x80FFFFFF);
            // Ink found ahead gives the same picture; another raster's is not taken for it.
            const InkExtent ink = InkExtent::of(src), stray = InkExtent::of(Bitmap32(5, 5));
            Bitmap32 given(64, 48), wrong(64, 48);
            given.clear(0x80FFFFFF);
            wrong.clear(0x80FFFFFF);
            MapSampler r, m, g, w;
            g.setSourceInk(&ink);
            w.setSourceInk(&stray);
            for (auto [s, d] :
                 {std::pair{&r, &rendered}, std::pair{&m, &manual}, std::pair{&g, &given}, std::pair{&w, &wrong}}) {
                s->setDestination(*d);
                s->setSource(src);
                s->setTransform(t);
            }
            r.render(0, 0, 37, 23);
            g.render(0, 0, 37, 23);
            w.render(0, 0, 37, 23);
            // The rows of the mapped corners' bounding box, clipped to the destination.
            DocPoint corners[4] = {{0, 0}, {37, 0}, {37, 23}, {0, 23}};
            t.transformPoints(corners, 4);
            float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
            for (const DocPoint &p : corners) {
                minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
                minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
            }
            const int x0 = std::max(0, int(std::floor(minX))), x1 = std::min(63, int(std::ceil(maxX)));
            const int y0 = std::max(0, int(std::floor(minY))), y1 = std::min(47, int(std::ceil(maxY)));
            for (int y = y0; y <= y1; ++y)
                mergeLine(m.scanline(x0, y, x1 - x0 + 1), manual.scanLine(y) + x0, x1 - x0 + 1, 180);
            for (int y = 0; y < 48; ++y)
                for (int x = 0; x < 64; ++x)
                    ASSERT_EQ(rendered.pixel(x, y), manual.pixel(x, y))
                        << "angle " << c.angle << " at " << x << "," << y;
            ASSERT_TRUE(test::samePixels(given, rendered)) << "angle " << c.angle;
            ASSERT_TRUE(test::samePixels(wrong, rendered)) << "angle " << c.angle;
        }
    // The sparse source's rows: a lone pixel, a blob, none.
    const InkExtent ink = InkExtent::of(sparse);
    EXPECT_EQ(std::pair(ink.first[0], ink.last[0]), std::pair(36, 36));
    EXPECT_EQ(std::pair(ink.first[5], ink.last[5]), std::pair(4, 8));
    EXPECT_LT(ink.last[9], ink.first[9]);
    EXPECT_EQ(std::vector<int>({ink.left, ink.top, ink.right, ink.bottom}), std::vector<int>({4, 0, 36, 22}));
    EXPECT_LT(InkExtent::of(Bitmap32(3, 3, 0)).right, 0); // transparent throughout
}

// Each wide level against the baseline.
class MapSamplerAtLevel : public test::VectorLevelTest {};

TEST_P(MapSamplerAtLevel, VectorKernelsGiveTheBaselineBits)
{
    // The interior kernels differ by processor; each must give the baseline's bits. Noise in
    // every channel (alpha too) makes any slip in a channel, weight or pixel pair show. The
    // transforms take the block kernel (rotations, enlargements) and the gathering one
    // (reductions), with rows of every length modulo four.
    Bitmap32 src(53, 41);
    std::uint32_t seed = 7;
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            src.setPixel(x, y, seed);
        }
    struct Case {
        double angle, sx, sy;
    };
    for (const Case c : {Case{23, 1.3, 0.8}, Case{30, 1, 1}, Case{-45, 1, 1}, Case{90, 1, 1}, Case{10, 3.5, 3.5},
                         Case{0, 0.45, 0.6}, Case{200, 1.1, 1.7}}) {
        AffineTransform t;
        t.scale(c.sx, c.sy);
        t.rotate(c.angle, 26 * c.sx, 20 * c.sy);
        auto sample = [&](VectorLevel level) {
            const ScopedCpuLevelCap cap(level);
            std::vector<Color32> rows;
            Bitmap32 dst(1, 1);
            MapSampler s;
            s.setDestination(dst);
            s.setSource(src);
            s.setTransform(t);
            for (int y = 0; y < 70; ++y)
                for (int count : {67, 66, 65, 64}) {
                    const Color32 *line = s.scanline(-3, y, count);
                    rows.insert(rows.end(), line, line + count);
                }
            return rows;
        };
        const std::vector<Color32> baseline = sample(VectorLevel::Baseline);
        const std::vector<Color32> wide = sample(GetParam());
        ASSERT_EQ(wide.size(), baseline.size());
        for (std::size_t i = 0; i < baseline.size(); ++i)
            ASSERT_EQ(wide[i], baseline[i]) << "angle " << c.angle << " at " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, MapSamplerAtLevel, ::testing::Values(VectorLevel::Avx2, VectorLevel::Avx512),
                         test::VectorLevelParamName());
