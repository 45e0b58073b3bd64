// The card beside the document: units, the size label, bleed and paper kept in the file.
#include "config/page_setup.h"
#include "model/document.h"
#include "model/page.h"
#include "model/vlx_file.h"
#include "shapes/polygon_shape_kinds.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace vellora {
namespace {

TEST(PageSetup, UnitsRoundHalfToEvenAndLabelTheSize)
{
    // The first argument is in millimetres whatever the display unit: 50.8 / 25.4 gives 2 inches
    // and 90 / 25.4 gives 3.543. Trailing zeros are dropped, so the result is "2" and not "2.000".
    EXPECT_EQ(unitText(54.8, DisplayUnit::Millimetre), "54.8");
    EXPECT_EQ(unitText(50.8, DisplayUnit::Inch), "2");
    EXPECT_EQ(unitText(90, DisplayUnit::Inch), "3.543");
    EXPECT_EQ(unitText(0.125, DisplayUnit::Millimetre), "0.12"); // half to even
    EXPECT_EQ(unitText(0.135, DisplayUnit::Millimetre), "0.14");
    EXPECT_EQ(unitText(55, DisplayUnit::Centimetre, ','), "5,5");

    CardSetup card;
    card.bleed = 2;
    // The bleed is added on both edges of each direction: 90 + 2 * 2 = 94 and 50.8 + 2 * 2 = 54.8.
    EXPECT_EQ(card.sizeLabel(DisplayUnit::Millimetre, '.'), "94mm x 54.8mm");
    EXPECT_EQ(card.sizeLabel(DisplayUnit::Millimetre, ','), "94mm x 54,8mm");
    EXPECT_EQ(card.sizeLabel(DisplayUnit::Centimetre, '.'), "9.4cm x 5.48cm");
    card.bleed = 0;
    card.paperVendor = "Avery";
    // The vendor is set and a model is passed in, so the model follows the size in parentheses.
    // The spaces are part of the expected text.
    EXPECT_EQ(card.sizeLabel(DisplayUnit::Inch, '.', "C32011"), "3.543\" x 2\"  ( C32011 )");
    EXPECT_EQ(card.standardPaperLabel(DisplayUnit::Millimetre), "Standard 90x50,8");
}

TEST(PageSetup, RebuildSizesBothSidesFitsTheBackgroundAndDropsOutlines)
{
    Document doc;
    doc.setPageCount(2);
    doc.setCurrentPageIndex(0);
    auto tlo = std::make_unique<RectangleShape>();
    tlo->setName("tlo");
    doc.addShape(std::move(tlo));
    // None of these three can be selected, yet "keep" must survive the rebuild. The outlines are
    // therefore told apart by name and not by the select flag.
    for (const char *name : {"obwd", "obwdnow", "keep"}) {
        auto s = std::make_unique<RectangleShape>();
        s->setName(name);
        s->setAllowSelect(false);
        doc.addShape(std::move(s));
    }
    CardSetup card;
    card.bleed = 2;
    card.rebuildPageSize(doc);
    for (int i = 0; i < 2; ++i) {
        EXPECT_FLOAT_EQ(doc.page(i)->docWidth(), 94);
        EXPECT_FLOAT_EQ(doc.page(i)->docHeight(), 54.8f);
    }
    // A wrong count must stop the test here, since the checks below index the shapes that remain.
    ASSERT_EQ(doc.shapeCount(), 2);
    EXPECT_EQ(doc.shape(0)->name(), "tlo");
    EXPECT_FLOAT_EQ(doc.shape(0)->docWidth(), 94);
    EXPECT_EQ(doc.shape(1)->name(), "keep");
}

TEST(PageSetup, BleedPaperAndShowBleedsSurviveSaveAndReopen)
{
    test::TempDir dir;
    const auto file = dir.path() / "card.vlx";
    // A bleed of 6 is written but comes back as 0, while 2 and 5 survive the round trip.
    struct Case {
        float bleed, expected;
    } cases[] = {{2, 2}, {5, 5}, {6, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bleed);
        Document doc;
        doc.setPageCount(2);
        doc.setCurrentPageIndex(0);
        CardSetup saved;
        saved.bleed = c.bleed;
        saved.paperVendor = "Avery";
        saved.paperModel = "C32011";
        saved.showBleeds = true;
        saved.rebuildPageSize(doc);
        saved.storeBleed(doc);
        // The handler has to be connected before saving, as the paper and the show-bleeds flag
        // reach the file through it.
        const auto hook = doc.onSaveAdditionalInfo.connect([&](XmlElement &root) { saved.writeIndexItems(root); });
        saveVlxFile(doc, file);

        Document back;
        CardSetup read;
        back.onLoadAdditionalInfo.connect([&](XmlElement &root) { read.readIndexItems(root); });
        loadVlxFile(back, file);
        // The bleed is taken before the card size, because the size is the page width less the
        // bleed on both sides.
        read.takeBleed(back);
        back.setCurrentPageIndex(0);
        read.takeCardSize(back);
        EXPECT_FLOAT_EQ(read.bleed, c.expected);
        EXPECT_FLOAT_EQ(back.page(1)->marginLeft(), 0);
        EXPECT_EQ(read.paperVendor, "Avery");
        EXPECT_EQ(read.paperModel, "C32011");
        EXPECT_TRUE(read.showBleeds);
        // A bleed of 2 gives a 94 wide page and a card of 94 - 4 = 90. With 6 the page is 102 wide
        // and the bleed reads as 0, so the card takes the full 102.
        EXPECT_FLOAT_EQ(read.cardWidth, 90 + 2 * c.bleed - 2 * c.expected);
        (void)hook;
    }
}

} // namespace
} // namespace vellora
