/*
 * Generates a star as one contour that alternates between an inner and an outer radius, and files
 * the three values behind it. A changed value is recorded, stored and passed to propertyChanged;
 * the contour itself follows at the next rebuild.
 */
#include "shapes/polygon_shape_kinds.h"

#include "base/number_text.h"
#include "base/rounding.h"
#include "model/xml.h"

#include <algorithm>
#include <cmath>

namespace vellora {

bool StarShape::buildContours(Contours &out, double) const
{
    // Written as a negated test so that NaN is refused along with zero and negatives. Returning
    // false keeps the previous contours.
    if (!(m_outer > 0 && m_inner > 0 && m_points > 0))
        return false;
    // A positive value can still round to zero, as 0.4 does, hence the second check.
    const int k = std::clamp(roundEven32Saturated(m_points), 0, kMaxStarPoints);
    if (k <= 0)
        return false;
    const double w = docWidth(), h = docHeight();
    // At width 40 with the defaults 2 and 50, ro is 40 / 2 = 20 and ri is 20 - 0.2 * 50 = 10.
    const double ro = w / m_outer;
    const double ri = w / 2 - (w / 2 / 100) * m_inner;
    Contour c;
    c.reserve(std::size_t(2 * k));
    auto put = [&](double r, double theta) {
        c.push_back({float(w / 2 + r * std::sin(theta)), float(h / 2 + r * std::cos(theta))});
    };
    // Each tip lies half a step after its inner point. Angle 0 points down, so with five tips the
    // one at i = 2 falls on 2.5 * 72 = 180 degrees, straight up.
    for (int i = 1; i <= k; ++i) {
        put(ri, i * 2 * M_PI / k);
        put(ro, (i + 0.5) * 2 * M_PI / k);
    }
    out = {std::move(c)};
    return true;
}

void StarShape::setStarValue(float &field, float value, std::string_view name)
{
    if (value == field)
        return;
    recordProperty(name);
    field = value;
    propertyChanged();
}

void StarShape::setStarOuter(float value) { setStarValue(m_outer, value, "StarOuter"); }
void StarShape::setStarInner(float value) { setStarValue(m_inner, value, "StarInner"); }
void StarShape::setStarRamiona(float value) { setStarValue(m_points, value, "StarRamiona"); }

const Shape::Properties &StarShape::propertyTable()
{
    static const Properties table(
        &PolygonShape::propertyTable(),
        {
            prop::recorded<Shape, &StarShape::m_outer, &StarShape::setStarOuter>(PropertyType::Float, "StarOuter", 0),
            prop::recorded<Shape, &StarShape::m_inner, &StarShape::setStarInner>(PropertyType::Float, "StarInner", 0),
            prop::recorded<Shape, &StarShape::m_points, &StarShape::setStarRamiona>(PropertyType::Float, "StarRamiona",
                                                                                    0),
        });
    return table;
}

void StarShape::saveToXml(XmlElement &node) const
{
    PolygonShape::saveToXml(node);
    propertyTable().save(*this, node);
}

void StarShape::loadFromXml(const XmlElement &node)
{
    // The star's values are in place before the base generates the contours.
    propertyTable().load(*this, node);
    PolygonShape::loadFromXml(node);
}

} // namespace vellora
