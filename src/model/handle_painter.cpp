/*
 * Lays out, draws and hit-tests the grab handles of a selected shape. A layout fills two lists,
 * handles in the shape's local frame and lines that name their ends by handle index, so the lists
 * have to change together. handlePoint() turns a local position into a document and then a window
 * position, and both the drawing and the hit test go through it. A layout copies the shape's size,
 * so the handles need building again after a resize. The hit test also records which handle was
 * grabbed.
 */
#include "model/handle_painter.h"

#include "base/rounding.h"
#include "gfx/polygon.h"
#include "model/shape.h"

#include <algorithm>
#include <cmath>

namespace vellora {

namespace {

constexpr Color32 kLime32 = 0xFF00FF00u;

// Fills a 24-sided polygon with the pen colour and then a second one, its radii a pixel shorter,
// with the fill colour, so the rim of the first remains as the border. A handle seven pixels wide
// gets radii 3.5 and 2.5.
void fillEllipse(Bitmap32 &canvas, const PixelRect &r, Color32 fill, Color32 pen)
{
    const double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
    const double rx = r.width() / 2.0, ry = r.height() / 2.0;
    Polygon32 outer, inner;
    constexpr int kSteps = 24;
    for (int i = 0; i < kSteps; ++i) {
        const double a = i * 2 * 3.14159265358979 / kSteps;
        outer.add(toFixedPoint(cx + rx * std::cos(a), cy + ry * std::sin(a)));
        inner.add(toFixedPoint(cx + (rx - 1) * std::cos(a), cy + (ry - 1) * std::sin(a)));
    }
    outer.fill(canvas, pen);
    inner.fill(canvas, fill);
}

} // namespace

void drawSolidLine(Bitmap32 &canvas, WindowPoint a, WindowPoint b, Color32 color, float width)
{
    if (width <= 1) {
        canvas.lineFS(a.x, a.y, b.x, b.y, color);
        return;
    }
    Polygon32 line;
    line.setClosed(false);
    line.add(toFixedPoint(a.x, a.y));
    line.add(toFixedPoint(b.x, b.y));
    line.outline().grow(std::int32_t(width * kFixedOne / 2)).fill(canvas, color);
}

void drawDottedLine(Bitmap32 &canvas, WindowPoint a, WindowPoint b, Color32 color)
{
    // Every other pixel along the longer axis, so the dots keep their rhythm at any slope.
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float len = std::max(std::fabs(dx), std::fabs(dy));
    if (!std::isfinite(len))
        return;
    // The cap bounds the loop for far-off ends; beyond it the steps grow longer than a pixel. Ends
    // less than a pixel apart give n = 0 and a single dot at a.
    const int n = int(std::min(len, 1e5f));
    const PixelRect bounds = canvas.boundsRect();
    for (int i = 0; i <= n; i += 2) {
        const float t = n == 0 ? 0 : float(i) / float(n);
        const int x = int(std::floor(a.x + dx * t)), y = int(std::floor(a.y + dy * t));
        if (bounds.contains(x, y))
            canvas.setPixel(x, y, color);
    }
}

void drawDottedRect(Bitmap32 &canvas, const PixelRect &r, Color32 color)
{
    // Right and bottom lie outside the rectangle, so the last pixel is one less: 0 to 10 is drawn
    // along 0 and 9.
    const float l = float(r.left), t = float(r.top), rt = float(r.right - 1), b = float(r.bottom - 1);
    drawDottedLine(canvas, {l, t}, {rt, t}, color);
    drawDottedLine(canvas, {rt, t}, {rt, b}, color);
    drawDottedLine(canvas, {rt, b}, {l, b}, color);
    drawDottedLine(canvas, {l, b}, {l, t}, color);
}

// ---- The stippled painter ----------------------------------------------------------------

Shape &HandlePainter::requireShape() const
{
    if (!m_shape)
        throw HandlePainterError(handle_msg::kNoShape);
    return *m_shape;
}

Color HandlePainter::handleColor() const
{
    const ShapeHost *host = m_shape ? m_shape->document() : nullptr;
    return host ? host->handleColor() : rgbColor(0, 0, 0);
}

Color HandlePainter::edgeColor() const
{
    const ShapeHost *host = m_shape ? m_shape->document() : nullptr;
    return host ? host->handleEdgeColor() : rgbColor(0, 0, 0);
}

void HandlePainter::setHandleCount(int count) { m_handles.resize(std::size_t(std::max(count, 0))); }

void HandlePainter::setLineCount(int count) { m_lines.resize(std::size_t(std::max(count, 0))); }

bool HandlePainter::buildOwnHandles()
{
    OwnHandleLayout layout;
    if (!requireShape().ownHandles(layout))
        return false;
    m_handles.clear();
    for (const OwnHandle &h : layout.handles)
        m_handles.push_back({h.kind, h.position.x, h.position.y, h.position.x, h.position.y});
    m_lines.clear();
    // Lines that name a handle outside the list are dropped, because handlePoint() would throw on
    // them when they are drawn.
    const int count = int(m_handles.size());
    for (const OwnHandleLine &l : layout.lines)
        if (l.from >= 0 && l.from < count && l.to >= 0 && l.to < count)
            m_lines.push_back({l.from, l.to, l.kind, true, true});
    return true;
}

void HandlePainter::buildHandles()
{
    if (buildOwnHandles())
        return;
    const Shape &s = requireShape();
    const float w = s.docWidth(), h = s.docHeight();
    const bool rotate = s.allowRotate();
    setHandleCount(rotate ? 5 : 4);
    // The corners run down the left side and back up the right one; the line indices below rely on
    // this order.
    m_handles[0] = {hkTopLeft, 0, 0, 0, 0};
    m_handles[1] = {hkBottomLeft, 0, h, 0, h};
    m_handles[2] = {hkBottomRight, w, h, w, h};
    m_handles[3] = {hkTopRight, w, 0, w, 0};
    // The rotation handle sits 3% of the width beyond the right edge: at x = 103 for a shape 100
    // wide.
    if (rotate)
        m_handles[4] = {hkRotate, 1.03f * w, h / 2, 1.03f * w, h / 2};
    setLineCount(4);
    // This layout has no handles on the edge midpoints, so the lines carry the side kinds and a
    // side can be grabbed along its length.
    m_lines[0] = {0, 1, hkLeft};
    m_lines[1] = {1, 2, hkBottom};
    m_lines[2] = {2, 3, hkRight};
    m_lines[3] = {3, 0, hkTop};
}

void HandlePainter::resetTracking()
{
    for (Handle &h : m_handles) {
        h.trackedX = h.x;
        h.trackedY = h.y;
    }
}

WindowPoint HandlePainter::handlePoint(int index, bool tracked) const
{
    const Shape &s = requireShape();
    const Handle &h = m_handles.at(std::size_t(index));
    return s.docToWindow(s.localToDoc(tracked ? DocPoint{h.trackedX, h.trackedY} : DocPoint{h.x, h.y}));
}

PixelRect HandlePainter::handleRect(int index) const
{
    const WindowPoint p = handlePoint(index);
    const float r = float(handleRadius());
    // One is added because right and bottom are exclusive: radius 3 around (10, 10) gives 7 to 14,
    // seven pixels centred on 10.
    return {roundEven32Saturated(p.x - r), roundEven32Saturated(p.y - r), roundEven32Saturated(p.x + r + 1),
            roundEven32Saturated(p.y + r + 1)};
}

std::vector<PixelRect> HandlePainter::handleRects() const
{
    std::vector<PixelRect> out;
    out.reserve(m_handles.size());
    for (int i = 0; i < int(m_handles.size()); ++i)
        if (m_handles[std::size_t(i)].kind != hkRotate || requireShape().allowRotate())
            out.push_back(handleRect(i));
    return out;
}

HandleKind HandlePainter::handleAt(WindowPoint p)
{
    Shape &s = requireShape();
    // Reset first, so that the early returns below leave no handle from an earlier hit.
    m_grabbed = -1;
    if (!s.isSelected())
        return hkNone;
    const PixelRect area = s.screenRect();
    if (!area.contains(int(std::floor(p.x)), int(std::floor(p.y))))
        return hkNone;
    auto allowed = [&](HandleKind k) -> HandleKind {
        if ((isResizeKind(k) || k == hkPoint) && !s.allowResize())
            return hkNone;
        return k;
    };
    HandleKind kind = hkNone;
    // The first permitted handle in list order wins, and handles come before lines, so a corner
    // beats the edges that meet in it.
    for (int i = 0; i < int(m_handles.size()) && kind == hkNone; ++i) {
        if (!handleRect(i).contains(int(std::floor(p.x)), int(std::floor(p.y))))
            continue;
        kind = allowed(m_handles[std::size_t(i)].kind);
        if (kind != hkNone)
            m_grabbed = i;
    }
    for (std::size_t i = 0; i < m_lines.size() && kind == hkNone; ++i) {
        const DragLine &l = m_lines[i];
        if (l.kind == hkNone)
            continue;
        const WindowPoint a = handlePoint(l.from), b = handlePoint(l.to);
        const float vx = b.x - a.x, vy = b.y - a.y;
        const float len2 = vx * vx + vy * vy;
        // t is where the foot of the perpendicular falls along the line, held to 0..1 so the ends
        // limit it; a line of no length uses its start. From (0, 0) to (10, 0), the point (4, 2)
        // gives t = 0.4, the nearest point (4, 0) and d2 = 4, a hit.
        float t = len2 > 0 ? ((p.x - a.x) * vx + (p.y - a.y) * vy) / len2 : 0;
        t = std::clamp(t, 0.0f, 1.0f);
        const float nx = std::round(a.x + t * vx), ny = std::round(a.y + t * vy);
        const float d2 = (p.x - nx) * (p.x - nx) + (p.y - ny) * (p.y - ny);
        // Squared distance: 3 pixels away (9) still hits, 4 (16) does not.
        if (d2 < 10) {
            kind = allowed(l.kind);
            if (kind != hkNone)
                m_grabbed = l.from;
        }
    }
    // A forbidden rotation handle has already ended the search, so the result is nothing, not a
    // line that may lie beneath it.
    if (kind == hkRotate && !s.allowRotate()) {
        kind = hkNone;
        m_grabbed = -1;
    }
    return kind;
}

void HandlePainter::drawOutline(Bitmap32 &canvas)
{
    const Color32 edge = colorToColor32(resolveColor(edgeColor()));
    // White goes under the whole frame before the first dot is set; drawn line by line, the broad
    // white of the next line would cover dots at the shared corner.
    for (const DragLine &l : m_lines) {
        if (!l.drawInOutline)
            continue;
        drawSolidLine(canvas, handlePoint(l.from), handlePoint(l.to), kWhite32, 3);
    }
    for (const DragLine &l : m_lines)
        if (l.drawInOutline)
            drawDottedLine(canvas, handlePoint(l.from), handlePoint(l.to), edge);
}

void HandlePainter::drawHandle(Bitmap32 &canvas, int index)
{
    const Handle &h = m_handles.at(std::size_t(index));
    const Color32 edge = colorToColor32(resolveColor(edgeColor()));
    const Color32 fill = colorToColor32(resolveColor(handleColor()));
    const PixelRect r = handleRect(index);
    if (h.kind == hkRotate) {
        if (requireShape().allowRotate())
            fillEllipse(canvas, r, fill, edge);
        return;
    }
    canvas.fillRect(r, edge);
    canvas.fillRect({r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, fill);
}

void HandlePainter::drawSelection(Bitmap32 &canvas)
{
    requireShape();
    drawOutline(canvas);
    for (int i = 0; i < int(m_handles.size()); ++i)
        drawHandle(canvas, i);
}

void HandlePainter::drawDragLines(Bitmap32 &canvas)
{
    requireShape();
    const Color32 edge = colorToColor32(resolveColor(edgeColor()));
    for (const DragLine &l : m_lines)
        if (l.drawWhileDragging)
            drawDottedLine(canvas, handlePoint(l.from, true), handlePoint(l.to, true), edge);
}

// ---- The W2K3 painter -----------------------------------------------------------------------

void W2K3HandlePainter::buildHandles()
{
    if (buildOwnHandles())
        return;
    const Shape &s = requireShape();
    const float w = s.docWidth(), h = s.docHeight();
    setHandleCount(9);
    // Clockwise from the top left, so the even indices 0 to 6 are corners and the odd ones edge
    // midpoints. The rotation handle comes last, 3 units above the top edge; it is laid out even
    // when rotation is forbidden, and drawHandle() and handleAt() then refuse it.
    const Handle layout[9] = {{hkTopLeft, 0, 0},    {hkTop, w / 2, 0},     {hkTopRight, w, 0},
                              {hkRight, w, h / 2},  {hkBottomRight, w, h}, {hkBottom, w / 2, h},
                              {hkBottomLeft, 0, h}, {hkLeft, 0, h / 2},    {hkRotate, w / 2, -3}};
    for (int i = 0; i < 9; ++i) {
        handles()[std::size_t(i)] = layout[i];
        handles()[std::size_t(i)].trackedX = layout[i].x;
        handles()[std::size_t(i)].trackedY = layout[i].y;
    }
    setLineCount(5);
    // The frame is not part of the selection's look, but it is what a drag shows: without
    // it a move or resize would give no feedback until the button is released.
    lines()[0] = {0, 2, hkNone, false, true};
    lines()[1] = {2, 4, hkNone, false, true};
    lines()[2] = {4, 6, hkNone, false, true};
    lines()[3] = {6, 0, hkNone, false, true};
    // The stem from the top midpoint to the rotation handle; it shows in the selection but not in
    // a drag.
    lines()[4] = {1, 8, hkNone, s.allowRotate(), false};
}

void W2K3HandlePainter::drawHandle(Bitmap32 &canvas, int index)
{
    const Handle &h = handles().at(std::size_t(index));
    if (h.kind == hkRotate) {
        if (requireShape().allowRotate())
            fillEllipse(canvas, handleRect(index), kLime32, kBlack32);
        return;
    }
    fillEllipse(canvas, handleRect(index), kWhite32, kBlack32);
}

void W2K3HandlePainter::drawSelection(Bitmap32 &canvas)
{
    requireShape();
    // With the layout above this draws just the stem; lines of a shape's own layout carry the flag
    // and are drawn too.
    for (const DragLine &l : lines())
        if (l.drawInOutline)
            drawSolidLine(canvas, handlePoint(l.from), handlePoint(l.to), kBlack32);
    for (int i = 0; i < int(handles().size()); ++i)
        drawHandle(canvas, i);
}

} // namespace vellora
