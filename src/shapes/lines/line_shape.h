#pragma once

#include "shapes/polygon_shape.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vellora {

class LineShape;

enum class ArrowStyle : std::uint8_t { NoArrow, Arrow, OpenArrow, StealthArrow, Diamond, Oval, Rectangle };

// The names styles are filed under; nullopt for a name that is none of them.
std::string_view arrowStyleName(ArrowStyle style);
std::optional<ArrowStyle> arrowStyleFromName(std::string_view name);

// The head at one end of a line. A head no wider than the line is not drawn. Changes
// redraw the line and are not undo steps of their own.
class Arrow {
public:
    explicit Arrow(LineShape &owner) : m_owner(&owner) {}

    ArrowStyle style() const { return m_style; }
    void setStyle(ArrowStyle value);
    float width() const { return m_width; }
    void setWidth(float value);
    float length() const { return m_length; }
    void setLength(float value);

    void save(XmlElement &node) const;
    void load(const XmlElement &node);

private:
    void changed();

    LineShape *m_owner;
    ArrowStyle m_style = ArrowStyle::NoArrow;
    float m_width = 5.0f;
    float m_length = 7.0f;
};

// A straight line between two end points with a width and a head at either end, drawn as
// one filled contour. The ends are kept relative to the box, which is never turned: turning
// a line turns its ends and fits the box round them.
class LineShape final : public PolygonShape {
public:
    LineShape();

    std::string_view className() const override { return "TdtpLineShape"; }
    const Properties &properties() const override { return propertyTable(); }
    static const Properties &propertyTable();

    static constexpr int kPointCount = 2;
    int pointCount() const { return kPointCount; }
    // An end in the parent frame; (0, 0) for a bad index.
    DocPoint point(int index) const;
    void setPoint(int index, DocPoint point);
    // An end relative to the box (0..1 along each side).
    DocPoint relativePoint(int index) const;
    Arrow *arrow(int index);
    const Arrow *arrow(int index) const;
    float lineWidth() const { return m_lineWidth; }
    void setLineWidth(float value);
    // Fits the box round both ends (a side of length 0 becomes 1 mm).
    void fitBox();

    // ---- Overrides -----------------------------------------------------------------------
    void setBoundsRect(const DocRect &rect) override;
    void setDocAngle(float angle) override;
    bool ownHandles(OwnHandleLayout &layout) const override;
    void applyDrag() override;
    // A dotted XOR line from the frame's first corner to its opposite one.
    void paintFocusRect(Bitmap32 &canvas, const PixelRect &rect, Color32 color) override;
    void loadFromXml(const XmlElement &node) override;
    void saveToXml(XmlElement &node) const override;

    // A head changed: the contour is generated again.
    void arrowChanged();

protected:
    bool buildContours(Contours &out, double scale) const override;

private:
    static void saveArrowsAndPoints(const Shape &shape, XmlElement &node);
    // The contour follows a change of the ends, the width or a head.
    void regenerate();

    Arrow m_arrow0{*this};
    Arrow m_arrow1{*this};
    std::array<DocPoint, kPointCount> m_points{DocPoint{0, 0}, DocPoint{1, 1}};
    float m_lineWidth = 1.0f;
};

// One end of a line with its head: appends the points from the body corner P = B − h to
// Q = B + h (B the head's base) to the contour. end is the end drawn, other the far end
// (mm), scale the pixels per millimetre that decide how finely round heads are sampled.
void appendLineEnd(Contour &out, DocPoint end, DocPoint other, const Arrow &arrow, float lineWidth, double scale);

} // namespace vellora
