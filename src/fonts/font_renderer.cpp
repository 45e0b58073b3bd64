#include "fonts/font_renderer.h"

#include "base/rounding.h"
#include "fonts/font_manager.h"
#include "fonts/text_shaping.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vellora {

namespace {

constexpr double kEm = 1000.0;
constexpr double kFixed = 65536.0;

// Bars in font units below the baseline (y down), relative to the descent or ascent.
constexpr std::int32_t kUnderlineTop = -105;
constexpr std::int32_t kUnderlineBottom = -30;
constexpr std::int32_t kStrikeOutTop = 200;
constexpr std::int32_t kStrikeOutBottom = 255;

// Subdivision exists so bent text keeps its curves; an edge is never cut into more pieces
// than this, which bounds the points a hostile size or a saturated coordinate can make.
constexpr std::int64_t kMaxPiecesPerEdge = 4096;

// roundEven32Saturated without the library call on the hot path: adding and removing
// 1.5 × 2^52 leaves the value rounded to an integer, ties to even, in the default
// rounding mode. NaN and anything beyond 32 bits take the saturating way.
inline std::int32_t roundFast(double v)
{
    constexpr double kShift = 6755399441055744.0;
    if (v > -2147483648.0 && v < 2147483647.0)
        return std::int32_t((v + kShift) - kShift);
    return roundEven32Saturated(v);
}

// Maps 16.16 font-unit points into 16.16 output units; saturates instead of overflowing.
struct PointMap {
    double f;
    double pen;
    double baseline;
    FixedPoint operator()(double x, double y) const { return {roundFast(x * f + pen), roundFast(y * f + baseline)}; }
};

// Appends one contour, splitting each edge (including the closing one) into pieces of
// about `d` output units when d > 0. The closing return to the first point is not added.
class ContourWriter {
public:
    ContourWriter(Polygon32 &polygon, std::int32_t d) : m_contours(polygon.contours()), m_d(d) {}

    template <typename PointAt>
    void append(std::size_t count, PointAt pointAt)
    {
        auto &out = m_contours.emplace_back();
        out.reserve(count);
        if (m_d <= 0 || count < 2) {
            for (std::size_t i = 0; i < count; ++i)
                out.push_back(pointAt(i));
            return;
        }
        const FixedPoint first = pointAt(0);
        out.push_back(first);
        FixedPoint a = first;
        for (std::size_t i = 1; i <= count; ++i) {
            const bool closing = i == count;
            const FixedPoint b = closing ? first : pointAt(i);
            split(out, a, b);
            if (!closing)
                out.push_back(b);
            a = b;
        }
    }

private:
    void split(std::vector<FixedPoint> &out, FixedPoint a, FixedPoint b) const
    {
        const std::int64_t dx = std::int64_t(b.x) - a.x;
        const std::int64_t dy = std::int64_t(b.y) - a.y;
        double m;
        if (dx == 0)
            m = double(std::llabs(dy));
        else if (dy == 0)
            m = double(std::llabs(dx));
        else
            m = std::nearbyint(std::sqrt(double(dx) * double(dx) + double(dy) * double(dy)));
        const double pieces = std::nearbyint(m / m_d);
        if (!(pieces > 1))
            return;
        const std::int64_t k = std::min<std::int64_t>(std::int64_t(pieces), kMaxPiecesPerEdge);
        // Every inserted point lies between A and B, so it fits in 32 bits.
        for (std::int64_t t = 1; t < k; ++t)
            out.push_back({roundFast(a.x + double(dx * t) / double(k)), roundFast(a.y + double(dy * t) / double(k))});
    }

    std::vector<std::vector<FixedPoint>> &m_contours;
    std::int32_t m_d;
};

// Sign of the shoelace sum over the closed contours of at least three points; 0 when the
// outline has no area.
int outlineWinding(const Polygon32 *outline)
{
    if (!outline)
        return 0;
    double sum = 0;
    for (const auto &c : outline->contours()) {
        if (c.size() < 3)
            continue;
        for (std::size_t i = 0; i < c.size(); ++i) {
            const FixedPoint &p = c[i];
            const FixedPoint &q = c[i + 1 == c.size() ? 0 : i + 1];
            sum += double(p.x) * q.y - double(q.x) * p.y;
        }
    }
    return sum > 0 ? 1 : sum < 0 ? -1 : 0;
}

} // namespace

double FontRenderer::ascent() const { return m_font->ascent() * size / kEm; }

double FontRenderer::lineHeight() const { return (double(m_font->ascent()) + m_font->descent()) * size / kEm; }

std::vector<double> FontRenderer::charPositions(std::u16string_view text) const
{
    const std::u16string shaped = shapeForDisplay(text);
    const double k = size / kEm;
    const double s = characterSpacing * kEm;
    std::vector<double> positions(text.size() + 1);
    double x = 0;
    if (trim && !shaped.empty()) {
        const std::int32_t originX = m_font->glyph(shaped.front()).originX;
        if (originX < 0)
            x = -double(originX) * k;
    }
    for (std::size_t i = 0; i < shaped.size(); ++i) {
        if (i < text.size())
            positions[i] = x;
        x += k * (s + m_font->glyph(shaped[i]).advance);
    }
    // Shaping can only shorten the text (ligatures); the logical positions past the
    // shaped end all sit at the end.
    for (std::size_t i = std::min(shaped.size(), text.size()); i <= text.size(); ++i)
        positions[i] = x;
    return positions;
}

void FontRenderer::measureText(std::u16string_view text, double &width, double &height) const
{
    height = lineHeight();
    const std::u16string shaped = shapeForDisplay(text);
    double units = 0;
    for (char16_t c : shaped)
        units += m_font->glyph(c).advance;
    if (trim && !shaped.empty()) {
        const Glyph &first = m_font->glyph(shaped.front());
        if (first.originX < 0)
            units -= first.originX;
        const Glyph &last = m_font->glyph(shaped.back());
        units += double(last.originX) + last.blackBoxWidth - last.advance;
    }
    if (characterSpacing != 0 && shaped.size() > 1)
        units += double(shaped.size() - 1) * characterSpacing * kEm;
    width = units * size / kEm;
}

void FontRenderer::renderText(std::u16string_view text, Polygon32 &polygon, double x, double y, double scale) const
{
    const std::u16string shaped = shapeForDisplay(text);
    const double f = scale * size / kEm;
    const double s = characterSpacing * kEm;
    PointMap map{f, x * kFixed, y * kFixed};
    const std::int32_t d = roundEven32Saturated(scale * segmentLength * kFixed);
    ContourWriter writer(polygon, d);
    if (placements)
        placements->clear();

    if (trim && !shaped.empty()) {
        const std::int32_t originX = m_font->glyph(shaped.front()).originX;
        if (originX < 0)
            map.pen += -double(originX) * f * kFixed;
    }

    const std::uint8_t style = m_font->style();
    const bool underline = style & fsfUnderline;
    const bool strikeOut = style & fsfStrikeOut;
    // Until a glyph with area decides it, bars are wound as for a negative outline.
    int winding = 0;

    auto addBar = [&](double right, double top, double bottom) {
        const double x1 = right * kFixed;
        const double y0 = top * kFixed;
        const double y1 = bottom * kFixed;
        // Corners clockwise on screen give a positive sum; a negative width mirrors them.
        const bool positive = (winding > 0) == (x1 >= 0);
        const double xs[4] = {0, positive ? x1 : 0, x1, positive ? 0 : x1};
        const double ys[4] = {y0, positive ? y0 : y1, y1, positive ? y1 : y0};
        writer.append(4, [&](std::size_t i) { return map(xs[i], ys[i]); });
    };

    // Bar edges in font units, in doubles: metrics read from a file may sit at the
    // 32-bit limits.
    const double descent = m_font->descent();
    const double strikeOutBase = m_font->ascent() / -2;
    for (char16_t c : shaped) {
        const Glyph &g = m_font->glyph(c);
        GlyphPlacement *placement = nullptr;
        if (placements) {
            placement = &placements->emplace_back();
            placement->left = roundEven32Saturated(map.pen);
            placement->right = roundEven32Saturated(double(g.blackBoxWidth) * f * kFixed + map.pen);
            placement->firstContour = int(polygon.contours().size());
            placement->contourCount = g.outline ? int(g.outline->contours().size()) : 0;
        }
        if (g.outline) {
            for (const auto &contour : g.outline->contours())
                writer.append(contour.size(), [&](std::size_t i) { return map(contour[i].x, contour[i].y); });
        }
        if (underline || strikeOut) {
            if (winding == 0)
                winding = outlineWinding(g.outline.get());
            const double right = double(g.advance) + s;
            if (underline)
                addBar(right, descent + kUnderlineTop, descent + kUnderlineBottom);
            if (strikeOut)
                addBar(right, strikeOutBase + kStrikeOutTop, strikeOutBase + kStrikeOutBottom);
            if (placement)
                placement->contourCount += int(underline) + int(strikeOut);
        }
        map.pen += (double(g.advance) + s) * kFixed * f;
    }
}

} // namespace vellora
