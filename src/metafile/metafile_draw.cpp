// Geometry and drawing of a played metafile: figures in target pixels filled, hatched,
// stroked, clipped; text through our fonts; device-independent bitmaps.
#include "metafile/metafile_player.h"

#include "fonts/font_manager.h"
#include "fonts/font_renderer.h"
#include "gfx/polygon.h"
#include "gfx/resample.h"
#include "raster/bmp_format.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <numbers>

namespace vellora {

namespace {

constexpr double kPi = std::numbers::pi;

// Clips a closed contour against one edge, walking its sides including the one from last point to
// first. A kept point is copied, and a side with one end in and one out adds its crossing point,
// so cross is called only for sides that really meet the edge. The result can be empty.
template <class Inside, class Cross>
void clipEdge(std::vector<std::pair<double, double>> &pts, Inside inside, Cross cross)
{
    if (pts.empty())
        return;
    std::vector<std::pair<double, double>> out;
    out.reserve(pts.size() + 4);
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const auto &a = pts[i];
        const auto &b = pts[(i + 1) % pts.size()];
        const bool ia = inside(a), ib = inside(b);
        if (ia)
            out.push_back(a);
        if (ia != ib)
            out.push_back(cross(a, b));
    }
    pts.swap(out);
}

// Sutherland-Hodgman against an axis-aligned rectangle. Each closed contour is clipped on
// its own: inside the rectangle every winding number stays what it was.
void clipToRect(std::vector<std::pair<double, double>> &pts, const double c[4])
{
    // The crossing lies at share t of the side: from (-10, 0) to (30, 20) at x = 0, t is 0.25 and
    // y is 5. The ends lie on different sides of the edge, so the divisor is not zero.
    auto atX = [](const auto &a, const auto &b, double x) {
        const double t = (x - a.first) / (b.first - a.first);
        return std::pair<double, double>{x, a.second + (b.second - a.second) * t};
    };
    auto atY = [](const auto &a, const auto &b, double y) {
        const double t = (y - a.second) / (b.second - a.second);
        return std::pair<double, double>{a.first + (b.first - a.first) * t, y};
    };
    // The bounds in c run left, top, right, bottom. Each pass works on what the previous one left.
    clipEdge(
        pts, [&](const auto &p) { return p.first >= c[0]; },
        [&](const auto &a, const auto &b) { return atX(a, b, c[0]); });
    clipEdge(
        pts, [&](const auto &p) { return p.first <= c[2]; },
        [&](const auto &a, const auto &b) { return atX(a, b, c[2]); });
    clipEdge(
        pts, [&](const auto &p) { return p.second >= c[1]; },
        [&](const auto &a, const auto &b) { return atY(a, b, c[1]); });
    clipEdge(
        pts, [&](const auto &p) { return p.second <= c[3]; },
        [&](const auto &a, const auto &b) { return atY(a, b, c[3]); });
}

// Clips each contour in place, going through doubles and back to fixed point. A contour wholly
// outside stays in the polygon as an empty one.
void clipPolygon(Polygon32 &polygon, const double c[4])
{
    for (auto &contour : polygon.contours()) {
        std::vector<std::pair<double, double>> pts;
        pts.reserve(contour.size());
        for (const FixedPoint &p : contour)
            pts.emplace_back(fixedToDouble(p.x), fixedToDouble(p.y));
        clipToRect(pts, c);
        contour.clear();
        for (const auto &p : pts)
            contour.push_back(toFixedPoint(p.first, p.second));
    }
}

// Tells whether a target pixel lies on a hatch line. Diagonals use x - y or x + y, which stay
// constant along a line; an unknown hatch number falls back to horizontal lines.
bool hatchHit(std::uint32_t hatch, int x, int y, int spacing, int thickness)
{
    // The second modulo brings negative values into 0..spacing-1: with spacing 8, v = -3 gives 5,
    // so the pattern runs on evenly across zero.
    auto on = [&](int v) { return ((v % spacing) + spacing) % spacing < thickness; };
    switch (hatch) {
    case 0:
        return on(y);
    case 1:
        return on(x);
    case 2:
        return on(x - y);
    case 3:
        return on(x + y);
    case 4:
        return on(x) || on(y);
    case 5:
        return on(x - y) || on(x + y);
    default:
        return on(y);
    }
}

} // namespace

// ---- Geometry -----------------------------------------------------------------------------------

void MetafileCanvas::moveTo(Point logical)
{
    m_state.current = logical;
    if (m_inPath)
        m_path.push_back({{map(logical)}, false});
}

// Inside a path the point extends the open figure; outside, the segment is stroked at once as a
// figure of its own. The current position changes last, because both branches still need the old
// one as the start.
void MetafileCanvas::addLineTo(Point logical)
{
    if (m_inPath) {
        // After a closed figure, or with no figure yet, the line opens a new one at the current
        // position.
        if (m_path.empty() || m_path.back().closed)
            m_path.push_back({{map(m_state.current)}, false});
        m_path.back().points.push_back(map(logical));
    } else {
        std::vector<Figure> figures{{{map(m_state.current), map(logical)}, false}};
        output(std::move(figures), false, true);
    }
    m_state.current = logical;
}

// Flattens a cubic curve into target pixels, both ends included. The control points are mapped
// first, so the number of segments follows the size on the target.
std::vector<MetafileCanvas::Point> MetafileCanvas::bezierPoints(Point p0, Point p1, Point p2, Point p3) const
{
    const Point a = map(p0), b = map(p1), c = map(p2), d = map(p3);
    const double len =
        std::hypot(b.x - a.x, b.y - a.y) + std::hypot(c.x - b.x, c.y - b.y) + std::hypot(d.x - c.x, d.y - c.y);
    // About one segment per 3 pixels of control polygon: 90 pixels give 30 segments. The limits
    // keep short curves round and long ones affordable; a non-finite length gets the minimum.
    const int n = std::isfinite(len) ? int(std::clamp(len / 3, 4.0, 256.0)) : 4;
    std::vector<Point> out;
    out.reserve(std::size_t(n) + 1);
    for (int i = 0; i <= n; ++i) {
        const double t = double(i) / n, u = 1 - t;
        const double k0 = u * u * u, k1 = 3 * u * u * t, k2 = 3 * u * t * t, k3 = t * t * t;
        out.push_back({k0 * a.x + k1 * b.x + k2 * c.x + k3 * d.x, k0 * a.y + k1 * b.y + k2 * c.y + k3 * d.y});
    }
    return out;
}

// Appends an arc to out without clearing it, so callers can chain arcs into one outline. Angles
// are in radians and grow counter-clockwise on a y-down picture, hence the minus before the sine.
// Both end points are included.
void MetafileCanvas::ellipsePoints(double l, double t, double r, double b, double t0, double t1,
                                   std::vector<Point> &out) const
{
    const double cx = (l + r) / 2, cy = (t + b) / 2, rx = std::abs(r - l) / 2, ry = std::abs(b - t) / 2;
    // Segments short enough that the chord strays less than a tenth of a pixel.
    const double rd = std::max(rx, ry) * linearScale();
    // The chord strays by about r * step * step / 8, which this step makes 0.1. A radius of 80
    // pixels gives a step of 0.1 and 63 segments for a full turn. The floor of 0.2 avoids dividing
    // by zero.
    const double step = 2 * std::sqrt(0.2 / std::max(rd, 0.2));
    const double span = t1 - t0;
    const int n = std::isfinite(span / step) ? int(std::clamp(std::ceil(std::abs(span) / step), 4.0, 4096.0)) : 4;
    out.reserve(out.size() + std::size_t(n) + 1);
    for (int i = 0; i <= n; ++i) {
        const double a = t0 + span * i / n;
        out.push_back(map({cx + rx * std::cos(a), cy - ry * std::sin(a)}));
    }
}

void MetafileCanvas::rectangle(double l, double t, double r, double b)
{
    std::vector<Figure> figures{{{map({l, t}), map({r, t}), map({r, b}), map({l, b})}, true}};
    output(std::move(figures), true, true);
}

void MetafileCanvas::ellipse(double l, double t, double r, double b)
{
    Figure f;
    f.closed = true;
    ellipsePoints(l, t, r, b, 0, 2 * kPi, f.points);
    // The full turn ends where it began; the closed flag already joins the ends, so the repeated
    // point goes.
    f.points.pop_back();
    std::vector<Figure> figures{std::move(f)};
    output(std::move(figures), true, true);
}

// Joins four quarter arcs into one closed figure; the straight sides arise between the end of one
// arc and the start of the next. cw and ch are the full width and height of the corner ellipse,
// not its radii.
void MetafileCanvas::roundRect(double l, double t, double r, double b, double cw, double ch)
{
    if (l > r)
        std::swap(l, r);
    if (t > b)
        std::swap(t, b);
    // Capped at the box so that opposite corners cannot overlap: a corner width of 140 in a box
    // 100 wide becomes 100. This relies on the edges being in order.
    cw = std::min(std::abs(cw), r - l);
    ch = std::min(std::abs(ch), b - t);
    Figure f;
    f.closed = true;
    // The arcs run counter-clockwise from the right side: top right, top left, bottom left, bottom
    // right. Another order would make the outline cross itself.
    ellipsePoints(r - cw, t, r, t + ch, 0, kPi / 2, f.points);
    ellipsePoints(l, t, l + cw, t + ch, kPi / 2, kPi, f.points);
    ellipsePoints(l, b - ch, l + cw, b, kPi, 1.5 * kPi, f.points);
    ellipsePoints(r - cw, b - ch, r, b, 1.5 * kPi, 2 * kPi, f.points);
    std::vector<Figure> figures{std::move(f)};
    output(std::move(figures), true, true);
}

// Draws the part of an ellipse between two rays from its centre. Kind 1 closes the arc with a
// straight chord, kind 2 closes it through the centre, kind 3 joins it to the current position,
// and other kinds leave it open. All parameters are read before anything changes, so a truncated
// record throws with the state untouched.
void MetafileCanvas::arcShape(const RecordBytes &p, bool wmf, int kind)
{
    double l, t, r, b, sx, sy, ex, ey;
    if (wmf) {
        // WMF stores the parameters last to first as 16-bit values; EMF has them in order as
        // 32-bit ones.
        ey = p.i16(0), ex = p.i16(2), sy = p.i16(4), sx = p.i16(6);
        b = p.i16(8), r = p.i16(10), t = p.i16(12), l = p.i16(14);
    } else {
        l = p.i32(0), t = p.i32(4), r = p.i32(8), b = p.i32(12);
        sx = p.i32(16), sy = p.i32(20), ex = p.i32(24), ey = p.i32(28);
    }
    // The tiny minimum radii keep a flat box from dividing by zero below.
    const double cx = (l + r) / 2, cy = (t + b) / 2, rx = std::max(std::abs(r - l) / 2, 1e-9),
                 ry = std::max(std::abs(b - t) / 2, 1e-9);
    // Angles on the ellipse's own circle, counted counter-clockwise as the picture shows it.
    const double t0 = std::atan2(-(sy - cy) / ry, (sx - cx) / rx);
    double t1 = std::atan2(-(ey - cy) / ry, (ex - cx) / rx);
    // The sweep must run forward: from 90 degrees to 0 it becomes 90 to 360. Equal angles give the
    // whole ellipse.
    if (t1 <= t0)
        t1 += 2 * kPi;
    Figure f;
    if (kind == 2)
        f.points.push_back(map({cx, cy}));
    ellipsePoints(l, t, r, b, t0, t1, f.points);
    f.closed = kind == 1 || kind == 2;
    if (kind == 3) { // ArcTo: a line from the current position to the arc's start
        // The old position must go in before the next line replaces it with the arc's end.
        f.points.insert(f.points.begin(), map(m_state.current));
        m_state.current = {cx + rx * std::cos(t1), cy - ry * std::sin(t1)};
        if (m_inPath) {
            // In a path the arc continues the open figure rather than adding a separate one, so
            // later lines follow on from its end.
            if (m_path.empty() || m_path.back().closed)
                m_path.push_back({{}, false});
            m_path.back().points.insert(m_path.back().points.end(), f.points.begin(), f.points.end());
            return;
        }
    }
    std::vector<Figure> figures{std::move(f)};
    output(std::move(figures), kind == 1 || kind == 2, true);
}

// The common exit for finished shapes. While a path is being built the figures are only collected,
// and the fill and stroke flags are not used. Otherwise the fill comes first so that the stroke
// lies on top of it; brush style 1 and pen style 5 draw nothing.
void MetafileCanvas::output(std::vector<Figure> figures, bool fill, bool stroke)
{
    if (m_inPath) {
        for (Figure &f : figures)
            m_path.push_back(std::move(f));
        return;
    }
    if (fill && m_state.brush.style != 1)
        fillFigures(figures, m_state.brush);
    if (stroke && m_state.pen.style != 5)
        strokeFigures(figures, m_state.pen);
}

// ---- Drawing ------------------------------------------------------------------------------------

void MetafileCanvas::clipFigure(std::vector<Point> &points) const
{
    // Works on doubles, so fills are cut to the clip before their points become fixed point.
    std::vector<std::pair<double, double>> pts;
    pts.reserve(points.size());
    for (const Point &p : points)
        pts.emplace_back(p.x, p.y);
    clipToRect(pts, m_state.clip);
    points.clear();
    for (const auto &p : pts)
        points.push_back({p.first, p.second});
}

// Fills all the figures as one polygon, so the fill mode decides how they overlap: with the
// alternate mode a figure inside another leaves a hole. Figures with fewer than three points left
// after clipping are dropped.
void MetafileCanvas::fillFigures(const std::vector<Figure> &figures, const MetafileBrush &brush)
{
    if (brush.style == 1)
        return;
    Polygon32 polygon;
    polygon.setFillMode(m_state.fillMode == 2 ? pfWinding : pfAlternate);
    bool first = true;
    for (const Figure &f : figures) {
        std::vector<Point> pts = f.points;
        if (m_state.hasClip)
            clipFigure(pts);
        if (pts.size() < 3)
            continue;
        // A new contour is opened only between figures that were kept, so dropped ones leave no
        // empty contour.
        if (!first)
            polygon.newLine();
        first = false;
        for (const Point &p : pts)
            polygon.add(toFixedPoint(p.x, p.y));
    }
    if (polygon.isEmpty())
        return;
    if (brush.style != 2) {
        polygon.fill(m_target, brush.color);
        return;
    }
    // Hatches: the area's coverage first, then the hatch lines through it.
    if (m_state.bkMode == 2)
        polygon.fill(m_target, m_state.bkColor);
    // The box of the shape, cut to the target, limits the size of the mask and the pixels visited.
    std::int32_t minX = INT32_MAX, minY = INT32_MAX, maxX = INT32_MIN, maxY = INT32_MIN;
    for (const auto &c : polygon.contours())
        for (const FixedPoint &p : c) {
            minX = std::min(minX, p.x), minY = std::min(minY, p.y), maxX = std::max(maxX, p.x),
            maxY = std::max(maxY, p.y);
        }
    const int x0 = std::max(0, int(std::floor(fixedToDouble(minX)))),
              y0 = std::max(0, int(std::floor(fixedToDouble(minY))));
    const int x1 = std::min(m_target.width(), int(std::ceil(fixedToDouble(maxX))) + 1);
    const int y1 = std::min(m_target.height(), int(std::ceil(fixedToDouble(maxY))) + 1);
    if (x1 <= x0 || y1 <= y0)
        return;
    Bitmap32 mask(x1 - x0, y1 - y0);
    mask.setCombineMode(cmMerge);
    // A copy is moved so that mask pixel (0, 0) stands for target pixel (x0, y0).
    Polygon32 shifted = polygon;
    for (auto &c : shifted.contours())
        for (FixedPoint &p : c) {
            p.x -= x0 * kFixedOne;
            p.y -= y0 * kFixedOne;
        }
    shifted.fill(mask, kWhite32);
    // A line every 8 reference pixels, one thick: scale 2 gives 16 and 2. At scale 0.25 the limits
    // raise them to 3 and 1, which keeps gaps between the lines.
    const int spacing = int(std::clamp(std::round(8 * m_refScale), 3.0, 1e6));
    const int thickness = int(std::clamp(std::round(m_refScale), 1.0, 1e6));
    for (int y = 0; y < mask.height(); ++y) {
        const Color32 *row = mask.scanLine(y);
        for (int x = 0; x < mask.width(); ++x) {
            const std::uint32_t cover = alphaOf(row[x]);
            // The pattern is taken from target coordinates, not mask ones, so hatches of
            // neighbouring shapes line up. The coverage carries the shape's soft edge over to the
            // lines.
            if (cover && hatchHit(brush.hatch, x + x0, y + y0, spacing, thickness))
                m_target.combinePixelCoverS(x + x0, y + y0, brush.color, cover);
        }
    }
}

// Strokes by turning each line, or each dash of it, into a filled band. Figures arrive in target
// pixels, so only the pen's width and dash lengths need scaling.
void MetafileCanvas::strokeFigures(const std::vector<Figure> &figures, const MetafilePen &pen)
{
    double width = pen.deviceWidth ? pen.width * m_refScale : pen.width * linearScale();
    // No pen gets thinner than one reference pixel. A NaN width passes through max and is caught
    // by the next test.
    width = std::max(width, m_refScale);
    if (!std::isfinite(width))
        return;
    // A pen wider than the picture covers it whatever its width: kept to that.
    width = std::min(width, std::min(4.0 * std::max(m_target.width(), m_target.height()), 30000.0));
    std::vector<double> dashes;
    // Thin pens measure dashes in reference pixels, wider ones in pen widths. At scale 2, style 1
    // gives 36 on and 12 off for a width of 2, but 30 on and 10 off for a width of 10.
    const bool cosmetic = width <= m_refScale * 1.5;
    const double unit = cosmetic ? m_refScale : width;
    switch (pen.style) {
    case 1:
        dashes = cosmetic ? std::vector<double>{18, 6} : std::vector<double>{3, 1};
        break;
    case 2:
        dashes = cosmetic ? std::vector<double>{3, 3} : std::vector<double>{1, 1};
        break;
    case 3:
        dashes = cosmetic ? std::vector<double>{9, 6, 3, 6} : std::vector<double>{3, 1, 1, 1};
        break;
    case 4:
        dashes = cosmetic ? std::vector<double>{9, 3, 3, 3, 3, 3} : std::vector<double>{3, 1, 1, 1, 1, 1};
        break;
    default:
        break;
    }
    for (double &d : dashes)
        d *= unit;
    const float sharpness = pen.join == 2 ? 0.9f : pen.join == 1 ? 0.0f : 0.5f;
    // The band grows by half the pen's width to each side of the line.
    const std::int32_t delta = std::int32_t(std::lround(width * 0.5 * kFixedOne));

    auto strokeRun = [&](const std::vector<Point> &pts, bool closed) {
        if (pts.size() < 2)
            return;
        Polygon32 line;
        line.setClosed(closed);
        for (const Point &p : pts)
            line.add(toFixedPoint(p.x, p.y));
        Polygon32 band = line.outline().grow(delta, sharpness);
        // Winding fill keeps the band solid where it overlaps itself.
        band.setFillMode(pfWinding);
        // The finished band is clipped, not the line: cutting the line first would put false ends
        // at the clip's edge and lose the part of a wide stroke whose centre lies outside.
        if (m_state.hasClip)
            clipPolygon(band, m_state.clip);
        band.fill(m_target, pen.color);
    };

    for (const Figure &f : figures) {
        if (f.points.size() < 2)
            continue;
        if (dashes.empty()) {
            strokeRun(f.points, f.closed);
            continue;
        }
        // Dashes are drawn as open runs, so a closed figure gets its first point again to have the
        // closing side dashed too.
        std::vector<Point> pts = f.points;
        if (f.closed)
            pts.push_back(pts.front());
        // The pattern starts afresh for each figure. Here left is what remains of the current dash
        // or gap, and run holds the points of the dash so far. Every pattern has an even number of
        // entries, so on stays in step with dash when it wraps.
        std::size_t dash = 0;
        double left = dashes[0];
        bool on = true;
        std::vector<Point> run{pts[0]};
        std::size_t pieces = 0;
        for (std::size_t i = 1; i < pts.size() && pieces < 100000; ++i) {
            Point a = pts[i - 1];
            const Point b = pts[i];
            double seg = std::hypot(b.x - a.x, b.y - a.y);
            // With 30 on and 10 off, a side of 100 strokes 0-30 and 40-70, then starts a dash at
            // 80. It has 10 left at the corner and goes on along the next side. The limit on
            // pieces bounds the work for very long lines.
            while (seg > left && pieces < 100000) {
                // The share is of the rest of the side, since both a and seg move on with each
                // cut.
                const double k = left / seg;
                a = {a.x + (b.x - a.x) * k, a.y + (b.y - a.y) * k};
                seg -= left;
                if (on) {
                    run.push_back(a);
                    strokeRun(run, false);
                }
                run.assign(1, a);
                on = !on;
                dash = (dash + 1) % dashes.size();
                left = dashes[dash];
                ++pieces;
            }
            left -= seg;
            // A dash keeps the corner and bends round it; a gap only moves its start there.
            if (on)
                run.push_back(b);
            else
                run.assign(1, b);
        }
        // Strokes the dash still open at the figure's end.
        if (on)
            strokeRun(run, false);
    }
}

::vellora::Font *MetafileCanvas::fontFor(const LogFont &font)
{
    // Each face and style is looked up in m_fontCache first and acquired only once. Whatever
    // acquireFont returns is kept, null included; if it throws, nothing is stored and the next
    // call tries again.
    const std::string face = font.face.empty() ? "Arial" : font.face;
    const std::uint8_t style = std::uint8_t((font.weight >= 600 ? fsfBold : 0) | (font.italic ? fsfItalic : 0));
    // The style is added as one character, so bold and regular cuts of a face get different keys.
    const std::string key = face + char('0' + style);
    for (const auto &[k, f] : m_fontCache)
        if (k == key)
            return f;
    ::vellora::Font *f = m_fonts.acquireFont(face, style, nullptr);
    m_fontCache.emplace_back(key, f);
    return f;
}

// Draws text as filled outlines: the size comes from the logical height, the start from the
// alignment, then the outlines are turned about the reference point, clipped and filled. Empty or
// overlong text is left out whole.
void MetafileCanvas::drawText(Point logical, const std::u16string &text)
{
    constexpr std::size_t kMaxCharacters = 4096;
    if (text.empty() || text.size() > kMaxCharacters)
        return;
    ::vellora::Font *font = nullptr;
    try {
        font = fontFor(m_state.font);
    } catch (const std::exception &) {
        return; // no usable font on this machine: the text is left out
    }
    if (!font)
        return;
    font->realize();
    // Ascent and descent are in thousandths of the em. With a sum of 1250, a cell height of 20
    // gives an em of 16.
    const double units = std::max(1, font->ascent() + font->descent());
    double height = m_state.font.height;
    if (height == 0)
        height = -16; // the system font's size on the reference screen
    // A negative height is the characters' em; a positive one the whole cell.
    double em = height < 0 ? -height : height * 1000.0 / units;
    em *= linearScale();
    // Letters far larger than the picture cannot be shown; a hostile height must not make
    // the rasteriser walk outlines kilometres long.
    const double largest = 4.0 * std::max(m_target.width(), m_target.height());
    if (!std::isfinite(em) || em < 0.5 || em > largest)
        return;
    const std::uint32_t align = m_state.textAlign;
    // With this bit set the text starts from the current position and the given point is ignored.
    if (align & 1)
        logical = m_state.current;
    const Point ref = map(logical);
    // Written as a negated test so that NaN coordinates are turned away as well.
    if (!(std::abs(ref.x) < 1e7 && std::abs(ref.y) < 1e7))
        return; // far outside any bitmap we draw into
    FontRenderer renderer(*font);
    renderer.size = em;
    double w = 0, h = 0;
    renderer.measureText(text, w, h);
    double x = ref.x, y = ref.y;
    // Centring has both bits set, so it must be tested before the single bit; the vertical flags
    // below work the same way.
    if ((align & 6) == 6)
        x -= w / 2;
    else if (align & 2)
        x -= w;
    if ((align & 24) == 24) {
        // on the baseline already
    } else if (align & 8) {
        // The reference is the bottom of the text, so the baseline rises by the descent: 4 pixels
        // for an em of 16 and a descent of 250.
        y -= em * font->descent() / 1000.0;
    } else {
        y += renderer.ascent();
    }
    Polygon32 polygon;
    polygon.setFillMode(pfWinding);
    renderer.renderText(text, polygon, x, y, 1);
    const double angle = m_state.font.escapement * kPi / 180;
    // Turns the aligned text about the reference point, counter-clockwise on screen: at 90 degrees
    // a point 10 to the right ends up 10 above.
    if (angle != 0) {
        const double c = std::cos(angle), s = std::sin(angle);
        for (auto &contour : polygon.contours())
            for (FixedPoint &p : contour) {
                const double dx = fixedToDouble(p.x) - ref.x, dy = fixedToDouble(p.y) - ref.y;
                p = toFixedPoint(ref.x + dx * c + dy * s, ref.y - dx * s + dy * c);
            }
    }
    // Clipping follows the turn because the clip rectangle is aligned with the target's axes.
    if (m_state.hasClip)
        clipPolygon(polygon, m_state.clip);
    polygon.fill(m_target, m_state.textColor);
}

// Draws part of a bitmap into a rectangle given in target pixels; the source rectangle is in
// bitmap pixels. The info block and the bits come as separate views and are joined into a file
// image in memory for the decoder.
void MetafileCanvas::drawDib(const RecordBytes &info, const RecordBytes &bits, double dl, double dt, double dr,
                             double db, int sx, int sy, int sw, int sh)
{
    if (!info.has(0, 16))
        return;
    // Our bitmap reader takes whole files: the info and bits behind a file header.
    std::vector<std::uint8_t> file(14 + info.size() + bits.size());
    // The pixel offset counts the 14-byte file header and the info block: 40 bytes of info put the
    // bits at 54.
    const std::uint32_t total = std::uint32_t(file.size()), offBits = std::uint32_t(14 + info.size());
    file[0] = 'B';
    file[1] = 'M';
    // Both fields are little-endian: the file size at byte 2, the pixel offset at byte 10.
    for (int i = 0; i < 4; ++i) {
        file[2 + i] = std::uint8_t(total >> (8 * i));
        file[10 + i] = std::uint8_t(offBits >> (8 * i));
    }
    std::copy(info.data(), info.data() + info.size(), file.begin() + 14);
    std::copy(bits.data(), bits.data() + bits.size(), file.begin() + std::ptrdiff_t(offBits));
    Bitmap32 picture;
    try {
        BmpFormat::decode(file.data(), file.size(), picture);
    } catch (const std::exception &) {
        return; // a damaged bitmap is left out
    }
    if (picture.isEmpty())
        return;
    const bool bottomUp = info.i32(8) > 0;
    // A source rectangle that is empty or leaves the picture is replaced by the whole picture. The
    // sums are made in 64 bits so that large values cannot overflow.
    if (sw <= 0 || sh <= 0 || sx < 0 || sy < 0 || sx + std::int64_t(sw) > picture.width() ||
        sy + std::int64_t(sh) > picture.height()) {
        sx = sy = 0;
        sw = picture.width();
        sh = picture.height();
    }
    // For bottom-up bitmaps sy counts from the bottom row: in a height of 100, sy = 10 and sh = 30
    // start at row 60 from the top.
    const int top = bottomUp ? picture.height() - sy - sh : sy;
    if (dl > dr)
        std::swap(dl, dr);
    if (dt > db)
        std::swap(dt, db);
    // Beyond this the rectangle cannot meet any bitmap we draw into.
    constexpr double kFar = 1e7;
    if (!(std::abs(dl) < kFar && std::abs(dr) < kFar && std::abs(dt) < kFar && std::abs(db) < kFar))
        return;
    const PixelRect dst{int(std::lround(dl)), int(std::lround(dt)), int(std::lround(dr)), int(std::lround(db))};
    PixelRect clip = m_target.boundsRect();
    // Rounded outwards, so pixels partly inside the clip are drawn. The clamp comes before the
    // conversion because a huge double does not fit an int.
    if (m_state.hasClip)
        clip = clip.intersected({int(std::clamp(std::floor(m_state.clip[0]), -kFar, kFar)),
                                 int(std::clamp(std::floor(m_state.clip[1]), -kFar, kFar)),
                                 int(std::clamp(std::ceil(m_state.clip[2]), -kFar, kFar)),
                                 int(std::clamp(std::ceil(m_state.clip[3]), -kFar, kFar))});
    if (dst.isEmpty() || clip.isEmpty())
        return;
    // The whole target rectangle is passed with the clip beside it: shrinking the rectangle
    // instead would change the scale of the picture.
    stretchTransfer(m_target, dst, clip, picture, {sx, top, sx + sw, top + sh}, sfLinear, dmBlend,
                    m_target.combineMode(), 255);
}

} // namespace vellora
