#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

namespace vellora {

class Document;
class Effect;
class EffectShape;

// ---- The effect lists of the Effect tab ----------------------------------------------------------

// One entry of the list of effects a user may add: its caption (an interface text the
// language files translate) and the class it makes.
struct AvailableEffect {
    const char *caption;
    const char *className;
};
// The nine effects offered, in their order; the CMYK soft-proof is never among them.
const std::array<AvailableEffect, 9> &availableEffects();
// The caption of an effect's list line: its display name mapped to the entry text.
std::string effectCaption(const Effect &effect);

bool isCmykProof(const Effect *effect);
// The effects the installed list shows: all but a CMYK soft-proof, which is always last.
int listedEffectCount(const EffectShape &shape);

// Each of these is one undo step of the shape's document (when it has one).
// A new enabled effect of the class, before a trailing CMYK soft-proof; returns it.
Effect *addListedEffect(EffectShape &shape, std::string_view className);
// Nothing happens for a line outside the list.
void deleteListedEffect(EffectShape &shape, int line);
// Moves the effect of a line one place up (-1) or down (+1) inside the listed effects;
// returns its new line, or -1 when it cannot move.
int moveListedEffect(EffectShape &shape, int line, int delta);
void setListedEffectEnabled(EffectShape &shape, int line, bool enabled);

// ---- Effect styles (".vls") -----------------------------------------------------------------------

// Replaces the listed effects by those of a style file, keeping a CMYK soft-proof last, as
// one undo step. A missing file changes nothing (false); XML that cannot be read throws
// the reader's error and changes nothing either.
bool loadEffectStyle(EffectShape &shape, const std::filesystem::path &file);
// Writes the shape's listed effects as a style file (write beside, then rename).
void saveEffectStyle(const EffectShape &shape, const std::filesystem::path &file);
// The XML text of a style holding those effects.
std::string effectStyleXml(const EffectShape &shape);

// ---- Inlay slider mappings ----------------------------------------------------------------------

namespace inlay {
double brightness(int position);          // -1000..1000 -> -200..200
int brightnessPosition(double brightness);
double contrast(int position);            // -1000..1000 -> 0..4, 0 -> 1
int contrastPosition(double contrast);
double unit(int position);                // hue, saturation, lightness: position / 1000
int unitPosition(double value);
double shadowBlur(int position);          // 1..1000 -> mm, up to 15
int shadowBlurPosition(double blur);
double shadowIntensity(int position);     // 0..1000 -> 0..2
int shadowIntensityPosition(double intensity);
// The texture's "Texture DPI" box: dots per millimetre from DPI and back.
double renderDpm(double dpi);
int textureDpi(double renderDpm);
} // namespace inlay

// ---- The shadow's direction pad -----------------------------------------------------------------

// The nine directions, row by row: up-left, up, up-right, left, centre, right, down-left,
// down, down-right.
enum class ShadowDirection { UpLeft, Up, UpRight, Left, Centre, Right, DownLeft, Down, DownRight };

struct ShadowPad {
    ShadowDirection direction = ShadowDirection::Centre;
    int depth = 0; // tenths of a millimetre, 0..50
};
// What the pad shows for an offset in millimetres.
ShadowPad shadowPad(double deltaX, double deltaY);
struct ShadowOffset {
    float deltaX = 0, deltaY = 0;
};
// The offset a pad's direction and depth give.
ShadowOffset shadowOffset(ShadowDirection direction, int depth);

} // namespace vellora
