/*
 * Writes small EMF files to a temporary directory, loads them through a shape's resource and
 * checks the resulting size, the rendered pixels and the filed XML. One helper builds the records
 * and another stores them; a third draws the shape alone on a transparent bitmap and a fourth
 * files it to a string. Pixel positions in the tests are millimetres times the dots per mm passed
 * to the drawing helper.
 */
#include "shapes/picture/exposed_metafile.h"

#include "app/metafile_writer.h"
#include "model/xml.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace vellora {
namespace {

void writeFile(const std::string &path, const std::vector<std::uint8_t> &bytes)
{
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before a test loads it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

// Two areas with brushes of their own (blue and green) and no pens.
std::vector<std::uint8_t> twoAreas(double widthMm, double heightMm)
{
    EmfWriter w(widthMm, heightMm, 200, 100);
    w.selectStock(8);
    w.selectObject(w.createBrush(0, colorRef(0, 0, 255)));
    // The picture is 200 x 100 units. At 40 x 20 mm and 10 dots per mm a unit is 2 pixels, so this
    // area covers 20 to 180 both ways and has its middle at (100, 100).
    w.rectangle(10, 10, 90, 90);
    w.selectObject(w.createBrush(0, colorRef(0, 255, 0)));
    w.ellipse(110, 10, 190, 90);
    return w.finish();
}

Bitmap32 render(Shape &shape, float dpm)
{
    // Rounding keeps a width of 39.9999 mm at 400 pixels; truncation would give 399.
    Bitmap32 b(int(std::lround(shape.docWidth() * dpm)), int(std::lround(shape.docHeight() * dpm)));
    b.clear(0);
    RenderInfo info;
    info.device = dtPrinter;
    info.dpm = dpm;
    shape.drawTo(b, {0, 0, shape.docWidth(), shape.docHeight()}, true, info);
    return b;
}

std::string savedXml(const Shape &shape)
{
    XmlDocument doc = XmlDocument::withRoot("Shape");
    XmlElement root = doc.root();
    shape.saveToXml(root);
    return doc.save(XmlLayout::Compact);
}

TEST(ExposedMetafileTest, ALoadedMetafileSizesANewShapeOnly)
{
    test::TempDir dir;
    writeFile(dir.file("a.emf"), twoAreas(99.9, 49.95)); // 590 x 295 pixels at 150 DPI
    writeFile(dir.file("b.emf"), twoAreas(20, 80));
    ExposedMetafile shape;
    shape.resource().loadFromFile(dir.file("a.emf"));
    // 590 whole pixels at 150 DPI are 99.907 mm, so the tolerance has to allow for that rounding.
    EXPECT_NEAR(shape.docWidth(), 99.9, 0.01);
    EXPECT_NEAR(shape.docHeight(), 49.95, 0.01);
    EXPECT_NEAR(shape.aspectRatio(), 2.0, 1e-3);
    shape.resource().loadFromFile(dir.file("b.emf"));
    // The second picture is 20 x 80 mm, so a resize would show in both dimensions.
    EXPECT_NEAR(shape.docWidth(), 99.9, 0.01);
    EXPECT_NEAR(shape.docHeight(), 49.95, 0.01);
}

TEST(ExposedMetafileTest, TheOverrideBrushPaintsEveryFilledArea)
{
    test::TempDir dir;
    writeFile(dir.file("a.emf"), twoAreas(40, 20));
    ExposedMetafile shape;
    shape.resource().loadFromFile(dir.file("a.emf"));
    const Bitmap32 own = render(shape, 10);
    EXPECT_EQ(own.pixel(100, 100), 0xFF0000FFu);
    EXPECT_EQ(own.pixel(300, 100), 0xFF00FF00u);

    shape.setBrush({rgbColor(255, 0, 0), 0});
    shape.setOverrideBrush(true);
    const Bitmap32 red = render(shape, 10);
    int painted = 0;
    for (int i = 0; i < red.width() * red.height(); ++i) {
        const Color32 c = red.bits()[i];
        // Partly covered edge pixels carry a lower alpha and are left out of the comparison.
        if (alphaOf(c) == 255) {
            ++painted;
            EXPECT_EQ(c, 0xFFFF0000u) << i;
        }
    }
    // The rectangle alone gives about 160 x 160 = 25600 pixels and the ellipse about 20100, so
    // passing 30000 takes both areas.
    EXPECT_GT(painted, 30000);
    // The pen override swaps the strokes likewise; without it the records' null pen stands.
    shape.setPen({rgbColor(0, 0, 0), 4, 0, 3});
    shape.setOverridePen(true);
    // Row 20 is the rectangle's top edge, so row 21 shows the stroke; with the fill alone it would
    // still be red.
    EXPECT_EQ(render(shape, 10).pixel(100, 21), 0xFF000000u);
}

TEST(ExposedMetafileTest, FilingKeepsTheMetafileAndTheOverrides)
{
    test::TempDir dir;
    writeFile(dir.file("a.emf"), twoAreas(40, 20));
    ExposedMetafile shape;
    shape.resource().loadFromFile(dir.file("a.emf"));
    shape.setOverrideBrush(true);
    shape.setBrush({rgbColor(0, 0, 0), 0});
    shape.setOverridePen(true);
    shape.setPen({rgbColor(0, 128, 255), 4, 1, 2});
    const std::string xml = savedXml(shape);
    const XmlDocument parsed = XmlDocument::parse(xml);
    const XmlElement brush = parsed.root().child("Brush");
    ASSERT_TRUE(brush);
    EXPECT_FALSE(brush.child("Color")); // black is the default
    EXPECT_EQ(parsed.root().child("Pen").child("Width").text(), "2");

    ExposedMetafile copy;
    copy.loadFromXml(parsed.root());
    EXPECT_TRUE(copy.overrideBrush());
    // The colour was left out of the XML, so the loader has to supply it.
    EXPECT_EQ(copy.brush(), (ShapeBrush{rgbColor(0, 0, 0), 0}));
    EXPECT_EQ(copy.pen(), (ShapePen{rgbColor(0, 128, 255), 4, 1, 2}));
    EXPECT_EQ(savedXml(copy), xml);
    // At 5 dots per mm one unit is one pixel, so this is the middle of the rectangle, black
    // instead of its own blue.
    EXPECT_EQ(render(copy, 5).pixel(50, 50), 0xFF000000u);

    // Without the override the pen and brush are not filed and come back as defaults.
    copy.setOverridePen(false);
    ExposedMetafile plain;
    const XmlDocument again = XmlDocument::parse(savedXml(copy));
    plain.loadFromXml(again.root());
    EXPECT_FALSE(again.root().child("Pen"));
    EXPECT_EQ(plain.pen(), ShapePen{});
}

TEST(ExposedMetafileTest, DataThatIsNoMetafileDrawsNothingAndReportsOnRequest)
{
    test::TempDir dir;
    writeFile(dir.file("bad.emf"), {1, 0, 0, 0, 200, 0, 0, 0, 9, 9});
    ExposedMetafile shape;
    // The bounds are set first, so the width below shows that the failed load left them alone.
    shape.setBounds(0, 0, 20, 10);
    shape.resource().loadFromFile(dir.file("bad.emf"));
    EXPECT_FLOAT_EQ(shape.docWidth(), 20);
    const Bitmap32 b = render(shape, 4);
    for (int i = 0; i < b.width() * b.height(); ++i)
        ASSERT_EQ(b.bits()[i], 0u);
    ResourceLock lock(shape.resource());
    // Neither loading nor drawing threw; the error comes out when the object itself is requested
    // under the lock.
    EXPECT_THROW((void)shape.resource().object(), MetafileError);
}

} // namespace
} // namespace vellora
