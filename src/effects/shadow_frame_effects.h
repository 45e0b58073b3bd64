/*
 * Holds the settings of two drawing effects, a shadow and a frame, and hooks each into the Effect
 * interface. Settings are read inline but written through setters defined out of line, so a change
 * has one place to go through. Each class overrides apply, which receives the bitmap to work on,
 * and adjustMargins, which receives margins it can change. The two classes share no state with
 * each other.
 */
#pragma once

#include "model/effect.h"
#include "model/value_types.h"

namespace vellora {

// A soft, offset, coloured copy of the shape's silhouette behind it.
class ShadowEffect final : public Effect {
public:
    std::string_view className() const override { return "TdtpShadowEffect"; }
    const Properties &properties() const override { return propertyTable(); }
    // Static so that the table can be had without an object; the virtual properties() returns this
    // same one.
    static const Properties &propertyTable();
    void apply(Bitmap32 &bitmap, const RenderInfo &info) override;
    void adjustMargins(Margins &margins) const override;

    float deltaX() const { return m_deltaX; }
    void setDeltaX(float value);
    float deltaY() const { return m_deltaY; }
    void setDeltaY(float value);
    float intensity() const { return m_intensity; }
    void setIntensity(float value);
    float blur() const { return m_blur; }
    void setBlur(float value);
    Color color() const { return m_color; }
    void setColor(Color value);

private:
    float m_deltaX = 0.4f;
    float m_deltaY = 0.4f;
    float m_intensity = 0.7f;
    float m_blur = 0.4f;
    Color m_color = rgbColor(0, 0, 0);
};

// A rectangle or rounded rectangle around the shape's box, optionally filled, behind it.
class FrameEffect final : public Effect {
public:
    std::string_view className() const override { return "TdtpFrameEffect"; }
    const Properties &properties() const override { return propertyTable(); }
    static const Properties &propertyTable();
    void apply(Bitmap32 &bitmap, const RenderInfo &info) override;
    void adjustMargins(Margins &margins) const override;

    std::int32_t fillAlpha() const { return m_fillAlpha; }
    void setFillAlpha(std::int32_t value);
    Color fillColor() const { return m_fillColor; }
    void setFillColor(Color value);
    float frameWidth() const { return m_frameWidth; }
    void setFrameWidth(float value);
    float frameSpacing() const { return m_frameSpacing; }
    void setFrameSpacing(float value);
    float frameRadius() const { return m_frameRadius; }
    void setFrameRadius(float value);
    Color frameColor() const { return m_frameColor; }
    void setFrameColor(Color value);

private:
    // The fill's alpha is kept apart from its colour, as a plain integer that starts at 255.
    std::int32_t m_fillAlpha = 255;
    Color m_fillColor = rgbColor(255, 255, 255);
    float m_frameWidth = 1;
    float m_frameRadius = 0;
    float m_frameSpacing = 2;
    Color m_frameColor = rgbColor(0, 0, 0);
};

} // namespace vellora
