/*
 * Builds the shapes that add commands insert and carries the polygon look from one shape to the
 * next. makeNewShape picks a shape by the command's name, gives it starting values and hands it to
 * a helper that pairs it with its insert mode. PolygonStyle feeds the polygon kinds: remember
 * takes one value at a time from a changed shape, and applyTo writes all of them to a new one.
 */
#include "edit/shape_defaults.h"

#include "shapes/code/code_shape.h"
#include "shapes/lines/line_shape.h"
#include "shapes/polygon_shape_kinds.h"
#include "shapes/text/polygon_memo.h"
#include "shapes/text/polygon_text.h"
#include "shapes/text/projective_text.h"

namespace vellora {

void PolygonStyle::applyTo(PolygonShape &shape) const
{
    shape.setFillAlpha(fillAlpha);
    shape.setUseFill(useFill);
    shape.setUseOutline(useOutline);
    shape.setFillColor(fillColor);
    shape.setOutlineColor(outlineColor);
    shape.setOutlineWidth(outlineWidth);
}

bool PolygonStyle::remember(const PolygonShape &shape, std::string_view property)
{
    // The name only selects the field; the value is read from the shape, so the shape must already
    // hold the change.
    if (property == "FillAlpha")
        fillAlpha = shape.fillAlpha();
    else if (property == "UseFill")
        useFill = shape.useFill();
    else if (property == "UseOutline")
        useOutline = shape.useOutline();
    else if (property == "FillColor")
        fillColor = shape.fillColor();
    else if (property == "OutlineColor")
        outlineColor = shape.outlineColor();
    else if (property == "OutlineWidth")
        outlineWidth = shape.outlineWidth();
    else
        return false;
    return true;
}

namespace {

// Returns the concrete type, so the caller can still set what only that kind has before byClick
// takes it as a plain Shape.
template <class T>
std::unique_ptr<T> textShape(float points)
{
    auto t = std::make_unique<T>();
    t->setText(std::u16string(kDefaultShapeText));
    t->setFontHeightPoints(points);
    t->setInsertCursor(CursorId::InsertText);
    return t;
}

NewShape byClick(std::unique_ptr<Shape> shape) { return {std::move(shape), InsertMode::ByClick}; }

// Sets the cursor for every dragged shape; byClick sets none, so click-placed shapes must bring
// their own.
NewShape byDragging(std::unique_ptr<Shape> shape)
{
    shape->setInsertCursor(CursorId::InsertShape);
    return {std::move(shape), InsertMode::ByDragging};
}

NewShape styled(std::unique_ptr<PolygonShape> shape, const PolygonStyle &style)
{
    // The style must go on first: the move on the next line leaves this pointer null.
    style.applyTo(*shape);
    return byDragging(std::move(shape));
}

} // namespace

NewShape makeNewShape(std::string_view action, const PolygonStyle &style)
{
    if (action == "acShapeAddPolygonText") {
        auto t = textShape<PolygonText>(8);
        t->setShowHint(true);
        return byClick(std::move(t));
    }
    if (action == "acShapeAddCurvedText") {
        auto t = textShape<CurvedText>(8);
        t->setCurveAngle(10);
        return byClick(std::move(t));
    }
    if (action == "acShapeAddWavyText") {
        auto t = textShape<WavyText>(8);
        t->waveX().setWaveLength(20);
        t->waveX().setAmplitude(2);
        return byClick(std::move(t));
    }
    if (action == "acShapeAddProjectiveText")
        return byClick(textShape<ProjectiveText>(24));
    if (action == "acShapeAddMemo") {
        // Built without textShape because a memo starts with its own default text.
        auto memo = std::make_unique<PolygonMemo>();
        memo->setFontHeightPoints(8);
        memo->setText(std::u16string(kDefaultMemoText));
        memo->setShowHint(true);
        memo->setInsertCursor(CursorId::InsertText);
        return byClick(std::move(memo));
    }
    if (action == "acShapeAddLine")
        return byDragging(std::make_unique<LineShape>());
    if (action == "acShapeAddEllipse")
        return styled(std::make_unique<EllipseShape>(), style);
    if (action == "acShapeAddRectangle")
        return styled(std::make_unique<RectangleShape>(), style);
    if (action == "acShapeAddTriangle")
        return styled(std::make_unique<TriangleShape>(), style);
    if (action == "acShapeAddRoundRect") {
        auto r = std::make_unique<RoundRectShape>();
        // Corner sizes are not part of the shared style, so they are set here.
        r->setCornerWidth(3);
        r->setCornerHeight(3);
        return styled(std::move(r), style);
    }
    if (action == "acShapeAddStar") {
        auto star = std::make_unique<StarShape>();
        star->setDocWidth(1);
        star->setDocHeight(1);
        star->setPreserveAspect(true);
        // Applied directly rather than through styled, because the outline is switched off
        // afterwards. In the other order a style with useOutline true would turn it on again.
        style.applyTo(*star);
        star->setUseOutline(false);
        return byDragging(std::move(star));
    }
    if (action == "acShapeAddCode") {
        // A QR code of the holder's card: it fills from the contact record once connected,
        // and 20 mm keeps a full vCard's modules large enough to scan.
        auto code = std::make_unique<CodeShape>();
        code->setSymbology(Symbology::QrCode);
        code->setContentMode(CodeContentMode::VCard);
        code->setDocWidth(20);
        code->setDocHeight(20);
        return byDragging(std::move(code));
    }
    // An unmatched name gives a null shape with the default mode ByDragging, so callers must check
    // the shape, not the mode.
    return {};
}

} // namespace vellora
