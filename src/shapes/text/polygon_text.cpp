/*
 * Turns a text into one fixed-point polygon of glyph outlines, bends it on an arc or on waves, and
 * fills it when painting. buildPolygon() renders the text straight, measures it, hands it to the
 * virtual bendPolygon() and, for kinds that ask for it, moves the result to the origin. The sizes
 * and glyph placements it leaves behind feed measureRun() and computeSpanPositions(), so it has to
 * run before anything is measured, and a font has to be acquired before it. Setters rebuild
 * through relayout(); loading fills the fields first and builds afterwards.
 */
#include "shapes/text/polygon_text.h"

#include "base/rounding.h"
#include "fonts/font_manager.h"
#include "model/shape_host.h"
#include "model/xml.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vellora {

namespace {

constexpr double kFixed = kFixedOne;

// Subdivision keeps a bend smooth at about a millimetre a piece. A hostile font height
// would ask for millions of pieces a glyph, so the piece grows with the letters beyond
// card sizes (a bend at that scale needs no finer steps than two hundred per em).
double segmentLengthFor(double size) { return std::max(1.0, std::abs(size) / 200.0); }

// 1.5 mm becomes 98304. Values too large for 32 bits stick at the end of the range instead of
// wrapping.
std::int32_t fixedOf(double mm) { return roundEven32Saturated(mm * kFixed); }

// Adding half a unit before the shift rounds to the nearest: 1.5 times 2 is (98304 * 131072 +
// 32768) >> 16 = 196608, which is 3. The raw product needs the 64 bits.
std::int64_t fixedMul(std::int64_t a, std::int64_t b) { return (a * b + (kFixedOne / 2)) >> 16; }

std::int32_t clamp32(std::int64_t v)
{
    return std::int32_t(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                 std::numeric_limits<std::int32_t>::max()));
}

} // namespace

// ---- Fixed transform ---------------------------------------------------------------------------

void FixedTransform::reset() { *this = FixedTransform{}; }

// The new operation comes after those already held, so a point goes through them in the order of
// the calls. The old offsets pass through the new matrix, while nc and nf are added as they are.
void FixedTransform::compose(std::int64_t na, std::int64_t nb, std::int64_t nc, std::int64_t nd, std::int64_t ne,
                             std::int64_t nf)
{
    // new = op × current, op = (na nb nc / nd ne nf / 0 0 1).
    const std::int64_t ra = fixedMul(na, a) + fixedMul(nb, d);
    const std::int64_t rb = fixedMul(na, b) + fixedMul(nb, e);
    const std::int64_t rc = fixedMul(na, c) + fixedMul(nb, f) + nc;
    const std::int64_t rd = fixedMul(nd, a) + fixedMul(ne, d);
    const std::int64_t re = fixedMul(nd, b) + fixedMul(ne, e);
    const std::int64_t rf = fixedMul(nd, c) + fixedMul(ne, f) + nf;
    // Stored after the six results are ready, because the later rows still read the old values: rd
    // needs the old a.
    a = clamp32(ra), b = clamp32(rb), c = clamp32(rc);
    d = clamp32(rd), e = clamp32(re), f = clamp32(rf);
}

void FixedTransform::translate(std::int32_t dx, std::int32_t dy) { compose(kFixedOne, 0, dx, 0, kFixedOne, dy); }

// Moves the centre to the origin, turns and moves back. As y grows downwards, a positive angle in
// radians turns counter-clockwise on screen: a quarter turn takes (1, 0) to (0, -1).
void FixedTransform::rotate(std::int32_t cx, std::int32_t cy, double angle)
{
    const std::int32_t ca = roundEven32Saturated(std::cos(angle) * kFixed);
    const std::int32_t sa = roundEven32Saturated(std::sin(angle) * kFixed);
    const bool about = cx != 0 || cy != 0;
    if (about)
        translate(-cx, -cy);
    compose(ca, sa, 0, -sa, ca, 0);
    if (about)
        translate(cx, cy);
}

FixedPoint FixedTransform::transformPoint(FixedPoint p) const
{
    return {clamp32(fixedMul(a, p.x) + fixedMul(b, p.y) + c), clamp32(fixedMul(d, p.x) + fixedMul(e, p.y) + f)};
}

// ---- Polygon text ------------------------------------------------------------------------------

PolygonText::PolygonText()
{
    setForceCache(false);
    m_polygon.setFillMode(pfWinding);
    m_polygon.setAntialiased(true);
}

PolygonText::~PolygonText() { releaseFont(); }

// Called again on relayout and loading, since name or style may have changed. Without a document
// or manager m_font ends up null, which the other methods take as nothing to build or draw.
void PolygonText::acquireFont()
{
    FontManager *manager = document() ? document()->fontManager() : nullptr;
    if (!manager) {
        m_font = nullptr;
        return;
    }
    try {
        m_font = manager->acquireFont(fontName(), fontStyle(), m_font);
    } catch (const FontError &) {
        m_font = nullptr; // no usable typeface at all: nothing is built
    }
}

// Finds the manager through document(), so it has to run before the document changes.
void PolygonText::releaseFont()
{
    if (m_font && document() && document()->fontManager())
        document()->fontManager()->releaseFont(m_font);
    m_font = nullptr;
}

void PolygonText::setTransformMethod(std::uint8_t value)
{
    if (value == m_transformMethod)
        return;
    recordProperty("TransformMethod");
    m_transformMethod = value;
    // CurvedText moves single points with method 0, which needs long edges split; with other
    // values it turns whole glyphs.
    m_subdivide = value == 0;
    relayout();
}

// Plain text stays straight. Derived kinds override this and move the points of m_polygon in
// place.
void PolygonText::bendPolygon(std::int32_t, std::int32_t) {}

void PolygonText::buildPolygon()
{
    // Results are cleared first, so a missing font or a failed letter leaves an empty polygon and
    // zero sizes, not those of the previous text.
    m_polygon.clear();
    m_placements.clear();
    m_textWidth = m_textHeight = m_straightWidth = m_straightHeight = 0;
    m_normaliseOffset = {};
    if (!m_font)
        return;
    FontRenderer r(*m_font);
    r.trim = true;
    r.size = fontHeight();
    r.placements = &m_placements;
    // With subdivision on, font heights up to 200 give pieces of 1 mm and a height of 1000 gives 5
    // mm.
    r.segmentLength = m_subdivide ? segmentLengthFor(r.size) : 0;
    r.characterSpacing = characterSpacing();
    r.useKerning = useKerning();
    r.wordSpacing = wordSpacing();
    double w = 0, h = 0;
    try {
        // The baseline sits at the ascent, which puts the top of the line at y = 0. Scale 1 keeps
        // the outlines in millimetres; paint() applies the draw matrix.
        r.renderText(text(), m_polygon, 0, r.ascent(), 1);
        r.measureText(text(), w, h);
    } catch (const FontError &) {
        m_polygon.clear(); // a letter is missing and no typeface can make it
        m_placements.clear();
        return;
    }
    // An infinite or NaN size would spread into layout and bends. As 0 it also makes bendOnArc()
    // leave the polygon alone.
    if (!std::isfinite(w) || !std::isfinite(h))
        w = h = 0;
    m_textWidth = m_straightWidth = w;
    m_textHeight = m_straightHeight = h;
    bendPolygon(fixedOf(w), fixedOf(h));
    // A bend leaves the points around its own origin, on an arc the centre of the circle. They are
    // shifted so the box starts at (0, 0): x from -20 to 20 mm becomes 0 to 40, and the width is
    // 40.
    if (m_normalise && !m_polygon.isEmpty()) {
        std::int32_t minX = std::numeric_limits<std::int32_t>::max(), minY = minX;
        std::int32_t maxX = std::numeric_limits<std::int32_t>::min(), maxY = maxX;
        for (const auto &c : m_polygon.contours())
            for (const FixedPoint &p : c) {
                minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
                minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
            }
        // The difference of two 32-bit coordinates may not fit in 32 bits, so it is taken in 64
        // and clamped.
        for (auto &c : m_polygon.contours())
            for (FixedPoint &p : c)
                p = {clamp32(std::int64_t(p.x) - minX), clamp32(std::int64_t(p.y) - minY)};
        // Where the origin of the bend lies after the shift: with minX at -20 mm it is at x = 20.
        m_normaliseOffset = {float(-double(minX) / kFixed), float(-double(minY) / kFixed)};
        m_textWidth = (double(maxX) - minX) / kFixed;
        m_textHeight = (double(maxY) - minY) / kFixed;
    }
}

void PolygonText::prepareMeasureFont() { buildPolygon(); }

// The run asked for is ignored, because the text is built and bent as one piece: the answer is the
// size of the whole polygon.
void PolygonText::measureRun(int, int, float &height, float &width)
{
    if (!m_font) {
        // Nothing can be built: the box stays as it is rather than shrinking to nothing,
        // so the shape can still be found and picked until a font arrives.
        height = docHeight();
        width = docWidth();
        return;
    }
    height = float(m_textHeight);
    width = float(m_textWidth);
}

void PolygonText::relayout()
{
    acquireFont();
    TextBaseShape::relayout();
}

void PolygonText::setDocument(ShapeHost *host)
{
    if (host == document())
        return;
    // The font goes back while document() still names the host it came from.
    releaseFont();
    TextBaseShape::setDocument(host);
    // Without a host there is no font, and paint() draws nothing even though the old polygon is
    // still held.
    if (!host)
        return;
    acquireFont();
    if (host->isLoading()) {
        buildPolygon(); // the stored layout stands; afterLoad finishes the shape
        markCacheStale();
    } else {
        relayout();
    }
}

void PolygonText::afterLoad()
{
    TextBaseShape::afterLoad();
    acquireFont();
    // Has to come before the layout, since measureRun() answers with the sizes found here.
    buildPolygon();
    // A text read before it had a font measured nothing: it takes its size now.
    if (m_font && autoSize() && !text().empty() && (m_spans.empty() || m_spans.front().width == 0))
        updateLayout();
    else
        positionSpans();
    markCacheStale();
}

void PolygonText::paint(Bitmap32 &bitmap, const RenderInfo &)
{
    if (!m_font || m_polygon.isEmpty())
        return;
    const AffineTransform::Matrix &m = drawMatrix();
    // The division by kFixed is folded into the matrix, so raw point values can be multiplied
    // directly. The translation is not scaled by it.
    const double a = m.m11 / kFixed, b = m.m21 / kFixed, d = m.m12 / kFixed, e = m.m22 / kFixed;
    // Mapping goes into a copy, so m_polygon keeps its exact outlines for the next draw at another
    // zoom.
    Polygon32 mapped;
    mapped.setFillMode(pfWinding);
    mapped.setAntialiased(true);
    auto &out = mapped.contours();
    out.reserve(m_polygon.contours().size());
    for (const auto &c : m_polygon.contours()) {
        auto &o = out.emplace_back();
        o.reserve(c.size());
        for (const FixedPoint &p : c)
            o.push_back(toFixedPoint(a * p.x + b * p.y + m.dx, d * p.x + e * p.y + m.dy));
    }
    if (fontUseOutline() && fontOutlineWidth() > 0) {
        // Half the outline width in device units: 2 mm at m11 = 4 gives 4 pixels. The outline is
        // filled first, so the letters cover the part of it that lies inside them.
        const std::int32_t delta = roundEven32Saturated(double(fontOutlineWidth()) * m.m11 * 0.5 * kFixed);
        mapped.outline().grow(delta, 0.99f).fill(bitmap, colorToColor32(resolveColor(fontOutlineColor()), 255));
    }
    mapped.fill(bitmap, colorToColor32(resolveColor(fontColor()), 255));
}

void PolygonText::computeSpanPositions(const TextSpan &span, double, std::vector<double> &out)
{
    out.assign(std::size_t(std::max(span.charCount, 0)) + 1, 0.0);
    if (m_placements.empty())
        return;
    // Three placements and a span of three give the three left edges and then the right edge of
    // the last. The placements describe the straight text; bends do not change them.
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (i < m_placements.size())
            out[i] = m_placements[i].left / kFixed;
        else
            out[i] = m_placements.back().right / kFixed;
    }
}

// ---- Filing ------------------------------------------------------------------------------------

namespace {

void saveTransformMethod(const Shape &shape, XmlElement &node)
{
    // The default 0 is the value the loader below assumes when none is filed.
    node.writeInt("TransformMethod", static_cast<const PolygonText &>(shape).transformMethod(), 0);
}

} // namespace

const Shape::Properties &PolygonText::propertyTable()
{
    static const Properties table(
        &TextBaseShape::propertyTable(),
        {
            // Read through the kind's own rule: the method decides the subdivision too.
            prop::unfiled(prop::recorded<Shape, &PolygonText::m_transformMethod, &PolygonText::setTransformMethod>(
                PropertyType::Int, "TransformMethod", 0)),
            prop::block<Shape>("TransformMethodElement", &saveTransformMethod,
                               [](Shape &shape, const XmlElement &node) {
                                   auto &self = static_cast<PolygonText &>(shape);
                                   // As the setter: the subdivision follows a change only.
                                   const auto v = std::uint8_t(node.readInt("TransformMethod", 0));
                                   if (v != self.m_transformMethod)
                                       self.initTransformMethod(v);
                               }),
        });
    return table;
}

void PolygonText::saveToXml(XmlElement &node) const
{
    TextBaseShape::saveToXml(node);
    propertyTable().save(*this, node);
}

void PolygonText::loadFromXml(const XmlElement &node)
{
    TextBaseShape::loadFromXml(node);
    // The method has to be known before building, because it decides the subdivision. Without a
    // document the building is left to setDocument() or afterLoad().
    propertyTable().load(*this, node);
    if (document()) {
        acquireFont();
        buildPolygon();
    }
    markCacheStale();
}

// ---- Bends -------------------------------------------------------------------------------------

void bendOnArc(Polygon32 &polygon, const std::vector<GlyphPlacement> &placements, std::int32_t width,
               std::int32_t height, double angle, bool wholeGlyphs)
{
    // A zero angle would be divided by below. The area is multiplied in 64 bits so that it cannot
    // wrap to 0.
    if (angle == 0 || !std::isfinite(angle) || std::int64_t(width) * height == 0)
        return;
    const double w = width / kFixed;
    // On this radius an arc as long as the text spans twice the angle: for w = 100 and an angle of
    // 90 it is 31.8 mm, a half circle. A negative angle gives a negative radius and bends the
    // other way.
    const double radius = w * 180.0 / (angle * 2.0 * M_PI);
    auto &contours = polygon.contours();
    if (wholeGlyphs) {
        const std::int32_t half = width / 2;
        // The point of a glyph that goes on the circle lies 70 % down the text for an arch and 30
        // % down for a bowl.
        const std::int32_t pivot = roundEven32Saturated(height * (angle > 0 ? 0.7 : 0.3));
        for (const GlyphPlacement &g : placements) {
            const std::int32_t centre = std::int32_t((std::int64_t(g.left) + g.right) / 2);
            // On the radius of 31.8, a glyph centred 25 mm right of the middle gets -0.785, an
            // eighth of a turn clockwise.
            const double theta = -((double(centre) - half) / kFixed) / radius;
            FixedTransform t;
            t.rotate(centre, pivot, theta);
            // Takes the pivot, which the turn left in place, to its spot on the circle around the
            // origin. For the glyph above that is x = 22.5, y = -22.5.
            t.translate(clamp32(-std::int64_t(fixedOf(std::sin(theta) * radius)) - centre),
                        clamp32(-std::int64_t(fixedOf(std::cos(theta) * radius)) - pivot));
            // The contour range is cut to what the polygon holds; a glyph without contours moves
            // nothing.
            const std::size_t first = std::size_t(std::max(g.firstContour, 0));
            const std::size_t last = std::min(contours.size(), first + std::size_t(std::max(g.contourCount, 0)));
            for (std::size_t i = first; i < last; ++i)
                for (FixedPoint &p : contours[i])
                    p = t.transformPoint(p);
        }
        return;
    }
    // Every point: the text's horizontal extent wraps round the circle, its height stands
    // out from it (an arch) or in towards the centre (a bowl).
    const bool arch = angle > 0;
    const double r0 = std::abs(radius);
    // The middle of the text becomes x = 0. An arch counts y from the bottom edge, a bowl from the
    // top edge.
    const double dx = -double(width / 2), dy = arch ? -double(height) : 0.0;
    for (auto &c : contours)
        for (FixedPoint &p : c) {
            const double x = (p.x + dx) / kFixed, y = (p.y + dy) / kFixed;
            // The edge y is counted from lies on the circle r0, and the opposite edge lies a full
            // text height further out.
            const double r = arch ? r0 - y : r0 + y;
            // x is a length along the arc, so 25 mm at r0 = 31.8 is 0.785, or 45 degrees.
            const double phi = x / r0;
            p.x = fixedOf(r * std::sin(phi));
            p.y = arch ? -fixedOf(r * std::cos(phi)) : fixedOf(r * std::cos(phi));
        }
}

// waveX runs along the text and moves points up or down, waveY runs down it and moves them
// sideways. Offsets are subtracted, so a positive one goes up or left.
void bendOnWaves(Polygon32 &polygon, const WaveTransform &waveX, const WaveTransform &waveY)
{
    const bool x = waveX.isActive(), y = waveY.isActive();
    if (!x && !y)
        return;
    for (auto &c : polygon.contours())
        for (FixedPoint &p : c) {
            // Both coordinates are read before either is changed, so the second wave does not see
            // the shift made by the first.
            const double px = p.x / kFixed, py = p.y / kFixed;
            if (x)
                p.y = clamp32(std::int64_t(p.y) - fixedOf(waveX.offsetAt(px)));
            if (y)
                p.x = clamp32(std::int64_t(p.x) - fixedOf(waveY.offsetAt(py)));
        }
}

// Corners come row by row, not round the edge: 0 and 1 belong to the top of the text, 2 and 3 to
// the bottom, the left one first.
void mapBilinear(Polygon32 &polygon, std::int32_t width, std::int32_t height, const std::array<DocPoint, 4> &corners)
{
    if (width == 0 || height == 0)
        return;
    std::array<double, 4> cx{}, cy{};
    for (std::size_t i = 0; i < 4; ++i) {
        cx[i] = double(fixedOf(corners[i].x));
        cy[i] = double(fixedOf(corners[i].y));
    }
    for (auto &c : polygon.contours())
        for (FixedPoint &p : c) {
            const double u = double(p.x) / width, v = double(p.y) / height;
            // With corners (0, 0), (100, 0), (20, 50) and (80, 50), a point at u = 0.25, v = 1
            // gets x = 20 * 0.75 + 80 * 0.25 = 35. Points outside the text box continue past the
            // corners by the same formula.
            const double x = (cx[0] * (1 - u) + cx[1] * u) * (1 - v) + (cx[2] * (1 - u) + cx[3] * u) * v;
            const double y = (cy[0] * (1 - u) + cy[1] * u) * (1 - v) + (cy[2] * (1 - u) + cy[3] * u) * v;
            p = {roundEven32Saturated(x), roundEven32Saturated(y)};
        }
}

// ---- Curved text -------------------------------------------------------------------------------

CurvedText::CurvedText()
{
    initTransformMethod(1);
    m_subdivide = true; // kept for a later switch to the continuous bend
    m_normalise = true;
}

void CurvedText::setCurveAngle(float value)
{
    if (value == m_curveAngle)
        return;
    recordProperty("CurveAngle");
    m_curveAngle = value;
    // The bend overwrites the straight outlines, so a new angle needs the text rendered again.
    relayout();
}

double CurvedText::radius() const
{
    // Zero stands for straight text here; the formula below, the same as in bendOnArc(), would
    // divide by it.
    if (m_curveAngle == 0)
        return 0;
    return straightWidth() * 180.0 / (double(m_curveAngle) * 2.0 * M_PI);
}

void CurvedText::bendPolygon(std::int32_t width, std::int32_t height)
{
    bendOnArc(m_polygon, m_placements, width, height, m_curveAngle, transformMethod() != 0);
}

const Shape::Properties &CurvedText::propertyTable()
{
    static const Properties table(
        &PolygonText::propertyTable(),
        {
            prop::unfiled(prop::recorded<Shape, &CurvedText::m_curveAngle, &CurvedText::setCurveAngle>(
                PropertyType::Float, "CurveAngle", 0)),
            // A file without the element keeps the angle the shape has.
            prop::block<Shape>(
                "CurveAngleElement",
                [](const Shape &shape, XmlElement &node) {
                    node.writeFloat("CurveAngle", static_cast<const CurvedText &>(shape).m_curveAngle, 0);
                },
                [](Shape &shape, const XmlElement &node) {
                    auto &self = static_cast<CurvedText &>(shape);
                    // Written without the setter, so loading records no change and starts no
                    // layout.
                    self.m_curveAngle = node.readFloat("CurveAngle", self.m_curveAngle);
                }),
        });
    return table;
}

void CurvedText::saveToXml(XmlElement &node) const
{
    PolygonText::saveToXml(node);
    propertyTable().save(*this, node);
}

void CurvedText::loadFromXml(const XmlElement &node)
{
    propertyTable().load(*this, node); // the angle first, so the polygon is built bent
    PolygonText::loadFromXml(node);
}

// ---- Wavy text ---------------------------------------------------------------------------------

double WaveTransform::offsetAt(double t) const
{
    // With a wave length of 40, no shift and an amplitude of 5, the offset is 5 at t = 10, about 0
    // at 20 and -5 at 30. bendOnWaves() asks isActive() before it calls this.
    return std::sin(2.0 * M_PI / m_waveLength * (t + m_waveShift)) * m_amplitude;
}

void WaveTransform::changed() { m_owner->relayout(); }

void WaveTransform::setWaveLength(float value)
{
    if (value == m_waveLength)
        return;
    m_waveLength = value;
    changed();
}

void WaveTransform::setWaveShift(float value)
{
    if (value == m_waveShift)
        return;
    m_waveShift = value;
    changed();
}

void WaveTransform::setAmplitude(float value)
{
    if (value == m_amplitude)
        return;
    m_amplitude = value;
    changed();
}

void WaveTransform::save(XmlElement &node) const
{
    node.writeFloat("WaveLength", m_waveLength, 0);
    node.writeFloat("WaveShift", m_waveShift, 0);
    node.writeFloat("Amplitude", m_amplitude, 0);
}

void WaveTransform::load(const XmlElement &node)
{
    // A missing value reads as 0. changed() is not called, so the owner has to build after
    // loading.
    m_waveLength = node.readFloat("WaveLength", 0);
    m_waveShift = node.readFloat("WaveShift", 0);
    m_amplitude = node.readFloat("Amplitude", 0);
}

WavyText::WavyText()
{
    // An unsplit edge would follow the wave at its end points only.
    m_subdivide = true;
    // Crests reach above y = 0, so the box is measured again after the bend.
    m_normalise = true;
}

void WavyText::bendPolygon(std::int32_t, std::int32_t) { bendOnWaves(m_polygon, m_waveX, m_waveY); }

void WavyText::saveWaves(const Shape &shape, XmlElement &node)
{
    const auto &self = static_cast<const WavyText &>(shape);
    // The node may already hold these elements; removing them first avoids a second pair.
    node.removeChildren("WaveX");
    node.removeChildren("WaveY");
    XmlElement x = node.addChild("WaveX");
    self.m_waveX.save(x);
    XmlElement y = node.addChild("WaveY");
    self.m_waveY.save(y);
}

void WavyText::loadWaves(Shape &shape, const XmlElement &node)
{
    auto &self = static_cast<WavyText &>(shape);
    // A missing element leaves that wave as it is.
    if (const XmlElement x = node.child("WaveX"))
        self.m_waveX.load(x);
    if (const XmlElement y = node.child("WaveY"))
        self.m_waveY.load(y);
}

const Shape::Properties &WavyText::propertyTable()
{
    static const Properties table(&PolygonText::propertyTable(),
                                  {prop::block<Shape>("Waves", &WavyText::saveWaves, &WavyText::loadWaves)});
    return table;
}

void WavyText::saveToXml(XmlElement &node) const
{
    PolygonText::saveToXml(node);
    propertyTable().save(*this, node);
}

void WavyText::loadFromXml(const XmlElement &node)
{
    // The waves go first, because the base call may already build the polygon and bends it with
    // them.
    propertyTable().load(*this, node);
    PolygonText::loadFromXml(node);
}

// ---- Auto numbers ------------------------------------------------------------------------------

std::vector<PolygonText *> autoNumberTexts(Shape &root)
{
    std::vector<PolygonText *> out;
    // A lambda cannot name itself, so it is passed in as its own argument. Parents come before
    // their children, and the search goes on below a match.
    auto visit = [&](auto &self, Shape &shape) -> void {
        // The cast also accepts derived kinds such as CurvedText. The whole text has to equal the
        // marker; containing it is not enough.
        if (auto *text = dynamic_cast<PolygonText *>(&shape); text && text->text() == kAutoNumberText)
            out.push_back(text);
        for (int i = 0; i < shape.childCount(); ++i)
            self(self, *shape.child(i));
    };
    visit(visit, root);
    return out;
}

} // namespace vellora
