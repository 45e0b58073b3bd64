/*
 * Measures and draws a text of several lines with glyph outlines from the document's font manager.
 * The memo holds one font, taken when it gets a document, is laid out or has been loaded, and
 * gives it back before changing documents. Measuring, caret positions and painting go through the
 * same renderer settings, so the letters land where the layout placed them. A null font turns
 * these into no-ops or zero sizes.
 */
#include "shapes/text/polygon_memo.h"

#include "base/rounding.h"
#include "fonts/font_manager.h"
#include "fonts/font_renderer.h"
#include "model/shape_host.h"

#include <cmath>

namespace vellora {

PolygonMemo::PolygonMemo()
{
    setMultiLine(true);
    setForceCache(false);
}

// Runs while the base part still exists, so the document can still be asked for its font manager.
PolygonMemo::~PolygonMemo() { releaseFont(); }

void PolygonMemo::acquireFont()
{
    FontManager *manager = document() ? document()->fontManager() : nullptr;
    if (!manager) {
        m_font = nullptr;
        return;
    }
    try {
        m_font = manager->acquireFont(fontName(), fontStyle(), m_font);
    } catch (const FontError &) {
        m_font = nullptr; // no usable typeface at all: the memo draws nothing
    }
}

void PolygonMemo::releaseFont()
{
    if (m_font && document() && document()->fontManager())
        document()->fontManager()->releaseFont(m_font);
    m_font = nullptr;
}

void PolygonMemo::setDocument(ShapeHost *host)
{
    if (host == document())
        return;
    // The font has to go back before the base call, because releaseFont() finds the manager
    // through document().
    releaseFont();
    TextBaseShape::setDocument(host);
    acquireFont();
    fontArrived();
}

void PolygonMemo::afterLoad()
{
    TextBaseShape::afterLoad();
    acquireFont();
    fontArrived();
}

void PolygonMemo::fontArrived()
{
    // A memo read before it had a document measured nothing: its stored lines get their
    // places now, and one filed without lines is laid out.
    if (!m_font)
        return;
    if (m_spans.empty() && !text().empty())
        updateLayout();
    else
        positionSpans();
    markCacheStale();
}

void PolygonMemo::relayout()
{
    // Font name or style may have changed, so the font is renewed before the base layout measures
    // with it.
    acquireFont();
    TextBaseShape::relayout();
}

FontRenderer PolygonMemo::renderer() const
{
    // Reads through m_font without a test; callers check for null first.
    FontRenderer r(*m_font);
    r.trim = true;
    r.size = fontHeight();
    r.characterSpacing = characterSpacing();
    return r;
}

float PolygonMemo::linePitch() const
{
    return m_font ? float(renderer().lineHeight()) : 0.0f;
}

void PolygonMemo::measureRun(int charPos, int count, float &height, float &width)
{
    height = width = 0;
    if (!m_font)
        return;
    FontRenderer r = renderer();
    double w = 0, h = 0;
    TextSpan s;
    s.charPos = charPos;
    s.charCount = count;
    try {
        // An empty run is measured as a "W", so that a blank line still gets a height.
        r.measureText(count == 0 ? std::u16string(u"W") : spanText(s), w, h);
    } catch (const FontError &) {
        return; // a letter the embedded font lacks and no typeface to make it from
    }
    width = float(w);
    height = float(h);
}

void PolygonMemo::paint(Bitmap32 &bitmap, const RenderInfo &)
{
    if (!m_font)
        return;
    const AffineTransform::Matrix &m = drawMatrix();
    // The letters are scaled by m11 alone, while their starting point goes through the full
    // matrix.
    const double k = m.m11;
    FontRenderer r = renderer();
    const double ascent = r.ascent();
    // The spans collect in one polygon, so outline and fill are done once for the whole memo.
    Polygon32 polygon;
    polygon.setFillMode(pfWinding);
    polygon.setAntialiased(true);
    try {
        for (const TextSpan &span : m_spans) {
            if (span.charCount <= 0)
                continue;
            // Span positions are the top of a line, but the renderer wants the baseline, which
            // lies one ascent lower.
            const double x = span.x, y = span.y + ascent;
            r.renderText(spanText(span), polygon, m.m11 * x + m.m21 * y + m.dx, m.m12 * x + m.m22 * y + m.dy, k);
        }
    } catch (const FontError &) {
        return; // this draw stops: a letter is missing and no typeface can make it
    }
    if (polygon.isEmpty())
        return;
    if (fontUseOutline() && fontOutlineWidth() > 0) {
        const std::int32_t delta = roundEven32Saturated(double(fontOutlineWidth()) * k * 0.5 * kFixedOne);
        polygon.outline().grow(delta, 0.99f).fill(bitmap, colorToColor32(resolveColor(fontOutlineColor()), 255));
    }
    polygon.fill(bitmap, colorToColor32(resolveColor(fontColor()), 255));
}

void PolygonMemo::computeSpanPositions(const TextSpan &span, double, std::vector<double> &out)
{
    // One entry more than characters, for the caret after the last. Entries the font gives no
    // position for stay 0.
    out.assign(std::size_t(std::max(span.charCount, 0)) + 1, 0.0);
    if (!m_font)
        return;
    FontRenderer r = renderer();
    std::vector<double> p;
    try {
        p = r.charPositions(spanText(span));
    } catch (const FontError &) {
        return;
    }
    for (std::size_t i = 0; i < out.size() && i < p.size(); ++i)
        out[i] = p[i];
}

} // namespace vellora
