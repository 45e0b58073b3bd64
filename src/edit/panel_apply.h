#pragma once

#include "gfx/bitmap32.h"
#include "model/value_types.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellora {

class Document;
class Shape;

// The property panel that shows a shape, chosen by its kind (the most specific kind wins).
enum class PanelKind : std::uint8_t {
    Shape,
    Polygon,
    RoundRect,
    Star,
    Line,
    Bitmap,
    Metafile,
    Text,
    Memo,
    PolygonText,
    CurvedText,
    WavyText,
    Code,
};
[[nodiscard]] PanelKind panelKindFor(const Shape &shape);
// The panel's component name ("frPolygonShape" ...).
[[nodiscard]] std::string_view panelObjectName(PanelKind kind);

// Which shapes a panel control writes to.
using ShapeFilter = bool (*)(const Shape &);
namespace serves {
bool anyShape(const Shape &);
bool polygon(const Shape &);
bool star(const Shape &);
bool roundRect(const Shape &);
bool line(const Shape &);
bool bitmap(const Shape &);
bool metafile(const Shape &);
bool textBase(const Shape &);
bool text(const Shape &); // single-line texts and their descendants
bool memo(const Shape &); // memo and outline-memo texts
bool polygonText(const Shape &);
bool curvedText(const Shape &);
bool wavyText(const Shape &);
bool code(const Shape &);
} // namespace serves

// The shapes a panel lists: the selected shapes of the current page in page order, with the
// focused shape moved to the front (it changes places with the first entry).
[[nodiscard]] std::vector<Shape *> panelShapeList(const Document &document);

// Brackets one change made through a panel: with two or more shapes listed, every record is
// one undo step and the document repaints once, when the change is over (also when it stops
// early, by an exception).
class PanelChange {
public:
    PanelChange(Document &document, std::size_t shapeCount);
    ~PanelChange();
    PanelChange(const PanelChange &) = delete;
    PanelChange &operator=(const PanelChange &) = delete;

private:
    Document &m_doc;
    bool m_bracketed;
};

// How a control gives its value: a slider merges the records of one drag over one shape.
enum class ApplyMode : std::uint8_t { Once, Slider };

// Gives the value, through the property's setter as its kind's property table declares it,
// to every listed shape the filter accepts and whose table knows the property. Values beyond
// the table's range are left out. Returns how many shapes took it.
int applyNumber(Document &document, const std::vector<Shape *> &shapes, ShapeFilter filter, std::string_view property,
                double value, ApplyMode mode = ApplyMode::Once);
int applyText(Document &document, const std::vector<Shape *> &shapes, ShapeFilter filter, std::string_view property,
              std::string_view value);
// For what no table holds (an arrow of a line, a wave of a text) or what depends on each
// shape's own value (one bit of a font style): runs `change` on every accepted shape.
int applyEach(Document &document, const std::vector<Shape *> &shapes, ShapeFilter filter,
              const std::function<void(Shape &)> &change, ApplyMode mode = ApplyMode::Once);

// A property's value as its table reads it (nothing when the shape's table lacks it).
[[nodiscard]] std::optional<double> propertyNumber(const Shape &shape, std::string_view property);
[[nodiscard]] std::optional<std::string> propertyText(const Shape &shape, std::string_view property);
// Whether every accepted shape of the list has the first accepted shape's value.
[[nodiscard]] bool sameNumber(const std::vector<Shape *> &shapes, ShapeFilter filter, std::string_view property);
[[nodiscard]] bool sameText(const std::vector<Shape *> &shapes, ShapeFilter filter, std::string_view property);

// ---- The entry rules of the panel boxes ------------------------------------------------------

// A number typed in a box; nothing for an empty box, a lone sign or other text.
[[nodiscard]] std::optional<double> parseEntry(std::string_view text);
// A position or size in display units (factor: millimetres per unit, decimals shown) in
// millimetres; nothing at or beyond +-1000 units.
[[nodiscard]] std::optional<float> entryToMillimetres(double value, float factor, int decimals);
// A typed rotation: +-360 is 0, the open range (-360, 360) is taken, anything else is ignored.
[[nodiscard]] std::optional<float> entryToAngle(double value);
// Star sides 4..20, indent 1..99 %, font height 1..250 pt, outline width at most 3 mm,
// character spacing at most 5.
[[nodiscard]] double clampStarSides(double value);
[[nodiscard]] double clampStarIndent(double value);
[[nodiscard]] double clampFontPoints(double value);
[[nodiscard]] double clampOutlineWidth(double value);
[[nodiscard]] double clampCharacterSpacing(double value);
// A font height in millimetres shown in points, and back.
[[nodiscard]] double millimetresToPoints(double millimetres);
[[nodiscard]] double pointsToMillimetres(double points);
// The step of the position, size and angle spin buttons: the grid size when snapping,
// otherwise 1 (millimetres, or degrees for the angle).
[[nodiscard]] float panelSpinStep(const Document &document);

// ---- The transparent colour of pictures ------------------------------------------------------

// Every pixel whose red, green and blue each lie within `tolerance` of the colour's becomes
// fully transparent white; others keep their value.
[[nodiscard]] Bitmap32 clearColorRange(const Bitmap32 &picture, Color color, int tolerance);

// Keeps each picture shape's picture as it was before the first transparent-colour change
// since the selection was made, so a narrower tolerance brings pixels back.
class TransparentColor {
public:
    // Clears the colour from every listed picture shape (undo is suspended: the change is
    // not undoable). The picture is stored as PNG when it has transparent pixels, so the
    // cleared pixels survive saving. Returns the number of shapes changed.
    int apply(Document &document, const std::vector<Shape *> &shapes, Color color, int tolerance);
    // The selection changed: the kept pictures are dropped.
    void reset() { m_originals.clear(); }
    [[nodiscard]] bool keeps(const Shape &shape) const { return m_originals.count(&shape) != 0; }

private:
    std::map<const Shape *, Bitmap32> m_originals;
};

// The symbol grid: 28 columns, 8 rows, the cell in column c and row r shows code c + 28 r + 32.
inline constexpr int kSymbolColumns = 28;
inline constexpr int kSymbolRows = 8;
[[nodiscard]] constexpr int symbolCode(int column, int row) { return column + kSymbolColumns * row + 32; }
// The character of a code of the windows-1252 code page as UTF-16 (0 for an unassigned code).
[[nodiscard]] char16_t symbolCharacter(int code);

} // namespace vellora
