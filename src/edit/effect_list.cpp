/*
 * Presents a shape's effects as a numbered list for the user, leaving out a CMYK proof when it is
 * the last effect. Since only the last place is hidden, a list line is also the effect's index in
 * the shape. The editing functions check the line against the listed count, then open a Step that
 * groups the change for the document, and keep the proof last. Styles pass the listed effects
 * through XML files, and loading replaces them while the shape's own proof stays. The remaining
 * functions convert between slider or pad positions and effect values and hold no state.
 */
#include "edit/effect_list.h"

#include "base/regular_file.h"
#include "model/document.h"
#include "model/effect_shape.h"
#include "model/storage_stream.h"
#include "model/xml.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace vellora {

namespace {

constexpr std::string_view kCmykProof = "TdtpCMYKEffect";
// A style is a handful of effects; a texture inside one may carry its picture inline.
constexpr std::uint64_t kMaxStyleBytes = 64u << 20;

// One user action on the shape: one undo step and one notification of its document.
class Step {
public:
    // The cast gives null when the shape has no document or its host is of another type; the
    // change then goes ahead without grouping.
    explicit Step(EffectShape &shape) : m_doc(dynamic_cast<Document *>(shape.document()))
    {
        if (m_doc) {
            m_doc->beginUndo();
            m_doc->beginUpdate();
        }
    }
    ~Step()
    {
        // The undo step closes first, so whatever endUpdate() sets off finds it complete.
        if (m_doc) {
            m_doc->endUndo();
            m_doc->endUpdate();
        }
    }
    // A copy would end the same undo step and update twice.
    Step(const Step &) = delete;
    Step &operator=(const Step &) = delete;

private:
    Document *m_doc;
};

bool hasCmykLast(const EffectShape &shape)
{
    // A proof anywhere but last counts as an ordinary listed effect. The count test keeps the
    // index from becoming -1 on an empty shape.
    return shape.effectCount() > 0 && isCmykProof(shape.effect(shape.effectCount() - 1));
}

} // namespace

const std::array<AvailableEffect, 9> &availableEffects()
{
    static const std::array<AvailableEffect, 9> list = {{
        {"Mask", "TdtpMaskEffect"},
        {"Brightness/Contrast", "TdtpBrightContrEffect"},
        {"HSL Adjustment", "TdtpHSLAdjustEffect"},
        {"Sepia", "TdtpSepiaEffect"},
        {"Shadow", "TdtpShadowEffect"},
        {"Frame", "TdtpFrameEffect"},
        {"Gradient", "TdtpGradientEffect"},
        {"AlphaToColor", "TdtpAlphaToColorEffect"},
        {"Texture", "TdtpTextureEffect"},
    }};
    return list;
}

std::string effectCaption(const Effect &effect)
{
    for (const AvailableEffect &a : availableEffects())
        if (effect.className() == a.className)
            return a.caption;
    // Reached by classes outside the table, such as the CMYK proof.
    return effect.displayName();
}

bool isCmykProof(const Effect *effect)
{
    return effect && effect->className() == kCmykProof;
}

int listedEffectCount(const EffectShape &shape)
{
    // Three effects with a proof last give 2, so the valid lines are 0 and 1.
    return shape.effectCount() - (hasCmykLast(shape) ? 1 : 0);
}

Effect *addListedEffect(EffectShape &shape, std::string_view className)
{
    Step step(shape);
    // Inserting at the proof's index pushes it back one place: with three effects the new one gets
    // index 2 and the proof 3.
    if (hasCmykLast(shape))
        return shape.insertEffectOfClass(shape.effectCount() - 1, className, true);
    return shape.addEffectOfClass(className, true);
}

void deleteListedEffect(EffectShape &shape, int line)
{
    if (line < 0 || line >= listedEffectCount(shape))
        return;
    Step step(shape);
    shape.deleteEffect(line);
}

int moveListedEffect(EffectShape &shape, int line, int delta)
{
    const int target = line + delta;
    const int count = listedEffectCount(shape);
    if (line < 0 || line >= count || target < 0 || target >= count || target == line)
        return -1;
    Step step(shape);
    shape.exchangeEffects(line, target, true);
    return target;
}

void setListedEffectEnabled(EffectShape &shape, int line, bool enabled)
{
    // An unchanged value also returns here, before a Step would open an undo step for nothing.
    if (line < 0 || line >= listedEffectCount(shape) || shape.effect(line)->isEnabled() == enabled)
        return;
    Step step(shape);
    shape.effect(line)->setEnabled(enabled);
}

// ---- Styles ------------------------------------------------------------------------------------------

bool loadEffectStyle(EffectShape &shape, const std::filesystem::path &file)
{
    std::vector<std::uint8_t> bytes;
    const RegularFileResult read = readRegularFileBytes(file.string(), bytes, kMaxStyleBytes);
    // A missing file is an ordinary false; other read failures throw.
    if (read == RegularFileResult::Missing)
        return false;
    if (read != RegularFileResult::Ok)
        throw XmlError("Cannot read the style file " + file.string());
    // Everything is read and built before the shape is touched, so a bad file changes nothing.
    const XmlDocument xml = XmlDocument::parse(std::span<const std::uint8_t>(bytes));
    std::unique_ptr<Shape> built = Shape::createFromXml(xml.root());
    // Only a view into `built`, which keeps ownership and must outlive the loop that empties it.
    auto *style = dynamic_cast<EffectShape *>(built.get());
    if (!style)
        throw XmlError("The style file holds no effects: " + file.string());

    Step step(shape);
    const bool cmyk = hasCmykLast(shape);
    // The count is taken once and the front effect deleted that many times, so a proof at the end
    // survives: A, B, proof becomes just proof.
    for (int n = listedEffectCount(shape); n > 0; --n)
        shape.deleteEffect(0);
    // Extracting shortens the style's list, which is what ends the loop, also for a skipped proof.
    while (style->effectCount() > 0) {
        std::unique_ptr<Effect> e = style->extractEffect(0);
        if (isCmykProof(e.get()))
            continue; // a style never brings a proof of its own; the shape's stays last
        e->setEffectId(0);
        shape.addEffect(std::move(e));
    }
    // The kept proof now stands before the new effects and is swapped back step by step: proof, X,
    // Y becomes X, proof, Y and then X, Y, proof.
    if (cmyk)
        for (int i = 0; i + 1 < shape.effectCount() && isCmykProof(shape.effect(i)); ++i)
            shape.exchangeEffects(i, i + 1);
    return true;
}

std::string effectStyleXml(const EffectShape &shape)
{
    // The listed effects only: a soft-proof belongs to the card, not to the look.
    auto copy = std::make_unique<EffectShape>();
    for (int i = 0; i < listedEffectCount(shape); ++i) {
        // Cloned by class name and assignment, so the shape itself is left unchanged.
        auto e = createEffect(shape.effect(i)->className());
        e->assign(*shape.effect(i));
        copy->addEffect(std::move(e));
    }
    XmlDocument xml = XmlDocument::withRoot("Shape");
    XmlElement root = xml.root();
    copy->saveToXml(root);
    return xml.save(XmlLayout::Readable);
}

void saveEffectStyle(const EffectShape &shape, const std::filesystem::path &file)
{
    // The whole text is built before the writer is opened, so a failure in building it does not
    // reach the file.
    const std::string text = effectStyleXml(shape);
    AtomicFileWriter out(file);
    out.write(text.data(), text.size());
    out.commit();
}

// ---- Slider mappings ----------------------------------------------------------------------------

namespace inlay {

// Position 500 gives 100; the slider's -1000 to 1000 covers -200 to 200.
double brightness(int position)
{
    return position / 1000.0 * 200.0;
}
int brightnessPosition(double value)
{
    return int(std::lround(std::clamp(value / 200.0 * 1000.0, -1000.0, 1000.0)));
}
// Squaring puts the neutral factor 1 at position 0, with 0 at -1000 and 4 at 1000.
double contrast(int position)
{
    const double f = position / 1000.0 + 1.0;
    return f * f;
}
int contrastPosition(double value)
{
    // Negative values are raised to 0 before the square root, which would otherwise give NaN. 2.25
    // has root 1.5 and so position 500.
    return int(std::lround(std::clamp((std::sqrt(std::max(value, 0.0)) - 1.0) * 1000.0, -1000.0, 1000.0)));
}
double unit(int position)
{
    return position / 1000.0;
}
int unitPosition(double value)
{
    return int(std::lround(std::clamp(value * 1000.0, -1000.0, 1000.0)));
}
double shadowBlur(int position)
{
    return position / 1000.0 * 15.0;
}
int shadowBlurPosition(double blur)
{
    // The lowest position is 1, not 0, so a blur of 0 reads back as 0.015.
    return int(std::lround(std::clamp(blur / 15.0 * 1000.0, 1.0, 1000.0)));
}
double shadowIntensity(int position)
{
    return position / 1000.0 * 2.0;
}
int shadowIntensityPosition(double intensity)
{
    return int(std::lround(std::clamp(intensity / 2.0 * 1000.0, 0.0, 1000.0)));
}
// Dots per inch to dots per millimetre: 254 becomes 10.
double renderDpm(double dpi)
{
    return dpi / 25.4;
}
int textureDpi(double dpm)
{
    // Rounding restores whole values: 300 dpi stored as 11.811 comes back as 300.
    return int(std::lround(dpm * 25.4));
}

} // namespace inlay

// ---- Shadow pad ----------------------------------------------------------------------------------

namespace {
// Row by row over a 3 by 3 pad, matching the (dy + 1) * 3 + (dx + 1) index in shadowPad().
constexpr int kPadDx[9] = {-1, 0, 1, -1, 0, 1, -1, 0, 1};
constexpr int kPadDy[9] = {-1, -1, -1, 0, 0, 0, 1, 1, 1};
int sign(double v)
{
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
}
} // namespace

ShadowPad shadowPad(double deltaX, double deltaY)
{
    const int dx = sign(deltaX), dy = sign(deltaY);
    // The length is the horizontal part, or the vertical one for straight up and down; it
    // is shown with one decimal, in tenths of a millimetre.
    const double length = dx != 0 ? std::abs(deltaX) : std::abs(deltaY);
    ShadowPad pad;
    // The tiny addition lifts a value that fell just short of a half through floating-point error,
    // so it rounds up.
    pad.depth = int(std::lround(std::round(length * 10.0 + 1e-9)));
    pad.depth = std::clamp(pad.depth, 0, 50);
    // An offset of 0.04 rounds to depth 0 and becomes Centre whatever its signs. For (2.5, -2.5)
    // the depth is 25 and the index 0 * 3 + 2 = 2.
    pad.direction = pad.depth == 0 ? ShadowDirection::Centre : ShadowDirection((dy + 1) * 3 + (dx + 1));
    return pad;
}

// Depth is in tenths of a millimetre and applies in full to both axes, so direction 2 with depth
// 25 gives (2.5, -2.5). The direction indexes the tables and must lie in 0 to 8.
ShadowOffset shadowOffset(ShadowDirection direction, int depth)
{
    const int d = int(direction);
    return {float(depth * kPadDx[d] / 10.0), float(depth * kPadDy[d] / 10.0)};
}

} // namespace vellora
