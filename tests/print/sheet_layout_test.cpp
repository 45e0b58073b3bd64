#include "print/sheet_layout.h"

#include "model/document.h"
#include "model/page.h"
#include "print/sheet_render.h"
#include "shapes/lines/line_shape.h"
#include "shapes/polygon_shape_kinds.h"
#include "shapes/text/polygon_text.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vellora::print {
namespace {

PaperLayout layout(const char *paper, double ml, double mt, double gx = 0, double gy = 0, bool landscape = false)
{
    PaperLayout l;
    l.name = "test";
    l.paper = paper;
    l.marginLeft = std::llround(ml * kPaperUnitsPerMm);
    l.marginTop = std::llround(mt * kPaperUnitsPerMm);
    l.backLeft = l.marginLeft;
    l.backTop = l.marginTop;
    l.gapX = std::llround(gx * kPaperUnitsPerMm);
    l.gapY = std::llround(gy * kPaperUnitsPerMm);
    l.landscape = landscape;
    return l;
}

void expectAt(const SheetGrid &g, int number, float x, float y)
{
    ASSERT_LE(number, int(g.cards.size()));
    EXPECT_NEAR(g.cards[std::size_t(number - 1)].x, x, 1e-4) << "card " << number;
    EXPECT_NEAR(g.cards[std::size_t(number - 1)].y, y, 1e-4) << "card " << number;
}

TEST(SheetLayout, A4GridWithAndWithoutBleed)
{
    const PaperLayout a4 = layout("A4", 15, 10);
    EXPECT_EQ(a4.marginLeft, 540000);
    EXPECT_EQ(a4.marginTop, 360000);
    const SheetGrid g = computeSheetGrid(a4, 0, 90, 50, 0);
    EXPECT_EQ(g.columns, 2);
    EXPECT_EQ(g.rows, 5);
    expectAt(g, 5, 15, 110);
    expectAt(g, 6, 105, 110);

    // A 2 mm bleed on a 94 x 54 page: the bleeds overlap, and the grid moves out by the offset.
    const SheetGrid b = computeSheetGrid(a4, 0, 94, 54, 2);
    EXPECT_EQ(b.columns, 2);
    EXPECT_EQ(b.rows, 5);
    expectAt(b, 1, 11, 0);
    expectAt(b, 2, 11 + 94, 0);
}

TEST(SheetLayout, PaperSizesLandscapeAndDegenerateGrids)
{
    EXPECT_EQ(paperSizes().size(), 5u);
    const SheetSize letter = sheetSize(layout("Letter", 0, 0));
    EXPECT_FLOAT_EQ(letter.width, 215.9f);
    EXPECT_FLOAT_EQ(letter.height, 279.4f);

    const SheetGrid land = computeSheetGrid(layout("A4", 15, 10, 0, 0, true), 0, 90, 50, 0);
    EXPECT_FLOAT_EQ(land.paper.width, 297);
    EXPECT_FLOAT_EQ(land.paper.height, 210);
    EXPECT_EQ(land.columns, 3); // int((297 - 15) / 90)
    EXPECT_EQ(land.rows, 4);    // int((210 - 10) / 50)

    PaperLayout single = layout("Single", 0, 0);
    single.paperWidth = 100.04;
    single.paperHeight = 60;
    EXPECT_FLOAT_EQ(sheetSize(single).width, 100.0f); // rounded to a tenth
    EXPECT_THROW((void)sheetSize(layout("B5", 0, 0)), PaperError);

    // A gap that swallows the card leaves one column and one row, never a division by zero.
    const SheetGrid odd = computeSheetGrid(layout("A4", 10, 10, -200, -200), 0, 90, 50, 0);
    EXPECT_EQ(odd.columns, 1);
    EXPECT_EQ(odd.rows, 1);
    // A card of almost no size would need millions of copies: refused.
    EXPECT_THROW((void)computeSheetGrid(layout("A4", 0, 0), 0, 0.05f, 0.05f, 0), PaperError);
    // A card larger than the paper still gets one place.
    EXPECT_EQ(computeSheetGrid(layout("A5", 10, 10), 0, 500, 500, 0).cards.size(), 1u);
}

TEST(SheetLayout, CutMarksOfTheThreeTypes)
{
    const SheetGrid g = computeSheetGrid(layout("A4", 15, 10), 0, 90, 50, 0);
    const CutMarks first = cardCutMarks(g, 0, CutMarkType::Type1);
    // A card of the first row has only its row marks: two left, two right.
    ASSERT_EQ(first.lines.size(), 4u);
    EXPECT_TRUE(first.trimBoxes.empty());
    const MarkLine &left = first.lines[0];
    EXPECT_FLOAT_EQ(left.from.x, 15 - 6);
    EXPECT_FLOAT_EQ(left.to.x, 15 - 1); // 5 mm long, stopping 1 mm outside the margin
    EXPECT_FLOAT_EQ(left.from.y, 10);

    const CutMarks last = cardCutMarks(g, 9, CutMarkType::Type3);
    ASSERT_EQ(last.lines.size(), 8u); // a card of the last row adds the column marks
    const MarkLine &top = last.lines[0];
    EXPECT_FLOAT_EQ(top.from.x, 105);
    EXPECT_FLOAT_EQ(top.from.y, 10 - 6);
    EXPECT_FLOAT_EQ(top.to.y, 10 + 2); // 8 mm, reaching 2 mm into the grid
    const MarkLine &below = last.lines[1];
    EXPECT_FLOAT_EQ(below.from.y, 260 + 6);
    EXPECT_FLOAT_EQ(below.to.y, 260 - 2);

    const CutMarks two = cardCutMarks(g, 4, CutMarkType::Type2);
    ASSERT_EQ(two.trimBoxes.size(), 1u);
    EXPECT_FLOAT_EQ(two.trimBoxes[0].left, 15);
    EXPECT_FLOAT_EQ(two.trimBoxes[0].top, 110);
    EXPECT_FLOAT_EQ(two.trimBoxes[0].width(), 90);
}

// A 90 x 50 card with a numbered text and a red frame; a back with one shape.
struct NumberedCard {
    Document card;
    NumberedCard()
    {
        card.setDefaultPageWidth(90);
        card.setDefaultPageHeight(50);
        card.setPageCount(2);
        card.setCurrentPageIndex(0);
        auto number = std::make_unique<PolygonText>();
        number->setText(u"0000");
        number->setPosition(5, 5);
        card.addShape(std::move(number));
        auto frame = std::make_unique<RectangleShape>();
        frame->setBounds(60, 5, 20, 20);
        frame->setFillColor(rgbColor(200, 0, 0));
        frame->setUseOutline(false);
        card.addShape(std::move(frame));
        card.setCurrentPageIndex(1);
        card.addShape(std::make_unique<RectangleShape>());
        card.setCurrentPageIndex(0);
    }
};

TEST(SheetLayout, BuildingASheetNumbersCardsAndHonoursTheMap)
{
    NumberedCard c;
    Document preview;
    preview.setPageCount(2);
    PaperLayout l = layout("A4", 15, 10);
    SheetOptions options;
    options.cutMarks = true;
    options.markType = CutMarkType::Type2;
    options.enabled.assign(10, true);
    options.enabled[2] = false;
    int asked = 0;
    options.askStartNumber = [&] {
        ++asked;
        return std::optional<int>(7);
    };
    const BuiltSheet front = buildSheet(c.card, *preview.page(0), l, options);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(front.firstNumber, 7);
    Page &sheet = *preview.page(0);
    EXPECT_FLOAT_EQ(sheet.docWidth(), 210);
    const std::vector<Page *> cards = sheetCards(sheet);
    ASSERT_EQ(cards.size(), 10u);
    for (int n = 1; n <= 10; ++n) {
        Page &card = *cards[std::size_t(n - 1)];
        EXPECT_EQ(card.name(), "crx" + std::to_string(n));
        EXPECT_EQ(card.isVisible(), n != 3);
        EXPECT_TRUE(card.forceCache());
        EXPECT_FLOAT_EQ(card.docLeft(), front.grid.cards[std::size_t(n - 1)].x);
        const auto *text = dynamic_cast<PolygonText *>(card.child(0));
        ASSERT_NE(text, nullptr);
        const std::string expected = std::to_string(6 + n); // 7, 8, 9, ... in reading order
        EXPECT_EQ(text->text(), std::u16string(expected.begin(), expected.end()));
        // The frame's raster is cleared to its own fill colour.
        EXPECT_EQ(card.child(1)->cacheColor(), rgbColor(200, 0, 0));
    }
    int lines = 0, frames = 0;
    for (int i = 0; i < sheet.childCount(); ++i) {
        lines += dynamic_cast<LineShape *>(sheet.child(i)) != nullptr;
        frames += dynamic_cast<RectangleShape *>(sheet.child(i)) != nullptr;
    }
    EXPECT_EQ(frames, 10);            // type 2: one trim box per card
    EXPECT_EQ(lines, 10 * 4 + 2 * 4); // row marks per card, column marks for the last row

    setCardEnabled(sheet, 3, true);
    EXPECT_TRUE(cards[2]->isVisible());

    // The back sheet gets no marks, and a side without a number asks nothing.
    ASSERT_TRUE(hasBackSide(c.card));
    options.side = 1;
    asked = 0;
    buildSheet(c.card, *preview.page(1), l, options);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(preview.page(1)->childCount(), 10);
}

TEST(SheetLayout, ExportedSheetPlacesEveryCardWithinAPixel)
{
    NumberedCard c;
    c.card.page(0)->setPageColor(rgbColor(0, 0, 255));
    Document preview;
    preview.setPageCount(1);
    const PaperLayout l = layout("A4", 14.3, 9.7, 3.1, 2.2);
    SheetOptions options;
    const BuiltSheet built = buildSheet(c.card, *preview.page(0), l, options);
    const float dpm = 23.622047f;
    const SheetPicture picture = captureSheet(*preview.page(0), dpm);
    EXPECT_EQ(picture.rasters.size(), 10u); // every card carries its own number
    const Bitmap32 sheet = composeSheet(picture);
    EXPECT_EQ(sheet.width(), 4961);
    EXPECT_EQ(sheet.height(), 7016);
    auto blue = [&](int x, int y) { return (sheet.pixel(x, y) & 0xFFFFFF) == 0x0000FF; };
    for (const DocPoint &p : built.grid.cards) {
        // The first blue pixel along the card's top edge and down its left edge.
        const double x = p.x * dpm, y = p.y * dpm;
        const int row = int(y) + 20, col = int(x) + 20;
        int left = int(x) - 5, top = int(y) - 5;
        while (!blue(left, row))
            ++left;
        while (!blue(col, top))
            ++top;
        EXPECT_NEAR(left, x, 1.0);
        EXPECT_NEAR(top, y, 1.0);
        const int right = int(std::lround((p.x + 90) * dpm));
        EXPECT_TRUE(blue(right - 1, row));
        EXPECT_FALSE(blue(right + 1, row));
    }
}

} // namespace
} // namespace vellora::print
