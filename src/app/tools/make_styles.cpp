// Writes the shipped effect styles: each ".vls" with a ".jpg" preview of a sample shape
// wearing it, in one folder per category.
#include "app/builtins.h"
#include "edit/effect_list.h"
#include "effects/color_effects.h"
#include "effects/gradient_effect.h"
#include "effects/shadow_frame_effects.h"
#include "gfx/blend.h"
#include "raster/image_filer.h"
#include "shapes/polygon_shape_kinds.h"

#include <exception>
#include <filesystem>
#include <functional>
#include <iostream>

namespace {

using namespace vellora;
namespace fs = std::filesystem;

// One shipped style: category becomes the folder, name the stem of both files, and build puts the
// effects on a shape handed to it.
struct Style {
    const char *category;
    const char *name;
    std::function<void(EffectShape &)> build;
};

ShadowEffect &shadow(EffectShape &s, float dx, float dy, float blur, float intensity, Color color = rgbColor(0, 0, 0))
{
    // The cast is unchecked, so the class name must be that of the type cast to. The same holds
    // for every other addEffectOfClass call here.
    auto &e = static_cast<ShadowEffect &>(*s.addEffectOfClass("TdtpShadowEffect", true));
    e.setDeltaX(dx);
    e.setDeltaY(dy);
    e.setBlur(blur);
    e.setIntensity(intensity);
    e.setColor(color);
    return e;
}

// Returns the new effect so that a style can set more on it, as "Mat panel" does with the fill.
FrameEffect &frame(EffectShape &s, float width, float spacing, float radius, Color color)
{
    auto &e = static_cast<FrameEffect &>(*s.addEffectOfClass("TdtpFrameEffect", true));
    e.setFrameWidth(width);
    e.setFrameSpacing(spacing);
    e.setFrameRadius(radius);
    e.setFrameColor(color);
    return e;
}

// Sets the direction only; the two helpers below start from it and choose where the colours come
// from.
GradientEffect &gradient(EffectShape &s, int direction)
{
    auto &e = static_cast<GradientEffect &>(*s.addEffectOfClass("TdtpGradientEffect", true));
    e.setDirection(direction);
    return e;
}

GradientEffect &presetGradient(EffectShape &s, int preset, int direction)
{
    auto &e = gradient(s, direction);
    // Palette method 1 goes with a preset number, while twoColours uses method 0 with its two
    // colours.
    e.setPaletteMethod(1);
    e.setPreset(preset);
    return e;
}

// The colours are Color32 values with alpha in the top byte, unlike the Color from rgbColor that
// shadow and frame take.
GradientEffect &twoColours(EffectShape &s, Color32 a, Color32 b, int direction, int fillMethod = 0)
{
    auto &e = gradient(s, direction);
    e.setPaletteMethod(0);
    e.setColor1(a);
    e.setColor2(b);
    e.setFillMethod(fillMethod);
    return e;
}

const std::vector<Style> &styles()
{
    // Built once, on the first call, and kept until the program ends, so the returned reference
    // stays valid. The lambdas run only when main calls build. Two entries with the same category
    // and name would share their output paths.
    static const std::vector<Style> list = {
        {"Shadows", "Soft shadow", [](EffectShape &s) { shadow(s, 0.8f, 0.8f, 2.0f, 0.6f); }},
        {"Shadows", "Hard shadow", [](EffectShape &s) { shadow(s, 1.2f, 1.2f, 0.3f, 0.9f); }},
        {"Shadows", "Lifted", [](EffectShape &s) { shadow(s, 0, 1.5f, 2.5f, 0.5f); }},
        {"Shadows", "Golden glow", [](EffectShape &s) { shadow(s, 0, 0, 3.0f, 1.4f, rgbColor(255, 196, 40)); }},
        {"Frames", "Thin frame", [](EffectShape &s) { frame(s, 0.3f, 1.0f, 0, rgbColor(40, 40, 40)); }},
        {"Frames", "Rounded frame", [](EffectShape &s) { frame(s, 0.5f, 1.5f, 2.0f, rgbColor(20, 50, 110)); }},
        {"Frames", "Mat panel",
         [](EffectShape &s) {
             // The fill belongs to the frame effect, not to the shape, so the panel's own colour
             // is left alone.
             auto &f = frame(s, 0.4f, 2.0f, 1.0f, rgbColor(120, 110, 90));
             f.setFillColor(rgbColor(250, 244, 228));
             f.setFillAlpha(200);
         }},
        {"Frames", "Gold frame with shadow",
         [](EffectShape &s) {
             frame(s, 0.6f, 1.0f, 0.5f, rgbColor(190, 150, 50));
             shadow(s, 0.6f, 0.6f, 1.5f, 0.5f);
         }},
        {"Gradients", "Sunset", [](EffectShape &s) { presetGradient(s, 0, 1); }},
        {"Gradients", "Ocean", [](EffectShape &s) { presetGradient(s, 6, 3); }},
        {"Gradients", "Silver", [](EffectShape &s) { presetGradient(s, 22, 1); }},
        {"Gradients", "Night blue",
         [](EffectShape &s) {
             twoColours(s, 0xFF0B1E4Au, 0xFF3F7FD0u, 1);
             shadow(s, 0.5f, 0.8f, 1.5f, 0.5f);
         }},
        {"Colours", "Old photo",
         [](EffectShape &s) {
             static_cast<SepiaEffect &>(*s.addEffectOfClass("TdtpSepiaEffect", true)).setDepth(34);
             frame(s, 0.3f, 0.8f, 0, rgbColor(90, 70, 50));
         }},
        {"Colours", "Vivid",
         [](EffectShape &s) {
             auto &h = static_cast<HSLAdjustEffect &>(*s.addEffectOfClass("TdtpHSLAdjustEffect", true));
             h.setSaturation(0.35f);
         }},
        {"Colours", "Bright and crisp",
         [](EffectShape &s) {
             auto &b = static_cast<BrightContrEffect &>(*s.addEffectOfClass("TdtpBrightContrEffect", true));
             b.setBrightness(14);
             b.setContrast(1.32f);
         }},
        {"Colours", "Muted pastel",
         [](EffectShape &s) {
             auto &h = static_cast<HSLAdjustEffect &>(*s.addEffectOfClass("TdtpHSLAdjustEffect", true));
             // The opposite sign to "Vivid", which uses 0.35.
             h.setSaturation(-0.45f);
             h.setLightness(0.18f);
         }},
    };
    return list;
}

// The sample the previews show: a rounded card-like panel in a warm blue.
std::unique_ptr<RoundRectShape> sampleShape()
{
    auto s = std::make_unique<RoundRectShape>();
    // 40 by 24 has the same 5:3 proportion as the 160 by 96 asked for in writePreview; a change to
    // one needs the other changed too.
    s->setDocBounds(0, 0, 40, 24, 0);
    s->setFillColor(rgbColor(46, 110, 180));
    s->setUseOutline(false);
    return s;
}

// Draws the shape with its effects and flattens the result on white, because JPEG has no alpha
// channel to keep the transparent parts.
void writePreview(EffectShape &shape, const fs::path &file)
{
    const std::unique_ptr<Bitmap32> drawn = shape.makeBitmap(160, 96, 14, dtScreen);
    // Sized from the drawn bitmap rather than from the requested numbers, so the loops below stay
    // inside both bitmaps whatever size came back.
    Bitmap32 out(drawn->width(), drawn->height());
    out.clear(0xFFFFFFFFu);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            out.setPixel(x, y, blendPixel(drawn->pixel(x, y), 0xFFFFFFFFu));
    saveBitmapToFile(file.string(), out);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::cerr << "usage: make_styles FOLDER\n";
        return 1;
    }
    try {
        // Done before any build function asks for an effect by its class name, and inside the try
        // block so that a failure is reported like the others.
        vellora::registerBuiltins();
        const fs::path root = argv[1];
        for (const Style &style : styles()) {
            const fs::path folder = root / style.category;
            fs::create_directories(folder);
            // A fresh shape for each style; a shared one would collect the effects of all the
            // styles before it.
            auto shape = sampleShape();
            style.build(*shape);
            // The style file and the preview come from the same shape, so the picture shows the
            // effects that were saved.
            vellora::saveEffectStyle(*shape, folder / (std::string(style.name) + ".vls"));
            writePreview(*shape, folder / (std::string(style.name) + ".jpg"));
        }
        std::cout << styles().size() << " styles written to " << root.string() << "\n";
    } catch (const std::exception &e) {
        std::cerr << "make_styles: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
