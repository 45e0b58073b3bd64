#pragma once

#include "gfx/bitmap32.h"
#include "gfx/pixel_rect.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vellora {

class FontFace;

struct TextExtent {
    int cx = 0;
    int cy = 0;
};

// A typeface at a whole-pixel size, standing in for a system font selected into a raster:
// it measures and draws straight or multi-line text the way text output on a raster does.
// Text is shaped (Arabic contextual forms) and put into display order before glyphs are
// looked up. Advances are whole pixels per character, so widths add up exactly.
class PixelFont {
public:
    PixelFont();
    ~PixelFont();

    // Height < 0: the character (em) height in pixels; > 0: the cell height (ascent +
    // descent); 0 is treated as 1 pixel of character height.
    void setFont(std::string_view name, std::uint8_t style, int height);
    void setHeight(int height);
    int height() const { return m_height; }

    // Width (sum of the whole-pixel advances) and height (the cell height) in pixels.
    [[nodiscard]] TextExtent extent(std::u16string_view text) const;
    // Pixel x of every caret boundary of the text in logical order: text.size() + 1
    // entries, the first 0, the last extent().cx.
    [[nodiscard]] std::vector<int> caretPositions(std::u16string_view text) const;

    // Draws the text with the top-left of its first cell at the box's top-left, clipped to
    // the box and to the bitmap: each covered pixel's alpha grows by the coverage
    // (saturating) and its colour becomes rgb (0x00RRGGBB). Antialiased, unhinted.
    void draw(Bitmap32 &target, const PixelRect &box, std::u16string_view text, std::uint32_t rgb) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    int m_height = -1;
};

} // namespace vellora
