#include "shapes/text/text_shape.h"

#include "base/rounding.h"
#include "fonts/font_face.h"
#include "fonts/pixel_font.h"

#include <algorithm>
#include <cmath>

namespace vellora {

namespace {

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

TextExtent fitFontToBox(PixelFont &font, std::u16string_view text, double boxWidth, double boxHeight)
{
    auto measure = [&](int h) {
        font.setHeight(h);
        return font.extent(text);
    };
    auto overflows = [&](const TextExtent &e) { return boxWidth < e.cx || boxHeight < e.cy; };
    auto inside = [&](const TextExtent &e) { return boxWidth > e.cx && boxHeight > e.cy; };
    const int start = std::clamp(font.height(), -kMaxFitHeight, kMaxFitHeight);
    const int magnitude = std::abs(start);
    const TextExtent first = measure(start);
    // Past the first step every height is a character height, and a character height's
    // extent never shrinks as it grows (whole-pixel advances, ascent and descent of an em
    // scaled linearly). So each one-pixel walk stops where a bisection over character
    // heights lands, and a few measurements stand in for up to kMaxFitHeight of them.
    // The shrinking walk from a height of that magnitude stops at the largest character
    // height below it that does not overflow, or at 0 (then lo stays 0).
    auto shrinkBelow = [&](int limit) {
        int lo = 0, hi = limit;
        while (hi - lo > 1) {
            const int mid = lo + (hi - lo) / 2;
            (overflows(measure(-mid)) ? hi : lo) = mid;
        }
        return -lo;
    };
    int height = start;
    if (overflows(first)) {
        height = shrinkBelow(magnitude);
    } else if (inside(first)) {
        // The walk passes the start and every larger character height still inside and
        // steps back from the first one that is not: the start itself when its next height
        // is not inside. Gallop up to a height that is not, then bisect.
        int lo = magnitude, hi = magnitude, step = 1;
        for (;;) {
            hi = lo + step;
            if (hi > kMaxFitHeight) {
                hi = kMaxFitHeight + 1;
                break;
            }
            if (!inside(measure(-hi)))
                break;
            lo = hi;
            step *= 2;
        }
        while (hi - lo > 1) {
            const int mid = lo + (hi - lo) / 2;
            (inside(measure(-mid)) ? lo : hi) = mid;
        }
        height = -lo;
        // Stepping back from a cell-height start whose first step up already left the box
        // lands on the character height of the same number, which was never measured and
        // is larger than the cell height that fitted. Where it overflows, the walk shrinks
        // on as from a start that overflows: a line is never drawn clipped.
        if (lo == magnitude && start > 0 && overflows(measure(height)))
            height = shrinkBelow(lo);
    }
    return measure(height);
}

int TextShape::startHeight(double dpm) const
{
    return std::clamp(roundEven32Saturated(double(fontHeight()) * dpm), 0, kMaxFitHeight);
}

bool TextShape::fitFont(PixelFont &font, const TextSpan &span, double dpm, double &slack) const
{
    slack = 0;
    const double bw = double(span.width) * dpm, bh = double(span.height) * dpm;
    if (!std::isfinite(bw) || !std::isfinite(bh))
        return false;
    const TextExtent e = fitFontToBox(font, spanText(span), bw, bh);
    double s = (bw - e.cx) / dpm;
    if (alignment() == taLeft)
        s = 0;
    else if (alignment() == taCenter)
        s /= 2;
    slack = s;
    return true;
}

void TextShape::paint(Bitmap32 &bitmap, const RenderInfo &info)
{
    const std::uint32_t rgb = colorToColor32(resolveColor(fontColor()), 0) & 0x00FFFFFFu;
    bitmap.clear(rgb);
    const double dpm = info.dpm;
    if (!(dpm > 0) || !std::isfinite(dpm))
        return;
    // A cell height to begin with; each line's fit then starts where the previous one ended.
    if (!selectFont(*m_drawFont, m_drawFontName, m_drawFontStyle, m_drawFontUsable, startHeight(dpm)))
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
        if (!fitFont(font, span, dpm, s))
            continue;
        const auto [l, t] = toPixel(span.x + s, span.y);
        const auto [r, b] = toPixel(span.x + s + span.width, span.y + span.height);
        font.draw(bitmap, PixelRect{l, t, r, b}, spanText(span), rgb);
    }
}

void TextShape::prepareCaretFont(double dpm)
{
    // The caret's fit begins at a character height, where drawing begins at a cell height;
    // the lines then carry the height on from one to the next as drawing does.
    const int h = std::isfinite(dpm) && dpm > 0 ? startHeight(dpm) : 0;
    selectFont(*m_drawFont, m_drawFontName, m_drawFontStyle, m_drawFontUsable, -h);
}

void TextShape::computeSpanPositions(const TextSpan &span, double dpm, std::vector<double> &out)
{
    out.assign(std::size_t(std::max(span.charCount, 0)) + 1, 0.0);
    if (!m_drawFontUsable || !(dpm > 0))
        return;
    PixelFont &font = *m_drawFont;
    double s = 0;
    if (!fitFont(font, span, dpm, s))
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
