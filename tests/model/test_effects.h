/*
 * Provides two small effects with easily observed results, and the function that registers them
 * for tests. One paints from a value cached by update(), so a missed update() shows up as a wrong
 * colour; the other keeps a pixel it could read. Call counts and pixels stay in public fields for
 * a test to inspect.
 */
#pragma once

#include "base/number_text.h"
#include "model/effect.h"
#include "model/xml.h"

#include <string>

namespace vellora::test {

// Paints the whole working bitmap with a colour taken from a table that only update()
// builds, and reserves a margin; optionally lists one storage entry.
class FillTestEffect : public Effect {
public:
    std::string_view className() const override { return "TdtpFillTestEffect"; }
    void apply(Bitmap32 &bitmap, const RenderInfo &) override { bitmap.clear(m_table); }
    void update() override
    {
        ++updates;
        m_table = color;
    }
    void adjustMargins(Margins &m) const override
    {
        // Adds to what is already there: with margin 3, a left of 2 becomes 5.
        m.left += margin;
        m.right += margin;
    }
    void listStreams(std::vector<std::string> &names) const override
    {
        if (!stream.empty())
            names.push_back(stream);
    }
    const Properties &properties() const override
    {
        // Built on the first call and shared by all instances, since the entries name class
        // members, not one object's values.
        static const Properties table(
            &Effect::propertyTable(),
            {
                prop::recorded<Effect, &FillTestEffect::color, &FillTestEffect::setColor>(PropertyType::Hex, "Color", 0,
                                                                                          8),
                prop::number<Effect, &FillTestEffect::margin>(PropertyType::Float, "Margin", 0),
                prop::text<Effect, &FillTestEffect::stream>("Stream", "", false),
            });
        return table;
    }
    void setColor(Color32 value)
    {
        if (value == color)
            return;
        // Recorded while color still holds the old value.
        recordProperty("Color");
        color = value;
        commonChange();
    }

    Color32 color = 0;
    float margin = 0;
    std::string stream;
    int updates = 0;

private:
    // Holds 0 until the first update(); a direct write to color reaches apply() only after the
    // next one.
    Color32 m_table = 0;
};

// Remembers the first pixel of the bitmap it may read.
class PeekTestEffect : public Effect {
public:
    std::string_view className() const override { return "TdtpPeekTestEffect"; }
    void apply(Bitmap32 &bitmap, const RenderInfo &) override { seen = sourceBitmap(bitmap).scanLine(0)[0]; }
    Color32 seen = 0;
};

inline void registerTestEffects()
{
    registerEffectClass<FillTestEffect>(true);
    registerEffectClass<PeekTestEffect>(false);
}

} // namespace vellora::test
