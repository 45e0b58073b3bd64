#include "shapes/polygon_shape_kinds.h"

#include "base/number_text.h"
#include "base/rounding.h"
#include "model/xml.h"

#include <algorithm>
#include <cmath>

namespace vellora {

bool StarShape::buildContours(Contours &out, double) const
{
    if (!(m_outer > 0 && m_inner > 0 && m_points > 0))
        return false;
    const int k = std::clamp(roundEven32Saturated(m_points), 0, kMaxStarPoints);
    if (k <= 0)
        return false;
    const double w = docWidth(), h = docHeight();
    const double ro = w / m_outer;
    const double ri = w / 2 - (w / 2 / 100) * m_inner;
    Contour c;
    c.reserve(std::size_t(2 * k));
    auto put = [&](double r, double theta) {
        c.push_back({float(w / 2 + r * std::sin(theta)), float(h / 2 + r * std::cos(theta))});
    };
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
    recordFloatChange(sckPropertyChange, name, field);
    field = value;
    propertyChanged();
}

void StarShape::setStarOuter(float value) { setStarValue(m_outer, value, "StarOuter"); }
void StarShape::setStarInner(float value) { setStarValue(m_inner, value, "StarInner"); }
void StarShape::setStarRamiona(float value) { setStarValue(m_points, value, "StarRamiona"); }

void StarShape::setPropertyByName(std::string_view property, std::string_view value)
{
    PolygonShape::setPropertyByName(property, value);
    float f = 0;
    if (!parseFloat(value, f))
        return;
    if (equalsIgnoreAsciiCase(property, "StarOuter"))
        setStarOuter(f);
    else if (equalsIgnoreAsciiCase(property, "StarInner"))
        setStarInner(f);
    else if (equalsIgnoreAsciiCase(property, "StarRamiona"))
        setStarRamiona(f);
}

void StarShape::saveToXml(XmlElement &node) const
{
    PolygonShape::saveToXml(node);
    node.writeFloat("StarOuter", m_outer, 0);
    node.writeFloat("StarInner", m_inner, 0);
    node.writeFloat("StarRamiona", m_points, 0);
}

void StarShape::loadFromXml(const XmlElement &node)
{
    m_outer = node.readFloat("StarOuter", 0);
    m_inner = node.readFloat("StarInner", 0);
    m_points = node.readFloat("StarRamiona", 0);
    PolygonShape::loadFromXml(node);
}

} // namespace vellora
