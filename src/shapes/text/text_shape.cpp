#include "shapes/text/text_shape.h"

#include "base/rounding.h"
#include "fonts/font_face.h"
#include "fonts/pixel_font.h"

#include <algorithm>
#include <cmath>

namespace vellora {

namespace {

// Text output never asks for more than this; a hostile font height cannot make the fit
// search run away.
constexpr int kMaxFitHeight = 20000;

// The measuring raster's font: one per thread, only text measuring uses it. It remembers
// what it was last set to, so a layout pass selects its typeface once.
struct MeasuringFont {
    PixelFont font;
    std::string name;
    std::uint8_t style = 0;
    int height = 0;
    bool usable = false;
};

MeasuringFont &measuringFont()
{
    thread_local MeasuringFont font;
    return font;
}

} // namespace

TextShape::TextShape() : m_drawFont(std::make_unique<PixelFont>()) { setForceCache(true); }

TextShape::~TextShape() = default;

bool TextShape::selectFont(PixelFont &font, std::string &name, std::uint8_t &style, bool &usable, int height) const
{
    if (!usable || name != fontName() || style != fontStyle()) {
        name = fontName();
        style = fontStyle();
        try {
            font.setFont(name, style, height);
            usable = true;
        } catch (const FontError &) {
            usable = false; // no typeface at all on this machine: the text measures and draws nothing
        }
    } else if (font.height() != height) {
        font.setHeight(height);
    }
    return usable;
}

void TextShape::prepareMeasureFont()
{
    const int h = std::clamp(roundEven32Saturated(double(fontHeight()) * kMeasureDpm), 1, kMaxFitHeight);
    MeasuringFont &m = measuringFont();
    selectFont(m.font, m.name, m.style, m.usable, -h);
}

void TextShape::measureRun(int charPos, int count, float &height, float &width)
{
    prepareMeasureFont();
    height = width = 0;
    if (!measuringFont().usable)
        return;
    PixelFont &font = measuringFont().font;
    TextExtent e;
    if (count == 0) {
        e = font.extent(u"W");
    } else {
        TextSpan s;
        s.charPos = charPos;
        s.charCount = count;
        e = font.extent(spanText(s));
    }
    width = float(e.cx / kMeasureDpm);
    height = float(e.cy / kMeasureDpm);
}

int TextShape::fitFont(PixelFont &font, const TextSpan &span, double dpm, double &slack) const
{
    slack = 0;
    const std::u16string text = spanText(span);
    const double bw = double(span.width) * dpm, bh = double(span.height) * dpm;
    if (!(bw > 0) || !(bh > 0) || !std::isfinite(bw) || !std::isfinite(bh))
        return 0;
    auto measure = [&](int h) {
        font.setHeight(h);
        return font.extent(text);
    };
    auto fitsLoosely = [&](int h) {
        const TextExtent e = measure(h);
        return !(bw < e.cx || bh < e.cy);
    };
    auto fitsStrictly = [&](int h) {
        const TextExtent e = measure(h);
        return bw > e.cx && bh > e.cy;
    };
    int h = std::clamp(roundEven32Saturated(double(fontHeight()) * dpm), 1, kMaxFitHeight);
    const TextExtent first = measure(h);
    // Extents grow with the height, so searching gives the height a one-pixel walk would
    // stop at, without walking.
    if (first.cx > bw || first.cy > bh) {
        if (!fitsLoosely(1))
            return 0;       // not even one pixel fits: draw nothing
        int lo = 1, hi = h; // lo fits, hi does not
        while (hi - lo > 1) {
            const int mid = lo + (hi - lo) / 2;
            (fitsLoosely(mid) ? lo : hi) = mid;
        }
        h = lo;
    } else if (first.cx < bw && first.cy < bh) {
        int lo = h, step = 1, hi = h;
        for (;;) { // gallop to a height that does not fit
            hi = int(std::min<std::int64_t>(std::int64_t(lo) + step, kMaxFitHeight + 1));
            if (hi > kMaxFitHeight || !fitsStrictly(hi))
                break;
            lo = hi;
            step *= 2;
        }
        while (hi - lo > 1) {
            const int mid = lo + (hi - lo) / 2;
            (fitsStrictly(mid) ? lo : hi) = mid;
        }
        h = lo;
    }
    const TextExtent e = measure(h);
    double s = (bw - e.cx) / dpm;
    if (alignment() == taLeft)
        s = 0;
    else if (alignment() == taCenter)
        s /= 2;
    slack = s;
    return h;
}

void TextShape::paint(Bitmap32 &bitmap, const RenderInfo &info)
{
    const std::uint32_t rgb = colorToColor32(resolveColor(fontColor()), 0) & 0x00FFFFFFu;
    bitmap.clear(rgb);
    const double dpm = info.dpm;
    if (!(dpm > 0) || !std::isfinite(dpm))
        return;
    if (!selectFont(*m_drawFont, m_drawFontName, m_drawFontStyle, m_drawFontUsable, 1))
        return;
    PixelFont &font = *m_drawFont;
    const AffineTransform::Matrix &m = drawMatrix();
    auto toPixel = [&](double x, double y) {
        return std::pair{roundEven32Saturated(m.m11 * x + m.m21 * y + m.dx),
                         roundEven32Saturated(m.m12 * x + m.m22 * y + m.dy)};
    };
    for (const TextSpan &span : m_spans) {
        if (span.charCount <= 0)
            continue;
        double s = 0;
        if (fitFont(font, span, dpm, s) == 0)
            continue;
        const auto [l, t] = toPixel(span.x + s, span.y);
        const auto [r, b] = toPixel(span.x + s + span.width, span.y + span.height);
        font.draw(bitmap, PixelRect{l, t, r, b}, spanText(span), rgb);
    }
}

void TextShape::computeSpanPositions(const TextSpan &span, double dpm, std::vector<double> &out)
{
    out.assign(std::size_t(std::max(span.charCount, 0)) + 1, 0.0);
    if (!selectFont(*m_drawFont, m_drawFontName, m_drawFontStyle, m_drawFontUsable, 1))
        return;
    PixelFont &font = *m_drawFont;
    double s = 0;
    if (fitFont(font, span, dpm, s) == 0)
        return;
    const std::vector<int> px = font.caretPositions(spanText(span));
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = s + (i < px.size() ? px[i] : (px.empty() ? 0 : px.back())) / dpm;
}

// ---- Memo --------------------------------------------------------------------------------------

MemoShape::MemoShape()
{
    setMultiLine(true);
    setScaleFontOnResize(false);
}

std::vector<std::u16string> MemoShape::lines() const
{
    std::vector<std::u16string> out;
    for (auto [start, length] : splitParagraphs(text()))
        out.push_back(text().substr(std::size_t(start), std::size_t(length)));
    return out;
}

void MemoShape::setLines(const std::vector<std::u16string> &lines)
{
    std::u16string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            joined += u"\r\n";
        joined += lines[i];
    }
    setText(joined);
}

} // namespace vellora
