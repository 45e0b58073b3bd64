/*
 * Declares the generated polygon kinds, which differ mainly in how buildContours derives an
 * outline from the size. The base class calls that override when it resizes, loads, measures
 * margins or rebuilds for painting, and does the drawing itself. Kinds with settings of their own
 * add a property table chained to the base one, plus XML overrides that load those settings before
 * the base generates contours.
 */
#pragma once

#include "shapes/polygon_shape.h"

namespace vellora {

class RectangleShape final : public PolygonShape {
public:
    RectangleShape() { setInsertCursor(CursorId::InsertShape); }
    std::string_view className() const override { return "TdtpRectangleShape"; }

protected:
    bool buildContours(Contours &out, double scale) const override;
};

class TriangleShape final : public PolygonShape {
public:
    TriangleShape() { setInsertCursor(CursorId::InsertShape); }
    std::string_view className() const override { return "TdtpTriangleShape"; }

protected:
    bool buildContours(Contours &out, double scale) const override;
};

// Its point count follows the resolution of the current draw.
class EllipseShape final : public PolygonShape {
public:
    EllipseShape() { setInsertCursor(CursorId::InsertEllipse); }
    std::string_view className() const override { return "TdtpEllipseShape"; }

protected:
    bool buildContours(Contours &out, double scale) const override;
};

class RoundRectShape final : public PolygonShape {
public:
    RoundRectShape();
    std::string_view className() const override { return "TdtpRoundRectShape"; }
    const Properties &properties() const override { return propertyTable(); }
    static const Properties &propertyTable();

    float cornerWidth() const { return m_cornerWidth; }
    void setCornerWidth(float value);
    float cornerHeight() const { return m_cornerHeight; }
    void setCornerHeight(float value);
    bool cornersArePercentage() const { return m_percentage; }
    void setCornersArePercentage(bool value);

    void loadFromXml(const XmlElement &node) override;
    void saveToXml(XmlElement &node) const override;

protected:
    bool buildContours(Contours &out, double scale) const override;

private:
    // Millimetres, or per cent of the width and height when m_percentage is set. The limit of half
    // a side is applied while building, so these keep the value as entered.
    float m_cornerWidth = 10;
    float m_cornerHeight = 7.5f;
    bool m_percentage = false;
};

// Both radii come from the width alone; the height only places the centre.
class StarShape final : public PolygonShape {
public:
    StarShape() { setInsertCursor(CursorId::InsertShape); }
    std::string_view className() const override { return "TdtpStarShape"; }
    const Properties &properties() const override { return propertyTable(); }
    static const Properties &propertyTable();

    float starOuter() const { return m_outer; }
    void setStarOuter(float value);
    float starInner() const { return m_inner; }
    void setStarInner(float value);
    // Held as a float but rounded to a whole number of tips when the contour is built.
    float starRamiona() const { return m_points; }
    void setStarRamiona(float value);

    void loadFromXml(const XmlElement &node) override;
    void saveToXml(XmlElement &node) const override;

protected:
    bool buildContours(Contours &out, double scale) const override;

private:
    // Shared body of the three setters; field must be a member of this object and name its
    // property name.
    void setStarValue(float &field, float value, std::string_view name);

    // A divisor of the width, so a larger value gives a smaller star: 2 puts the tips at half the
    // width.
    float m_outer = 2.0f;
    // Per cent taken off half the width: 0 leaves the inner radius at half the width, 100 brings
    // it to the centre.
    float m_inner = 50.0f;
    float m_points = 5.0f;
};

// More points than this make no visible difference and would let a file ask for
// gigabytes of contour.
constexpr int kMaxStarPoints = 4096;

} // namespace vellora
