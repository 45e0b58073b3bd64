/*
 * Checks how a page takes its settings from its document, how it files them as XML and how it is
 * painted. A page starts as a default page that reads the document's defaults; the first value set
 * on it makes it independent, and that state decides what reaches the XML. pageXml gives the filed
 * text, which the tests search, load into a second page and compare with a second save. The
 * drawing tests render through the document and read single pixels. The inline picture test uses
 * the picture encoding alone, without a page.
 */
#include "model/document.h"
#include "model/page.h"
#include "model/xml.h"
#include "support/shape_test_host.h"

#include <gtest/gtest.h>

namespace vellora {
namespace {

// Saves the page under a fresh root, so the text depends on that page alone and two results can be
// compared as strings.
std::string pageXml(const Page &page)
{
    XmlDocument doc = XmlDocument::withRoot("Page");
    XmlElement root = doc.root();
    page.saveToXml(root);
    return doc.save(XmlLayout::Readable);
}

TEST(Page, DefaultPageFollowsDocumentUntilOneValueIsSetThenKeepsTheOthers)
{
    Document doc;
    Page &page = *doc.page(0);
    doc.setDefaultMarginTop(7);
    doc.setDefaultGridSize(4);
    EXPECT_TRUE(page.isDefaultPage());
    EXPECT_FLOAT_EQ(page.marginTop(), 7);
    doc.setDefaultMarginTop(8);
    EXPECT_FLOAT_EQ(page.marginTop(), 8);

    // The first own value ends the following for the whole page. The other settings freeze at what
    // they showed at that moment, so the top margin stays 8 and the grid 4.
    page.setMarginLeft(3);
    EXPECT_FALSE(page.isDefaultPage());
    EXPECT_FLOAT_EQ(page.marginLeft(), 3);
    EXPECT_FLOAT_EQ(page.marginTop(), 8);
    EXPECT_FLOAT_EQ(page.gridSize(), 4);
    doc.setDefaultMarginTop(20); // no longer followed
    EXPECT_FLOAT_EQ(page.marginTop(), 8);
}

TEST(Page, SnapsToTheNearestGridMultipleWithTiesToEven)
{
    Document doc;
    Page &page = *doc.page(0);
    // With a grid of 5, 12.4 is 2.48 steps and goes to 10, while 12.6 is 2.52 steps and goes to
    // 15. The ties at 2.5 and 3.5 steps go to the even steps 2 and 4, so 12.5 gives 10 but 17.5
    // gives 20.
    const struct {
        float in, out;
    } cases[] = {{12.4f, 10}, {12.6f, 15}, {12.5f, 10}, {17.5f, 20}, {-2.4f, 0}};
    for (const auto &c : cases)
        EXPECT_FLOAT_EQ(page.snapPoint({c.in, c.in}).x, c.out) << c.in;
    // A grid of zero has no multiples to snap to, so the point must come back unchanged on both
    // axes.
    doc.setDefaultGridSize(0);
    EXPECT_FLOAT_EQ(page.snapPoint({12.4f, 3.3f}).x, 12.4f);
    EXPECT_FLOAT_EQ(page.snapPoint({12.4f, 3.3f}).y, 3.3f);
}

TEST(Page, DefaultPageFilesNoPageElementsAndReadsBackAsDefault)
{
    Document doc;
    const std::string xml = pageXml(*doc.page(0));
    for (const char *name : {"IsDefaultPage", "MarginLeft", "GridSize", "PageColor", "BackgroundImage", "GridColor"})
        EXPECT_EQ(xml.find(name), std::string::npos) << name;
    // This page has no document to ask, so loading XML without page elements must by itself leave
    // it a default page.
    Page copy;
    const XmlDocument parsed = XmlDocument::parse(std::string_view(xml));
    copy.loadFromXml(parsed.root());
    EXPECT_TRUE(copy.isDefaultPage());
}

TEST(Page, OwnValuesEqualToTheOldWrittenDefaultsSurviveTheRoundTrip)
{
    // Black pages and zero margins are real choices, not absent values.
    Document doc;
    Page &page = *doc.page(0);
    page.setPageColor(rgbColor(0, 0, 0));
    page.setMarginLeft(0);
    page.setMarginTop(0);
    // Zero covers the alpha bits too, and must still be told apart from an element that is absent.
    page.setGridColor(0);
    page.setBackgroundTiled(true);
    const std::string xml = pageXml(page);
    EXPECT_EQ(xml.find("BackgroundImage"), std::string::npos); // no picture, no element
    Document other;
    Page &copy = *other.page(0);
    const XmlDocument parsed = XmlDocument::parse(std::string_view(xml));
    copy.loadFromXml(parsed.root());
    EXPECT_FALSE(copy.isDefaultPage());
    EXPECT_EQ(colorValue(copy.pageColor()), 0x000000u);
    EXPECT_FLOAT_EQ(copy.marginLeft(), 0);
    EXPECT_FLOAT_EQ(copy.marginTop(), 0);
    EXPECT_FLOAT_EQ(copy.marginRight(), 10);
    EXPECT_EQ(copy.gridColor(), 0u);
    EXPECT_TRUE(copy.backgroundTiled());
    // Comparing the whole text also covers filed values that have no check of their own above.
    EXPECT_EQ(pageXml(copy), xml);
}

TEST(Page, DisplayNameCountsFromOne)
{
    Document doc;
    // Page indexes start at zero, so the last of three pages is index 2 and shows as "Page 3".
    doc.setPageCount(3);
    EXPECT_EQ(doc.page(2)->displayName(), "Page 3");
    doc.page(2)->setName("Back");
    EXPECT_EQ(doc.page(2)->displayName(), "Back");
}

TEST(Page, PatternOnScreenHidesPageColourWhichPrintingDraws)
{
    Document doc;
    doc.setDefaultPageColor(rgbColor(255, 0, 0));
    doc.setHelperMethod(hmPattern);
    // The margin frame at 10 mm would run right beside the samples taken at 9.
    doc.setShowMargins(false);
    const Bitmap32 screen = doc.renderPage(0, 1, dtScreen, true);
    // The pattern alternates on both axes: going from 2 to 9 in x changes the colour, and going
    // from 2 to 9 in y as well changes it back.
    EXPECT_EQ(screen.pixel(2, 2), 0xFFFFFFFFu);
    EXPECT_EQ(screen.pixel(9, 2), 0xFFB0B0B0u);
    EXPECT_EQ(screen.pixel(9, 9), 0xFFFFFFFFu);
    const Bitmap32 print = doc.renderPage(0, 1, dtPrinter);
    EXPECT_EQ(print.pixel(9, 2), 0xFFFF0000u);
    const Bitmap32 transparent = doc.renderPage(0, 1, dtTransparent);
    EXPECT_EQ(transparent.pixel(9, 2) >> 24, 0u);
}

TEST(Page, GridAndMarginsAreScreenOverlaysOnly)
{
    Document doc;
    doc.setHelperMethod(hmGrid);
    doc.setDefaultGridSize(10);
    doc.setDefaultGridColor(0xFF00FF00);
    // At one dot per millimetre the pixel coordinates below read directly as millimetres.
    const Bitmap32 screen = doc.renderPage(0, 1, dtScreen, true);
    EXPECT_EQ(screen.pixel(20, 50), 0xFF00FF00u); // vertical grid line at x = 20 mm
    EXPECT_NE(screen.pixel(10, 50), 0xFFFFFFFFu); // margin frame at 10 mm
    const Bitmap32 print = doc.renderPage(0, 1, dtPrinter);
    EXPECT_EQ(print.pixel(20, 50), 0xFFFFFFFFu);
}

TEST(Page, BackgroundPictureStretchesOrTilesAndRoundTripsItsXml)
{
    Document doc;
    doc.page(0)->setSize(40, 20);
    Page &page = *doc.page(0);
    Bitmap32 picture(2, 2);
    picture.clear(0xFF0000FF);
    picture.setPixel(0, 0, 0xFFFF0000);
    page.setPageColor(rgbColor(255, 255, 255));
    page.ownBackground().setBitmap(&picture);
    const Bitmap32 stretched = doc.renderPage(0, 1, dtPrinter);
    // Stretched over 40 by 20 pixels, each picture pixel covers 20 by 10. The red one fills the
    // top left quarter, and (30, 15) falls in the blue bottom right quarter.
    EXPECT_EQ(stretched.pixel(2, 2), 0xFFFF0000u);
    EXPECT_EQ(stretched.pixel(30, 15), 0xFF0000FFu);

    page.setBackgroundTiled(true);
    // Picture pixels count at 150 DPI: a 2-pixel tile is 0.34 mm, so at 12 dots per mm
    // the picture repeats every 4 pixels.
    const Bitmap32 tiled = doc.renderPage(0, 12, dtPrinter);
    EXPECT_EQ(tiled.pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(tiled.pixel(4, 4), 0xFFFF0000u);
    // Each picture pixel is about two dots wide here, so dot 3 lies in the second, blue column and
    // row of the first tile.
    EXPECT_EQ(tiled.pixel(3, 3), 0xFF0000FFu);

    const std::string xml = pageXml(page);
    EXPECT_NE(xml.find("BackgroundImage"), std::string::npos);
    Document other;
    Page &copy = *other.page(0);
    const XmlDocument parsed = XmlDocument::parse(std::string_view(xml));
    copy.loadFromXml(parsed.root());
    EXPECT_EQ(pageXml(copy), xml);
    // Blue also shows that the tiling flag came back: a stretched picture would still be red this
    // close to the corner.
    EXPECT_EQ(other.renderPage(0, 12, dtPrinter).pixel(3, 3), 0xFF0000FFu);
}

TEST(Page, InlineCompressedPictureDecodesAndRefusesDamagedSizes)
{
    Bitmap32 picture(3, 2);
    // The six values 0, 40, 80, 7, 47 and 87 all differ, so swapped rows or columns cannot go
    // unnoticed.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            picture.setPixel(x, y, 0xFF000000u | std::uint32_t(x * 40 + y * 7));
    for (int k : {3, 4, 5}) {
        XmlDocument doc = XmlDocument::withRoot("BackgroundImage");
        XmlElement e = doc.root();
        encodeInlineImage(picture, e, k);
        ASSERT_TRUE(isInlineImageElement(e));
        const Bitmap32 back = decodeInlineImage(e, k);
        ASSERT_EQ(back.width(), 3);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(back.pixel(x, y), picture.pixel(x, y));
    }
    const struct {
        const char *field;
        std::int32_t value;
    } damage[] = {{"SourceSize", 0},
                  {"CompressedSize", 0},
                  {"CompressedSize", 5000},
                  {"SourceSize", 0x7FFFFFFF},
                  {"SourceSize", 12}};
    // Each case starts from a newly encoded element, so exactly one field is wrong when the
    // decoder refuses it.
    for (const auto &d : damage) {
        XmlDocument doc = XmlDocument::withRoot("BackgroundImage");
        XmlElement e = doc.root();
        encodeInlineImage(picture, e, 4);
        e.child(d.field).setText(std::to_string(d.value));
        EXPECT_THROW(decodeInlineImage(e, 4), Error) << d.field << "=" << d.value;
    }
    XmlDocument doc = XmlDocument::withRoot("BackgroundImage");
    XmlElement e = doc.root();
    encodeInlineImage(picture, e, 4);
    // The element is intact here; only the last argument differs from the one it was encoded with,
    // so the refusal comes from that argument.
    EXPECT_THROW(decodeInlineImage(e, 9), Error);
}

TEST(Page, ThumbnailIsTheDocumentsSizeWithAFramedPage)
{
    Document doc;
    doc.setColor(rgbColor(0, 0, 255));
    Page &page = *doc.page(0);
    const Bitmap32 *thumb = page.thumbnail();
    ASSERT_NE(thumb, nullptr);
    EXPECT_EQ(thumb->width(), 80);
    EXPECT_EQ(thumb->height(), 60);
    EXPECT_EQ(thumb->pixel(1, 30), 0xFF0000FFu); // desk colour beside a tall page
    EXPECT_EQ(thumb->pixel(40, 30), 0xFFFFFFFFu);
    EXPECT_FALSE(page.isThumbnailStale());
    // A page change only marks the thumbnail stale; the next call to thumbnail() draws it again,
    // so the last check asks for it anew instead of using the earlier pointer.
    page.setPageColor(rgbColor(0, 0, 0));
    EXPECT_TRUE(page.isThumbnailStale());
    EXPECT_EQ(page.thumbnail()->pixel(40, 30), 0xFF000000u);
}

} // namespace
} // namespace vellora
