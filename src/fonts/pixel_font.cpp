#include "fonts/pixel_font.h"

#include "base/rounding.h"
#include "fonts/font_face_freetype.h"
#include "fonts/text_shaping.h"
#include "fonts/text_shaping_map.h"

#include <algorithm>
#include <array>
#include <limits>

namespace vellora {
namespace {

// Em sizes beyond these are clamped: a hostile height measures and draws at the limit
// instead of failing.
constexpr double kMinEm = 1.0;
constexpr double kMaxEm = 20000.0;

int saturateInt(std::int64_t v)
{
    return int(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

bool mayNeedShaping(std::u16string_view text)
{
    return std::any_of(text.begin(), text.end(), [](char16_t c) { return c >= 0x0590; });
}

} // namespace

struct PixelFont::Impl {
    std::shared_ptr<FreeTypeFace> face;
    std::uint8_t style = 0;
    double em = kMinEm; // pixels per em, a multiple of 1/64
    std::int32_t em64 = 64;
    int ascent = 0; // pixels
    int descent = 0;
    // Whole-pixel advances of the first 256 characters at the current size; -1 unknown.
    std::array<int, 256> latinAdvances{};

    void resize(int height)
    {
        latinAdvances.fill(-1);
        if (!face)
            return;
        const std::int64_t h = height == 0 ? -1 : height;
        const std::int64_t cell = std::int64_t(face->ascent()) + face->descent();
        double size = h < 0 ? double(-h) : (cell > 0 ? double(h) * 1000.0 / double(cell) : double(h));
        size = std::clamp(size, kMinEm, kMaxEm);
        em64 = std::max(64, roundEven32(size * 64.0));
        em = em64 / 64.0;
        ascent = roundEven32Saturated(face->ascent() * em / 1000.0);
        descent = roundEven32Saturated(face->descent() * em / 1000.0);
    }

    int advance(char16_t code)
    {
        if (code < latinAdvances.size() && latinAdvances[code] >= 0)
            return latinAdvances[code];
        const int px = roundEven32Saturated(face->advance(code) * em / 1000.0);
        if (code < latinAdvances.size() && px >= 0)
            latinAdvances[code] = px;
        return px;
    }

    std::int64_t width(std::u16string_view displayText)
    {
        std::int64_t cx = 0;
        for (char16_t c : displayText)
            cx += advance(c);
        return cx;
    }
};

PixelFont::PixelFont() : m_impl(std::make_unique<Impl>()) {}
PixelFont::~PixelFont() = default;

void PixelFont::setFont(std::string_view name, std::uint8_t style, int height)
{
    m_impl->face = openFreeTypeFace(name, style);
    m_impl->style = style;
    setHeight(height);
}

void PixelFont::setHeight(int height)
{
    m_height = height;
    m_impl->resize(height);
}

TextExtent PixelFont::extent(std::u16string_view text) const
{
    if (!m_impl->face)
        return {};
    TextExtent e;
    e.cy = m_impl->ascent + m_impl->descent;
    if (!text.empty())
        e.cx = saturateInt(m_impl->width(mayNeedShaping(text) ? std::u16string_view(shapeForDisplay(text)) : text));
    return e;
}

std::vector<int> PixelFont::caretPositions(std::u16string_view text) const
{
    std::vector<int> positions(text.size() + 1, 0);
    if (!m_impl->face)
        return positions;
    if (!mayNeedShaping(text) || shapeForDisplay(text) == text) {
        std::int64_t x = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            x += m_impl->advance(text[i]);
            positions[i + 1] = saturateInt(x);
        }
        return positions;
    }
    // Shaped or reordered text: every logical character owns the advance of the glyph it
    // became (a lam-alef ligature belongs to its lam, the alef adds nothing), so the
    // boundaries grow in logical order and end at the line's width.
    std::vector<std::uint32_t> source;
    const std::u16string shaped = shapeArabicMapped(text, source);
    std::vector<std::int64_t> owned(text.size(), 0);
    for (std::size_t j = 0; j < shaped.size(); ++j)
        owned[source[j]] += m_impl->advance(shaped[j]);
    const int total = extent(text).cx;
    std::int64_t x = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        x += owned[i];
        positions[i + 1] = std::min(saturateInt(x), total);
    }
    positions.back() = total;
    return positions;
}

void PixelFont::draw(Bitmap32 &target, const PixelRect &box, std::u16string_view text, std::uint32_t rgb) const
{
    Impl &d = *m_impl;
    const PixelRect clip = box.intersected(target.boundsRect());
    if (!d.face || text.empty() || clip.isEmpty())
        return;
    rgb &= 0x00FFFFFFu;
    const std::u16string shaped = mayNeedShaping(text) ? shapeForDisplay(text) : std::u16string(text);
    const std::int64_t baseline = std::int64_t(box.top) + d.ascent;
    // A glyph's ink never starts further than a few ems right of its pen position.
    const std::int64_t reach = std::int64_t(d.em * 4) + 4;
    // Lines whose ink cannot reach the clip vertically only advance the pen (for the bars).
    const bool rowsVisible = baseline + reach >= clip.top && baseline - reach <= clip.bottom;
    std::int64_t pen = box.left;
    for (char16_t code : shaped) {
        const int advance = d.advance(code);
        if (pen - reach > clip.right)
            break;
        if (rowsVisible && pen + reach >= clip.left) {
            bool tooLarge = false;
            const auto image = d.face->glyphImage(code, d.em64, tooLarge);
            if (image) {
                const std::int64_t x0 = pen + image->left;
                const std::int64_t y0 = baseline - image->top;
                const std::int64_t cx0 = std::max<std::int64_t>(x0, clip.left);
                const std::int64_t cx1 = std::min<std::int64_t>(x0 + image->width, clip.right);
                const std::int64_t cy0 = std::max<std::int64_t>(y0, clip.top);
                const std::int64_t cy1 = std::min<std::int64_t>(y0 + image->height, clip.bottom);
                for (std::int64_t y = cy0; y < cy1; ++y) {
                    const std::uint8_t *src = image->coverage.data() + (y - y0) * image->width + (cx0 - x0);
                    addCoverageRow(target.scanLine(int(y)) + cx0, src, int(cx1 - cx0), rgb);
                }
            } else if (tooLarge) {
                // Both lie within a few ems of the clip, which lies inside the bitmap.
                d.face->drawGlyphDirect(code, d.em64, target, clip, int(pen), int(baseline), rgb);
            }
        }
        pen += advance;
    }

    // Underline and strike-out bars run under the whole line, as the face's bars would.
    auto bar = [&](std::int32_t topUnits, std::int32_t bottomUnits) {
        std::int64_t y0 = baseline + roundEven32Saturated(topUnits * d.em / 1000.0);
        std::int64_t y1 = baseline + roundEven32Saturated(bottomUnits * d.em / 1000.0);
        if (y1 <= y0)
            y1 = y0 + 1;
        y0 = std::max<std::int64_t>(y0, clip.top);
        y1 = std::min<std::int64_t>(y1, clip.bottom);
        const std::int64_t x0 = std::max<std::int64_t>(box.left, clip.left);
        const std::int64_t x1 = std::min<std::int64_t>(pen, clip.right);
        for (std::int64_t y = y0; y < y1; ++y) {
            Color32 *row = target.scanLine(int(y));
            for (std::int64_t x = x0; x < x1; ++x)
                row[x] = 0xFF000000u | rgb;
        }
    };
    if (d.style & fsfUnderline)
        bar(d.face->descent() - 105, d.face->descent() - 30);
    if (d.style & fsfStrikeOut)
        bar(d.face->ascent() / -2 + 200, d.face->ascent() / -2 + 255);
}

} // namespace vellora
