/*
 * Builds the contours of the curved kinds by sampling one quarter arc and mirroring it into four
 * quadrants. quarterArc picks the number of segments from a length that includes the draw scale,
 * so a closer zoom generally gets more points. The round rectangle first turns its corner settings
 * into radii of at most half a side, then hands them to roundRectContour, which does not limit
 * them itself.
 */
#include "shapes/polygon_shape_kinds.h"

#include "base/number_text.h"
#include "model/xml.h"

#include <algorithm>
#include <cmath>

namespace vellora {

bool EllipseShape::buildContours(Contours &out, double scale) const
{
    const double w = docWidth(), h = docHeight();
    // A 10 mm ellipse at scale 1 gives about 98.7, hence 20 segments a quarter and 80 points.
    const auto arc = quarterArc(scale * std::max(w, h) * 2 * M_PI * (M_PI / 2));
    const int n = int(arc.size()) - 1;
    const float rx = float(w / 2), ry = float(h / 2);
    Contour c;
    c.reserve(std::size_t(4 * n));
    // The quarters run right to bottom, bottom to left, left to top and top to right. Each leaves
    // out its last point because the next begins with it, so no point is doubled.
    for (int i = 0; i < n; ++i)
        c.push_back({rx + rx * arc[i].x, ry + ry * arc[i].y});
    for (int i = n; i >= 1; --i)
        c.push_back({rx - rx * arc[i].x, ry + ry * arc[i].y});
    for (int i = 0; i < n; ++i)
        c.push_back({rx - rx * arc[i].x, ry - ry * arc[i].y});
    for (int i = n; i >= 1; --i)
        c.push_back({rx + rx * arc[i].x, ry - ry * arc[i].y});
    out = {std::move(c)};
    return true;
}

RoundRectShape::RoundRectShape()
{
    setInsertCursor(CursorId::InsertShape);
    // A quarter of the default 40 x 30 size gives 10 and 7.5.
    m_cornerWidth = docWidth() * 0.25f;
    m_cornerHeight = docHeight() * 0.25f;
}

bool RoundRectShape::buildContours(Contours &out, double scale) const
{
    const float w = docWidth(), h = docHeight();
    float cw, ch;
    if (m_percentage) {
        // Percentages are of the whole side, so 50 already reaches the limit: on a 40 mm width, 25
        // gives 10 mm and 80 is cut from 32 to 20.
        cw = std::min(w * m_cornerWidth / 100, w / 2);
        ch = std::min(h * m_cornerHeight / 100, h / 2);
    } else {
        cw = std::min(m_cornerWidth, w / 2);
        ch = std::min(m_cornerHeight, h / 2);
    }
    out = {roundRectContour(0, 0, w, h, cw, ch, scale)};
    return true;
}

Contour roundRectContour(float left, float top, float right, float bottom, float cw, float ch, double scale)
{
    const auto arc = quarterArc(double(std::max(cw, ch)) * scale * (M_PI / 2));
    const int n = int(arc.size()) - 1;
    // Offset from a corner of the box, running from (0, ch) at i = 0 to (cw, 0) at i = n.
    // Alternating the direction of i below keeps the outline going one way round.
    auto q = [&](int i) { return DocPoint{cw * (1 - arc[i].x), ch * (1 - arc[i].y)}; };
    Contour c;
    c.reserve(std::size_t(4 * (n + 1)));
    // Both ends of each arc are kept, since the straight sides are the edges between one arc's end
    // and the next one's start. With zero radii each corner simply appears twice.
    for (int i = 0; i <= n; ++i)
        c.push_back({left + q(i).x, top + q(i).y});
    for (int i = n; i >= 0; --i)
        c.push_back({right - q(i).x, top + q(i).y});
    for (int i = 0; i <= n; ++i)
        c.push_back({right - q(i).x, bottom - q(i).y});
    for (int i = n; i >= 0; --i)
        c.push_back({left + q(i).x, bottom - q(i).y});
    return c;
}

void RoundRectShape::setCornerWidth(float value)
{
    if (value == m_cornerWidth)
        return;
    recordProperty("CornerWidth");
    m_cornerWidth = value;
    propertyChanged();
}

void RoundRectShape::setCornerHeight(float value)
{
    if (value == m_cornerHeight)
        return;
    recordProperty("CornerHeight");
    m_cornerHeight = value;
    propertyChanged();
}

void RoundRectShape::setCornersArePercentage(bool value)
{
    if (value == m_percentage)
        return;
    // The stored numbers are not converted: a corner width of 10 mm becomes 10 per cent, which is
    // 4 mm on a 40 mm side.
    m_percentage = value;
    propertyChanged();
}

const Shape::Properties &RoundRectShape::propertyTable()
{
    static const Properties table(
        &PolygonShape::propertyTable(),
        {
            prop::recorded<Shape, &RoundRectShape::m_cornerWidth, &RoundRectShape::setCornerWidth>(PropertyType::Float,
                                                                                                   "CornerWidth", 0),
            prop::recorded<Shape, &RoundRectShape::m_cornerHeight, &RoundRectShape::setCornerHeight>(
                PropertyType::Float, "CornerHeight", 0),
            prop::number<Shape, &RoundRectShape::m_percentage, &RoundRectShape::setCornersArePercentage>(
                PropertyType::Bool, "CornerPropertiesArePercentage", 0),
        });
    return table;
}

void RoundRectShape::saveToXml(XmlElement &node) const
{
    PolygonShape::saveToXml(node);
    propertyTable().save(*this, node);
}

void RoundRectShape::loadFromXml(const XmlElement &node)
{
    // The corners are in place before the base generates the contours.
    propertyTable().load(*this, node);
    PolygonShape::loadFromXml(node);
}

} // namespace vellora
