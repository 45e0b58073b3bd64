#pragma once

#include "fonts/font_renderer.h"
#include "gfx/polygon.h"
#include "shapes/text/text_base_shape.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace vellora {

class Font;

// A 3 x 3 matrix of 16.16 numbers (last row 0 0 1): X' = a·X + b·Y + c, Y' = d·X + e·Y + f.
// Operations compose after what is there (new = op × current), so a glyph can be turned
// about a point of its own and then carried to its place in one mapping.
class FixedTransform {
public:
    std::int32_t a = kFixedOne, b = 0, c = 0;
    std::int32_t d = 0, e = kFixedOne, f = 0;

    void reset();
    void translate(std::int32_t dx, std::int32_t dy);
    // Turns by angle radians about (cx, cy) (16.16).
    void rotate(std::int32_t cx, std::int32_t cy, double angle);
    [[nodiscard]] FixedPoint transformPoint(FixedPoint p) const;

private:
    void compose(std::int64_t na, std::int64_t nb, std::int64_t nc, std::int64_t nd, std::int64_t ne, std::int64_t nf);
};

// One line of text drawn from the glyph outlines of the document's font cache as a polygon
// in millimetres (16.16), which the kinds below bend before it is drawn. The layout is a
// single span the size of the built polygon. Without a document or a usable font nothing is
// built and nothing drawn.
class PolygonText : public TextBaseShape {
public:
    PolygonText();
    ~PolygonText() override;

    std::string_view className() const override { return "TdtpPolygonText"; }
    const Properties &properties() const override { return propertyTable(); }
    static const Properties &propertyTable();

    // 0 bends every outline point, 1 moves and turns each glyph as a whole.
    std::uint8_t transformMethod() const { return m_transformMethod; }
    void setTransformMethod(std::uint8_t value);

    Font *font() const { return m_font; }
    // The bent outline in local millimetres as 16.16 numbers, and its measured size.
    const Polygon32 &polygon() const { return m_polygon; }
    const std::vector<GlyphPlacement> &placements() const { return m_placements; }
    double textWidth() const { return m_textWidth; }
    double textHeight() const { return m_textHeight; }
    // The size of the line before it was bent (mm).
    double straightWidth() const { return m_straightWidth; }
    double straightHeight() const { return m_straightHeight; }
    // Where the bent polygon's origin went when it was moved to start at (0, 0) (local mm).
    DocPoint normaliseOffset() const { return m_normaliseOffset; }

    void buildPolygon();

    // ---- Overrides -----------------------------------------------------------------------
    void measureRun(int charPos, int count, float &height, float &width) override;
    void relayout() override;
    void paint(Bitmap32 &bitmap, const RenderInfo &info) override;
    void setDocument(ShapeHost *document) override;
    void afterLoad() override;
    void loadFromXml(const XmlElement &node) override;
    void saveToXml(XmlElement &node) const override;

protected:
    // Reshapes the polygon built straight (W, H: its measured size, 16.16 mm).
    virtual void bendPolygon(std::int32_t width, std::int32_t height);
    void prepareMeasureFont() override;
    void computeSpanPositions(const TextSpan &span, double dpm, std::vector<double> &out) override;
    // Sets the method a kind starts with (no undo record, no layout yet).
    void initTransformMethod(std::uint8_t value)
    {
        m_transformMethod = value;
        m_subdivide = value == 0;
    }

    Polygon32 m_polygon;
    std::vector<GlyphPlacement> m_placements;
    bool m_subdivide = true;
    bool m_normalise = false;

private:
    void acquireFont();
    void releaseFont();

    std::uint8_t m_transformMethod = 0;
    double m_textWidth = 0;
    double m_textHeight = 0;
    double m_straightWidth = 0;
    double m_straightHeight = 0;
    DocPoint m_normaliseOffset;
    Font *m_font = nullptr;
};

// Text along a circular arc: CurveAngle is half the arc it spans in degrees, positive an
// arch (the circle's centre below the text), negative a bowl.
class CurvedText final : public PolygonText {
public:
    CurvedText();
    std::string_view className() const override { return "TdtpCurvedText"; }
    const Properties &properties() const override { return propertyTable(); }
    static const Properties &propertyTable();

    float curveAngle() const { return m_curveAngle; }
    void setCurveAngle(float value);
    // The radius of the circle the text lies on for its current width (mm, signed as the
    // angle); 0 while the text is straight. Whole glyphs stand on it at 70 % of their line
    // height in an arch, 30 % in a bowl.
    double radius() const;
    // The circle's centre in the shape's local frame (mm), to place the text round something.
    DocPoint arcCentre() const { return normaliseOffset(); }

    void loadFromXml(const XmlElement &node) override;
    void saveToXml(XmlElement &node) const override;

protected:
    void bendPolygon(std::int32_t width, std::int32_t height) override;

private:
    float m_curveAngle = 0;
};

class WavyText;

// One sine displacement of a wavy text; active while WaveLength > 0 and Amplitude ≠ 0.
// Changes lay the owner out again and are not undo steps.
class WaveTransform {
public:
    explicit WaveTransform(WavyText &owner) : m_owner(&owner) {}

    float waveLength() const { return m_waveLength; }
    float waveShift() const { return m_waveShift; }
    float amplitude() const { return m_amplitude; }
    void setWaveLength(float value);
    void setWaveShift(float value);
    void setAmplitude(float value);
    bool isActive() const { return m_waveLength > 0 && m_amplitude != 0; }
    // The displacement (mm) at position t (mm) along the wave's axis.
    double offsetAt(double t) const;

    void save(XmlElement &node) const;
    void load(const XmlElement &node);

private:
    void changed();

    WavyText *m_owner;
    float m_waveLength = 0;
    float m_waveShift = 0;
    float m_amplitude = 0;
};

// Text along sine waves: WaveX moves points up and down with their x, WaveY sideways with
// their y.
class WavyText final : public PolygonText {
public:
    WavyText();
    std::string_view className() const override { return "TdtpWavyText"; }
    const Properties &properties() const override { return propertyTable(); }
    static const Properties &propertyTable();

    void loadFromXml(const XmlElement &node) override;
    void saveToXml(XmlElement &node) const override;

    WaveTransform &waveX() { return m_waveX; }
    WaveTransform &waveY() { return m_waveY; }
    const WaveTransform &waveX() const { return m_waveX; }
    const WaveTransform &waveY() const { return m_waveY; }

protected:
    void bendPolygon(std::int32_t width, std::int32_t height) override;

private:
    static void saveWaves(const Shape &shape, XmlElement &node);
    static void loadWaves(Shape &shape, const XmlElement &node);

    WaveTransform m_waveX{*this};
    WaveTransform m_waveY{*this};
};

// The bends on a straight glyph polygon (16.16 mm; width and height its measured size).
// An arc of ±angle degrees, whole glyphs turned onto it or every point bent.
void bendOnArc(Polygon32 &polygon, const std::vector<GlyphPlacement> &placements, std::int32_t width,
               std::int32_t height, double angle, bool wholeGlyphs);
// Sine displacements: y by waveX of x, x by waveY of y.
void bendOnWaves(Polygon32 &polygon, const WaveTransform &waveX, const WaveTransform &waveY);
// The box (0, 0, width, height) onto the quadrilateral top-left, top-right, bottom-left,
// bottom-right (mm).
void mapBilinear(Polygon32 &polygon, std::int32_t width, std::int32_t height, const std::array<DocPoint, 4> &corners);

// The text the print preview replaces by the running card number.
inline constexpr std::u16string_view kAutoNumberText = u"0000";

// The outline texts in the shape and below it (the shape included) whose text is the
// auto-number placeholder, in tree order.
[[nodiscard]] std::vector<PolygonText *> autoNumberTexts(Shape &root);

} // namespace vellora
