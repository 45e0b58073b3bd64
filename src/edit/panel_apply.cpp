/*
 * Carries values between panel controls and the listed shapes. panelShapeList collects the
 * selection, the reading functions fetch a property or test whether the shapes agree on it, the
 * entry rules turn typed numbers into stored units, and applyNumber and applyText write through
 * the property tables. Both writers go through applyEach, which filters the shapes and holds a
 * PanelChange for as long as the changes run. TransparentColor takes its own path: it suspends
 * undo and recomputes from pictures it kept earlier, so its owner must call reset when the
 * selection changes.
 */
#include "edit/panel_apply.h"

#include "base/cp1252.h"
#include "base/number_text.h"
#include "model/document.h"
#include "model/page.h"
#include "model/resources/bitmap_resource.h"
#include "shapes/code/code_shape.h"
#include "shapes/lines/line_shape.h"
#include "shapes/picture/bitmap_shape.h"
#include "shapes/picture/exposed_metafile.h"
#include "shapes/polygon_shape_kinds.h"
#include "shapes/text/polygon_memo.h"
#include "shapes/text/polygon_text.h"
#include "shapes/text/text_shape.h"

#include <algorithm>
#include <cmath>

namespace vellora {

namespace serves {
bool anyShape(const Shape &) { return true; }
// The cast also accepts classes derived from PolygonShape, which is why panelKindFor asks the
// narrower tests before this one.
bool polygon(const Shape &s) { return dynamic_cast<const PolygonShape *>(&s) != nullptr; }
bool star(const Shape &s) { return dynamic_cast<const StarShape *>(&s) != nullptr; }
bool roundRect(const Shape &s) { return dynamic_cast<const RoundRectShape *>(&s) != nullptr; }
bool line(const Shape &s) { return dynamic_cast<const LineShape *>(&s) != nullptr; }
bool bitmap(const Shape &s) { return dynamic_cast<const BitmapShape *>(&s) != nullptr; }
bool metafile(const Shape &s) { return dynamic_cast<const ExposedMetafile *>(&s) != nullptr; }
bool textBase(const Shape &s) { return dynamic_cast<const TextBaseShape *>(&s) != nullptr; }
bool text(const Shape &s) { return dynamic_cast<const TextShape *>(&s) != nullptr; }
bool memo(const Shape &s)
{
    return dynamic_cast<const MemoShape *>(&s) != nullptr || dynamic_cast<const PolygonMemo *>(&s) != nullptr;
}
bool polygonText(const Shape &s) { return dynamic_cast<const PolygonText *>(&s) != nullptr; }
bool curvedText(const Shape &s) { return dynamic_cast<const CurvedText *>(&s) != nullptr; }
bool wavyText(const Shape &s) { return dynamic_cast<const WavyText *>(&s) != nullptr; }
bool code(const Shape &s) { return dynamic_cast<const CodeShape *>(&s) != nullptr; }
} // namespace serves

// Triangles are asked for ahead of every other row, so they get the polygon panel whatever later
// test they might also pass. A shape that matches no row falls through to the general Shape panel.
// A new kind must be placed above any row that would already accept it.
PanelKind panelKindFor(const Shape &s)
{
    // The first matching row wins: the more specific kinds come before their bases.
    if (dynamic_cast<const TriangleShape *>(&s))
        return PanelKind::Polygon;
    if (serves::star(s))
        return PanelKind::Star;
    if (serves::line(s))
        return PanelKind::Line;
    if (serves::roundRect(s))
        return PanelKind::RoundRect;
    if (serves::polygon(s))
        return PanelKind::Polygon;
    if (serves::bitmap(s))
        return PanelKind::Bitmap;
    if (serves::metafile(s))
        return PanelKind::Metafile;
    if (serves::wavyText(s))
        return PanelKind::WavyText;
    if (serves::curvedText(s))
        return PanelKind::CurvedText;
    if (serves::polygonText(s))
        return PanelKind::PolygonText;
    if (serves::memo(s))
        return PanelKind::Memo;
    if (serves::text(s))
        return PanelKind::Text;
    if (serves::code(s))
        return PanelKind::Code;
    return PanelKind::Shape;
}

std::string_view panelObjectName(PanelKind kind)
{
    switch (kind) {
    case PanelKind::Polygon:
        return "frPolygonShape";
    case PanelKind::RoundRect:
        return "frRoundRectShape";
    case PanelKind::Star:
        return "frStarShape";
    case PanelKind::Line:
        return "frLineShape";
    case PanelKind::Bitmap:
        return "frBitmapShape";
    case PanelKind::Metafile:
        return "frExposedMetafile";
    case PanelKind::Text:
        return "frTextShape";
    case PanelKind::Memo:
        return "frMemoShape";
    case PanelKind::PolygonText:
        return "frPolygonText";
    case PanelKind::CurvedText:
        return "frCurvedText";
    case PanelKind::WavyText:
        return "frWavyText";
    case PanelKind::Code:
        return "frCodeShape";
    case PanelKind::Shape:
        break;
    }
    // PanelKind::Shape leaves the switch by its break, so it shares this return with any value
    // outside the enumeration.
    return "frShape";
}

std::vector<Shape *> panelShapeList(const Document &document)
{
    std::vector<Shape *> list;
    const Page *page = document.currentPage();
    if (!page)
        return list;
    for (int i = 0; i < page->childCount(); ++i)
        if (page->child(i)->isSelected())
            list.push_back(page->child(i));
    // The focused shape trades places with the first entry rather than pushing the others back: A,
    // B, C with the focus on C becomes C, B, A. A focus shape that is not in the list, or is
    // already first, leaves page order as it is.
    const auto focus = std::find(list.begin(), list.end(), document.focusShape());
    if (focus != list.end() && focus != list.begin())
        std::iter_swap(list.begin(), focus);
    return list;
}

// The decision to bracket is taken once, from the count given here, so the destructor closes
// exactly what was opened. For a single shape neither pair of calls is made.
PanelChange::PanelChange(Document &document, std::size_t shapeCount) : m_doc(document), m_bracketed(shapeCount >= 2)
{
    if (m_bracketed) {
        m_doc.beginUndo();
        m_doc.beginUpdate();
    }
}

PanelChange::~PanelChange()
{
    if (m_bracketed) {
        m_doc.endUndo();
        m_doc.endUpdate();
    }
}

namespace {

// Gives null both when the shape's table lacks the name and when the property is not editable, so
// the writers need a single test for either case.
const Property<Shape> *editable(const Shape &shape, std::string_view name)
{
    const Property<Shape> *p = shape.properties().find(name);
    return p && p->isEditable() ? p : nullptr;
}

} // namespace

int applyEach(Document &document, const std::vector<Shape *> &shapes, ShapeFilter filter,
              const std::function<void(Shape &)> &change, ApplyMode mode)
{
    // The whole list is counted, including null entries and shapes the filter will refuse. The
    // object must outlive the loop, because its destructor closes the undo step, also when a
    // change throws.
    const PanelChange bracket(document, shapes.size());
    int changed = 0;
    for (Shape *s : shapes) {
        if (!s || !filter(*s))
            continue;
        // Requested anew before each shape's change, since the request concerns the next record
        // and not the whole loop.
        if (mode == ApplyMode::Slider)
            document.undoStack().mergeNext();
        change(*s);
        // Counts an accepted shape once its change has returned, whatever that change did.
        ++changed;
    }
    return changed;
}

int applyNumber(Document &document, const std::vector<Shape *> &shapes, ShapeFilter filter, std::string_view property,
                double value, ApplyMode mode)
{
    // NaN and infinities are turned away before a bracket is opened, so they leave no trace in the
    // undo stack.
    if (!std::isfinite(value))
        return 0;
    return applyEach(
        document, shapes, filter,
        [&](Shape &s) {
            const Property<Shape> *p = editable(s, property);
            // Each shape's own table sets the limits, so one value may fit some shapes and not
            // others. Both limits are inclusive, and a value outside them is skipped, not clamped.
            if (p && p->setNumber && value >= p->minimum && value <= p->maximum)
                p->setNumber(s, value);
        },
        mode);
}

int applyText(Document &document, const std::vector<Shape *> &shapes, ShapeFilter filter, std::string_view property,
              std::string_view value)
{
    return applyEach(document, shapes, filter, [&](Shape &s) {
        if (const Property<Shape> *p = editable(s, property); p && p->setText)
            p->setText(s, value);
    });
}

std::optional<double> propertyNumber(const Shape &shape, std::string_view property)
{
    // Reading does not ask for isEditable, so a property that cannot be written still reports its
    // value.
    const Property<Shape> *p = shape.properties().find(property);
    if (!p || !p->number)
        return std::nullopt;
    return p->number(shape);
}

std::optional<std::string> propertyText(const Shape &shape, std::string_view property)
{
    const Property<Shape> *p = shape.properties().find(property);
    if (!p || !p->text)
        return std::nullopt;
    return p->text(shape);
}

namespace {

// Compares every accepted shape with the first accepted one and stops at the first difference. The
// values are optionals: two shapes that both lack the property agree, while one that has it and
// one that lacks it differ. With no accepted shape the answer is true.
template <class Read>
bool sameValue(const std::vector<Shape *> &shapes, ShapeFilter filter, Read read)
{
    bool first = true;
    // The operand of decltype is not evaluated, so front() is not called here and a null first
    // entry does no harm.
    decltype(read(*shapes.front())) value{};
    for (Shape *s : shapes) {
        if (!s || !filter(*s))
            continue;
        auto v = read(*s);
        // A flag marks the first value because an empty optional is itself a valid reading and
        // could not serve as a "nothing yet" mark.
        if (first) {
            value = std::move(v);
            first = false;
        } else if (v != value) {
            return false;
        }
    }
    return true;
}

} // namespace

bool sameNumber(const std::vector<Shape *> &shapes, ShapeFilter filter, std::string_view property)
{
    return shapes.empty() ||
           sameValue(shapes, filter, [property](const Shape &s) { return propertyNumber(s, property); });
}

bool sameText(const std::vector<Shape *> &shapes, ShapeFilter filter, std::string_view property)
{
    return shapes.empty() ||
           sameValue(shapes, filter, [property](const Shape &s) { return propertyText(s, property); });
}

// ---- Entry rules ---------------------------------------------------------------------------------

std::optional<double> parseEntry(std::string_view text)
{
    const std::string_view t = trimAsciiSpace(text);
    double v = 0;
    if (t.empty() || !parseDouble(t, v) || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<float> entryToMillimetres(double value, float factor, int decimals)
{
    // Written as a negated range test so that NaN, which fails both comparisons, is refused as
    // well.
    if (!(value > -1000 && value < 1000))
        return std::nullopt;
    const double scale = std::pow(10.0, decimals);
    // Rounding is done in display units before the conversion, so the stored size matches the
    // decimals the box shows. With factor 25.4 and one decimal, 2.345 becomes 23 / 10 = 2.3 and
    // then 58.42 mm. In the default rounding mode halves go to the even digit, so 0.25 gives 0.2.
    return float(std::nearbyint(value * scale) / scale * factor);
}

std::optional<float> entryToAngle(double value)
{
    if (value == 360 || value == -360)
        return 0.0f;
    if (value > -360 && value < 360)
        return float(value);
    return std::nullopt;
}

double clampStarSides(double value) { return std::clamp(value, 4.0, 20.0); }
double clampStarIndent(double value) { return std::clamp(value, 1.0, 99.0); }
double clampFontPoints(double value) { return std::clamp(value, 1.0, 250.0); }
double clampOutlineWidth(double value) { return std::min(value, 3.0); }
double clampCharacterSpacing(double value) { return std::min(value, 5.0); }
// There are 72 points in an inch of 25.4 mm, so 12 pt corresponds to about 4.233 mm.
double millimetresToPoints(double millimetres) { return millimetres * 72.0 / 25.4; }
double pointsToMillimetres(double points) { return points * 25.4 / 72.0; }

float panelSpinStep(const Document &document) { return document.snapToGrid() ? document.defaultGridSize() : 1.0f; }

// ---- Transparent colour --------------------------------------------------------------------------

Bitmap32 clearColorRange(const Bitmap32 &picture, Color color, int tolerance)
{
    Bitmap32 out(picture.width(), picture.height());
    // Clips the band to 0..255 in signed arithmetic, before the conversion to unsigned: a channel
    // of 250 with tolerance 10 gives 240..255.
    const auto range = [tolerance](std::uint32_t c, std::uint32_t &lo, std::uint32_t &hi) {
        lo = std::uint32_t(std::max(int(c) - tolerance, 0));
        hi = std::uint32_t(std::min(int(c) + tolerance, 255));
    };
    std::uint32_t rl, rh, gl, gh, bl, bh;
    range(redOf(color), rl, rh);
    range(greenOf(color), gl, gh);
    range(blueOf(color), bl, bh);
    const std::size_t n = std::size_t(picture.width()) * std::size_t(picture.height());
    const Color32 *src = picture.bits();
    Color32 *dst = out.bits();
    for (std::size_t i = 0; i < n; ++i) {
        const Color32 p = src[i];
        const std::uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        // One unsigned comparison per channel tests both ends. For the band 240..255, a value of
        // 239 wraps to a huge number on subtraction and fails against 15, while 250 gives 10 and
        // passes. The alpha of the source pixel plays no part.
        const bool inside = r - rl <= rh - rl && g - gl <= gh - gl && b - bl <= bh - bl;
        dst[i] = inside ? 0x00FFFFFFu : p;
    }
    return out;
}

int TransparentColor::apply(Document &document, const std::vector<Shape *> &shapes, Color color, int tolerance)
{
    // Suspension must be matched by a resume on every way out, hence the catch block that resumes
    // and rethrows. Shapes handled before an exception stay changed.
    document.undoStack().suspend();
    int changed = 0;
    try {
        for (Shape *s : shapes) {
            auto *shape = dynamic_cast<BitmapShape *>(s);
            if (!shape)
                continue;
            BitmapResource &resource = shape->resource();
            const ResourceLock lock(resource);
            // The clearing starts from the kept copy and not from the current picture. After a
            // pass with tolerance 30, one with tolerance 10 therefore restores the pixels between
            // the two bands instead of working on already cleared ones.
            auto kept = m_originals.find(shape);
            if (kept == m_originals.end()) {
                const Bitmap32 *picture = resource.bitmap();
                if (!picture || picture->isEmpty())
                    continue;
                kept = m_originals.emplace(shape, *picture).first;
            }
            const Bitmap32 cleared = clearColorRange(kept->second, color, tolerance);
            // The bounds are read before the picture is replaced and set again afterwards, so the
            // shape keeps its place and size.
            const float h = shape->docHeight(), w = shape->docWidth(), l = shape->docLeft(), t = shape->docTop();
            // JPEG has no alpha: a picture with cleared pixels keeps them only as PNG.
            resource.setBitmapNamed(&cleared, hasTranslucentPixel(cleared) ? ".png" : ".jpg");
            shape->setBounds(l, t, w, h);
            ++changed;
        }
    } catch (...) {
        document.undoStack().resume();
        throw;
    }
    document.undoStack().resume();
    return changed;
}

char16_t symbolCharacter(int code)
{
    // The check comes before the narrowing cast, which would otherwise turn 256 into 0. The symbol
    // grid stays inside it: its last cell is 27 + 28 * 7 + 32 = 255.
    if (code < 0 || code > 255)
        return 0;
    return char16_t(cp1252ToCodePoint(std::uint8_t(code)));
}

} // namespace vellora
