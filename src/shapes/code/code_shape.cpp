/*
 * Keeps a machine-readable code as a shape, from its settings to its pixels. Symbology, content
 * and error level go through encodeCode into a grid of dark and light modules, which is cached in
 * m_modules and drawn by paint; m_encoded tells whether that cache is current. New content or a
 * new error level is tried first and refused if it does not encode, while the other code settings
 * are applied and then encoded. The grid is saved with a key over its inputs, so that loading can
 * reuse it.
 */
#include "shapes/code/code_shape.h"

#include "base/base64.h"
#include "base/rounding.h"
#include "gfx/polygon.h"
#include "model/xml.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace vellora {

namespace {

constexpr std::string_view kDefaultContent = "https://example.org";

// Turns one 8-bit sRGB channel into linear light, since luminance adds up only in linear values: 0
// gives 0, 128 about 0.216 and 255 gives 1.
double channelLuminance(std::uint32_t c)
{
    const double v = double(c & 0xFF) / 255.0;
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double relativeLuminance(Color color)
{
    const Color c = resolveColor(color);
    return 0.2126 * channelLuminance(redOf(c)) + 0.7152 * channelLuminance(greenOf(c)) +
           0.0722 * channelLuminance(blueOf(c));
}

// newLine comes first so that each rectangle is a contour of its own and many can share one
// polygon.
void addRect(Polygon32 &polygon, double left, double top, double right, double bottom)
{
    polygon.newLine();
    polygon.add(toFixedPoint(left, top));
    polygon.add(toFixedPoint(right, top));
    polygon.add(toFixedPoint(right, bottom));
    polygon.add(toFixedPoint(left, bottom));
}

} // namespace

CodeShape::CodeShape()
{
    setBounds(0, 0, 20, 20);
    lockAspectRatio();
}

// Built once, on the first call, on top of the parent's table. The ranges repeat the limits in the
// setters and in loadFromXml, so they have to be changed together. Modules stands last because its
// key is computed from the symbology, content and level loaded before it.
const Shape::Properties &CodeShape::propertyTable()
{
    static const Properties table(
        &EffectShape::propertyTable(),
        {
            prop::ranged(prop::recorded<Shape, &CodeShape::m_symbology, &CodeShape::setSymbology>(PropertyType::Int,
                                                                                                  "Symbology", 0),
                         0, kSymbologyCount - 1),
            prop::text<Shape, &CodeShape::m_content, &CodeShape::setContent>("CodeText", kDefaultContent, true),
            prop::ranged(prop::recorded<Shape, &CodeShape::m_contentMode, &CodeShape::setContentMode>(PropertyType::Int,
                                                                                                      "ContentMode", 0),
                         0, kCodeContentModeCount - 1),
            prop::ranged(prop::recorded<Shape, &CodeShape::m_errorLevel, &CodeShape::setErrorLevel>(PropertyType::Int,
                                                                                                    "ErrorLevel", 0),
                         0, 4),
            prop::ranged(prop::recorded<Shape, &CodeShape::m_quietZone, &CodeShape::setQuietZone>(PropertyType::Int,
                                                                                                  "QuietZone", 0),
                         0, 40),
            prop::recorded<Shape, &CodeShape::m_foreColor, &CodeShape::setForeColor>(PropertyType::Color, "ForeColor",
                                                                                     0),
            prop::recorded<Shape, &CodeShape::m_backColor, &CodeShape::setBackColor>(PropertyType::Color, "BackColor",
                                                                                     0xFFFFFF),
            prop::recorded<Shape, &CodeShape::m_transparentBack, &CodeShape::setTransparentBack>(PropertyType::Bool,
                                                                                                 "TransparentBack", 0),
            prop::block<Shape>("Modules", &CodeShape::saveModules, &CodeShape::loadModules),
        });
    return table;
}

// Unlike setContent, this makes no trial: content the new symbology cannot hold leaves its error
// in m_lastError. The field is set before applySquareness, which reads it, and the guard covers
// both the resize and the new encoding.
void CodeShape::setSymbology(Symbology value)
{
    if (!isValidSymbology(int(value)) || value == m_symbology)
        return;
    recordProperty("Symbology");
    m_symbology = value;
    UpdateGuard update(*this);
    applySquareness();
    codeChanged();
}

void CodeShape::setContent(std::string_view value)
{
    if (value == m_content)
        return;
    // The trial runs before anything is recorded, so refused content changes nothing but
    // m_lastError. When it succeeds, its modules are handed on and the content is not encoded
    // twice.
    const CodeEncoding trial = encodeCode(m_symbology, value, m_errorLevel);
    if (!trial.ok()) {
        m_lastError = trial.error;
        return; // the last good code stays
    }
    recordProperty("CodeText");
    m_content = std::string(value);
    takeEncoding(trial.modules);
}

// The mode is no input of encodeCode or of paint, so the modules and the drawn cache stay as they
// are.
void CodeShape::setContentMode(CodeContentMode value)
{
    if (int(value) >= kCodeContentModeCount || value == m_contentMode)
        return;
    recordProperty("ContentMode");
    m_contentMode = value;
    changed();
}

void CodeShape::setErrorLevel(int value)
{
    // Clamped before the comparison, so asking for 9 at level 4 counts as no change.
    value = std::clamp(value, 0, 4);
    if (value == m_errorLevel)
        return;
    // More correction holds less: a level the content no longer fits in is refused like
    // content that does not fit, so the card never loses a code that was readable.
    const CodeEncoding trial = encodeCode(m_symbology, m_content, value);
    if (!trial.ok()) {
        m_lastError = trial.error;
        return;
    }
    recordProperty("ErrorLevel");
    m_errorLevel = value;
    takeEncoding(trial.modules);
}

// The zone does not alter the modules, but it does alter their pitch in paint, so the drawn cache
// must go stale.
void CodeShape::setQuietZone(int value)
{
    value = std::clamp(value, 0, 40);
    if (value == m_quietZone)
        return;
    recordProperty("QuietZone");
    m_quietZone = value;
    codeChanged();
}

// The stored value may be below what the symbology needs and is kept as set. With a minimum of 4,
// a stored 2 gives 4 and a stored 6 gives 6.
int CodeShape::effectiveQuietZone() const
{
    return std::max<int>(m_quietZone, symbologyInfo(m_symbology).minQuietZone);
}

void CodeShape::setForeColor(Color value)
{
    if (value == m_foreColor)
        return;
    recordProperty("ForeColor");
    m_foreColor = value;
    codeChanged();
}

void CodeShape::setBackColor(Color value)
{
    if (value == m_backColor)
        return;
    recordProperty("BackColor");
    m_backColor = value;
    codeChanged();
}

void CodeShape::setTransparentBack(bool value)
{
    if (value == m_transparentBack)
        return;
    recordProperty("TransparentBack");
    m_transparentBack = value;
    codeChanged();
}

// m_encoded is set after a failure too, so modules() does not repeat a failing encoding on every
// call.
void CodeShape::encode()
{
    const CodeEncoding result = encodeCode(m_symbology, m_content, m_errorLevel);
    m_modules = result.modules;
    m_lastError = result.error;
    m_encoded = true;
}

// Encodes on demand, for example after loading a document whose stored grid was not accepted. The
// reference is to the member, so a later change of the code shows through it.
const CodeModules &CodeShape::modules()
{
    if (!m_encoded)
        encode();
    return m_modules;
}

// Takes modules that the caller has already found good. They are in place before refresh, so a
// call to modules() from there finds them ready.
void CodeShape::takeEncoding(CodeModules modules)
{
    m_modules = std::move(modules);
    m_encoded = true;
    m_lastError.clear();
    markCacheStale();
    refresh();
    changed();
}

// Encodes right away instead of on the next use, so the modules and m_lastError are up to date
// before refresh and changed run.
void CodeShape::codeChanged()
{
    m_encoded = false;
    encode();
    markCacheStale();
    refresh();
    changed();
}

// The larger side wins, so 30 by 20 becomes 30 by 30. It is read before either setter runs, so
// setting the width cannot influence the height.
void CodeShape::applySquareness()
{
    if (symbologyInfo(m_symbology).square) {
        const float side = std::max(docWidth(), docHeight());
        setDocWidth(side);
        setDocHeight(side);
        lockAspectRatio();
    } else {
        setPreserveAspect(false);
    }
}

// The quiet zone counts on both sides: a width of 20 with 21 columns and a zone of 4 gives 20 /
// 29, about 0.69. Linear codes ignore the height, and without modules the result is 0.
double CodeShape::moduleSizeMm()
{
    const CodeModules &m = modules();
    if (m.isEmpty())
        return 0;
    const int q = effectiveQuietZone();
    const double across = docWidth() / double(m.columns + 2 * q);
    if (symbologyInfo(m_symbology).linear)
        return across;
    return std::min(across, docHeight() / double(m.rows + 2 * q));
}

// Runs from 1 for equal luminance to 21 for black and white (1.05 / 0.05), whichever colour comes
// first. The 0.05 also keeps the divisor above zero.
double CodeShape::contrastRatio(Color a, Color b)
{
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The ink has to be the darker of the two: white on black fails despite a ratio of 21. A
// transparent ground is judged as white.
bool CodeShape::hasEnoughContrast() const
{
    const Color ground = m_transparentBack ? rgbColor(255, 255, 255) : m_backColor;
    return relativeLuminance(m_foreColor) < relativeLuminance(ground) &&
           contrastRatio(m_foreColor, ground) >= kMinContrastRatio;
}

void CodeShape::paint(Bitmap32 &bitmap, const RenderInfo &)
{
    const AffineTransform::Matrix &t = drawMatrix();
    // The shape's box on the device, snapped to whole pixels.
    const double left = roundEven32Saturated(t.dx), top = roundEven32Saturated(t.dy);
    const double right = roundEven32Saturated(t.m11 * docWidth() + t.dx);
    const double bottom = roundEven32Saturated(t.m22 * docHeight() + t.dy);
    // A box that snaps to no width or height, or that is mirrored, draws nothing.
    if (!(right > left) || !(bottom > top))
        return;
    if (!m_transparentBack)
        bitmap.fillRectT({int(left), int(top), int(right), int(bottom)},
                         colorToColor32(resolveColor(m_backColor), 255));
    // The ground is painted by now, so a shape without modules still shows its background.
    const CodeModules &m = modules();
    if (m.isEmpty())
        return;
    const bool linear = symbologyInfo(m_symbology).linear;
    const int q = effectiveQuietZone();
    const double width = right - left, height = bottom - top;
    double pitch = width / double(m.columns + 2 * q);
    if (!linear)
        pitch = std::min(pitch, height / double(m.rows + 2 * q));
    // Whole-pixel modules wherever there is room for them: every edge then falls on a
    // pixel boundary and nothing is smeared across two pixels.
    if (pitch >= 1)
        pitch = std::floor(pitch);
    // Pixels lost to rounding the pitch down are split between the sides. In a box 100 wide at
    // left 0, 29 modules give 3.45, floored to 3; 21 columns take 63 pixels, and the origin lands
    // on 19.
    const double codeWidth = pitch * m.columns;
    const double originX = std::round(left + (width - codeWidth) / 2);
    const double originY = linear ? top : std::round(top + (height - pitch * m.rows) / 2);
    const Color32 ink = colorToColor32(resolveColor(m_foreColor), 255);
    // Whole-pixel modules are spans of the raster; smaller ones are polygons with coverage.
    const bool whole = pitch >= 1;
    Polygon32 dark;
    for (int row = 0; row < m.rows; ++row) {
        // Rows of a linear code fill the whole box height; otherwise each row is one pitch high.
        const double y0 = linear ? top : originY + row * pitch;
        const double y1 = linear ? bottom : y0 + pitch;
        for (int col = 0; col < m.columns;) {
            if (!m.at(col, row)) {
                ++col;
                continue;
            }
            // Neighbouring dark modules merge into one rectangle, so no seam can show between
            // them. Dark, dark, light, dark gives columns 0 to 2 and 3 to 4, the end being
            // exclusive.
            const int start = col;
            while (col < m.columns && m.at(col, row))
                ++col;
            // With a whole pitch the origin and every edge are integers, so the casts lose
            // nothing.
            if (whole)
                bitmap.fillRectT({int(originX + start * pitch), int(y0), int(originX + col * pitch), int(y1)}, ink);
            else
                addRect(dark, originX + start * pitch, y0, originX + col * pitch, y1);
        }
    }
    // Small modules are filled together in one pass, not blended over each other one by one.
    if (!whole)
        dark.fill(bitmap, ink);
}

// The encoded modules travel with the document, as a text's line breaks do: opening a
// card draws its codes without encoding them again. They count only while the key (the
// symbology, level and content they were made from) still matches.
std::uint64_t CodeShape::modulesKey() const
{
    // A 64-bit FNV-1a hash. Colours and quiet zone are left out because they do not affect the
    // modules. Changing the order or the inputs makes stored keys mismatch, and those codes are
    // then encoded again.
    std::uint64_t h = 14695981039346656037ull;
    auto mix = [&h](std::uint8_t b) {
        h ^= b;
        h *= 1099511628211ull;
    };
    mix(std::uint8_t(m_symbology));
    mix(std::uint8_t(m_errorLevel));
    for (char c : m_content)
        mix(std::uint8_t(c));
    return h;
}

// Does not encode anything itself: a shape whose modules are not current is saved without them.
void CodeShape::saveModules(const Shape &shape, XmlElement &node)
{
    const auto &self = static_cast<const CodeShape &>(shape);
    // A refused change leaves an error beside modules that still match the key: they are filed.
    if (!self.m_encoded || self.m_modules.isEmpty())
        return;
    const CodeModules &m = self.m_modules;
    // One bit per module, lowest bit first, rounded up to whole bytes: 441 modules take 56 bytes,
    // and module 10 is bit 2 of byte 1.
    std::vector<std::uint8_t> bits((m.dark.size() + 7) / 8, 0);
    for (std::size_t i = 0; i < m.dark.size(); ++i)
        if (m.dark[i])
            bits[i >> 3] |= std::uint8_t(1u << (i & 7));
    XmlElement e = node.addChild("Modules");
    e.writeInt("Columns", m.columns, 0);
    e.writeInt("Rows", m.rows, 0);
    // Sixteen hex digits and the terminator. The zero padding matters, since loadModules compares
    // the key as text.
    char key[17];
    std::snprintf(key, sizeof key, "%016llx", static_cast<unsigned long long>(self.modulesKey()));
    e.writeString("Key", key, "");
    e.writeString("Bits", base64Encode(bits), "");
}

void CodeShape::loadModules(Shape &shape, const XmlElement &node)
{
    auto &self = static_cast<CodeShape &>(shape);
    // Cleared first, so every early return below leads to a fresh encoding in modules().
    self.m_encoded = false;
    const XmlElement e = node.child("Modules");
    if (!e)
        return;
    const std::int32_t columns = e.readInt("Columns", 0), rows = e.readInt("Rows", 0);
    // Anything a symbol cannot be is ignored and the code is encoded afresh.
    if (columns <= 0 || rows <= 0 || columns > 2048 || rows > 2048)
        return;
    char key[17];
    std::snprintf(key, sizeof key, "%016llx", static_cast<unsigned long long>(self.modulesKey()));
    if (e.readString("Key", "") != key)
        return;
    const std::size_t count = std::size_t(columns) * std::size_t(rows);
    const std::string text = e.readString("Bits", "");
    try {
        // The length has to match before decoding, because the loop below indexes the bytes by
        // module number. For 441 modules exactly 56 bytes are accepted.
        if (base64DecodedLength(text) != (count + 7) / 8)
            return;
        const std::vector<std::uint8_t> bits = base64Decode(text);
        CodeModules m;
        m.columns = columns;
        m.rows = rows;
        m.dark.resize(count);
        for (std::size_t i = 0; i < count; ++i)
            m.dark[i] = std::uint8_t((bits[i >> 3] >> (i & 7)) & 1);
        // The members change only once the whole grid is unpacked, so an exception before this
        // point leaves no half-filled grid.
        self.m_modules = std::move(m);
        self.m_lastError.clear();
        self.m_encoded = true;
    } catch (const std::exception &) {
        // Damaged bits: encoded afresh on first need.
    }
}

void CodeShape::saveToXml(XmlElement &node) const
{
    EffectShape::saveToXml(node);
    propertyTable().save(*this, node);
}

void CodeShape::loadFromXml(const XmlElement &node)
{
    EffectShape::loadFromXml(node);
    propertyTable().load(*this, node);
    // A document can hold any number, so the loaded values are brought into range here, directly
    // in the fields and without recording a change. Nothing is encoded yet; modules() does that on
    // first use if the stored grid was not taken.
    if (!isValidSymbology(int(m_symbology)))
        m_symbology = Symbology::QrCode;
    if (int(m_contentMode) >= kCodeContentModeCount)
        m_contentMode = CodeContentMode::FreeText;
    m_errorLevel = std::clamp<std::int32_t>(m_errorLevel, 0, 4);
    m_quietZone = std::clamp<std::int32_t>(m_quietZone, 0, 40);
    markCacheStale();
}

} // namespace vellora
