#pragma once

#include "gfx/polygon.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace vellora {

class Font;

// Where one rendered character went (16.16 output units) and which contours it added.
struct GlyphPlacement {
    std::int32_t left = 0;
    std::int32_t right = 0;
    int firstContour = 0;
    int contourCount = 0;
};

// Turns a string into positioned glyph contours and measures strings, in the units of
// `size` (the em height, e.g. millimetres). Every operation shapes and reorders the text
// first. Made per operation by the text shapes.
class FontRenderer {
public:
    explicit FontRenderer(Font &font) : m_font(&font) {}

    bool useKerning = false; // stored by the shapes; not used here
    bool trim = false;
    double characterSpacing = 0; // ems
    double size = 0;
    double segmentLength = 0;
    double wordSpacing = 0; // stored by the shapes; not used here
    std::vector<GlyphPlacement> *placements = nullptr;

    [[nodiscard]] double ascent() const;
    [[nodiscard]] double lineHeight() const;
    // text.size() + 1 pen positions of the shaped text.
    [[nodiscard]] std::vector<double> charPositions(std::u16string_view text) const;
    void measureText(std::u16string_view text, double &width, double &height) const;
    // Appends the text's contours to the polygon, pen at (x, y) on the baseline, output
    // units = scale × document units.
    void renderText(std::u16string_view text, Polygon32 &polygon, double x, double y, double scale) const;

private:
    Font *m_font;
};

} // namespace vellora
