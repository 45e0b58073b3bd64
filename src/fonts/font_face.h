#pragma once

#include "base/error.h"
#include "gfx/polygon.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vellora {

// Raised when a typeface cannot be made at all: "Unable to create font with name \"%s\"".
class FontError : public Error {
public:
    using Error::Error;
};

// Style bits of a typeface (underline and strike-out are drawn by us, not by the face).
enum FontStyleFlag : std::uint8_t { fsfBold = 1, fsfItalic = 2, fsfUnderline = 4, fsfStrikeOut = 8 };

// One character's metrics and outline at an em of 1000 font units. Outline contours are
// 16.16 fixed point, origin at the pen on the baseline, y growing downwards.
struct GlyphShape {
    std::int32_t advance = 0;
    std::int32_t originX = 0; // black box's left edge relative to the pen
    std::int32_t originY = 0; // black box's top edge above the baseline (y up)
    std::int32_t blackBoxWidth = 0;
    std::int32_t blackBoxHeight = 0;
    bool hasOutline = false;
    std::vector<std::vector<FixedPoint>> contours;
};

// A typeface in one style found on this machine through fontconfig and read with FreeType.
// Faces are shared: open() returns the same object for the same resolved file while it
// lives. Not thread-safe; used on the rendering thread only.
class FontFace {
public:
    virtual ~FontFace() = default;

    // Resolves the family name and style (bold/italic bits) to a face. Common Windows
    // names resolve to their metric-compatible free fonts. A name the machine lacks gets
    // fontconfig's substitute (isExactMatch() false); only a machine with no usable font at
    // all throws FontError.
    [[nodiscard]] static std::shared_ptr<FontFace> open(std::string_view name, std::uint8_t style);

    // Whether the face found is the requested typeface (or its metric-compatible stand-in)
    // rather than a substitute.
    virtual bool isExactMatch() const = 0;
    virtual const std::string &familyName() const = 0;

    // Line metrics in font units at an em of 1000.
    virtual std::int32_t ascent() const = 0;
    virtual std::int32_t descent() const = 0;

    // The glyph of a UTF-16 code unit (an unpaired surrogate or a character the face lacks
    // yields the face's missing-glyph shape with its metrics).
    [[nodiscard]] virtual GlyphShape glyph(char16_t code) const = 0;
};

} // namespace vellora
