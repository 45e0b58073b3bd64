/*
 * Keeps four corner points and the shape's box in step and maps the straight glyph outline onto
 * those corners. A dragged corner goes through setCorner to fitToCorners, which moves and resizes
 * the box round the corners; a change of size goes the other way, scaling the corners first and
 * then fitting. Since fitting itself resizes the shape, m_fitting marks that phase, and setSize
 * and setFontHeight then fall back to plain base behaviour. With fewer than four corners, fitting
 * and bending do nothing and the text stays straight.
 */
#include "shapes/text/projective_text.h"

#include "model/xml.h"

#include <algorithm>
#include <cmath>

namespace vellora {

namespace {

// Sets a flag for a scope, so a fitting that resizes the shape does not fit again.
struct FlagScope {
    explicit FlagScope(bool &flag) : m_flag(flag), m_old(flag) { m_flag = true; }
    ~FlagScope() { m_flag = m_old; }
    FlagScope(const FlagScope &) = delete;
    FlagScope &operator=(const FlagScope &) = delete;
    bool &m_flag;
    bool m_old;
};

} // namespace

ProjectiveText::ProjectiveText()
{
    setAutoSize(false);
    m_normalise = false;
    m_subdivide = true;
    {
        // The corners are still all zero here; under the flag a resize cannot scale or fit them
        // before they get their real values.
        const FlagScope fitting(m_fitting);
        setBounds(0, 0, 40, 30);
    }
    m_corners = {DocPoint{0, 0}, DocPoint{40, 0}, DocPoint{0, 30}, DocPoint{40, 30}};
}

DocPoint ProjectiveText::corner(int index) const
{
    return index >= 0 && index < m_cornerCount ? m_corners[std::size_t(index)] : DocPoint{};
}

float ProjectiveText::fontHeight() const
{
    if (m_cornerCount < 4)
        return TextBaseShape::fontHeight();
    // Only y counts, so slanting an edge sideways does not change the height: left edge 30 and
    // right edge 20 give 25.
    return ((m_corners[2].y - m_corners[0].y) + (m_corners[3].y - m_corners[1].y)) * 0.5f;
}

void ProjectiveText::setFontHeight(float value)
{
    if (m_fitting || m_scaling || m_cornerCount < 4) {
        TextBaseShape::setFontHeight(value);
        return;
    }
    const float current = fontHeight();
    if (value == current || current == 0 || !std::isfinite(value))
        return;
    // The height is reached by scaling the whole box: from 30 to 15 gives k = 0.5, and a 40 x 30
    // box is asked to become 20 x 15.
    const float k = value / current;
    const FlagScope scaling(m_scaling);
    setBoundsKeepAngle(docLeft(), docTop(), k * docWidth(), k * docHeight());
}

void ProjectiveText::setSize(float width, float height)
{
    // Read before the base call replaces them. An old area of zero leaves both factors at 1, so
    // the corners are not divided by nothing.
    const float oldWidth = docWidth(), oldHeight = docHeight();
    float kx = 1, ky = 1;
    if (oldWidth * oldHeight != 0) {
        kx = width / oldWidth;
        ky = height / oldHeight;
    }
    TextBaseShape::setSize(width, height);
    // During a fit the corners already match the new box, and scaling them again would distort the
    // quadrilateral.
    if (m_fitting || (kx == 1 && ky == 1) || !std::isfinite(kx) || !std::isfinite(ky))
        return;
    invalidate();
    for (DocPoint &p : m_corners)
        p = {p.x * kx, p.y * ky};
    fitToCorners();
    changed();
}

void ProjectiveText::fitToCorners()
{
    if (m_fitting || m_cornerCount < 4)
        return;
    const FlagScope fitting(m_fitting);
    const UpdateGuard update(*this);
    if (!(docWidth() > 0 && docHeight() > 0))
        return;
    float minX = m_corners[0].x, minY = m_corners[0].y, maxX = minX, maxY = minY;
    for (const DocPoint &p : m_corners) {
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    // Taken while the box still has its old place and the corners their old coordinates. If the
    // top-left corner is dragged to (-5, 0) on a 40 x 30 box, this is the parent position of (-5,
    // 0), the corners then shift by +5 and the box becomes 45 x 30.
    const DocPoint origin = localToParent({minX, minY});
    const float w = maxX - minX, h = maxY - minY;
    if (h == 0 || !std::isfinite(w) || !std::isfinite(h))
        return;
    for (DocPoint &p : m_corners)
        p = {p.x - minX, p.y - minY};
    // Uses the base font height, not the corner average that the override returns, and must run
    // while docHeight() is still the old height.
    if (h != docHeight())
        TextBaseShape::setFontHeight(TextBaseShape::fontHeight() * h / docHeight());
    else
        updateLayout();
    setBoundsKeepAngle(origin.x, origin.y, w, h);
}

void ProjectiveText::setCorner(int index, DocPoint point)
{
    if (index < 0 || index >= m_cornerCount || !std::isfinite(point.x) || !std::isfinite(point.y))
        return;
    invalidate();
    m_corners[std::size_t(index)] = point;
    fitToCorners();
    buildPolygon(); // the corners moved even when the box did not
    refresh();
    changed();
}

void ProjectiveText::bendPolygon(std::int32_t width, std::int32_t height)
{
    if (m_cornerCount >= 4)
        mapBilinear(m_polygon, width, height, m_corners);
}

bool ProjectiveText::ownHandles(OwnHandleLayout &layout) const
{
    if (m_cornerCount < 4)
        return false;
    layout.handles.clear();
    layout.lines.clear();
    // Handle indices equal corner indices; applyDrag passes them straight to setCorner.
    for (const DocPoint &p : m_corners)
        layout.handles.push_back({kPointHandle, p});
    // Sits 3 % of the width to the right of the right edge's middle: at (41.2, 15) for the initial
    // 40 x 30 box.
    layout.handles.push_back(
        {kRotationHandle,
         {(m_corners[1].x + m_corners[3].x) / 2 + 0.03f * docWidth(), (m_corners[1].y + m_corners[3].y) / 2}});
    // Round the quadrilateral: top, right, bottom, left.
    layout.lines = {{0, 1, 0}, {1, 3, 0}, {3, 2, 0}, {2, 0, 0}};
    return true;
}

void ProjectiveText::applyDrag()
{
    const DragState &drag = dragState();
    if (drag.grabbedKind == kPointHandle && drag.handle >= 0 && drag.handle < std::min(m_cornerCount, 4)) {
        setCorner(drag.handle, drag.handlePosition);
        return;
    }
    PolygonText::applyDrag();
}

// ---- Filing ------------------------------------------------------------------------------------

void ProjectiveText::saveToXml(XmlElement &node) const
{
    // The corners go before the text's elements.
    for (int i = 0; i < m_cornerCount; ++i) {
        XmlElement point = node.addChild("Point");
        point.writeFloat("X", m_corners[std::size_t(i)].x, 0);
        point.writeFloat("Y", m_corners[std::size_t(i)].y, 0);
    }
    PolygonText::saveToXml(node);
}

void ProjectiveText::loadFromXml(const XmlElement &node)
{
    int n = 0;
    for (XmlElement point : node.children("Point")) {
        if (n == 4)
            break;
        m_corners[std::size_t(n++)] = {point.readFloat("X", 0), point.readFloat("Y", 0)};
    }
    // Set before the base class loads, so a layout made during that load already sees the corners.
    // Points after the fourth are ignored.
    m_cornerCount = n;
    PolygonText::loadFromXml(node);
}

} // namespace vellora
