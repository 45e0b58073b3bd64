#include "app/samples/bent_card.h"

#include "app/samples/polygon_card.h"
#include "base/shift_state.h"
#include "model/document.h"
#include "model/page.h"
#include "shapes/group_shape.h"
#include "shapes/lines/freehand_shape.h"
#include "shapes/lines/line_shape.h"
#include "shapes/polygon_shape_kinds.h"
#include "shapes/text/polygon_text.h"
#include "shapes/text/projective_text.h"

#include <cmath>
#include <vector>

namespace vellora {

namespace {

template <class T>
T &placeText(Document &doc, const char *name, float left, float top, const char16_t *text, const char *font,
             float height, Color color, std::uint8_t style = 0)
{
    auto owned = std::make_unique<T>();
    T &s = *owned;
    s.setName(name);
    s.setPosition(left, top);
    doc.addShape(std::move(owned));
    s.setFontName(font);
    s.setFontStyle(style);
    s.setFontHeight(height);
    s.setFontColor(color);
    s.setText(text);
    return s;
}

// Bends an arc text round a circle of the given radius about (cx, cy): the angle follows
// from the text's length, and the letters keep `gap` mm clear of the circle (whole glyphs
// stand on their arc at 70 % of the line height in an arch, 30 % in a bowl).
void bendRound(CurvedText &text, float cx, float cy, double circle, double gap, bool arch)
{
    const double h = text.straightHeight();
    const double r = circle + gap + 0.3 * h; // the side facing the circle is 30 % of a line off
    const double angle = text.straightWidth() * 180.0 / (r * 2.0 * M_PI);
    text.setCurveAngle(float(arch ? angle : -angle));
    const DocPoint centre = text.arcCentre();
    text.setPosition(cx - centre.x, cy - centre.y);
}

LineShape &placeLine(Document &doc, const char *name, DocPoint from, DocPoint to, ArrowStyle head0, ArrowStyle head1,
                     Color color)
{
    auto owned = std::make_unique<LineShape>();
    LineShape &line = *owned;
    line.setName(name);
    doc.addShape(std::move(owned));
    line.setPoint(0, from);
    line.setPoint(1, to);
    line.setLineWidth(0.4f);
    line.setFillColor(color);
    for (int i = 0; i < 2; ++i) {
        Arrow &a = *line.arrow(i);
        a.setStyle(i == 0 ? head0 : head1);
        a.setWidth(2.2f);
        a.setLength(2.6f);
    }
    return line;
}

// A signature as a hand would move the mouse: a looping name and an underline stroke, in
// page millimetres.
std::vector<std::vector<DocPoint>> signatureStrokes(float left, float top)
{
    std::vector<std::vector<DocPoint>> strokes(2);
    constexpr int kSteps = 240;
    for (int i = 0; i <= kSteps; ++i) {
        const double t = double(i) / kSteps;
        const double x = 1.5 + 25 * t + 1.7 * std::sin(2 * M_PI * 6 * t);
        const double y =
            3.6 - 2.0 * std::sin(2 * M_PI * 3 * t + 0.6) * (1 - 0.35 * t) - 1.3 * std::cos(2 * M_PI * 6 * t);
        strokes[0].push_back({float(left + x), float(top + y)});
    }
    for (int i = 0; i <= 60; ++i) {
        const double t = double(i) / 60;
        strokes[1].push_back({float(left + 29 * t), float(top + 7.2 - 1.4 * t + 0.5 * std::sin(M_PI * t))});
    }
    return strokes;
}

// Draws the signature through the freehand shape's own recording: the document's edit-state
// mouse calls, in window pixels, as the editor's view sends them.
FreehandShape &drawSignature(Document &doc, float left, float top)
{
    auto owned = std::make_unique<FreehandShape>();
    FreehandShape &sign = *owned;
    sign.setName("signature");
    sign.setBounds(left, top, 1, 1);
    sign.setOutlineWidth(0.3f);
    sign.setOutlineColor(rgbColor(30, 45, 110));
    doc.addShape(std::move(owned));
    doc.startEdit(sign);
    for (const auto &stroke : signatureStrokes(left, top)) {
        doc.editMouseDown(kMouseLeft, ssLeft, doc.docToScreen(stroke.front()));
        for (std::size_t i = 1; i + 1 < stroke.size(); ++i)
            doc.editMouseMove(ssLeft, doc.docToScreen(stroke[i]));
        doc.editMouseUp(kMouseLeft, 0, doc.docToScreen(stroke.back()));
    }
    doc.editKeyDown(kKeyReturn, 0);
    return sign;
}

} // namespace

void buildBentCard(Document &doc)
{
    doc.setDefaultPageWidth(kBentCardWidth);
    doc.setDefaultPageHeight(kBentCardHeight);
    doc.setPageCount(1);
    Page &page = *doc.page(0);
    page.setName("Front");
    doc.setCurrentPageIndex(0);
    doc.setFontEmbedding(true);

    const Color ink = rgbColor(30, 40, 70);
    const Color accent = rgbColor(40, 60, 110);
    const Color gold = rgbColor(200, 140, 30);
    auto back = std::make_unique<RectangleShape>();
    back->setName("background");
    back->setBounds(0, 0, kBentCardWidth, kBentCardHeight);
    back->setFillColor(rgbColor(250, 248, 242));
    back->setUseOutline(false);
    doc.addShape(std::move(back));

    // The logo with the company name bent round it.
    const DocRect logo = addPolygonLogo(doc, 9, 17).boundingBox();
    const float cx = (logo.left + logo.right) / 2, cy = (logo.top + logo.bottom) / 2;
    auto &name = placeText<CurvedText>(doc, "company", 0, 0, u"NORTHWIND STUDIO", "Arial", 3.0f, accent, fsBold);
    bendRound(name, cx, cy, 11, 1.2, true);
    auto &since = placeText<CurvedText>(doc, "since", 0, 0, u"EST. 2011 \u00b7 BRISTOL", "Arial", 2.2f, gold);
    bendRound(since, cx, cy, 11, 1.4, false);

    // The name in a quadrilateral leaning back, a wavy slogan, the divider lines.
    auto &title = placeText<ProjectiveText>(doc, "title", 37, 6, u"Amelia Hartwell", "Times New Roman", 6, ink, fsBold);
    title.setCorner(0, {0, 1.2f});
    title.setCorner(1, {44, 0});
    title.setCorner(2, {0, 7.8f});
    title.setCorner(3, {44, 9.5f});
    auto &slogan =
        placeText<WavyText>(doc, "slogan", 38, 19, u"design that travels well", "DejaVu Serif", 3.4f, gold, fsItalic);
    slogan.waveX().setWaveLength(14);
    slogan.waveX().setAmplitude(0.7f);
    placeLine(doc, "divider 1", {38, 29}, {81, 29}, ArrowStyle::Arrow, ArrowStyle::OpenArrow, accent);
    placeLine(doc, "divider 2", {38, 34}, {81, 34}, ArrowStyle::StealthArrow, ArrowStyle::Diamond, accent);
    placeLine(doc, "divider 3", {38, 39}, {81, 39}, ArrowStyle::Oval, ArrowStyle::Rectangle, accent);

    drawSignature(doc, 45, 43);
    placeText<PolygonText>(doc, "card number", 5, 49.5f, u"0000", "DejaVu Sans Mono", 2.6f, rgbColor(120, 120, 120));
    doc.clearSelection();
}

} // namespace vellora
