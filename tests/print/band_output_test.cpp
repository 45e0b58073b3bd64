#include "print/band_output.h"

#include "model/document.h"
#include "model/page.h"
#include "shapes/polygon_shape_kinds.h"

#include <gtest/gtest.h>

namespace vellora::print {
namespace {

constexpr float k600 = 23.622047f;

// Remembers every band it is handed (a copy of the pixels and the target).
class RecordingCanvas : public PrinterDevice {
public:
    struct Drawn {
        Bitmap32 band;
        PixelRect target;
    };
    std::string technology() const override { return tech; }
    void drawBand(const Bitmap32 &band, const PixelRect &target) override { drawn.push_back({band, target}); }
    void beginJob() override { events += "B"; }
    void newPage() override { events += "N"; }
    void endJob() override { events += "E"; }
    void abortJob() override { events += "A"; }
    PixelRect physicalPage() const override { return paper; }
    int physicalOffsetX() const override { return 0; }
    int physicalOffsetY() const override { return 0; }

    std::string tech = "POSTSCRIPT";
    PixelRect paper{0, 0, 2480, 3508}; // A4 portrait at 300 DPI
    std::vector<Drawn> drawn;
    std::string events;
};

// A 90 x 50.8 mm card whose left half is red and right half is the white page.
struct Card {
    Document doc;
    Page *page;
    Card(float w = 90, float h = 50.8f)
    {
        doc.setDefaultPageWidth(w);
        doc.setDefaultPageHeight(h);
        doc.setPageCount(1);
        doc.setCurrentPageIndex(0);
        page = doc.page(0);
        auto rect = std::make_unique<RectangleShape>();
        rect->setBounds(0, 0, w / 2, h);
        rect->setFillColor(rgbColor(255, 0, 0));
        rect->setUseOutline(false);
        doc.addShape(std::move(rect));
    }
};

TEST(BandOutput, QuarterTurnsAndReflectionsMovePixelsAsSpecified)
{
    Bitmap32 b(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            b.setPixel(x, y, Color32(y * 3 + x));
    const Bitmap32 left = rotateLeft(b), right = rotateRight(b);
    ASSERT_EQ(left.width(), 2);
    ASSERT_EQ(left.height(), 3);
    Bitmap32 m = b, f = b, r = b;
    mirror(m);
    flip(f);
    rotate180(r);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            const Color32 c = b.pixel(x, y);
            EXPECT_EQ(left.pixel(y, 3 - 1 - x), c);
            EXPECT_EQ(right.pixel(2 - 1 - y, x), c);
            EXPECT_EQ(m.pixel(2 - x, y), c);
            EXPECT_EQ(f.pixel(x, 1 - y), c);
            EXPECT_EQ(r.pixel(2 - x, 1 - y), c);
        }
    EXPECT_TRUE(isUniform(Bitmap32(), 0x12345678));
    Bitmap32 flat(4, 4);
    flat.clear(0xFFFFFFFF);
    EXPECT_TRUE(isUniform(flat, 0xFFFFFFFF));
    flat.setPixel(3, 3, 0xFFFFFFFE);
    EXPECT_FALSE(isUniform(flat, 0xFFFFFFFF));
}

TEST(BandOutput, ACardAt600DpiIsTwoBandsOnThePostScriptBudget)
{
    // 90 x 50.8 mm at 600 DPI is 2126 x 1200 pixels: above the budget once, so halved across its width.
    const PixelRect source{0, 0, 2126, 1200};
    const auto bands = planBands(source, {0, 0, 2126, 1200}, bandBudget(kPostScriptTechnology, k600));
    ASSERT_EQ(bands.size(), 2u);
    EXPECT_EQ(bands[0].source, (PixelRect{0, 0, 1063, 1200}));
    EXPECT_EQ(bands[1].source, (PixelRect{1063, 0, 2126, 1200}));
    EXPECT_DOUBLE_EQ(bands[0].shareTo, 0.5);
    EXPECT_DOUBLE_EQ(bands[1].shareTo, 1.0);
    EXPECT_EQ(bandBudget(kXpsTechnology, k600), kBandBudget);
    EXPECT_EQ(bandBudget("PCL", 10), 300);

    // A budget below one pixel (a tiny scale on another driver) stops at single pixels.
    const auto tiny = planBands({0, 0, 3, 2}, {0, 0, 3, 2}, bandBudget("PCL", 0.3));
    EXPECT_EQ(tiny.size(), 6u);
    for (const Band &b : tiny)
        EXPECT_EQ(b.source.width() * b.source.height(), 1);
}

TEST(BandOutput, BandPlacementFollowsTurnMirrorAndFlip)
{
    const PixelRect page{10, 20, 110, 70}; // 100 x 50
    const PixelRect leftBand{10, 20, 60, 70};
    struct Case {
        int rotation;
        bool mirror, flip;
        PixelRect expected;
    };
    const Case cases[] =
        {
            {0, false, false, {10, 20, 60, 70}},
            {0, true, false, {60, 20, 110, 70}}, // mirrored: the left-most band lands right-most
            {0, false, true, {10, 20, 60, 70}},  // a full-height band only flips in place
            {2, false, false, {60, 20, 110, 70}},
            {1, false, false, {10, 70, 60, 120}},
            {3, false, false, {10, 20, 60, 70}},
        };
    for (const Case &c : cases)
        EXPECT_EQ(placeBand(leftBand, page, c.rotation, c.mirror, c.flip), c.expected)
            << c.rotation << c.mirror << c.flip;
}

TEST(BandOutput, MirroredOutputPutsTheLeftMostBandAtTheRight)
{
    Card card;
    RecordingCanvas canvas;
    PageOutput output(card.doc);
    output.printToCanvas(*card.page, canvas, {{0, 0, 2126, 1200}, 0, 0, true, false});
    ASSERT_EQ(canvas.drawn.size(), 2u);
    // The first band is the card's left (red) half, mirrored onto the right of the page.
    EXPECT_EQ(canvas.drawn[0].target, (PixelRect{1063, 0, 2126, 1200}));
    const Bitmap32 &first = canvas.drawn[0].band;
    EXPECT_EQ(first.pixel(first.width() - 1, 600), 0xFFFF0000u);
    EXPECT_EQ(canvas.drawn[1].target, (PixelRect{0, 0, 1063, 1200}));
    // Dpm 0 renders at the device scale: bands go one to one.
    for (const auto &d : canvas.drawn) {
        EXPECT_EQ(d.band.width(), d.target.width());
        EXPECT_EQ(d.band.height(), d.target.height());
    }
}

TEST(BandOutput, UniformBandsAreSkippedOnlyWhenPrintingIsOptimized)
{
    for (bool optimized : {false, true}) {
        Card card;
        RecordingCanvas canvas;
        PageOutput output(card.doc);
        output.optimizedPrinting = optimized;
        output.printBanded(*card.page, canvas, {{0, 0, 2126, 1200}, k600, 0, false, false});
        ASSERT_EQ(canvas.drawn.size(), optimized ? 1u : 2u) << optimized;
        if (!optimized) {
            EXPECT_TRUE(isUniform(canvas.drawn[1].band, 0xFFFFFFFF));
        }
    }
}

TEST(BandOutput, PrintTurnsAWidePageAndEndsAtFractionOne)
{
    Card card;
    card.doc.setPageCount(2);
    RecordingCanvas printer;
    printer.paper = {0, 0, 600, 900}; // portrait: a wide card is larger when turned
    PageOutput output(card.doc);
    std::vector<float> fractions;
    card.doc.onProgress.connect([&](ProgressType type, int, int total, float f) {
        EXPECT_EQ(type, ptPrint);
        EXPECT_EQ(total, 2);
        fractions.push_back(f);
    });
    const int pages[] = {0, 7, 1}; // 7 names no page: skipped
    output.print(printer, pages);
    EXPECT_EQ(printer.events, "BNE");
    ASSERT_FALSE(fractions.empty());
    EXPECT_FLOAT_EQ(fractions.back(), 1.0f);
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    // Turned a quarter: the 90 mm side runs down the 900-pixel height.
    ASSERT_FALSE(printer.drawn.empty());
    int bottom = 0, right = 0;
    for (const auto &d : printer.drawn) {
        bottom = std::max(bottom, d.target.bottom);
        right = std::max(right, d.target.right);
    }
    EXPECT_GT(bottom, right);

    card.doc.beginBusy();
    EXPECT_THROW(output.printAll(printer), DocumentError);
    card.doc.endBusy();
}

} // namespace
} // namespace vellora::print
