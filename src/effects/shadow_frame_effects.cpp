/*
 * Paints a shadow or a frame behind what a bitmap already holds. Settings are kept in document
 * units: adjustMargins turns them into the room the effect needs around the shape, and apply
 * converts them to device pixels for drawing. The shadow hands its numbers to castShadow, while
 * the frame draws a polygon into a scratch bitmap and then merges the shape over it. Setters
 * ignore equal values, and those whose field adjustMargins reads call beforeChange while the old
 * value is still in place.
 */
#include "effects/shadow_frame_effects.h"

#include "base/rounding.h"
#include "effects/pixel_toolkit.h"
#include "gfx/polygon.h"
#include "model/effect_shape.h"
#include "shapes/polygon_shape.h"

#include <algorithm>
#include <cmath>

namespace vellora {

// ---- Shadow ---------------------------------------------------------------------------------

const Effect::Properties &ShadowEffect::propertyTable()
{
    // Built on the first call and chained to the base table, so the inherited properties stay
    // reachable.
    static const Properties table(
        &Effect::propertyTable(),
        {
            prop::recorded<Effect, &ShadowEffect::m_deltaX, &ShadowEffect::setDeltaX>(PropertyType::Float, "DeltaX", 0),
            prop::recorded<Effect, &ShadowEffect::m_deltaY, &ShadowEffect::setDeltaY>(PropertyType::Float, "DeltaY", 0),
            prop::recorded<Effect, &ShadowEffect::m_intensity, &ShadowEffect::setIntensity>(PropertyType::Float,
                                                                                            "Intensity", 0),
            prop::recorded<Effect, &ShadowEffect::m_blur, &ShadowEffect::setBlur>(PropertyType::Float, "Blur", 0),
            prop::recorded<Effect, &ShadowEffect::m_color, &ShadowEffect::setColor>(PropertyType::Color, "Color", 0),
        });
    return table;
}

void ShadowEffect::adjustMargins(Margins &m) const
{
    // std::max(0, NaN) is 0: a value that is not a number reserves nothing.
    const float b = 1.5f * m_blur;
    // The shadow adds to the margins already there, and the offset moves room from one side to the
    // other. With blur 4 and offset 10, b is 6: the left gains max(0, -4) = 0 and the right 16.
    m.left += std::max(0.0f, b - m_deltaX);
    m.right += std::max(0.0f, b + m_deltaX);
    m.top += std::max(0.0f, b - m_deltaY);
    m.bottom += std::max(0.0f, b + m_deltaY);
}

void ShadowEffect::apply(Bitmap32 &bitmap, const RenderInfo &info)
{
    const int w = bitmap.width(), h = bitmap.height();
    if (w <= 0 || h <= 0)
        return;
    // 64-bit values keep dy * w below from overflowing even when a saturated offset meets a wide
    // bitmap.
    const std::int64_t dx = roundEven32Saturated(double(m_deltaX) * info.dpm);
    const std::int64_t dy = roundEven32Saturated(double(m_deltaY) * info.dpm);
    // Both offsets become one shift along the linear cell array: at width 100, dx 3 and dy 2 give
    // 203. Rows are joined end to end, so a cell pushed past the right edge lands at the start of
    // the next row.
    castShadow(bitmap, m_intensity, dx + dy * w, double(m_blur) * info.dpm, colorToColor32(resolveColor(m_color)));
}

void ShadowEffect::setDeltaX(float value)
{
    if (value == m_deltaX)
        return;
    // Must come before the assignment, since adjustMargins reads this field and would otherwise
    // already give the new margins.
    beforeChange();
    recordProperty("DeltaX");
    m_deltaX = value;
    commonChange();
}

void ShadowEffect::setDeltaY(float value)
{
    if (value == m_deltaY)
        return;
    beforeChange();
    recordProperty("DeltaY");
    m_deltaY = value;
    commonChange();
}

void ShadowEffect::setIntensity(float value)
{
    if (value == m_intensity)
        return;
    // adjustMargins does not read the intensity, so no beforeChange is needed here.
    recordProperty("Intensity");
    m_intensity = value;
    commonChange();
}

void ShadowEffect::setBlur(float value)
{
    if (value == m_blur)
        return;
    beforeChange();
    recordProperty("Blur");
    m_blur = value;
    commonChange();
}

void ShadowEffect::setColor(Color value)
{
    if (value == m_color)
        return;
    recordProperty("Color");
    m_color = value;
    commonChange();
}

// ---- Frame ----------------------------------------------------------------------------------

const Effect::Properties &FrameEffect::propertyTable()
{
    // These entries use prop::number, and the frame setters, unlike the shadow's, do not call
    // recordProperty.
    static const Properties table(
        &Effect::propertyTable(),
        {
            prop::number<Effect, &FrameEffect::m_fillAlpha, &FrameEffect::setFillAlpha>(PropertyType::Int, "FillAlpha",
                                                                                        0),
            prop::number<Effect, &FrameEffect::m_fillColor, &FrameEffect::setFillColor>(PropertyType::Color,
                                                                                        "FillColor", 0),
            prop::number<Effect, &FrameEffect::m_frameWidth, &FrameEffect::setFrameWidth>(PropertyType::Float,
                                                                                          "FrameWidth", 0),
            prop::number<Effect, &FrameEffect::m_frameSpacing, &FrameEffect::setFrameSpacing>(PropertyType::Float,
                                                                                              "FrameSpacing", 0),
            prop::number<Effect, &FrameEffect::m_frameRadius, &FrameEffect::setFrameRadius>(PropertyType::Float,
                                                                                            "FrameRadius", 0),
            prop::number<Effect, &FrameEffect::m_frameColor, &FrameEffect::setFrameColor>(PropertyType::Color,
                                                                                          "FrameColor", 0),
        });
    return table;
}

void FrameEffect::adjustMargins(Margins &m) const
{
    // Width 2 and spacing 3 need 5.5. A NaN sum or a strongly negative spacing needs 0. The
    // maximum is taken below instead of a sum, so a margin of 8 stays 8.
    const float need = std::max(0.0f, m_frameWidth + m_frameSpacing + 0.5f);
    m.left = std::max(m.left, need);
    m.top = std::max(m.top, need);
    m.right = std::max(m.right, need);
    m.bottom = std::max(m.bottom, need);
}

void FrameEffect::apply(Bitmap32 &bitmap, const RenderInfo &)
{
    const EffectShape *s = shape();
    if (!s || bitmap.isEmpty())
        return;
    Bitmap32 &back = scratchBitmap(0, bitmap.width(), bitmap.height());
    // scratchBitmap sets cmBlend on every call, so the mode has to be chosen after fetching the
    // bitmap.
    back.setCombineMode(cmMerge);
    const AffineTransform::Matrix &m = s->drawMatrix();
    // Length of the transformed unit x vector, which rotation leaves unchanged: m11 = 3 and m12 =
    // 4 give 5.
    const double scale = std::hypot(m.m11, m.m12);
    const float w = s->docWidth(), h = s->docHeight();
    // At most half the shorter side, measured without the spacing: a 100 by 40 shape limits radius
    // 30 to 20. A NaN passes through std::min and is caught by the next test.
    float r = std::min(m_frameRadius, std::min(w, h) / 2);
    if (!std::isfinite(r) || r < 0)
        r = 0;
    const float sp = std::isfinite(m_frameSpacing) ? m_frameSpacing : 0.0f;
    // The spacing pushes the outline outwards on all four sides: 100 by 50 with spacing 3 runs
    // from (-3, -3) to (103, 53). A negative spacing pulls it inwards.
    Contour outline;
    if (r != 0)
        outline = roundRectContour(-sp, -sp, w + sp, h + sp, r, r, scale);
    else
        outline = {{-sp, -sp}, {w + sp, -sp}, {w + sp, h + sp}, {-sp, h + sp}};
    Polygon32 polygon;
    polygon.setClosed(true);
    polygon.setAntialiased(true);
    polygon.setFillMode(pfAlternate);
    // Points are transformed one by one, so a rotated or sheared shape gets a frame that follows
    // it.
    for (const DocPoint &p : outline)
        polygon.add(toFixedPoint(m.m11 * p.x + m.m21 * p.y + m.dx, m.m12 * p.x + m.m22 * p.y + m.dy));
    if (m_fillAlpha != 0)
        polygon.fill(
            back, withAlpha(colorToColor32(resolveColor(m_fillColor)), std::uint32_t(std::clamp(m_fillAlpha, 0, 255))));
    const Color32 line = colorToColor32(resolveColor(m_frameColor));
    // Half the line width in fixed-point device units: width 2 at scale 3 is 3 pixels, times
    // kFixedOne.
    const double half = double(m_frameWidth) * scale / 2 * kFixedOne;
    if (m_frameWidth > 0 && std::isfinite(half)) {
        // The limit keeps the cast within 32 bits, as converting a larger double would be
        // undefined. Winding fill keeps overlapping parts of the band solid where alternate fill
        // would cut holes.
        Polygon32 band = polygon.outline().grow(std::int32_t(std::min(half, double(INT32_MAX / 2))), 0.5f);
        band.setFillMode(pfWinding);
        band.fill(back, line);
    } else {
        // A width that is zero, negative or not finite still gets a line, drawn along the
        // polygon's edge.
        polygon.drawEdge(back, line);
    }
    // Comes last so that the shape covers both fill and line. The scratch bitmap holds the merged
    // result afterwards, not the bare frame.
    mergeOverBack(bitmap, back);
}

// MovesMargins must be true for exactly the fields FrameEffect::adjustMargins reads.
#define VELLORA_FRAME_SETTER(Name, Field, Type, MovesMargins)                                                          \
    void FrameEffect::Name(Type value)                                                                                 \
    {                                                                                                                  \
        if (value == Field)                                                                                            \
            return;                                                                                                    \
        if (MovesMargins)                                                                                              \
            beforeChange();                                                                                            \
        Field = value;                                                                                                 \
        commonChange();                                                                                                \
    }
// Only width and spacing enter the margins; the radius merely rounds corners inside the same
// rectangle.
VELLORA_FRAME_SETTER(setFillAlpha, m_fillAlpha, std::int32_t, false)
VELLORA_FRAME_SETTER(setFillColor, m_fillColor, Color, false)
VELLORA_FRAME_SETTER(setFrameWidth, m_frameWidth, float, true)
VELLORA_FRAME_SETTER(setFrameSpacing, m_frameSpacing, float, true)
VELLORA_FRAME_SETTER(setFrameRadius, m_frameRadius, float, false)
VELLORA_FRAME_SETTER(setFrameColor, m_frameColor, Color, false)
#undef VELLORA_FRAME_SETTER

} // namespace vellora
