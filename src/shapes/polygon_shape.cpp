/*
 * Keeps a vector shape's contours in local millimetres and turns them into the pixel polygons used
 * for painting. Setters, size changes and a new draw matrix raise m_dirty; the next paint then
 * calls rebuildPolygons, which asks buildContours for fresh contours unless m_storePoints is set,
 * maps them through the draw matrix into m_fill and grows m_stroke from that. Contours of a shape
 * with StorePoints are instead edited in place, stretched with the box and filed as XML. A
 * subclass supplies its outline by overriding buildContours.
 */
#include "shapes/polygon_shape.h"

#include "base/number_text.h"
#include "base/rounding.h"
#include "model/shape_host.h"
#include "model/xml.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vellora {

bool polygonBoolText(std::string_view text)
{
    // front() on an empty view is undefined, so empty text is answered first, as false.
    if (text.empty())
        return false;
    const char c = text.front();
    return c == 'T' || c == 't' || c == 'Y' || c == 'y';
}

std::vector<DocPoint> quarterArc(double a)
{
    // One segment is the floor: measures up to 0.5, negative ones and NaN stay there. The bands
    // give 2 segments for a = 2, 3 for a = 5, 4 for a = 20 and 20 for a = 200. The cap is tested
    // before the conversion to int, so a huge value never reaches an out-of-range cast.
    int n = 1;
    if (!std::isnan(a) && a > 0.5) {
        if (a < 3)
            n = 2;
        else if (a < 7)
            n = 3;
        else if (a < 100)
            n = int(std::ceil(a / 5));
        else if (a / 10 < kMaxQuarterSegments)
            n = int(std::ceil(a / 10));
        else
            n = kMaxQuarterSegments; // also catches infinities and NaN
        n = std::min(n, kMaxQuarterSegments);
    }
    std::vector<DocPoint> table;
    table.reserve(std::size_t(n) + 1);
    // Both end points are written as constants because the computed cosine of a quarter turn is
    // not exactly 0, and neighbouring arcs have to meet on the axes.
    table.push_back({1, 0});
    for (int i = 1; i < n; ++i) {
        const double t = double(i) / n * 0.5 * M_PI;
        table.push_back({float(std::cos(t)), float(std::sin(t))});
    }
    table.push_back({0, 1});
    return table;
}

PolygonShape::PolygonShape()
{
    m_fill.setFillMode(pfAlternate);
    m_fill.setAntialiased(true);
    m_stroke.setFillMode(pfWinding);
    // During construction the virtual buildContours resolves to the base version, which returns
    // false, so the single empty contour stays. A generated kind gets its points at a later
    // setSize, load or rebuild.
    setSize(40, 30);
    setAllCurbs(0.25f);
}

// ---- Points ------------------------------------------------------------------------------------

namespace {

// The first point seeds all four edges, so the origin is not drawn into the bounds of contours
// that lie away from it. Without any points the default DocRect is returned.
DocRect boundsOf(const Contours &contours)
{
    bool any = false;
    DocRect r;
    for (const auto &c : contours)
        for (const DocPoint &p : c) {
            if (!any) {
                r = {p.x, p.y, p.x, p.y};
                any = true;
                continue;
            }
            r.left = std::min(r.left, p.x);
            r.top = std::min(r.top, p.y);
            r.right = std::max(r.right, p.x);
            r.bottom = std::max(r.bottom, p.y);
        }
    return r;
}

} // namespace

DocRect PolygonShape::pointsBounds() const { return boundsOf(m_contours); }

void PolygonShape::fitPointsToRect(const DocRect &rect)
{
    const DocRect b = pointsBounds();
    // scalePoints works about the local origin, so the points move there first and to the target
    // last. Bounds (10, 10)-(30, 20) fitted to (0, 0)-(40, 40) scale by 2 and 4. If either
    // rectangle has no width or height the points are only moved, which avoids a division by zero.
    offsetPoints(-b.left, -b.top);
    if (b.width() > 0 && b.height() > 0 && rect.width() > 0 && rect.height() > 0)
        scalePoints(rect.width() / b.width(), rect.height() / b.height());
    offsetPoints(rect.left, rect.top);
}

bool PolygonShape::buildContours(Contours &, double) const { return false; }

double PolygonShape::drawScale() const
{
    // paint divides by this value, so a zero m11 is replaced by 1.
    const double s = drawMatrix().m11;
    return s == 0 ? 1.0 : s;
}

void PolygonShape::generatePoints()
{
    // Building into a local keeps the old contours when buildContours returns false. m_dirty is
    // not raised here: callers raise it themselves or are already rebuilding.
    Contours built;
    if (buildContours(built, drawScale()))
        m_contours = std::move(built);
}

void PolygonShape::offsetPoints(float dx, float dy)
{
    if (dx == 0 && dy == 0)
        return;
    for (auto &c : m_contours)
        for (DocPoint &p : c) {
            p.x += dx;
            p.y += dy;
        }
    m_dirty = true;
}

void PolygonShape::scalePoints(float sx, float sy)
{
    for (auto &c : m_contours)
        for (DocPoint &p : c) {
            p.x *= sx;
            p.y *= sy;
        }
    m_dirty = true;
}

void PolygonShape::addPoint(DocPoint p)
{
    // Needs at least one contour to append to; clearPoints upholds this by leaving one empty
    // contour.
    m_contours.back().push_back(p);
    m_dirty = true;
}

void PolygonShape::clearPoints()
{
    m_contours.assign(1, Contour{});
    m_dirty = true;
}

// Does not raise m_dirty; the addPoint calls that fill the contour do.
void PolygonShape::newContour() { m_contours.emplace_back(); }

bool PolygonShape::isEmpty() const { return m_contours.empty() || (m_contours.size() == 1 && m_contours[0].empty()); }

void PolygonShape::rebuildPolygons()
{
    // Generated kinds are built again on each rebuild because their point count can depend on the
    // draw scale.
    if (!m_storePoints)
        generatePoints();
    const AffineTransform::Matrix &m = drawMatrix();
    m_fill.clear();
    m_fill.setClosed(m_closed);
    bool first = true;
    for (const auto &c : m_contours) {
        if (!first)
            m_fill.newLine();
        first = false;
        for (const DocPoint &p : c) {
            const float x = float(m.m11 * p.x + m.m21 * p.y + m.dx);
            const float y = float(m.m12 * p.x + m.m22 * p.y + m.dy);
            m_fill.add(toFixedPoint(x, y));
        }
    }
    m_stroke.clear();
    if (m_useOutline && m_outlineWidth > 0) {
        // Half the width in fixed-point pixels: 0.5 mm at 4 pixels per millimetre gives 0.5 * 4 *
        // 0.5 = 1 pixel, that is kFixedOne. The stroke is grown from m_fill, so the fill polygon
        // has to be complete by now.
        const std::int32_t delta = roundEven32Saturated(double(m_outlineWidth) * m.m11 * 0.5 * kFixedOne);
        m_stroke = m_fill.outline().grow(delta, 0.5f);
    }
    m_dirty = false;
}

// ---- Drawing -----------------------------------------------------------------------------------

void PolygonShape::setDrawMatrix(const AffineTransform::Matrix &matrix)
{
    // The comparison must come before the base call, while drawMatrix() still returns the previous
    // matrix.
    if (!(matrix == drawMatrix()))
        m_dirty = true;
    EffectShape::setDrawMatrix(matrix);
}

void PolygonShape::paint(Bitmap32 &bitmap, const RenderInfo &)
{
    if (m_dirty)
        rebuildPolygons();
    if (m_useFill) {
        // Clamped before narrowing, since a plain cast would wrap 300 to 44 instead of giving 255.
        const auto alpha = std::uint8_t(std::clamp<std::int32_t>(m_fillAlpha, 0, 255));
        m_fill.fill(bitmap, colorToColor32(resolveColor(m_fillColor), alpha));
    }
    if (m_useOutline) {
        // A positive width fills the grown stroke. Width 0 draws the bare edge of the fill
        // polygon, unless the stipple below is going to draw along that edge; a negative width
        // draws nothing.
        if (m_outlineWidth > 0)
            m_stroke.fill(bitmap, colorToColor32(resolveColor(m_outlineColor), 255));
        else if (m_outlineWidth == 0 && !m_useStipple)
            m_fill.drawEdge(bitmap, colorToColor32(resolveColor(m_outlineColor), 255));
    }
    if (m_useStipple) {
        std::vector<Color32> pattern(8, 0xFF000000);
        std::fill(pattern.begin(), pattern.begin() + 4, 0xFFFFFFFF);
        bitmap.setStipple(std::move(pattern));
        // The step shrinks as scale or stipple size grows: at 4 pixels per millimetre and size 2
        // it is 8 / (4 * 2) = 1. Resetting the counter starts every paint at the same place in the
        // pattern.
        bitmap.setStippleStep(float(8.0 / (drawScale() * m_stippleSize)));
        bitmap.setStippleCounter(0);
        m_fill.drawEdgeStippled(bitmap);
    }
}

ScreenPolygon PolygonShape::outlineRegion() const
{
    std::vector<std::vector<WindowPoint>> contours;
    contours.reserve(m_contours.size());
    // Reads the contours as last generated or stored, without rebuilding them, and maps them
    // through the document rather than the draw matrix.
    for (const Contour &c : m_contours) {
        std::vector<WindowPoint> &out = contours.emplace_back();
        out.reserve(c.size());
        for (const DocPoint &local : c) {
            const WindowPoint p = docToWindow(localToDoc(local));
            out.push_back({float(roundEven32Saturated(p.x)), float(roundEven32Saturated(p.y))});
        }
    }
    return ScreenPolygon(std::move(contours));
}

void PolygonShape::adjustMargins(Margins &margins) const
{
    // Generated kinds are measured on fresh points; the stored ones stay untouched here.
    Contours built;
    DocRect b = !m_storePoints && buildContours(built, drawScale()) ? boundsOf(built) : pointsBounds();
    if (m_useOutline) {
        // The whole width is reserved on each side, though the stroke grows by half of it, and at
        // least 0.5 mm for thin or zero-width edges.
        const float w = std::max(m_outlineWidth, 0.5f);
        b = {b.left - w, b.top - w, b.right + w, b.bottom + w};
    }
    // Margins only grow here. A 40 x 30 rectangle with a 0.5 mm outline has bounds (-0.5,
    // -0.5)-(40.5, 30.5), so each side needs at least 0.5.
    margins.left = std::max(margins.left, -b.left);
    margins.top = std::max(margins.top, -b.top);
    margins.right = std::max(margins.right, b.right - docWidth());
    margins.bottom = std::max(margins.bottom, b.bottom - docHeight());
    EffectShape::adjustMargins(margins);
}

void PolygonShape::setSize(float width, float height)
{
    // The old size is read before the base call replaces it; generatePoints below needs the new
    // size already in place.
    const float oldWidth = docWidth(), oldHeight = docHeight();
    EffectShape::setSize(width, height);
    // A size of zero on either end skips both branches, since the ratio would divide by zero or
    // flatten stored points beyond recovery.
    if (oldWidth > 0 && oldHeight > 0 && width > 0 && height > 0) {
        if (m_storePoints) {
            // While its points are being edited they are what the user draws, not a
            // picture to stretch with the box.
            const bool edited = document() && document()->editedShape() == this;
            if (!edited && (oldWidth != width || oldHeight != height))
                scalePoints(width / oldWidth, height / oldHeight);
        } else {
            generatePoints();
        }
    }
    m_dirty = true;
    recomputeEffectiveMargins();
}

void PolygonShape::clearChildrenForLoad()
{
    clearPoints();
    EffectShape::clearChildrenForLoad();
}

// ---- Properties --------------------------------------------------------------------------------

void PolygonShape::propertyChanged()
{
    m_dirty = true;
    markCacheStale();
    // The margins are updated before invalidate, so that the repaint is requested with the new
    // extent.
    recomputeEffectiveMargins();
    invalidate();
    changed();
}

void PolygonShape::setClosed(bool value)
{
    if (value == m_closed)
        return;
    // Recorded before the assignment, while the field still holds the old value; the other
    // recording setters keep the same order.
    recordProperty("IsClosed");
    m_closed = value;
    m_fill.setClosed(value);
    m_dirty = true;
    propertyChanged();
}

void PolygonShape::setOutlineWidth(float value)
{
    if (value == m_outlineWidth)
        return;
    // Invalidates once with the old margins, because a thinner outline would otherwise leave its
    // former border on screen; propertyChanged invalidates again with the new ones.
    invalidate();
    recordProperty("OutlineWidth");
    m_outlineWidth = value;
    // The curbs follow half the outline width but never drop below 0.1: width 0.5 gives 0.25,
    // width 0 gives 0.1.
    setAllCurbs(std::max(value * 0.5f, 0.1f));
    m_dirty = true;
    propertyChanged();
}

void PolygonShape::setFillAlpha(std::int32_t value)
{
    if (value == m_fillAlpha)
        return;
    recordProperty("FillAlpha");
    m_fillAlpha = value;
    propertyChanged();
}

void PolygonShape::setFillColor(Color value)
{
    if (value == m_fillColor)
        return;
    recordProperty("FillColor");
    m_fillColor = value;
    propertyChanged();
}

void PolygonShape::setOutlineColor(Color value)
{
    if (value == m_outlineColor)
        return;
    recordProperty("OutlineColor");
    m_outlineColor = value;
    propertyChanged();
}

void PolygonShape::setStippleSize(float value)
{
    if (value == m_stippleSize)
        return;
    // Stipple changes are not recorded, unlike the colours and widths; the property table likewise
    // lists them with prop::number instead of prop::recorded.
    m_stippleSize = value;
    propertyChanged();
}

void PolygonShape::setUseFill(bool value)
{
    if (value == m_useFill)
        return;
    recordProperty("UseFill");
    m_useFill = value;
    propertyChanged();
}

void PolygonShape::setUseOutline(bool value)
{
    if (value == m_useOutline)
        return;
    invalidate();
    recordProperty("UseOutline");
    m_useOutline = value;
    m_dirty = true;
    propertyChanged();
}

void PolygonShape::setUseStipple(bool value)
{
    if (value == m_useStipple)
        return;
    m_useStipple = value;
    propertyChanged();
}

// ---- Filing ------------------------------------------------------------------------------------

const Shape::Properties &PolygonShape::propertyTable()
{
    // Built once on first use and chained to the base table. StorePoints is listed ahead of the
    // Polygon block, whose save and load both test m_storePoints.
    static const Properties table(
        &EffectShape::propertyTable(),
        {
            prop::recorded<Shape, &PolygonShape::m_outlineWidth, &PolygonShape::setOutlineWidth>(PropertyType::Float,
                                                                                                 "OutlineWidth", 0),
            prop::recorded<Shape, &PolygonShape::m_fillAlpha, &PolygonShape::setFillAlpha>(PropertyType::Int,
                                                                                           "FillAlpha", 0),
            prop::recorded<Shape, &PolygonShape::m_fillColor, &PolygonShape::setFillColor>(PropertyType::Color,
                                                                                           "FillColor", 0),
            prop::recorded<Shape, &PolygonShape::m_outlineColor, &PolygonShape::setOutlineColor>(PropertyType::Color,
                                                                                                 "OutlineColor", 0),
            prop::recorded<Shape, &PolygonShape::m_useFill, &PolygonShape::setUseFill>(PropertyType::Bool, "UseFill",
                                                                                       0),
            prop::recorded<Shape, &PolygonShape::m_useOutline, &PolygonShape::setUseOutline>(PropertyType::Bool,
                                                                                             "UseOutline", 0),
            prop::number<Shape, &PolygonShape::m_useStipple, &PolygonShape::setUseStipple>(PropertyType::Bool,
                                                                                           "UseStipple", 0),
            prop::number<Shape, &PolygonShape::m_stippleSize, &PolygonShape::setStippleSize>(PropertyType::Float,
                                                                                             "StippleSize", 2),
            prop::recorded<Shape, &PolygonShape::m_closed, &PolygonShape::setClosed>(PropertyType::Bool, "IsClosed", 1),
            prop::number<Shape, &PolygonShape::m_storePoints, &PolygonShape::setStorePoints>(PropertyType::Bool,
                                                                                             "StorePoints", 0),
            prop::block<Shape>("Polygon", &PolygonShape::savePoints, &PolygonShape::loadPoints),
        });
    return table;
}

void PolygonShape::savePoints(const Shape &shape, XmlElement &node)
{
    const auto &self = static_cast<const PolygonShape &>(shape);
    // Generated contours are not filed, as they can be rebuilt from the size.
    if (!self.m_storePoints)
        return;
    XmlElement polygon = node.addChild("Polygon");
    for (const auto &c : self.m_contours) {
        XmlElement line = polygon.addChild("Line");
        for (const DocPoint &p : c) {
            XmlElement point = line.addChild("Point");
            point.writeFloat("X", p.x, 0);
            point.writeFloat("Y", p.y, 0);
        }
    }
}

void PolygonShape::loadPoints(Shape &shape, const XmlElement &node)
{
    auto &self = static_cast<PolygonShape &>(shape);
    if (!self.m_storePoints)
        return;
    self.clearPoints();
    // clearPoints has left one empty contour for the first Line to fill, so only later Lines open
    // a new one; otherwise the shape would begin with a stray empty contour.
    bool first = true;
    for (XmlElement line : node.child("Polygon").children("Line")) {
        if (!first)
            self.newContour();
        first = false;
        for (XmlElement point : line.children("Point"))
            self.addPoint(point.readFloat("X", 0), point.readFloat("Y", 0));
    }
}

void PolygonShape::saveToXml(XmlElement &node) const
{
    EffectShape::saveToXml(node);
    // Uses this class's own table, not the virtual properties(); derived kinds save and load
    // theirs in their own overrides.
    propertyTable().save(*this, node);
}

void PolygonShape::loadFromXml(const XmlElement &node)
{
    EffectShape::loadFromXml(node);
    propertyTable().load(*this, node);
    // State derived from the loaded values is set again here, and the contours are generated last,
    // once size and properties are known.
    setAllCurbs(std::max(m_outlineWidth * 0.5f, 0.1f));
    m_fill.setClosed(m_closed);
    if (!m_storePoints)
        generatePoints();
    m_dirty = true;
    markCacheStale();
    recomputeEffectiveMargins();
}

} // namespace vellora
