#pragma once

#include "fonts/pixel_font.h"
#include "shapes/text/text_base_shape.h"

#include <memory>
#include <string>
#include <vector>

namespace vellora {

// One line of text drawn by raster text output into the shape's raster and turned into
// an alpha mask in the font colour. Resizing an auto-sized line scales its font.
class TextShape : public TextBaseShape {
public:
    TextShape();
    ~TextShape() override;
    std::string_view className() const override { return "TdtpTextShape"; }

    void measureRun(int charPos, int count, float &height, float &width) override;
    void paint(Bitmap32 &bitmap, const RenderInfo &info) override;

    // Fits the font to the span's stored box at dpm pixels per mm, starting from the height
    // the font has (see fitFontToBox), and gives the horizontal slack s (mm, already placed
    // by the alignment). False when the stored box is no finite size: nothing is drawn.
    bool fitFont(PixelFont &font, const TextSpan &span, double dpm, double &slack) const;

protected:
    void prepareMeasureFont() override;
    void prepareCaretFont(double dpm) override;
    void computeSpanPositions(const TextSpan &span, double dpm, std::vector<double> &out) override;

private:
    // The height a line's fitting starts from at dpm: round(FontHeight * dpm) pixels.
    int startHeight(double dpm) const;
    // Points the font at this shape's typeface when it shows another one; false when no
    // typeface can be had at all.
    bool selectFont(PixelFont &font, std::string &name, std::uint8_t &style, bool &usable, int height) const;

    // The drawing font stays with the shape, so its face and glyph images outlive a draw.
    std::unique_ptr<PixelFont> m_drawFont;
    std::string m_drawFontName;
    std::uint8_t m_drawFontStyle = 0;
    bool m_drawFontUsable = false;
};

// Several lines (line breaks in the text, optional word wrap), drawn like a text shape.
class MemoShape : public TextShape {
public:
    MemoShape();
    std::string_view className() const override { return "TdtpMemoShape"; }

    // The text's lines; setting them sets the text (lines joined by CR LF).
    std::vector<std::u16string> lines() const;
    void setLines(const std::vector<std::u16string> &lines);
};

// Pixels per millimetre of the resolution text is measured at (300 DPI).
constexpr double kMeasureDpm = 11.8110236220472440945;

// Text output never asks for a taller font than this; a hostile font height or box cannot
// make a fit run away. A height above it counts as too big for any box.
constexpr int kMaxFitHeight = 20000;

// Fits the font to a box of boxWidth x boxHeight pixels the way text output does it, one
// pixel at a time from the font's current height (> 0 a cell height, < 0 a character
// height, within kMaxFitHeight): when the text overflows the box, character heights one
// pixel smaller each until it no longer overflows or the height reaches 0; when it is
// strictly inside, character heights one pixel larger each until it is not, then one pixel
// back; when it touches an edge without overflowing, the height stays. The pixel back is
// not measured again: from a cell height that fitted, it lands on the character height of
// the same size, which can overflow (the text is clipped to the box). Leaves the font at
// that height and returns the text's extent there.
TextExtent fitFontToBox(PixelFont &font, std::u16string_view text, double boxWidth, double boxHeight);

} // namespace vellora
