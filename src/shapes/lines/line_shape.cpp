/*
 * Draws a straight line as one filled polygon whose two ends may carry arrow heads. The ends are
 * kept as fractions of the shape's box, so resizing the box moves them along. Changing an end or
 * turning the line goes through fitBox(), which wraps the box round the ends again, and then
 * regenerate(). buildContours() makes the outline by calling appendLineEnd() once for each end.
 * Arrow setters report back to their owning line, which regenerates in the same way.
 */
#include "shapes/lines/line_shape.h"

#include "model/xml.h"

#include <algorithm>
#include <cmath>

namespace vellora {

namespace {

// The position is the ArrowStyle number, so the order must match the enum. The names are also
// written to files, and a renamed one would no longer be recognised on loading.
constexpr std::array<std::string_view, 7> kArrowStyleNames = {"NoArrow", "Arrow", "OpenArrow", "StealthArrow",
                                                              "Diamond", "Oval",  "Rectangle"};

struct Vec {
    double x = 0, y = 0;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec operator*(Vec a, double k) { return {a.x * k, a.y * k}; }

} // namespace

std::string_view arrowStyleName(ArrowStyle style)
{
    const auto i = std::size_t(style);
    return i < kArrowStyleNames.size() ? kArrowStyleNames[i] : kArrowStyleNames[0];
}

// The match is exact, including case; an unknown name gives no value, which lets the caller keep
// its current style.
std::optional<ArrowStyle> arrowStyleFromName(std::string_view name)
{
    for (std::size_t i = 0; i < kArrowStyleNames.size(); ++i)
        if (kArrowStyleNames[i] == name)
            return ArrowStyle(i);
    return std::nullopt;
}

// ---- Arrow -------------------------------------------------------------------------------------

void Arrow::changed() { m_owner->arrowChanged(); }

// The owner is invalidated while the old head is still in force, so the area it covered is
// repainted as well; the new outline is made afterwards. The width and length setters keep the
// same order.
void Arrow::setStyle(ArrowStyle value)
{
    if (value == m_style)
        return;
    m_owner->invalidate();
    m_style = value;
    changed();
}

void Arrow::setWidth(float value)
{
    if (value == m_width)
        return;
    m_owner->invalidate();
    m_width = value;
    changed();
}

void Arrow::setLength(float value)
{
    if (value == m_length)
        return;
    m_owner->invalidate();
    m_length = value;
    changed();
}

void Arrow::save(XmlElement &node) const
{
    node.writeString("Style", arrowStyleName(m_style), "");
    node.writeFloat("Width", m_width, 0);
    node.writeFloat("Length", m_length, 0);
}

// Sets the fields without telling the owner, so the caller must regenerate the outline afterwards.
// A missing or unknown style keeps the present one, while a missing width or length becomes 0.
void Arrow::load(const XmlElement &node)
{
    if (const auto style = arrowStyleFromName(node.readString("Style", "")))
        m_style = *style;
    m_width = node.readFloat("Width", 0);
    m_length = node.readFloat("Length", 0);
}

// ---- One end -----------------------------------------------------------------------------------

void appendLineEnd(Contour &out, DocPoint endPoint, DocPoint otherPoint, const Arrow &arrow, float lineWidth,
                   double scale)
{
    const Vec e{endPoint.x, endPoint.y}, o{otherPoint.x, otherPoint.y};
    const double length = std::hypot(e.x - o.x, e.y - o.y);
    // Coinciding ends have no direction; stopping here avoids dividing by zero. The negated test
    // also catches a NaN length.
    if (!(length > 0) || !std::isfinite(length))
        return;
    // d points along the line towards this end and n is square to it. All the heads below are
    // built from these two, so they work at any angle.
    const Vec d = (e - o) * (1.0 / length);
    const Vec n{-d.y, d.x};
    const double lw = lineWidth;
    const double width = arrow.width();
    const Vec h = n * (lw / 2);
    const Vec a = n * (width / 2);
    ArrowStyle style = arrow.style();
    // A head no wider than the line would not show, so the end is cut flat. This also keeps a zero
    // width out of the division for the wing slope.
    if (!(width > lw))
        style = ArrowStyle::NoArrow;
    // A head never takes more than 70 % of its line.
    const double head = style == ArrowStyle::NoArrow ? 0.0 : std::clamp(double(arrow.length()), 0.0, 0.7 * length);
    const Vec b = e - d * head;
    const Vec p = b - h, q = b + h;
    auto add = [&](Vec v) { out.push_back({float(v.x), float(v.y)}); };

    switch (style) {
    case ArrowStyle::NoArrow:
        add(p), add(q);
        return;
    case ArrowStyle::Arrow:
        add(p), add(b - a), add(e), add(b + a), add(q);
        return;
    case ArrowStyle::Diamond: {
        const Vec mid = b + d * (head / 2);
        add(p), add(mid - a), add(e), add(mid + a), add(q);
        return;
    }
    case ArrowStyle::Rectangle:
        add(p), add(b - a), add(e - a), add(e + a), add(b + a), add(q);
        return;
    case ArrowStyle::OpenArrow:
    case ArrowStyle::StealthArrow: {
        // The wings are strokes about the line's width meeting at the tip: t is the slope
        // of a wing, u how far the inner edge of a wing runs along the body.
        const double t = 2 * head / width;
        // The inner edge runs parallel to the outer one at a distance of one line width. With head
        // 10, width 10 and line width 1, t is 2 and u is 10 - (2.236 + 1) = 6.764. A short head or
        // a thick line brings u to 0, and the wings then merge into a solid triangle.
        const double u = std::max(head - (std::sqrt(t * t + 1) + t / 2) * lw, 0.0);
        if (style == ArrowStyle::OpenArrow) {
            add(p);
            if (u > 0)
                add(p + d * u), add(p - n * (u / t));
            add(b - a), add(e), add(b + a);
            if (u > 0)
                add(q + n * (u / t)), add(q + d * u);
            add(q);
            return;
        }
        // The back of a stealth head bows in from the body to the wing tips.
        const double bow = width / 2 - 0.75 * lw - u / t;
        const std::vector<DocPoint> arc = u > 0 ? quarterArc(scale * u) : std::vector<DocPoint>{};
        add(p);
        for (const DocPoint &cs : arc)
            add(p + d * (u * cs.x) - n * (bow * cs.y + (1 - cs.x) * u / t));
        add(b - a), add(e), add(b + a);
        // The second side walks the arc backwards, so the outline goes on in the same direction
        // from the wing tip to the body.
        for (auto it = arc.rbegin(); it != arc.rend(); ++it)
            add(q + d * (u * it->x) + n * (bow * it->y + (1 - it->x) * u / t));
        add(q);
        return;
    }
    case ArrowStyle::Oval: {
        const double half = head / 2, r = width / 2;
        // The arc is made for the larger of the two radii at the drawing scale, so a long or wide
        // oval gets points to suit its size.
        const std::vector<DocPoint> arc = quarterArc(scale * std::max(half, r));
        const std::size_t last = arc.size() - 1;
        auto back = [&](std::size_t i, double side) {
            return b + d * (half * (1 - arc[i].x)) + n * (side * r * arc[i].y);
        };
        auto front = [&](std::size_t i, double side) {
            return b + d * (half * (1 + arc[i].x)) + n * (side * r * arc[i].y);
        };
        add(p);
        // Back points within half a line width of the axis lie inside the body and are left out;
        // adding them would fold the outline back on itself.
        for (std::size_t i = 1; i < last; ++i)
            if (r * arc[i].y > lw / 2)
                add(back(i, -1));
        for (std::size_t i = last; i >= 1; --i)
            add(front(i, -1));
        // Index 0 is added only in this loop and not in the one before, so the point both sides
        // share appears once.
        for (std::size_t i = 0; i < last; ++i)
            add(front(i, 1));
        for (std::size_t i = last; i >= 1; --i)
            if (r * arc[i].y > lw / 2)
                add(back(i, 1));
        add(q);
        return;
    }
    }
}

// ---- Line --------------------------------------------------------------------------------------

LineShape::LineShape()
{
    setFillColor(rgbColor(0, 0, 0));
    setClosed(true);
    setStorePoints(false);
    setUseOutline(false);
    setUseFill(true);
    setInsertCursor(CursorId::InsertLine);
}

Arrow *LineShape::arrow(int index) { return index == 0 ? &m_arrow0 : index == 1 ? &m_arrow1 : nullptr; }

const Arrow *LineShape::arrow(int index) const { return index == 0 ? &m_arrow0 : index == 1 ? &m_arrow1 : nullptr; }

DocPoint LineShape::relativePoint(int index) const
{
    return index >= 0 && index < kPointCount ? m_points[std::size_t(index)] : DocPoint{};
}

// Turns the stored fraction into page coordinates: 0.5 in a box 20 wide at left 10 gives x = 20.
DocPoint LineShape::point(int index) const
{
    if (index < 0 || index >= kPointCount)
        return {};
    const DocPoint r = m_points[std::size_t(index)];
    return {r.x * docWidth() + docLeft(), r.y * docHeight() + docTop()};
}

// The new fraction may fall outside 0 to 1 until fitBox() has run. In a box of 20 by 20 at (10,
// 10) with the other end at its top left, moving an end to (40, 20) stores (1.5, 0.5); the box
// then becomes 30 by 10 and the fraction (1, 1). Bad indexes and non-finite positions are ignored.
void LineShape::setPoint(int index, DocPoint p)
{
    if (index < 0 || index >= kPointCount || !std::isfinite(p.x) || !std::isfinite(p.y))
        return;
    const float w = docWidth(), h = docHeight();
    m_points[std::size_t(index)] = {w > 0 ? (p.x - docLeft()) / w : 0.0f, h > 0 ? (p.y - docTop()) / h : 0.0f};
    fitBox();
    regenerate();
}

void LineShape::fitBox()
{
    // Both ends are read in page coordinates before anything is written, since point() depends on
    // the very fractions and box replaced below.
    const DocPoint a = point(0), b = point(1);
    float left = std::min(a.x, b.x), top = std::min(a.y, b.y);
    float right = std::max(a.x, b.x), bottom = std::max(a.y, b.y);
    // A level or upright line would give a box without height or width and a division by zero, so
    // that side is made 1; both ends then have fraction 0 on it.
    if (right - left <= 0)
        right = left + 1;
    if (bottom - top <= 0)
        bottom = top + 1;
    const float w = right - left, h = bottom - top;
    m_points[0] = {(a.x - left) / w, (a.y - top) / h};
    m_points[1] = {(b.x - left) / w, (b.y - top) / h};
    setBoundsKeepAngle(left, top, w, h);
}

void LineShape::setLineWidth(float value)
{
    if (value == m_lineWidth)
        return;
    invalidate();
    m_lineWidth = value;
    regenerate();
}

void LineShape::arrowChanged() { regenerate(); }

void LineShape::regenerate()
{
    generatePoints();
    propertyChanged();
}

// The second call swaps the ends, which also reverses its sides, so the two halves form one loop
// without crossing. A plain line of width 2 from (0, 0) to (10, 0) gives (0, 1), (0, -1), (10,
// -1), (10, 1). Nothing is built when the ends coincide.
bool LineShape::buildContours(Contours &out, double scale) const
{
    const DocPoint a{m_points[0].x * docWidth(), m_points[0].y * docHeight()};
    const DocPoint b{m_points[1].x * docWidth(), m_points[1].y * docHeight()};
    if (a == b)
        return false;
    out.assign(1, Contour{});
    appendLineEnd(out[0], a, b, m_arrow0, m_lineWidth, scale);
    appendLineEnd(out[0], b, a, m_arrow1, m_lineWidth, scale);
    return true;
}

// Only a reversed axis is touched: drawing from (30, 10) to (10, 40) puts point 0 on the right
// edge and leaves both y fractions alone.
void LineShape::setBoundsRect(const DocRect &r)
{
    // A line drawn from any corner to the opposite one keeps its direction.
    if (r.right < r.left) {
        m_points[0].x = 1;
        m_points[1].x = 0;
    }
    if (r.bottom < r.top) {
        m_points[0].y = 1;
        m_points[1].y = 0;
    }
    PolygonShape::setBoundsRect(r);
}

// Turns the two ends about the box's top left corner; the angle itself is not stored, so calling
// this twice with 30 turns the line by 60. Ends at opposite corners of a 10 by 10 box at (20, 20),
// turned by 90, run from (20, 20) to (30, 10), and the box moves up to fit.
void LineShape::setDocAngle(float angle)
{
    const float w = docWidth(), h = docHeight();
    if (!(w > 0) || !(h > 0) || !std::isfinite(angle))
        return;
    const double rad = double(normalizeAngle(angle)) * kDegToRad;
    const double c = std::cos(rad), s = std::sin(rad);
    for (DocPoint &p : m_points) {
        const double x = p.x * w, y = p.y * h;
        p = {float((c * x + s * y) / w), float((-s * x + c * y) / h)};
    }
    fitBox();
    regenerate();
}

// Puts a handle on each end, in coordinates from the box's corner, and joins them with a guide
// line. Mirroring and flipping are applied so the handles sit on the line as it is seen.
bool LineShape::ownHandles(OwnHandleLayout &layout) const
{
    layout.handles.clear();
    layout.lines.clear();
    for (int i = 0; i < kPointCount; ++i) {
        DocPoint p{m_points[std::size_t(i)].x * docWidth(), m_points[std::size_t(i)].y * docHeight()};
        if (isMirrored())
            p.x = docWidth() - p.x;
        if (isFlipped())
            p.y = docHeight() - p.y;
        layout.handles.push_back({kPointHandle, p});
        if (i > 0)
            layout.lines.push_back({i - 1, i, 1});
    }
    return true;
}

void LineShape::applyDrag()
{
    const DragState &drag = dragState();
    // The handle position counts from the box's corner, while setPoint() wants page coordinates,
    // hence the added offsets.
    if (drag.grabbedKind == kPointHandle && drag.handle >= 0 && drag.handle < kPointCount) {
        setPoint(drag.handle, {drag.handlePosition.x + docLeft(), drag.handlePosition.y + docTop()});
        return;
    }
    setBounds(drag.newLeft, drag.newTop, drag.newWidth, drag.newHeight);
    if (normalizeAngle(drag.newAngle) != 0) {
        // The ends turn; the box is fitted round them and keeps its centre.
        const float cx = docLeft() + docWidth() / 2, cy = docTop() + docHeight() / 2;
        // The centre has to be read before this call, which moves the box. A 20 by 10 box at (0,
        // 0) with its ends at top left and bottom right, turned by 90, becomes 10 by 20 at (0,
        // -20) and is then moved to (5, -5), keeping the centre (10, 5).
        setDocAngle(drag.newAngle);
        setBoundsKeepAngle(cx - docWidth() / 2, cy - docHeight() / 2, docWidth(), docHeight());
    }
}

namespace {
// Longest walk in pixels along either axis, which bounds the loop in paintFocusRect().
constexpr int kMaxFocusSpan = 1 << 16;
} // namespace

// Draws a dotted diagonal from the rectangle's left top to its right bottom, not a frame. Pixels
// are inverted with XOR, so painting the same rectangle twice restores them, and the mask leaves
// alpha alone. A rectangle 5 wide and 3 high at (0, 0) inverts (0, 0), (2, 1) and (4, 2).
void LineShape::paintFocusRect(Bitmap32 &canvas, const PixelRect &rect, Color32 color)
{
    const Color32 x = color & 0x00FFFFFFu;
    const int x0 = rect.left, y0 = rect.top, x1 = rect.right - (rect.right > rect.left ? 1 : 0),
              y1 = rect.bottom - (rect.bottom > rect.top ? 1 : 0);
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy, px = x0, py = y0;
    const PixelRect bounds = canvas.boundsRect();
    if (dx > kMaxFocusSpan || -dy > kMaxFocusSpan)
        return; // a frame far beyond any window

    // Bresenham's walk, every other pixel inverted.
    for (int step = 0;; ++step) {
        if ((step & 1) == 0 && bounds.contains(px, py))
            canvas.setPixel(px, py, canvas.pixel(px, py) ^ x);
        if (px == x1 && py == y1)
            break;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            px += sx;
        }
        if (e2 <= dx) {
            err += dx;
            py += sy;
        }
    }
}

// ---- Filing ------------------------------------------------------------------------------------

const Shape::Properties &LineShape::propertyTable()
{
    static const Properties table(
        &PolygonShape::propertyTable(),
        {
            prop::number<Shape, &LineShape::m_lineWidth, &LineShape::setLineWidth>(PropertyType::Float, "LineWidth", 0),
        });
    return table;
}

// The shape passed in must be a LineShape, as the cast is unchecked. Ends are filed in page
// coordinates and not as fractions of the box.
void LineShape::saveArrowsAndPoints(const Shape &shape, XmlElement &node)
{
    const auto &self = static_cast<const LineShape &>(shape);
    XmlElement a0 = node.addChild("Arrow0");
    self.m_arrow0.save(a0);
    XmlElement a1 = node.addChild("Arrow1");
    self.m_arrow1.save(a1);
    XmlElement points = node.addChild("Points");
    for (int i = 0; i < kPointCount; ++i) {
        const DocPoint p = self.point(i);
        XmlElement e = points.addChild("Point");
        e.writeFloat("X", p.x, 0);
        e.writeFloat("Y", p.y, 0);
    }
}

void LineShape::saveToXml(XmlElement &node) const
{
    saveArrowsAndPoints(*this, node);
    propertyTable().save(*this, node);
    PolygonShape::saveToXml(node);
}

void LineShape::loadFromXml(const XmlElement &node)
{
    PolygonShape::loadFromXml(node);
    if (const XmlElement a0 = node.child("Arrow0"))
        m_arrow0.load(a0);
    if (const XmlElement a1 = node.child("Arrow1"))
        m_arrow1.load(a1);
    if (const XmlElement points = node.child("Points")) {
        int i = 0;
        std::array<DocPoint, kPointCount> read{};
        for (XmlElement e : points.children("Point")) {
            if (i == kPointCount)
                break; // only the two ends count, however many a file lists
            read[std::size_t(i++)] = {e.readFloat("X", 0), e.readFloat("Y", 0)};
        }
        // Each call refits the box but keeps the other end's place on the page, so the ends can be
        // set one after the other. An end the file lacks stays where it was.
        for (int k = 0; k < i; ++k)
            setPoint(k, read[std::size_t(k)]);
    }
    propertyTable().load(*this, node);
    // Needed even after setPoint(), because the arrows were loaded without notice, the table is
    // read last, and a file may hold no points at all.
    generatePoints();
    propertyChanged();
}

} // namespace vellora
