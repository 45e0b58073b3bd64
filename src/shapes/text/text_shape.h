#pragma once

#include "shapes/text/text_base_shape.h"

#include <memory>
#include <string>
#include <vector>

namespace vellora {

class PixelFont;

// One line of text drawn by raster text output into the shape's raster and turned into
// an alpha mask in the font colour. Resizing an auto-sized line scales its font.
class TextShape : public TextBaseShape {
public:
    TextShape();
    ~TextShape() override;
    std::string_view className() const override { return "TdtpTextShape"; }

    void measureRun(int charPos, int count, float &height, float &width) override;
    void paint(Bitmap32 &bitmap, const RenderInfo &info) override;

    // The whole-pixel font height that fits the span's stored box at dpm pixels per mm,
    // and the horizontal slack s (mm, already placed by the alignment). 0: nothing fits.
    int fitFont(PixelFont &font, const TextSpan &span, double dpm, double &slack) const;

protected:
    void prepareMeasureFont() override;
    void computeSpanPositions(const TextSpan &span, double dpm, std::vector<double> &out) override;

private:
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

} // namespace vellora
