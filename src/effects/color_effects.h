#pragma once

#include "color/proof_transform.h"
#include "model/effect.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace vellora {

class EffectShape;

// Three 256-entry tables applied to red, green and blue of every visible pixel.
class ColorLUTEffect : public Effect {
public:
    ColorLUTEffect();
    std::string_view className() const override { return "TdtpColorLUTEffect"; }
    void apply(Bitmap32 &bitmap, const RenderInfo &info) override;

    const std::array<std::uint8_t, 256> &redTable() const { return m_red; }
    const std::array<std::uint8_t, 256> &greenTable() const { return m_green; }
    const std::array<std::uint8_t, 256> &blueTable() const { return m_blue; }

protected:
    std::array<std::uint8_t, 256> m_red, m_green, m_blue;
};

class BrightContrEffect final : public ColorLUTEffect {
public:
    std::string_view className() const override { return "TdtpBrightContrEffect"; }
    std::string displayName() const override { return "Brightness/Contrast"; }
    const Properties &properties() const override { return propertyTable(); }
    static const Properties &propertyTable();
    void update() override;

    float brightness() const { return m_brightness; }
    void setBrightness(float value);
    float contrast() const { return m_contrast; }
    void setContrast(float value);

private:
    float m_brightness = 0;
    float m_contrast = 1;
};

// Calls a colour function for every visible pixel; alpha 0 pixels are left as they are.
class ColorFunctionEffect : public Effect {
public:
    std::string_view className() const override { return "TdtpColorFunctionEffect"; }
    void apply(Bitmap32 &bitmap, const RenderInfo &info) override;
    virtual Color32 colorFunction(Color32 pixel) const { return pixel; }
};

class HSLAdjustEffect final : public ColorFunctionEffect {
public:
    std::string_view className() const override { return "TdtpHSLAdjustEffect"; }
    std::string displayName() const override { return "HSL Adjustment"; }
    const Properties &properties() const override { return propertyTable(); }
    static const Properties &propertyTable();
    void apply(Bitmap32 &bitmap, const RenderInfo &info) override;
    void update() override;
    Color32 colorFunction(Color32 pixel) const override;

    float hue() const { return m_hue; }
    void setHue(float value);
    float saturation() const { return m_saturation; }
    void setSaturation(float value);
    float lightness() const { return m_lightness; }
    void setLightness(float value);

private:
    float m_hue = 0;
    float m_lightness = 0;
    float m_saturation = 0;
    // The shifts as the pixel function uses them: finite, the hue within (-1, 1].
    double m_hueShift = 0, m_satShift = 0, m_lightShift = 0;
};

class SepiaEffect final : public ColorFunctionEffect {
public:
    std::string_view className() const override { return "TdtpSepiaEffect"; }
    const Properties &properties() const override { return propertyTable(); }
    static const Properties &propertyTable();
    void apply(Bitmap32 &bitmap, const RenderInfo &info) override;
    Color32 colorFunction(Color32 pixel) const override;

    std::int32_t depth() const { return m_depth; }
    void setDepth(std::int32_t value);

private:
    std::int32_t m_depth = 35;
};

// Calls a row function for every row, whatever the alpha of its pixels.
class CmykFunctionEffect : public Effect {
public:
    std::string_view className() const override { return "TdtpCmykFunctionEffect"; }
    void apply(Bitmap32 &bitmap, const RenderInfo &info) override;
    virtual void rowFunction(Bitmap32 &bitmap, int row);
};

// The soft-proof: every row goes from the RGB profile through the CMYK profile back to the
// RGB profile, so the shape shows the colours the print can hold.
class CMYKEffect final : public CmykFunctionEffect {
public:
    std::string_view className() const override { return "TdtpCMYKEffect"; }
    std::string stateText() const override;
    const Properties &properties() const override { return propertyTable(); }
    static const Properties &propertyTable();
    void apply(Bitmap32 &bitmap, const RenderInfo &info) override;
    void rowFunction(Bitmap32 &bitmap, int row) override;
    // Rebuilds the transform (from the cache of built ones) for the current parameters.
    void update() override;

    const std::string &intent() const { return m_intent; }
    void setIntent(std::string_view value);
    const std::string &sourceProfile() const { return m_sourceProfile; }
    void setSourceProfile(std::string_view value);
    const std::string &destinationProfile() const { return m_destinationProfile; }
    void setDestinationProfile(std::string_view value);
    bool blackPointCompensation() const { return m_blackPointCompensation; }
    void setBlackPointCompensation(bool value);

    // Whether the three texts are set and a transform exists for them.
    bool hasTransform() const { return m_transform != nullptr; }
    // The settings the texts stand for; false when they are empty or the intent is not a
    // number.
    bool settings(ProofSettings &out) const;

private:
    std::string m_intent = "0";
    std::string m_sourceProfile;
    std::string m_destinationProfile;
    bool m_blackPointCompensation = false;
    std::shared_ptr<const ProofTransform> m_transform;
};

// Measures the shape and puts one brightness/contrast effect at index 0 that stretches
// its 2 % and 98 % levels towards full scale; every other brightness/contrast effect is
// removed. False (with the old ones removed) when the shape has one uniform level.
bool autoLevels(EffectShape &shape);

} // namespace vellora
