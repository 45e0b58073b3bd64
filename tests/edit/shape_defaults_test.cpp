/*
 * Checks what makeNewShape builds for an add command: the class, the way the user inserts it and
 * its starting values. A command name and a PolygonStyle go in, and a NewShape comes out that owns
 * the shape and carries its insert mode. The style is the state that links one call to the next:
 * remember copies a named property from an edited shape into it, and a polygon shape made later
 * starts with that value.
 */
#include "edit/shape_defaults.h"
#include "model/shape.h"
#include "shapes/code/code_shape.h"
#include "shapes/lines/line_shape.h"
#include "shapes/polygon_shape_kinds.h"
#include "shapes/text/polygon_memo.h"
#include "shapes/text/polygon_text.h"
#include "shapes/text/projective_text.h"

#include <gtest/gtest.h>

namespace vellora {
namespace {

TEST(ShapeDefaults, EveryAddCommandMakesItsKindWithItsStartingValues)
{
    const PolygonStyle style;
    // In this table the text kinds are placed by a click and the others by dragging. A points
    // value of 0 also switches off the font size check, which the projective text needs although
    // it is a text kind.
    struct Case {
        const char *action, *className;
        InsertMode mode;
        float points; // font size of text kinds, 0 for others
    } cases[] = {
        {"acShapeAddPolygonText", "TdtpPolygonText", InsertMode::ByClick, 8},
        {"acShapeAddCurvedText", "TdtpCurvedText", InsertMode::ByClick, 8},
        {"acShapeAddWavyText", "TdtpWavyText", InsertMode::ByClick, 8},
        // Its letters are as tall as its corners; they follow the font size once it is laid out.
        {"acShapeAddProjectiveText", "TdtpProjectiveText", InsertMode::ByClick, 0},
        {"acShapeAddMemo", "TdtpPolygonMemo", InsertMode::ByClick, 8},
        {"acShapeAddLine", "TdtpLineShape", InsertMode::ByDragging, 0},
        {"acShapeAddEllipse", "TdtpEllipseShape", InsertMode::ByDragging, 0},
        {"acShapeAddRectangle", "TdtpRectangleShape", InsertMode::ByDragging, 0},
        {"acShapeAddRoundRect", "TdtpRoundRectShape", InsertMode::ByDragging, 0},
        {"acShapeAddTriangle", "TdtpTriangleShape", InsertMode::ByDragging, 0},
        {"acShapeAddStar", "TdtpStarShape", InsertMode::ByDragging, 0},
        {"acShapeAddCode", "TdtpCodeShape", InsertMode::ByDragging, 0},
    };
    for (const Case &c : cases) {
        NewShape made = makeNewShape(c.action, style);
        // Stops the test on null, because the following lines dereference the shape.
        ASSERT_NE(made.shape, nullptr) << c.action;
        EXPECT_EQ(made.shape->className(), c.className) << c.action;
        EXPECT_EQ(made.mode, c.mode) << c.action;
        // Shapes that are not text give null here and skip the text checks. Projective text still
        // has its default wording checked, whatever its points value.
        if (auto *text = dynamic_cast<TextBaseShape *>(made.shape.get())) {
            if (c.points > 0) {
                EXPECT_NEAR(text->fontHeightPoints(), c.points, 1e-3) << c.action;
            }
            // Wrapping one side in std::string compares the characters. Two plain char pointers
            // would be compared by address.
            const std::u16string expected(c.className == std::string("TdtpPolygonMemo") ? kDefaultMemoText
                                                                                        : kDefaultShapeText);
            EXPECT_EQ(text->text(), expected) << c.action;
        }
    }
    // An action this function does not build a shape for gives a null shape, which callers have to
    // test for.
    EXPECT_EQ(makeNewShape("acShapeAddBitmap", style).shape, nullptr);
    auto code = makeNewShape("acShapeAddCode", style);
    // The unchecked cast relies on the table above, which has already tied this command to the
    // code class. The casts for curved and wavy text below rest on the same check.
    auto &qr = static_cast<CodeShape &>(*code.shape);
    EXPECT_EQ(qr.symbology(), Symbology::QrCode);
    EXPECT_EQ(qr.contentMode(), CodeContentMode::VCard);
    EXPECT_FLOAT_EQ(qr.docWidth(), 20);
    EXPECT_FLOAT_EQ(qr.docHeight(), 20);
    EXPECT_TRUE(makeNewShape("acShapeAddPolygonText", style).shape->showHint());

    auto curved = makeNewShape("acShapeAddCurvedText", style);
    EXPECT_FLOAT_EQ(static_cast<CurvedText &>(*curved.shape).curveAngle(), 10);
    auto wavy = makeNewShape("acShapeAddWavyText", style);
    EXPECT_FLOAT_EQ(static_cast<WavyText &>(*wavy.shape).waveX().waveLength(), 20);
    EXPECT_FLOAT_EQ(static_cast<WavyText &>(*wavy.shape).waveX().amplitude(), 2);
}

TEST(ShapeDefaults, PolygonKindsTakeTheLastUsedStyleAndTheStarDropsItsOutline)
{
    PolygonStyle style;
    auto round = makeNewShape("acShapeAddRoundRect", style);
    auto &r = static_cast<RoundRectShape &>(*round.shape);
    // These values come from a style nobody has changed yet, so they are the defaults for a first
    // polygon. The corner size is not among the properties the style is shown to remember.
    EXPECT_FLOAT_EQ(r.cornerWidth(), 3);
    EXPECT_FLOAT_EQ(r.cornerHeight(), 3);
    EXPECT_EQ(colorValue(r.fillColor()), 0xFF0000u);
    EXPECT_EQ(r.fillAlpha(), 255);
    EXPECT_TRUE(r.useOutline());
    EXPECT_FLOAT_EQ(r.outlineWidth(), 0.5f);

    // The user gives some polygon a green fill and a thicker outline: only those two
    // values change in the style.
    RectangleShape edited;
    edited.setFillColor(colorFromValue(0x00FF00));
    edited.setOutlineWidth(1.5f);
    // Changed on the shape but not passed to remember, so the style must not pick it up. That is
    // why the next rectangle's outline colour is still expected to be 0.
    edited.setOutlineColor(colorFromValue(0x0000FF));
    EXPECT_TRUE(style.remember(edited, "FillColor"));
    EXPECT_TRUE(style.remember(edited, "OutlineWidth"));
    // The return value says whether the style keeps that property. A position is not part of the
    // style, so the answer is false and nothing carries over.
    EXPECT_FALSE(style.remember(edited, "DocLeft"));
    auto rect = makeNewShape("acShapeAddRectangle", style);
    const auto &next = static_cast<RectangleShape &>(*rect.shape);
    EXPECT_EQ(colorValue(next.fillColor()), 0x00FF00u);
    EXPECT_FLOAT_EQ(next.outlineWidth(), 1.5f);
    EXPECT_EQ(colorValue(next.outlineColor()), 0u);

    auto starMade = makeNewShape("acShapeAddStar", style);
    const auto &star = static_cast<StarShape &>(*starMade.shape);
    // The star starts at 1 by 1 with its aspect preserved. It takes the remembered fill, but its
    // outline stays off even though the style holds one of 1.5.
    EXPECT_FLOAT_EQ(star.docWidth(), 1);
    EXPECT_FLOAT_EQ(star.docHeight(), 1);
    EXPECT_TRUE(star.preserveAspect());
    EXPECT_FALSE(star.useOutline());
    EXPECT_EQ(colorValue(star.fillColor()), 0x00FF00u);
}

} // namespace
} // namespace vellora
