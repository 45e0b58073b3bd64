#include "metafile/metafile.h"
#include "metafile/metafile_player.h"

#include "app/metafile_writer.h"

#include <gtest/gtest.h>

#include <random>

namespace vellora {
namespace {

constexpr Color32 kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kGreen = 0xFF00FF00;
constexpr std::uint32_t kRedRef = colorRef(255, 0, 0), kBlueRef = colorRef(0, 0, 255), kGreenRef = colorRef(0, 255, 0);

// Plays the file into a transparent w x h bitmap filling it.
Bitmap32 play(const std::vector<std::uint8_t> &bytes, int w = 200, int h = 100)
{
    const Metafile mf = Metafile::parse(bytes);
    Bitmap32 b(w, h);
    b.clear(0);
    MetafilePlayer player;
    player.play(mf, b, 0, 0, w, h);
    return b;
}

// A 100 x 50 mm picture whose logical window is 200 x 100 units, so one unit is one pixel
// of a 200 x 100 target.
EmfWriter canvas() { return EmfWriter(100, 50, 200, 100); }

// Selects a solid brush of the colour and no pen.
void solidFill(EmfWriter &w, std::uint32_t color)
{
    w.selectObject(w.createBrush(0, color));
    w.selectStock(8);
}

int countColor(const Bitmap32 &b, Color32 c)
{
    int n = 0;
    for (int i = 0; i < b.width() * b.height(); ++i)
        n += b.bits()[i] == c;
    return n;
}

TEST(MetafileTest, HeaderGivesTheNaturalSizeAt150Dpi)
{
    EmfWriter emf(99.9, 49.95, 999, 500);
    const Metafile mf = Metafile::parse(emf.finish());
    EXPECT_EQ(mf.kind(), MetafileKind::Emf);
    EXPECT_EQ(mf.widthPixels(), 590);
    EXPECT_EQ(mf.heightPixels(), 295);

    WmfWriter wmf(1440, 720, 1440); // one inch by half an inch
    const Metafile w = Metafile::parse(wmf.finish());
    EXPECT_EQ(w.kind(), MetafileKind::Wmf);
    EXPECT_EQ(w.widthPixels(), 150);
    EXPECT_EQ(w.heightPixels(), 75);
}

TEST(MetafileTest, DamagedDataIsRefusedWithTheMetafileError)
{
    std::vector<std::uint8_t> good = canvas().finish();
    const std::vector<std::vector<std::uint8_t>> bad = {
        {},
        {1, 2, 3},
        std::vector<std::uint8_t>(good.begin(), good.begin() + 60), // header cut short
        [&] {
            auto b = good;
            b[4] = 0xFF; // header size beyond the data
            b[5] = 0xFF;
            return b;
        }(),
        [&] {
            auto b = good;
            b[good.size() - 20 + 4] = 3; // the end record's size is not a multiple of four
            return b;
        }(),
    };
    for (const auto &b : bad)
        EXPECT_THROW((void)Metafile::parse(b), MetafileError) << b.size();
}

TEST(MetafilePlayerTest, ShapesFillWhereTheirGeometrySays)
{
    struct Case {
        const char *what;
        void (*draw)(EmfWriter &);
        int x, y;   // inside
        int ox, oy; // outside
    } cases[] = {
        {"rectangle", [](EmfWriter &w) { w.rectangle(20, 20, 60, 80); }, 40, 50, 70, 50},
        {"ellipse", [](EmfWriter &w) { w.ellipse(100, 0, 200, 100); }, 150, 50, 103, 3},
        {"round rect", [](EmfWriter &w) { w.roundRect(0, 0, 100, 100, 60, 60); }, 50, 50, 2, 2},
        {"polygon",
         [](EmfWriter &w) {
             w.polygon({{0, 0}, {100, 0}, {0, 100}});
         },
         20, 20, 80, 80},
        {"polygon16",
         [](EmfWriter &w) {
             w.polygon16({{0, 0}, {100, 0}, {0, 100}});
         },
         20, 20, 80, 80},
        {"pie",
         [](EmfWriter &w) {
             w.pie(0, 0, 100, 100, {100, 50}, {50, 0});
         },
         70, 30, 30, 70},
        {"chord",
         [](EmfWriter &w) {
             w.chord(0, 0, 100, 100, {100, 50}, {0, 50});
         },
         50, 20, 50, 80},
        {"path",
         [](EmfWriter &w) {
             w.beginPath();
             w.moveTo(10, 90);
             w.polyBezierTo({{10, 0}, {190, 0}, {190, 90}});
             w.closeFigure();
             w.endPath();
             w.fillPath();
         },
         100, 60, 100, 95},
        {"world transform",
         [](EmfWriter &w) {
             w.setWorldTransform(2, 0, 0, 2, 100, 0);
             w.rectangle(0, 0, 20, 20);
         },
         130, 30, 30, 10},
    };
    for (const Case &c : cases) {
        EmfWriter w = canvas();
        solidFill(w, kRedRef);
        c.draw(w);
        const Bitmap32 b = play(w.finish());
        EXPECT_EQ(b.pixel(c.x, c.y), kRed) << c.what;
        EXPECT_EQ(b.pixel(c.ox, c.oy), 0u) << c.what;
    }
}

TEST(MetafilePlayerTest, FillModesDecideAboutHoles)
{
    const std::vector<std::vector<LogicalPoint>> nested = {{{10, 10}, {90, 10}, {90, 90}, {10, 90}},
                                                           {{30, 30}, {70, 30}, {70, 70}, {30, 70}}};
    for (const std::uint32_t mode : {1u, 2u}) {
        EmfWriter w = canvas();
        solidFill(w, kRedRef);
        w.setPolyFillMode(mode);
        w.polyPolygon(nested);
        const Bitmap32 b = play(w.finish());
        EXPECT_EQ(b.pixel(20, 20), kRed);
        EXPECT_EQ(b.pixel(50, 50), mode == 1 ? 0u : kRed) << "fill mode " << mode;
    }
}

TEST(MetafilePlayerTest, PensAndBrushesOfEveryKind)
{
    // A wide solid pen strokes the outline; a null brush leaves the inside empty.
    {
        EmfWriter w = canvas();
        w.selectObject(w.createPen(0, 6, kBlueRef));
        w.selectStock(5);
        w.rectangle(20, 20, 120, 80);
        const Bitmap32 b = play(w.finish());
        EXPECT_EQ(b.pixel(20, 50), kBlue);
        EXPECT_EQ(b.pixel(70, 50), 0u);
    }
    // A dashed line has gaps; a solid one has none.
    for (const std::uint32_t style : {0u, 1u}) {
        EmfWriter w = canvas();
        w.selectObject(w.createPen(style, 0, kBlueRef));
        w.moveTo(0, 50);
        w.lineTo(200, 50);
        const Bitmap32 b = play(w.finish());
        int gaps = 0;
        for (int x = 2; x < 198; ++x)
            gaps += alphaOf(b.pixel(x, 50)) < 64;
        if (style == 0)
            EXPECT_EQ(gaps, 0);
        else
            EXPECT_GT(gaps, 20);
    }
    // A hatched brush paints lines with room between them; opaque background mode fills
    // the room with the background colour.
    for (const std::uint32_t bkMode : {1u, 2u}) {
        EmfWriter w = canvas();
        w.setBkMode(bkMode);
        w.setBkColor(kGreenRef);
        w.selectObject(w.createBrush(2, kRedRef, 4));
        w.selectStock(8);
        w.rectangle(0, 0, 200, 100);
        const Bitmap32 b = play(w.finish(), 400, 200);
        EXPECT_GT(countColor(b, kRed), 1000);
        EXPECT_GT(bkMode == 1 ? countColor(b, 0) : countColor(b, kGreen), 1000);
    }
}

TEST(MetafilePlayerTest, MappingModesPlaceLogicalUnits)
{
    // Tenths of a millimetre with y growing upwards: a 10 mm square below the origin. The
    // 100 x 50 mm picture fills 200 x 100 pixels, two to the millimetre.
    EmfWriter w = canvas();
    w.setMapMode(2);
    solidFill(w, kRedRef);
    w.rectangle(0, 0, 100, -100);
    // An isotropic window of 50 x 100 units on a viewport of the picture's device size keeps
    // units square: x takes y's scale, so the 50 x 100 units are 25 x 50 mm, not 50 x 50.
    w.setMapMode(7);
    w.setWindowExt(50, 100);
    w.setViewportExt(378, 189); // 100 x 50 mm on the reference device
    w.setViewportOrg(189, 0);
    solidFill(w, kBlueRef);
    w.rectangle(0, 0, 50, 100);
    const Bitmap32 b = play(w.finish());
    EXPECT_EQ(b.pixel(10, 10), kRed);
    EXPECT_EQ(b.pixel(30, 10), 0u);
    EXPECT_EQ(b.pixel(10, 30), 0u);
    EXPECT_EQ(b.pixel(120, 90), kBlue); // from the middle: 100..150 x 0..100
    EXPECT_EQ(b.pixel(170, 50), 0u);
    EXPECT_EQ(b.pixel(90, 50), 0u);
}

TEST(MetafilePlayerTest, ClipSaveAndRestoreFollowTheRecords)
{
    EmfWriter w = canvas();
    solidFill(w, kRedRef);
    w.saveDc();
    w.selectObject(w.createBrush(0, kBlueRef));
    w.intersectClipRect(0, 0, 100, 100);
    w.rectangle(50, 0, 150, 50); // cut at x = 100
    w.restoreDc(-1);
    w.rectangle(50, 60, 150, 100); // red again, unclipped
    const Bitmap32 b = play(w.finish());
    EXPECT_EQ(b.pixel(75, 25), kBlue);
    EXPECT_EQ(b.pixel(125, 25), 0u);
    EXPECT_EQ(b.pixel(125, 80), kRed);
}

TEST(MetafilePlayerTest, TextAndBitmapsArePlayed)
{
    EmfWriter w = canvas();
    w.selectObject(w.createFont(-40, 700, false, u"Arial"));
    w.setTextColor(kBlueRef);
    w.setBkMode(1);
    w.setTextAlign(0); // top left
    w.textOut(5, 5, u"HH");
    Bitmap32 picture(2, 2);
    picture.setPixel(0, 0, kRed);
    picture.setPixel(1, 0, kGreen);
    picture.setPixel(0, 1, kBlue);
    picture.setPixel(1, 1, kWhite32);
    w.stretchDib(100, 0, 100, 100, picture);
    const Bitmap32 b = play(w.finish());
    EXPECT_GT(countColor(b, kBlue), 150); // the letters' stems
    EXPECT_EQ(b.pixel(5, 80), 0u);        // nothing below them
    EXPECT_EQ(b.pixel(110, 10), kRed);
    EXPECT_EQ(b.pixel(190, 10), kGreen);
    EXPECT_EQ(b.pixel(110, 90), kBlue);
    EXPECT_EQ(b.pixel(190, 90), kWhite32);
}

TEST(MetafilePlayerTest, WindowsMetafilesPlayIntoTheirBox)
{
    WmfWriter w(200, 100, 1440);
    const std::uint16_t brush = w.createBrush(0, kRedRef);
    const std::uint16_t pen = w.createPen(5, 0, 0);
    w.selectObject(brush);
    w.selectObject(pen);
    w.rectangle(0, 0, 100, 100);
    w.deleteObject(brush);
    w.selectObject(w.createBrush(0, kBlueRef)); // takes the freed slot
    w.ellipse(100, 0, 200, 100);
    w.polygon({{0, 100}, {50, 50}, {100, 100}});
    w.selectObject(w.createFont(-40, 700, "Arial"));
    w.setTextColor(kGreenRef);
    w.setBkMode(1);
    w.textOut(110, 20, "HH");
    const Bitmap32 b = play(w.finish(), 400, 200);
    EXPECT_GT(countColor(b, kGreen), 300); // the letters, over the blue ellipse
    EXPECT_EQ(b.pixel(40, 40), kRed);
    EXPECT_EQ(b.pixel(300, 100), kBlue);
    EXPECT_EQ(b.pixel(100, 190), kBlue); // the triangle over the red square
    EXPECT_EQ(b.pixel(205, 5), 0u);
}

TEST(MetafilePlayerTest, UnknownAndDamagedRecordsAreSkipped)
{
    EmfWriter w = canvas();
    solidFill(w, kRedRef);
    w.rawRecord(0x7777, {1, 2, 3, 4});
    w.rawRecord(3, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F}); // a huge point count
    w.rawRecord(42, {1, 2}); // an ellipse too short to hold its box
    w.rectangle(0, 0, 50, 50);
    const Bitmap32 b = play(w.finish());
    EXPECT_EQ(b.pixel(25, 25), kRed);
}

TEST(MetafilePlayerTest, MutatedFilesNeverCrashThePlayer)
{
    EmfWriter w = canvas();
    solidFill(w, kRedRef);
    w.selectObject(w.createPen(1, 3, kBlueRef));
    w.polyPolygon({{{10, 10}, {90, 10}, {50, 90}}, {{20, 20}, {30, 20}, {25, 30}}});
    w.pie(0, 0, 100, 100, {100, 50}, {50, 0});
    w.selectObject(w.createFont(-20, 400, true, u"Arial"));
    w.textOut(5, 5, u"Ab");
    Bitmap32 picture(3, 3);
    picture.clear(kGreen);
    w.stretchDib(0, 0, 30, 30, picture);
    const std::vector<std::uint8_t> good = w.finish();
    std::mt19937 rng(7);
    int played = 0;
    for (int i = 0; i < 300; ++i) {
        std::vector<std::uint8_t> b = good;
        const int flips = 1 + int(rng() % 8);
        for (int k = 0; k < flips; ++k)
            b[rng() % b.size()] = std::uint8_t(rng());
        try {
            play(b, 64, 32);
            ++played;
        } catch (const MetafileError &) {
            // refused whole: fine
        }
    }
    EXPECT_GT(played, 20);
}

} // namespace
} // namespace vellora
