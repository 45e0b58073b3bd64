#pragma once

namespace vellora {

class Document;

// Makes the document one page, the effects sample card (85 x 55 mm), where every effect
// is used at least once: a gradient background, a shadow under the logo, a framed and
// sepia-toned textured photo, a feathered and masked ellipse, a linen band, a soft-proofed
// blue, brightness and contrast, an HSL shift and alpha to colour. The sample file, its
// golden images and the card benchmark all use this one card.
void buildEffectsCard(Document &document);

constexpr float kEffectsCardWidth = 85;
constexpr float kEffectsCardHeight = 55;

// The profiles the card's soft-proof names (found by file name in the colour folders).
constexpr const char *kEffectsCardRgbProfile = "/usr/share/color/icc/colord/sRGB.icc";
constexpr const char *kEffectsCardCmykProfile = "/usr/share/color/icc/ghostscript/default_cmyk.icc";

} // namespace vellora
