#include "model/document.h"
#include "model/page.h"
#include "model/xml.h"
#include "shapes/group_shape.h"
#include "shapes/text/polygon_text.h"
#include "shapes/text/projective_text.h"
#include "shapes/text/text_shape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vellora {
namespace {

constexpr double kFix = kFixedOne;
constexpr double kOneUnit = 1.5 / kFixedOne; // fixed-point products agree within a unit

FixedPoint fix(double x, double y)
{
    return {std::int32_t(std::lround(x * kFix)), std::int32_t(std::lround(y * kFix))};
}
double mmX(const FixedPoint &p) { return p.x / kFix; }
double mmY(const FixedPoint &p) { return p.y / kFix; }

Polygon32 onePoint(double x, double y)
{
    Polygon32 p;
    p.add(fix(x, y));
    return p;
}

// ---- The bends on plain points ------------------------------------------------------------------

TEST(TextBends, ArcBendsEveryPointOntoItsCircle)
{
    // A 60 x 10 mm line: at 90 degrees its radius is 60 x 180 / (90 x 2 pi) = 19.1 mm and
    // its ends stand straight sideways; at -30 degrees it hangs in a bowl of radius 57.3 mm.
    const double r90 = 60.0 * 180 / (90 * 2 * M_PI), r30 = 60.0 * 180 / (30 * 2 * M_PI);
    EXPECT_NEAR(r90, 19.0986, 1e-4);
    struct Case {
        double angle, x, y, wantX, wantY;
    } cases[] = {
        {90, 0, 10, -r90, 0},        // bottom-left corner: the left end, pointing sideways
        {90, 60, 10, r90, 0},        // bottom-right corner
        {90, 30, 0, 0, -(r90 + 10)}, // top centre: the crown, a line height out
        {90, 30, 10, 0, -r90},       // bottom centre on the circle
        {-30, 30, 0, 0, r30},        // a bowl: the top centre on its circle
        {-30, 30, 10, 0, r30 + 10},  // the bottom a line height further out
        {-30, 0, 0, -r30 * std::sin(M_PI / 6), r30 * std::cos(M_PI / 6)}, // the end at -30 degrees
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.angle << " at " << c.x << ", " << c.y);
        Polygon32 p = onePoint(c.x, c.y);
        bendOnArc(p, {}, fix(60, 0).x, fix(0, 10).y, c.angle, false);
        EXPECT_NEAR(mmX(p.contours()[0][0]), c.wantX, 1e-4);
        EXPECT_NEAR(mmY(p.contours()[0][0]), c.wantY, 1e-4);
    }
}

TEST(TextBends, WholeGlyphsTurnAboutAPivotThatLandsOnTheCircle)
{
    // A glyph from 10 to 14 mm with a point at its pivot: 70 % of the line height in an
    // arch, 30 % in a bowl. The pivot lands on the circle at (-R sin t, -R cos t).
    for (const double angle : {90.0, -30.0}) {
        SCOPED_TRACE(angle);
        const double radius = 60.0 * 180 / (angle * 2 * M_PI);
        const double pivotY = angle > 0 ? 7 : 3;
        Polygon32 p;
        p.add(fix(12, pivotY));
        p.add(fix(12, pivotY - 2)); // 2 mm above the pivot
        const GlyphPlacement glyph{fix(10, 0).x, fix(14, 0).x, 0, 1};
        bendOnArc(p, {glyph}, fix(60, 0).x, fix(0, 10).y, angle, true);
        const double theta = -(12.0 - 30) / radius;
        const FixedPoint pivot = p.contours()[0][0], above = p.contours()[0][1];
        EXPECT_NEAR(mmX(pivot), -radius * std::sin(theta), 1e-3);
        EXPECT_NEAR(mmY(pivot), -radius * std::cos(theta), 1e-3);
        // Rigid: the glyph keeps its size.
        EXPECT_NEAR(std::hypot(mmX(above) - mmX(pivot), mmY(above) - mmY(pivot)), 2.0, 1e-3);
    }
}

TEST(TextBends, WavesDisplaceAcrossTheirAxis)
{
    struct Case {
        float lengthX, shiftX, ampX, lengthY, ampY;
        double x, y, wantX, wantY;
    } cases[] = {
        {10, 0, 2, 0, 0, 2.5, 5, 2.5, 3},   // a quarter period: raised by the amplitude
        {10, 0, 2, 0, 0, 7.5, 5, 7.5, 7},   // three quarters: lowered
        {10, 0, 2, 0, 0, 5, 5, 5, 5},       // half a period: on the line
        {10, 2.5, 2, 0, 0, 2.5, 5, 2.5, 5}, // shifted by a quarter
        {0, 0, 2, 0, 0, 2.5, 5, 2.5, 5},    // no wave length: inactive
        {10, 0, 0, 0, 0, 2.5, 5, 2.5, 5},   // no amplitude: inactive
        {0, 0, 0, 8, 1, 4, 2, 3, 2},        // WaveY moves x by its y
        {10, 0, 2, 8, 1, 2.5, 2, 1.5, 0},   // both read the point before either moves it
    };
    WavyText wavy;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        wavy.waveX().setWaveLength(c.lengthX);
        wavy.waveX().setWaveShift(c.shiftX);
        wavy.waveX().setAmplitude(c.ampX);
        wavy.waveY().setWaveLength(c.lengthY);
        wavy.waveY().setAmplitude(c.ampY);
        Polygon32 p = onePoint(c.x, c.y);
        bendOnWaves(p, wavy.waveX(), wavy.waveY());
        EXPECT_NEAR(mmX(p.contours()[0][0]), c.wantX, kOneUnit);
        EXPECT_NEAR(mmY(p.contours()[0][0]), c.wantY, kOneUnit);
    }
}

TEST(TextBends, BilinearMapTakesTheBoxOntoTheQuadrilateral)
{
    const std::array<DocPoint, 4> doubled{DocPoint{0, 0}, DocPoint{80, 0}, DocPoint{0, 60}, DocPoint{80, 60}};
    const std::array<DocPoint, 4> leaning{DocPoint{0, 2}, DocPoint{40, 0}, DocPoint{4, 30}, DocPoint{40, 34}};
    struct Case {
        const std::array<DocPoint, 4> *corners;
        double x, y, wantX, wantY;
    } cases[] = {
        {&doubled, 10, 7.5, 20, 15}, {&doubled, 40, 30, 80, 60},   {&leaning, 0, 0, 0, 2},
        {&leaning, 40, 30, 40, 34},  {&leaning, 20, 15, 21, 16.5}, // the centre: the corners' average
        {&leaning, 0, 15, 2, 16},                                  // the middle of the left edge
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        Polygon32 p = onePoint(c.x, c.y);
        mapBilinear(p, fix(40, 0).x, fix(0, 30).y, *c.corners);
        EXPECT_NEAR(mmX(p.contours()[0][0]), c.wantX, kOneUnit);
        EXPECT_NEAR(mmY(p.contours()[0][0]), c.wantY, kOneUnit);
    }
}

TEST(TextBends, FixedTransformComposesAfterWhatIsThere)
{
    FixedTransform t;
    t.rotate(fix(1, 1).x, fix(1, 1).y, M_PI / 2); // X' = cos X + sin Y, Y' = -sin X + cos Y about (1, 1)
    t.translate(fix(10, 0).x, 0);
    const FixedPoint p = t.transformPoint(fix(2, 1));
    EXPECT_NEAR(mmX(p), 11, kOneUnit);
    EXPECT_NEAR(mmY(p), 0, kOneUnit);
    t.reset();
    EXPECT_EQ(t.transformPoint(fix(3, 4)), fix(3, 4));
}

// ---- The kinds in a document --------------------------------------------------------------------

template <class T>
T &addText(Document &doc, const char16_t *text, float height = 8)
{
    auto owned = std::make_unique<T>();
    T &s = *owned;
    doc.addShape(std::move(owned));
    s.setFontName("Arial");
    s.setFontHeight(height);
    s.setText(text);
    return s;
}

// A projective text keeps the font height its corners give.
ProjectiveText &addProjective(Document &doc, const char16_t *text)
{
    auto owned = std::make_unique<ProjectiveText>();
    ProjectiveText &s = *owned;
    doc.addShape(std::move(owned));
    s.setFontName("Arial");
    s.setText(text);
    return s;
}

struct Box {
    double left = 1e300, top = 1e300, right = -1e300, bottom = -1e300;
    double width() const { return right - left; }
    double height() const { return bottom - top; }
};

Box boundsOf(const Polygon32 &polygon, int firstContour = 0, int count = INT32_MAX)
{
    Box b;
    const auto &cs = polygon.contours();
    for (int i = firstContour; i < int(cs.size()) && i - firstContour < count; ++i)
        for (const FixedPoint &p : cs[std::size_t(i)]) {
            b.left = std::min(b.left, mmX(p)), b.right = std::max(b.right, mmX(p));
            b.top = std::min(b.top, mmY(p)), b.bottom = std::max(b.bottom, mmY(p));
        }
    return b;
}

TEST(PolygonText, StraightOutlineTextTakesTheSizeOfItsPolygon)
{
    Document doc;
    PolygonText &text = addText<PolygonText>(doc, u"Outline");
    ASSERT_NE(text.font(), nullptr);
    const Box b = boundsOf(text.polygon());
    EXPECT_GT(b.width(), 20);
    EXPECT_NEAR(text.docWidth(), text.textWidth(), 1e-4);
    EXPECT_NEAR(text.docHeight(), text.textHeight(), 1e-4);
    EXPECT_LE(b.right, text.docWidth() + 0.01);
    EXPECT_GE(b.top, -0.01);
    // One placement a character, left to right; the caret stops at their left edges.
    ASSERT_EQ(text.placements().size(), 7u);
    EXPECT_LT(text.placements()[0].left, text.placements()[6].left);
}

TEST(PolygonText, WithoutADocumentNothingIsBuiltOrDrawn)
{
    CurvedText text;
    text.setText(u"Nowhere");
    text.setCurveAngle(40);
    EXPECT_EQ(text.font(), nullptr);
    EXPECT_TRUE(text.polygon().isEmpty());
    Bitmap32 bitmap(20, 20);
    bitmap.clear(0);
    text.paint(bitmap, RenderInfo{});
    EXPECT_EQ(bitmap.pixel(10, 10), 0u);
}

TEST(CurvedText, ArchAndBowlSpanTheirArc)
{
    Document doc;
    CurvedText &text = addText<CurvedText>(doc, u"ROUND THE SEAL");
    const double straight = text.straightWidth(), height = text.textHeight();
    const float straightBox = text.docWidth();
    ASSERT_GT(straight, 30);
    struct Case {
        float angle;
    } cases[] = {{90}, {-30}, {45}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.angle);
        text.setCurveAngle(c.angle);
        const double r = straight * 180 / (double(c.angle) * 2 * M_PI);
        EXPECT_NEAR(text.radius(), r, 1e-6);
        // About the chord of the arc (the letters stand out from the circle by up to a line
        // height), and at least the arc's sagitta tall.
        const double half = std::abs(double(c.angle)) * M_PI / 180, chord = 2 * std::abs(r) * std::sin(half);
        EXPECT_GT(text.docWidth(), chord - height);
        EXPECT_LT(text.docWidth(), chord + 2 * height);
        EXPECT_GT(text.docHeight(), std::abs(r) * (1 - std::cos(half)));
        // Normalised: the polygon starts at the box's corner and the box is its size.
        const Box b = boundsOf(text.polygon());
        EXPECT_NEAR(b.left, 0, 1e-4);
        EXPECT_NEAR(b.top, 0, 1e-4);
        EXPECT_NEAR(text.docWidth(), b.width(), 1e-3);
    }
    text.setCurveAngle(0);
    EXPECT_EQ(text.docWidth(), straightBox); // straight text again
}

TEST(CurvedText, TransformMethodSwitchesRigidGlyphsToAContinuousBend)
{
    Document doc;
    CurvedText &text = addText<CurvedText>(doc, u"HI");
    text.setCurveAngle(90);
    ASSERT_EQ(text.transformMethod(), 1);
    auto glyphSpan = [&](int which) {
        const GlyphPlacement &g = text.placements()[std::size_t(which)];
        return boundsOf(text.polygon(), g.firstContour, g.contourCount);
    };
    // Rigid: the H keeps its stems' length, only turned. Its diagonal is at least its height.
    const double rigidH = std::hypot(glyphSpan(0).width(), glyphSpan(0).height());
    text.setTransformMethod(0);
    const double bentH = std::hypot(glyphSpan(0).width(), glyphSpan(0).height());
    EXPECT_GT(std::abs(rigidH - bentH), 0.05) << "the continuous bend stretches the glyph's outer side";
    // The undo record holds the old method.
    text.setTransformMethod(1);
    EXPECT_NEAR(std::hypot(glyphSpan(0).width(), glyphSpan(0).height()), rigidH, 1e-3);
}

TEST(WavyText, AWaveAddsItsAmplitudeAboveAndBelow)
{
    Document doc;
    WavyText &text = addText<WavyText>(doc, u"wavy wavy wavy");
    const double straightHeight = text.docHeight();
    text.waveX().setWaveLength(10);
    text.waveX().setAmplitude(2);
    // Letters sit on the wave: the box grows by up to twice the amplitude.
    EXPECT_GT(text.docHeight(), straightHeight + 2);
    EXPECT_LE(text.docHeight(), straightHeight + 4 + 0.01);
    EXPECT_NEAR(boundsOf(text.polygon()).top, 0, 1e-4);
    text.waveX().setAmplitude(0);
    EXPECT_NEAR(text.docHeight(), straightHeight, 0.05);
}

TEST(ProjectiveText, CornerHandlesDragTheQuadrilateral)
{
    Document doc;
    ProjectiveText &text = addProjective(doc, u"Title");
    text.setPosition(10, 5);
    ASSERT_EQ(text.docWidth(), 40);
    ASSERT_EQ(text.docHeight(), 30);
    ASSERT_FALSE(text.autoSize());
    const Polygon32 before = text.polygon();
    ASSERT_FALSE(before.isEmpty());

    // Handles: the four corners, then the rotation handle beside the right edge.
    OwnHandleLayout layout;
    ASSERT_TRUE(text.ownHandles(layout));
    ASSERT_EQ(layout.handles.size(), 5u);
    EXPECT_EQ(layout.handles[3].kind, kPointHandle);
    EXPECT_EQ(layout.handles[3].position, (DocPoint{40, 30}));
    EXPECT_EQ(layout.handles[4].kind, kRotationHandle);
    EXPECT_NEAR(layout.handles[4].position.x, 40 + 0.03 * 40, 1e-5);
    EXPECT_EQ(layout.lines.size(), 4u);

    auto drag = [&](int corner, DocPoint to) {
        DragState &d = text.dragState();
        d.grabbedKind = kPointHandle;
        d.handle = corner;
        d.handlePosition = to;
        text.applyDrag();
    };
    // Doubling the box by its corners doubles the polygon.
    drag(1, {80, 0});
    drag(2, {0, 60});
    drag(3, {80, 60});
    EXPECT_EQ(text.docWidth(), 80);
    EXPECT_EQ(text.docHeight(), 60);
    // (The letters are built twice as large, so their outlines are cut into more pieces;
    // each contour's extent doubles.)
    ASSERT_EQ(text.polygon().contours().size(), before.contours().size());
    for (int i = 0; i < int(before.contours().size()); ++i) {
        const Box a = boundsOf(before, i, 1), b = boundsOf(text.polygon(), i, 1);
        EXPECT_NEAR(b.left, 2 * a.left, 0.01);
        EXPECT_NEAR(b.top, 2 * a.top, 0.01);
        EXPECT_NEAR(b.right, 2 * a.right, 0.01);
        EXPECT_NEAR(b.bottom, 2 * a.bottom, 0.01);
    }

    // The top-left corner dragged out up-left: the box grows and starts at the corners'
    // minimum, which stays where it was dragged to on the page.
    drag(0, {-5, -4});
    EXPECT_EQ(text.docLeft(), 5);
    EXPECT_EQ(text.docTop(), 1);
    EXPECT_EQ(text.docWidth(), 85);
    EXPECT_EQ(text.docHeight(), 64);
    EXPECT_EQ(text.corner(0), (DocPoint{0, 0}));
    EXPECT_EQ(text.corner(3), (DocPoint{85, 64}));
}

TEST(ProjectiveText, FontHeightScalesTheWholeShape)
{
    Document doc;
    ProjectiveText &text = addProjective(doc, u"Scale");
    EXPECT_EQ(text.fontHeight(), 30); // the average height of the left and right edges
    struct Case {
        float height, width, boxHeight;
    } cases[] = {{15, 20, 15}, {30, 40, 30}, {60, 80, 60}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.height);
        text.setFontHeight(c.height);
        EXPECT_NEAR(text.fontHeight(), c.height, 1e-4);
        EXPECT_NEAR(text.docWidth(), c.width, 1e-4);
        EXPECT_NEAR(text.docHeight(), c.boxHeight, 1e-4);
        EXPECT_NEAR(text.corner(3).x, c.width, 1e-4);
    }
    // A resize of the box carries the corners along.
    text.setBounds(text.docLeft(), text.docTop(), 20, 30);
    EXPECT_NEAR(text.corner(1).x, 20, 1e-4);
    EXPECT_NEAR(text.corner(3).y, 30, 1e-4);
}

// ---- Filing ------------------------------------------------------------------------------------

std::unique_ptr<Shape> refiled(const Shape &shape)
{
    XmlDocument xml = XmlDocument::withRoot("Shape");
    XmlElement root = xml.root();
    shape.saveToXml(root);
    XmlDocument reread = XmlDocument::parse(xml.save(XmlLayout::Compact));
    return Shape::createFromXml(reread.root());
}

TEST(PolygonTextFiling, EveryKindReadsBackWhatItWrote)
{
    Document doc;
    PolygonText &plain = addText<PolygonText>(doc, u"Plain");
    plain.setTransformMethod(1);
    CurvedText &curved = addText<CurvedText>(doc, u"Curved");
    curved.setCurveAngle(-35.5f);
    WavyText &wavy = addText<WavyText>(doc, u"Wavy");
    wavy.waveX().setWaveLength(12.5f);
    wavy.waveX().setWaveShift(1.25f);
    wavy.waveX().setAmplitude(0.75f);
    wavy.waveY().setWaveLength(30);
    wavy.waveY().setAmplitude(-0.5f);
    ProjectiveText &projective = addProjective(doc, u"Projective");
    projective.setCorner(1, {50, 4});

    for (Shape *shape : std::initializer_list<Shape *>{&plain, &curved, &wavy, &projective}) {
        SCOPED_TRACE(std::string(shape->className()));
        auto copy = refiled(*shape);
        Shape &added = *copy;
        doc.addShape(std::move(copy));
        added.afterLoad();
        ASSERT_EQ(added.className(), shape->className());
        const auto &a = static_cast<const PolygonText &>(*shape);
        const auto &b = static_cast<const PolygonText &>(added);
        EXPECT_EQ(b.text(), a.text());
        EXPECT_EQ(b.transformMethod(), a.transformMethod());
        EXPECT_EQ(b.docWidth(), a.docWidth());
        EXPECT_EQ(b.docHeight(), a.docHeight());
        ASSERT_EQ(b.polygon().contours().size(), a.polygon().contours().size());
        EXPECT_EQ(b.polygon().pointCount(), a.polygon().pointCount());
        // Save, load, save: the same bytes.
        XmlDocument first = XmlDocument::withRoot("Shape"), second = XmlDocument::withRoot("Shape");
        XmlElement firstRoot = first.root(), secondRoot = second.root();
        shape->saveToXml(firstRoot);
        added.saveToXml(secondRoot);
        EXPECT_EQ(second.save(XmlLayout::Compact), first.save(XmlLayout::Compact));
    }
    auto c = refiled(curved);
    EXPECT_EQ(static_cast<CurvedText &>(*c).curveAngle(), -35.5f);
    auto w = refiled(wavy);
    const auto &wx = static_cast<WavyText &>(*w).waveX();
    EXPECT_EQ(wx.waveLength(), 12.5f);
    EXPECT_EQ(wx.waveShift(), 1.25f);
    EXPECT_EQ(wx.amplitude(), 0.75f);
    EXPECT_EQ(static_cast<WavyText &>(*w).waveY().amplitude(), -0.5f);
    auto p = refiled(projective);
    EXPECT_EQ(static_cast<ProjectiveText &>(*p).corner(1), projective.corner(1));
}

TEST(PolygonTextFiling, MissingElementsTakeTheirReadDefaults)
{
    // A curved text filed without its method becomes point-wise; without its angle it
    // keeps the angle it has. Fewer than four corners draw straight text.
    const char *xml = "<Shape><ClassName>TdtpCurvedText</ClassName><Text>abc</Text></Shape>";
    XmlDocument parsed = XmlDocument::parse(std::string_view(xml));
    CurvedText curved;
    curved.setCurveAngle(25);
    curved.loadFromXml(parsed.root());
    EXPECT_EQ(curved.transformMethod(), 0);
    EXPECT_EQ(curved.curveAngle(), 25);

    XmlDocument two = XmlDocument::parse(std::string_view(
        "<Shape><ClassName>TdtpProjectiveText</ClassName><Point><X>1</X></Point><Point><X>9</X></Point></Shape>"));
    auto projective = Shape::createFromXml(two.root());
    EXPECT_EQ(static_cast<ProjectiveText &>(*projective).cornerCount(), 2);
    OwnHandleLayout layout;
    EXPECT_FALSE(projective->ownHandles(layout));
}

TEST(PolygonTextFiling, HostileValuesLoadAndDrawWithoutHarm)
{
    const char *cases[] = {
        "<ClassName>TdtpCurvedText</ClassName><Text>abc</Text><CurveAngle>NaN</CurveAngle>",
        "<ClassName>TdtpCurvedText</ClassName><Text>abc</Text><CurveAngle>1E-30</CurveAngle>",
        "<ClassName>TdtpCurvedText</ClassName><Text>abc</Text><CurveAngle>1E30</CurveAngle><TransformMethod>7</"
        "TransformMethod>",
        "<ClassName>TdtpWavyText</ClassName><Text>abc</Text><WaveX><WaveLength>1E-30</WaveLength><Amplitude>1E30</"
        "Amplitude></WaveX>",
        "<ClassName>TdtpWavyText</ClassName><Text>abc</Text><WaveY><WaveLength>-4</WaveLength><Amplitude>inf</"
        "Amplitude></WaveY>",
        "<ClassName>TdtpProjectiveText</ClassName><Text>abc</Text><Point><X>1E30</X><Y>-1E30</Y></Point><Point/>"
        "<Point/><Point/><AutoSize>True</AutoSize>",
        "<ClassName>TdtpProjectiveText</ClassName><Text>abc</Text><Point/><Point/><Point/><Point/>"
        "<DocWidth>0</DocWidth><DocHeight>0</DocHeight>",
        "<ClassName>TdtpPolygonText</ClassName><Text>abc</Text><FontHeight>1E9</FontHeight>",
        "<ClassName>TdtpPolygonText</ClassName><Text>abc</Text><FontHeight>0</FontHeight>",
        // Outlines saturating at the fixed-point limits, then moved to start at (0, 0).
        "<ClassName>TdtpCurvedText</ClassName><Text>abc</Text><FontHeight>-1E9</FontHeight><CurveAngle>-90</"
        "CurveAngle>",
    };
    for (const char *body : cases) {
        SCOPED_TRACE(body);
        Document doc;
        XmlDocument xml = XmlDocument::parse("<Shape>" + std::string(body) + "</Shape>");
        auto shape = Shape::createFromXml(xml.root());
        Shape &s = *shape;
        doc.addShape(std::move(shape));
        s.afterLoad();
        const Bitmap32 page = doc.renderPage(0, 4, dtPrinter);
        EXPECT_GT(page.width(), 0);
        const auto &text = static_cast<const PolygonText &>(s);
        for (const auto &c : text.polygon().contours())
            for (const FixedPoint &p : c)
                ASSERT_TRUE(std::isfinite(mmX(p)) && std::isfinite(mmY(p)));
    }
}

// ---- Auto numbers ------------------------------------------------------------------------------

TEST(PolygonText, AutoNumberTextsAreFoundInCopiesAndRewritten)
{
    Document doc;
    addText<TextShape>(doc, u"0000"); // raster text is not numbered
    PolygonText &number = addText<PolygonText>(doc, u"0000");
    addText<PolygonText>(doc, u"00000");
    auto group = std::make_unique<GroupShape>();
    auto inner = std::make_unique<CurvedText>();
    inner->setText(u"0000");
    group->addChild(std::move(inner));
    doc.addShape(std::move(group));

    // The print preview works on copies made through snapshot strings.
    Page copy;
    copy.loadFromString(doc.currentPage()->saveToString());
    auto texts = autoNumberTexts(*doc.currentPage());
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], &number);
    const float wide = number.docWidth();
    texts[0]->setText(u"7");
    EXPECT_EQ(number.text(), u"7");
    EXPECT_LT(number.docWidth(), wide / 2); // laid out again, one digit wide
    EXPECT_EQ(autoNumberTexts(copy).size(), 2u);
    EXPECT_EQ(autoNumberTexts(*doc.currentPage()).size(), 1u);
}

} // namespace
} // namespace vellora
