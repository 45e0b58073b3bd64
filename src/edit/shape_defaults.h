#pragma once

#include "model/value_types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace vellora {

class PolygonShape;
class Shape;

// The texts new text and memo shapes start with.
inline constexpr std::u16string_view kDefaultShapeText = u"Text tekst Testo";
inline constexpr std::u16string_view kDefaultMemoText = u"memo text Text tekst Testo";

// The look every new ellipse, rectangle, rounded rectangle, triangle and star starts with:
// the values the user last gave any polygon shape.
struct PolygonStyle {
    std::int32_t fillAlpha = 255;
    bool useFill = true;
    bool useOutline = true;
    Color fillColor = colorFromValue(0xFF0000); // blue, in the file's blue-green-red order
    Color outlineColor = colorFromValue(0);
    float outlineWidth = 0.5f;

    void applyTo(PolygonShape &shape) const;
    // Takes one value the user just changed on a polygon shape ("FillColor", "UseFill",
    // ...: the property's name in files). False for a property the style does not keep.
    bool remember(const PolygonShape &shape, std::string_view property);
};

// How a new shape is placed: where the user clicks, with its own size, or over the frame
// the user drags.
enum class InsertMode : std::uint8_t { ByClick, ByDragging };

struct NewShape {
    std::unique_ptr<Shape> shape;
    InsertMode mode = InsertMode::ByDragging;
};

// The shape an add command makes, with its starting values: the text kinds, the line and
// the polygon kinds (acShapeAddPolygonText ... acShapeAddStar) and the code (acShapeAddCode). Pictures and metafiles come
// from files and are made by their commands. Null shape for any other name.
[[nodiscard]] NewShape makeNewShape(std::string_view action, const PolygonStyle &style);

} // namespace vellora
