#pragma once

#include "gfx/polygon.h"
#include "model/effect_shape.h"

#include <vector>

namespace vellora {

using Contour = std::vector<DocPoint>;
using Contours = std::vector<Contour>;

// Vector outlines: contours of points in the shape's local millimetre frame, drawn as an
// antialiased even-odd fill, an outline of a given width (or a one-pixel edge) and an
// optional black-and-white stipple line. Generated kinds rebuild their contours from
// the size; a shape with StorePoints keeps and files its own.
class PolygonShape : public EffectShape {
public:
    PolygonShape();

    std::string_view className() const override { return "TdtpPolygonShape"; }
    const Properties &properties() const override { return propertyTable(); }
    static const Properties &propertyTable();

    // ---- Points --------------------------------------------------------------------------
    DocRect pointsBounds() const;
    void fitPointsToRect(const DocRect &rect);
    void generatePoints();
    void offsetPoints(float dx, float dy);
    void scalePoints(float sx, float sy);
    void rebuildPolygons();
    void addPoint(DocPoint p);
    void addPoint(float x, float y) { addPoint(DocPoint{x, y}); }
    void clearPoints();
    void newContour();
    bool isEmpty() const;
    const Contours &contours() const { return m_contours; }
    const Polygon32 &fillPolygon() const { return m_fill; }
    const Polygon32 &strokePolygon() const { return m_stroke; }

    // ---- Properties ----------------------------------------------------------------------
    bool isClosed() const { return m_closed; }
    void setClosed(bool value);
    float outlineWidth() const { return m_outlineWidth; }
    void setOutlineWidth(float value);
    std::int32_t fillAlpha() const { return m_fillAlpha; }
    void setFillAlpha(std::int32_t value);
    Color fillColor() const { return m_fillColor; }
    void setFillColor(Color value);
    Color outlineColor() const { return m_outlineColor; }
    void setOutlineColor(Color value);
    float stippleSize() const { return m_stippleSize; }
    void setStippleSize(float value);
    bool useFill() const { return m_useFill; }
    void setUseFill(bool value);
    bool useOutline() const { return m_useOutline; }
    void setUseOutline(bool value);
    bool useStipple() const { return m_useStipple; }
    void setUseStipple(bool value);
    bool storePoints() const { return m_storePoints; }
    void setStorePoints(bool value) { m_storePoints = value; }

    // ---- Shape overrides -----------------------------------------------------------------
    void paint(Bitmap32 &bitmap, const RenderInfo &info) override;
    void setDrawMatrix(const AffineTransform::Matrix &matrix) override;
    void adjustMargins(Margins &margins) const override;
    // Every contour mapped to window pixels (whole pixels), under the even-odd rule.
    ScreenPolygon outlineRegion() const override;
    void setSize(float width, float height) override;
    void clearChildrenForLoad() override;
    void loadFromXml(const XmlElement &node) override;
    void saveToXml(XmlElement &node) const override;

protected:
    // Builds the contours a generated kind derives from its size, at the scale s of the
    // current draw matrix; false leaves the contours as they are.
    virtual bool buildContours(Contours &out, double scale) const;
    // The pixels per millimetre of the current draw (1 before any draw).
    double drawScale() const;
    // Redraw after a property change: caches stale, screen area repainted, Changed.
    void propertyChanged();
    // The stored contours for a kind that edits them itself (marks the polygons for rebuild).
    Contours &editableContours()
    {
        m_dirty = true;
        return m_contours;
    }

private:
    static void savePoints(const Shape &shape, XmlElement &node);
    static void loadPoints(Shape &shape, const XmlElement &node);

    Polygon32 m_fill;
    Polygon32 m_stroke;
    bool m_closed = true;
    float m_outlineWidth = 0.5f;
    bool m_dirty = true;
    std::int32_t m_fillAlpha = 255;
    Color m_fillColor = rgbColor(0, 0, 255);
    Color m_outlineColor = rgbColor(0, 0, 0);
    float m_stippleSize = 2.0f;
    bool m_useFill = true;
    bool m_useOutline = true;
    bool m_useStipple = false;
    Contours m_contours{Contour{}};
    bool m_storePoints = false;
};

// Parses the Boolean text of undo records and property names: true when the first
// character is T or Y, in either case.
bool polygonBoolText(std::string_view text);

// The unit vectors of a quarter arc for a length measure a: n + 1 points from (1, 0) to
// (0, 1). n grows with a and is capped so that a hostile size cannot exhaust memory.
std::vector<DocPoint> quarterArc(double a);
constexpr int kMaxQuarterSegments = 4096;

// The round-rectangle outline of the rectangle (left, top)-(right, bottom) with corner
// radii cw and ch (each at most half the side), its arcs sampled for the draw scale
// (pixels per millimetre): 4 (n + 1) points clockwise from the top-left arc.
Contour roundRectContour(float left, float top, float right, float bottom, float cw, float ch, double scale);

} // namespace vellora
