/*
 * Renders masks into grey byte maps and folds them, in list order, into the alpha channel of a
 * shape's bitmap. MaskEffect::apply reads the alpha into a map, applyMasks lets each enabled mask
 * paint a cleared scratch map, and combineMaps merges that map in by the mask's operation before
 * the alpha is written back. Later masks therefore work on what earlier ones left. Mask setters
 * report to the owning effect through changed(), and masks are created by class name from a
 * registry, which is how loading rebuilds the list.
 */
#include "effects/mask_effect.h"

#include "base/number_text.h"
#include "base/rounding.h"
#include "effects/pixel_toolkit.h"
#include "gfx/polygon.h"
#include "gfx/resample.h"
#include "model/effect_shape.h"
#include "model/resources/bitmap_resource.h"
#include "model/xml.h"
#include "shapes/polygon_shape.h"

#include <algorithm>
#include <cmath>

namespace vellora {

// ---- Maps -----------------------------------------------------------------------------------

void ByteMap::setSize(int w, int h)
{
    // Negative sizes become an empty map. The product is taken in size_t so that large sides do
    // not overflow int, and assign zeroes old contents as well, which applyMasks relies on for a
    // cleared map.
    width = std::max(w, 0);
    height = std::max(h, 0);
    values.assign(std::size_t(width) * std::size_t(height), 0);
}

// The early exits are shortcuts that give what the formula would give. Division rounds down, so
// multiplying 128 by 200 gives 25600 / 255 = 100. The loops in combineMaps must stay equal to
// these rules, so a change here needs the same change there.
std::uint8_t combineValues(std::uint32_t a, std::uint32_t b, int operation)
{
    switch (operation) {
    case moMultiply:
        if (a == 0 || b == 0)
            return 0;
        if (a == 255)
            return std::uint8_t(b);
        if (b == 255)
            return std::uint8_t(a);
        return std::uint8_t(b * a / 255);
    case moAdd:
        return std::uint8_t(std::min(a + b, 255u));
    case moSubstract:
        return std::uint8_t(a > b ? a - b : 0);
    case moReplace:
        return std::uint8_t(b);
    case moMax:
        return std::uint8_t(std::max(a, b));
    case moMin:
        return std::uint8_t(std::min(a, b));
    case moDifference:
        return std::uint8_t(a > b ? a - b : b - a);
    case moExclusion:
        if (a == 255)
            return 255;
        if (b == 255 || a == 0)
            return std::uint8_t(b);
        if (b == 0)
            return std::uint8_t(a);
        // Multiplies the inverted values and inverts the result: for 100 and 50, 155 * 205 / 255 =
        // 124, which gives 131.
        return std::uint8_t(255 - (255 - b) * (255 - a) / 255);
    default:
        return std::uint8_t(a);
    }
}

void combineMaps(ByteMap *a, const ByteMap *b, int operation)
{
    if (!a || !b)
        throw Error("Maps must be assigned");
    // Width, height and values are public fields that can disagree, so the vector lengths are
    // compared too; the loops below index both buffers by the length of a.
    if (a->width != b->width || a->height != b->height || a->values.size() != b->values.size())
        throw Error("Maps must be equal size");
    if (operation < moMultiply || operation > moExclusion)
        return;
    std::uint8_t *pa = a->values.data();
    const std::uint8_t *pb = b->values.data();
    const std::size_t n = a->values.size();
    // Each rule as branch-free arithmetic equal to combineValues for every pair, so the
    // loops run many bytes per instruction. floor(x / 255) for x <= 255 * 255 is
    // (x + 1 + (x >> 8)) >> 8 in 16 bits.
    const auto each = [pa, pb, n](auto f) {
        for (std::size_t i = 0; i < n; ++i)
            pa[i] = f(pa[i], pb[i]);
    };
    // The largest product, 65025, becomes 65025 + 1 + 254 = 65280, which still fits in 16 bits.
    // For 128 and 200: 25600 + 1 + 100 = 25701, and shifted right by 8 that is 100, the same as
    // the division.
    const auto product = [](std::uint8_t x, std::uint8_t y) {
        const auto p = std::uint16_t(x * y);
        return std::uint8_t(std::uint16_t(p + 1 + (p >> 8)) >> 8);
    };
    switch (operation) {
    case moMultiply:
        each(product);
        return;
    case moAdd:
        // The bytes are promoted to int before the addition, so 200 + 100 is seen as 300 and
        // capped at 255 instead of wrapping to 44.
        each([](std::uint8_t x, std::uint8_t y) { return std::uint8_t(std::min(x + y, 255)); });
        return;
    case moSubstract:
        each([](std::uint8_t x, std::uint8_t y) { return std::uint8_t(x > y ? x - y : 0); });
        return;
    case moReplace:
        std::copy(pb, pb + n, pa);
        return;
    case moMax:
        each([](std::uint8_t x, std::uint8_t y) { return std::max(x, y); });
        return;
    case moMin:
        each([](std::uint8_t x, std::uint8_t y) { return std::min(x, y); });
        return;
    case moDifference:
        each([](std::uint8_t x, std::uint8_t y) { return std::uint8_t(std::max(x, y) - std::min(x, y)); });
        return;
    case moExclusion:
        each([product](std::uint8_t x, std::uint8_t y) {
            return std::uint8_t(255 - product(std::uint8_t(255 - x), std::uint8_t(255 - y)));
        });
        return;
    default:
        return;
    }
}

void readAlpha(const Bitmap32 &bitmap, ByteMap &map)
{
    map.width = std::max(bitmap.width(), 0);
    map.height = std::max(bitmap.height(), 0);
    const std::size_t n = std::size_t(map.width) * std::size_t(map.height);
    // resize is enough here, without clearing, because the loop below overwrites the full map; a
    // reused buffer may still hold values from an earlier pass.
    map.values.resize(n);
    const Color32 *p = bitmap.bits();
    // A plain pointer: a byte store may alias the vector's own pointer, which would keep
    // the loop from vectorising.
    std::uint8_t *out = map.values.data();
    for (std::size_t i = 0; i < n; ++i)
        out[i] = std::uint8_t(p[i] >> 24);
}

void writeAlpha(const ByteMap &map, Bitmap32 &bitmap)
{
    // A map of another size leaves the bitmap untouched, since the loop runs over the map's length
    // and writes into the bitmap's pixels.
    if (map.width != bitmap.width() || map.height != bitmap.height())
        return;
    Color32 *p = bitmap.bits();
    const std::uint8_t *in = map.values.data();
    const std::size_t n = map.values.size();
    for (std::size_t i = 0; i < n; ++i)
        p[i] = (p[i] & 0x00FFFFFFu) | (std::uint32_t(in[i]) << 24);
}

// ---- Plain mask -----------------------------------------------------------------------------

void Mask::flipStep(ByteMap &m) const
{
    // Inverts the finished map before it is combined, so 0 becomes 255 and 64 becomes 191. The
    // paint methods run it last, on their early exits too, so that flipping also affects a mask
    // that painted nothing.
    if (!m_flipAlphaChannel || m.isEmpty())
        return;
    for (auto &v : m.values)
        v = std::uint8_t(255 - v);
}

void Mask::paint(ByteMap &m, const ByteMap &, const PixelRect &) { flipStep(m); }
void Mask::adjustMargins(Margins &) const {}
void Mask::listStreams(std::vector<std::string> &) const {}

// Fields are set directly, without changed(). A missing Enabled loads as false although a newly
// built mask starts enabled, and saveToXml passes the same defaults, so the two methods must be
// kept in step.
void Mask::loadFromXml(const XmlElement &node)
{
    m_enabled = node.readBool("Enabled", false);
    m_flipAlphaChannel = node.readBool("FlipAlphaChannel", false);
    m_operation = std::uint8_t(node.readInt("Operation", 0));
}

void Mask::saveToXml(XmlElement &node) const
{
    node.writeString("ClassName", className(), "");
    node.writeBool("Enabled", m_enabled, false);
    node.writeBool("FlipAlphaChannel", m_flipAlphaChannel, false);
    node.writeInt("Operation", m_operation, 0);
}

// Masks are often set up before they have an owner, as in addMaskOfClass; then there is nobody to
// notify and the change is just stored.
void Mask::changed()
{
    if (m_effect)
        m_effect->maskChanged();
}

void Mask::setEnabled(bool value)
{
    if (value == m_enabled)
        return;
    m_enabled = value;
    changed();
}

void Mask::setFlipAlphaChannel(bool value)
{
    if (value == m_flipAlphaChannel)
        return;
    m_flipAlphaChannel = value;
    changed();
}

void Mask::setOperation(std::uint8_t value)
{
    if (value == m_operation)
        return;
    m_operation = value;
    changed();
}

// ---- Feather --------------------------------------------------------------------------------

void FeatherMask::paint(ByteMap &m, const ByteMap &a, const PixelRect &box)
{
    // The feather is a fraction of the longer side of the box: 0.01 on a box of 300 by 200 pixels
    // passes 3 pixels to featherMap.
    const double side = std::max(box.right - box.left, box.bottom - box.top);
    // featherMap reads the current alpha from a and writes to m, which must be a separate buffer
    // of the same length.
    m.values.resize(a.values.size());
    featherMap(a.values.data(), a.width, a.height, double(m_feather) * side, m.values.data());
    flipStep(m);
}

void FeatherMask::adjustMargins(Margins &margins) const
{
    const EffectShape *s = m_effect ? m_effect->shape() : nullptr;
    if (!s)
        return;
    // Works in document units, since margins are asked for without a pixel box: a feather of 0.01
    // on a shape 200 units wide and 100 high adds 1.5 * 0.01 * 200 = 3 units on each side.
    const float room = 1.5f * m_feather * std::max(s->docWidth(), s->docHeight());
    // Written as a negated comparison so that NaN is rejected along with zero and negative values;
    // one bad number would otherwise spoil the margins summed over the masks.
    if (!(room > 0) || !std::isfinite(room))
        return;
    margins.left += room;
    margins.top += room;
    margins.right += room;
    margins.bottom += room;
}

void FeatherMask::loadFromXml(const XmlElement &node)
{
    // The base call replaces the operation set in the constructor: without an Operation entry the
    // mask loads as multiply, not replace. Likewise a missing Feather gives 0, not the 0.01 of a
    // new mask.
    Mask::loadFromXml(node);
    m_feather = node.readFloat("Feather", 0);
}

void FeatherMask::saveToXml(XmlElement &node) const
{
    Mask::saveToXml(node);
    node.writeFloat("Feather", m_feather, 0);
}

void FeatherMask::setFeather(float value)
{
    if (value == m_feather)
        return;
    m_feather = value;
    changed();
}

// ---- Position -------------------------------------------------------------------------------

void PositionMask::loadFromXml(const XmlElement &node)
{
    Mask::loadFromXml(node);
    m_height = node.readFloat("Height", 1);
    m_left = node.readFloat("Left", 0);
    m_top = node.readFloat("Top", 0);
    m_width = node.readFloat("Width", 1);
    m_rotation = std::uint8_t(node.readInt("Rotation", 0));
}

void PositionMask::saveToXml(XmlElement &node) const
{
    Mask::saveToXml(node);
    node.writeFloat("Height", m_height, 1);
    node.writeFloat("Left", m_left, 0);
    node.writeFloat("Top", m_top, 0);
    node.writeFloat("Width", m_width, 1);
    node.writeInt("Rotation", m_rotation, 0);
}

// Sets the four values together so that moving and resizing a mask notifies the effect once, not
// once per value.
void PositionMask::setPlacement(float left, float top, float width, float height)
{
    if (left == m_left && top == m_top && width == m_width && height == m_height)
        return;
    m_left = left;
    m_top = top;
    m_width = width;
    m_height = height;
    changed();
}

void PositionMask::setRotation(std::uint8_t value)
{
    if (value == m_rotation)
        return;
    m_rotation = value;
    changed();
}

// ---- Bitmap mask ----------------------------------------------------------------------------

BitmapMask::BitmapMask() : m_picture(std::make_unique<BitmapResource>())
{
    // The callback captures this, which stays valid because masks cannot be copied and the picture
    // is owned by the mask. A changed picture thereby reaches the effect like a changed setting.
    m_picture->setOnBitmapChange([this](Resource &) { changed(); });
}

// Defined here, where BitmapResource is a complete type; the header only declares it, and the
// unique_ptr needs the full type to delete it.
BitmapMask::~BitmapMask() = default;

// Follows mask, effect, shape and document to the storage and passes null if a link is missing.
// The chain can change while the mask lives, so it is walked again before the picture is painted,
// loaded or saved.
void BitmapMask::syncContainer() const
{
    const EffectShape *s = m_effect ? m_effect->shape() : nullptr;
    ShapeHost *doc = s ? s->document() : nullptr;
    m_picture->setContainer(doc ? doc->storage() : nullptr);
}

void BitmapMask::setEffect(MaskEffect *effect)
{
    Mask::setEffect(effect);
    syncContainer();
}

namespace {

// Quarter turns swap the sides of the result. With 3 by 2 pixels, mrRotate90 moves the top right
// pixel (2, 0) to (0, 0), while mrRotate270 moves the top left one to (1, 0). Other values, mrFree
// among them, return the picture unturned.
Bitmap32 rotated(const Bitmap32 &src, std::uint8_t rotation)
{
    const int w = src.width(), h = src.height();
    switch (rotation) {
    case mrRotate90: { // counter-clockwise: (x, y) -> (y, w - 1 - x)
        Bitmap32 out(h, w);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                out.setPixel(y, w - 1 - x, src.pixel(x, y));
        return out;
    }
    case mrRotate180: {
        Bitmap32 out(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                out.setPixel(w - 1 - x, h - 1 - y, src.pixel(x, y));
        return out;
    }
    case mrRotate270: { // clockwise: (x, y) -> (h - 1 - y, x)
        Bitmap32 out(h, w);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                out.setPixel(h - 1 - y, x, src.pixel(x, y));
        return out;
    }
    default:
        return src;
    }
}

// A placement beyond this many pixels a side cannot be meant; it is not drawn.
constexpr std::int64_t kMaxPlacementSide = 1 << 16;

} // namespace

void BitmapMask::paint(ByteMap &m, const ByteMap &, const PixelRect &box)
{
    syncContainer();
    Bitmap32 copy;
    try {
        // The bitmap pointer is used only while the lock is held; everything after this block
        // works on the copy.
        ResourceLock lock(*m_picture);
        if (const Bitmap32 *p = m_picture->bitmap())
            copy = *p;
    } catch (const Error &) {
        copy = Bitmap32(); // a picture that does not decode counts as none
    }
    // Without a picture the map stays cleared, so the mask counts as all 0, or all 255 when
    // flipped.
    if (copy.isEmpty() || m.isEmpty()) {
        flipStep(m);
        return;
    }
    const double w = box.right - box.left, h = box.bottom - box.top;
    const PixelRect place{roundEven32Saturated(w * m_left + box.left), roundEven32Saturated(h * m_top + box.top),
                          roundEven32Saturated(w * m_width + box.left), roundEven32Saturated(h * m_height + box.top)};
    PaintedMap &last = m_painted;
    // The size comparisons come before std::equal and stop the chain early, so equally many pixels
    // are compared on both sides. An unused cache has no values and cannot match, because m is
    // known not to be empty here.
    const bool same = last.width == m.width && last.height == m.height && last.values.size() == m.values.size() &&
                      last.rotation == m_rotation && last.outsideIsTransparent == m_outsideIsTransparent &&
                      last.place == place && last.picture.width() == copy.width() &&
                      last.picture.height() == copy.height() &&
                      std::equal(copy.bits(), copy.bits() + std::size_t(copy.width()) * std::size_t(copy.height()),
                                 last.picture.bits());
    if (same) {
        std::copy(last.values.begin(), last.values.end(), m.values.begin());
        flipStep(m);
        return;
    }
    // The cache is emptied before the work starts, so an exception during scaling cannot leave old
    // values that look valid for the next redraw.
    last.values.clear();
    last.width = last.height = 0;
    const Bitmap32 turned = rotated(copy, m_rotation);
    Bitmap32 &p = scratchBitmap(1, m.width, m.height);
    // The scratch bitmap may hold earlier contents, so it is filled first. This colour decides the
    // grey value wherever the picture does not reach: 255 for white, 0 for black.
    p.clear(m_outsideIsTransparent ? kWhite32 : kBlack32);
    // The edges are saturated 32-bit values, so their difference may not fit in 32 bits and is
    // taken in 64. An empty, inverted or oversized placement leaves just the fill colour.
    const std::int64_t pw = std::int64_t(place.right) - place.left, ph = std::int64_t(place.bottom) - place.top;
    if (pw > 0 && ph > 0 && pw <= kMaxPlacementSide && ph <= kMaxPlacementSide)
        stretchTransfer(p, place, p.boundsRect(), turned, turned.boundsRect(), sfLinear, dmOpaque, cmBlend, 255);
    const Color32 *px = p.bits();
    std::uint8_t *grey = m.values.data();
    const std::size_t n = m.values.size();
    for (std::size_t i = 0; i < n; ++i)
        grey[i] = std::uint8_t((redOf(px[i]) + greenOf(px[i]) + blueOf(px[i])) / 3);
    // Stored before the flip, so toggling FlipAlphaChannel can still reuse the cached map; storing
    // it after the flip would invert it twice on the next redraw.
    last.values.assign(m.values.begin(), m.values.end());
    last.picture = std::move(copy);
    last.rotation = m_rotation;
    last.outsideIsTransparent = m_outsideIsTransparent;
    last.place = place;
    last.width = m.width;
    last.height = m.height;
    flipStep(m);
}

void BitmapMask::listStreams(std::vector<std::string> &names) const { m_picture->listStreams(names); }

void BitmapMask::loadFromXml(const XmlElement &node)
{
    PositionMask::loadFromXml(node);
    m_outsideIsTransparent = node.readBool("OutsideIsTransparent", false);
    // The storage is set first so that the picture loads against the container of the current
    // document. A node without an Image clears the picture held before.
    syncContainer();
    if (const XmlElement image = node.child("Image"))
        m_picture->loadFromXml(image);
    else
        m_picture->clear();
}

void BitmapMask::saveToXml(XmlElement &node) const
{
    PositionMask::saveToXml(node);
    node.writeBool("OutsideIsTransparent", m_outsideIsTransparent, false);
    syncContainer();
    // Old Image children go first, so saving into the same node again leaves exactly one.
    node.removeChildren("Image");
    m_picture->saveToXml(node.addChild("Image"));
}

void BitmapMask::setOutsideIsTransparent(bool value)
{
    if (value == m_outsideIsTransparent)
        return;
    m_outsideIsTransparent = value;
    changed();
}

// ---- Polygon mask ---------------------------------------------------------------------------

void PolygonMask::addPoint(float x, float y)
{
    if (m_outlines.empty())
        m_outlines.emplace_back();
    m_outlines.back().push_back({x, y});
}

// User-defined outlines are kept as they are; for the other styles the outlines are cleared and,
// for pmShape, generated anew in the unit square. An unknown shape ends with no outline.
void PolygonMask::rebuild()
{
    if (m_style == pmUserDefined)
        return;
    m_outlines.clear();
    if (m_style != pmShape)
        return; // glyph styles keep their texts but generate no outline
    const auto arc = quarterArc(100 * M_PI / 2);
    const int n = int(arc.size()) - 1;
    Outline o;
    switch (m_shape) {
    case pmsEllipse:
        // Four mirrored quarters form one ring. Each quarter leaves out the arc point at its end,
        // because the next one starts with the mirror image of it; that gives 4n points without
        // doubled joints.
        for (int i = 0; i < n; ++i)
            o.push_back({0.5f + 0.5f * arc[i].x, 0.5f + 0.5f * arc[i].y});
        for (int i = n; i >= 1; --i)
            o.push_back({0.5f - 0.5f * arc[i].x, 0.5f + 0.5f * arc[i].y});
        for (int i = 0; i < n; ++i)
            o.push_back({0.5f - 0.5f * arc[i].x, 0.5f - 0.5f * arc[i].y});
        for (int i = n; i >= 1; --i)
            o.push_back({0.5f + 0.5f * arc[i].x, 0.5f - 0.5f * arc[i].y});
        break;
    case pmsRoundedRect: {
        // The corners take 0.2 of each side, so on a placement of 200 by 100 pixels they measure
        // 40 by 20. Unlike the ellipse, both ends of each arc are kept, since the straight edges
        // run between them.
        auto xi = [&](int i) { return 0.2f * (1 - arc[i].x); };
        auto yi = [&](int i) { return 0.2f * (1 - arc[i].y); };
        for (int i = 0; i <= n; ++i)
            o.push_back({xi(i), yi(i)});
        for (int i = n; i >= 0; --i)
            o.push_back({1 - xi(i), yi(i)});
        for (int i = 0; i <= n; ++i)
            o.push_back({1 - xi(i), 1 - yi(i)});
        for (int i = n; i >= 0; --i)
            o.push_back({xi(i), 1 - yi(i)});
        break;
    }
    case pmsStar: {
        for (int k = 0; k < 5; ++k) {
            // Starts at -90 degrees, which points up because y grows downwards. Outer tips lie 72
            // degrees apart at radius 1, with an inner corner at radius 0.39 halfway between them.
            const float beta = float(k * 2 * M_PI / 5 - M_PI / 2);
            o.push_back({float(std::cos(beta)), float(std::sin(beta))});
            const float inner = float(beta + M_PI / 5);
            o.push_back({float(0.39 * std::cos(inner)), float(0.39 * std::sin(inner))});
        }
        float x0 = o[0].x, x1 = o[0].x, y0 = o[0].y, y1 = o[0].y;
        for (const DocPoint &p : o) {
            x0 = std::min(x0, p.x);
            x1 = std::max(x1, p.x);
            y0 = std::min(y0, p.y);
            y1 = std::max(y1, p.y);
        }
        // Stretches the star to fill the unit square. Its raw size is about 1.902 by 1.809, so the
        // two axes are scaled differently and the top tip lands at (0.5, 0).
        for (DocPoint &p : o)
            p = {(p.x - x0) / (x1 - x0), (p.y - y0) / (y1 - y0)};
        break;
    }
    default:
        return;
    }
    m_outlines.push_back(std::move(o));
}

void PolygonMask::paint(ByteMap &m, const ByteMap &, const PixelRect &box)
{
    // Setters and loading only raise the flag; the outlines are generated at the next paint, so
    // several changes in a row cost one rebuild.
    if (m_rebuildNeeded) {
        rebuild();
        m_rebuildNeeded = false;
    }
    const double bw = box.right - box.left, bh = box.bottom - box.top;
    // Maps unit coordinates to pixels. For a box from 100 to 300 with left 0.25 and width 0.5, x =
    // 1 becomes 200 * 0.5 + 200 * 0.25 + 100 = 250.
    const double m11 = bw * m_width, m22 = bh * m_height;
    const double dx = bw * m_left + box.left, dy = bh * m_top + box.top;
    Polygon32 polygon;
    polygon.setClosed(true);
    polygon.setAntialiased(true);
    // Alternate filling makes an outline lying inside another one a hole.
    polygon.setFillMode(pfAlternate);
    for (const Outline &o : m_outlines) {
        if (o.empty())
            continue;
        polygon.newLine();
        for (const DocPoint &p : o)
            polygon.add(toFixedPoint(m11 * p.x + dx, m22 * p.y + dy));
    }
    // Coverage goes straight into the cleared map.
    if (!polygon.isEmpty() && !m.isEmpty())
        polygon.fillCoverage(m.values.data(), m.width, m.height);
    flipStep(m);
}

void PolygonMask::loadFromXml(const XmlElement &node)
{
    PositionMask::loadFromXml(node);
    m_glyphFontName = node.readString("GlyphFontName", "");
    m_shape = std::uint8_t(node.readInt("Shape", 0));
    m_style = std::uint8_t(node.readInt("Style", 0));
    m_glyphFontStyle = 0;
    if (const XmlElement style = node.child("GlyphFontStyle")) {
        const char *names[] = {"Bold", "Italic", "Underline", "Strikeout"};
        for (int i = 0; i < 4; ++i)
            if (style.readBool(names[i], false))
                m_glyphFontStyle |= 1u << i;
    }
    m_glyphText = node.readString("GlyphText", "");
    m_rebuildNeeded = true;
}

void PolygonMask::saveToXml(XmlElement &node) const
{
    PositionMask::saveToXml(node);
    node.writeString("GlyphFontName", m_glyphFontName, "");
    node.writeInt("Shape", m_shape, 0);
    node.writeInt("Style", m_style, 0);
    node.removeChildren("GlyphFontStyle");
    if (m_glyphFontStyle != 0) {
        XmlElement style = node.addChild("GlyphFontStyle");
        const char *names[] = {"Bold", "Italic", "Underline", "Strikeout"};
        for (int i = 0; i < 4; ++i)
            style.writeBool(names[i], (m_glyphFontStyle >> i) & 1, false);
    }
    node.writeString("GlyphText", m_glyphText, "");
}

void PolygonMask::setShapeKind(std::uint8_t value)
{
    if (value == m_shape)
        return;
    m_shape = value;
    m_rebuildNeeded = true;
    changed();
}

void PolygonMask::setStyle(std::uint8_t value)
{
    if (value == m_style)
        return;
    m_style = value;
    m_rebuildNeeded = true;
    changed();
}

// ---- Registry -------------------------------------------------------------------------------

namespace {

struct MaskClassHolder {
    std::string className;
    MaskFactory create = nullptr;
    bool visible = false;
};

// The list is a local static, built on first use, so classes can be registered during static
// initialisation whatever order the source files are initialised in.
std::vector<MaskClassHolder> &maskRegistry()
{
    static std::vector<MaskClassHolder> list;
    return list;
}

} // namespace

void registerMaskClass(std::string_view className, MaskFactory create, bool visible)
{
    auto &list = maskRegistry();
    // The first registration of a name wins; repeating it changes neither the factory nor the
    // visibility.
    for (const auto &h : list)
        if (h.className == className)
            return;
    list.push_back({std::string(className), create, visible});
}

std::unique_ptr<Mask> createMask(std::string_view className)
{
    for (const auto &h : maskRegistry())
        if (h.className == className)
            return h.create();
    // An unknown name still yields a mask, so callers need no null check and a loaded list keeps
    // its length and order.
    return std::make_unique<Mask>();
}

std::vector<MaskName> maskNames()
{
    std::vector<MaskName> out;
    for (const auto &h : maskRegistry())
        if (h.visible)
            out.push_back({h.className.substr(std::min<std::size_t>(4, h.className.size())), h.className});
    return out;
}

// ---- Mask effect ----------------------------------------------------------------------------

MaskEffect::MaskEffect() = default;
MaskEffect::~MaskEffect() = default;

// An index out of range gives null; deleteMask and exchangeMasks use this as their range check.
Mask *MaskEffect::mask(int index) const
{
    return index >= 0 && index < maskCount() ? m_masks[std::size_t(index)].get() : nullptr;
}

int MaskEffect::addMask(std::unique_ptr<Mask> mask)
{
    if (!mask)
        return -1;
    beforeChange();
    m_masks.push_back(std::move(mask));
    // The owner is set once the mask is in the list; for a bitmap mask this also connects the
    // picture to the document's storage.
    m_masks.back()->setEffect(this);
    afterChange();
    commonChange();
    return maskCount() - 1;
}

Mask *MaskEffect::addMaskOfClass(std::string_view className, bool enabled)
{
    auto m = createMask(className);
    Mask *raw = m.get();
    // Set while the mask has no owner, so it triggers no change of its own and addMask reports the
    // addition once. The raw pointer stays valid after the move because only ownership passes to
    // the list.
    raw->setEnabled(enabled);
    addMask(std::move(m));
    return raw;
}

void MaskEffect::deleteMask(int index)
{
    if (!mask(index))
        return;
    beforeChange();
    // Destroys the mask, so pointers to it from mask() or addMaskOfClass are dangling afterwards.
    m_masks.erase(m_masks.begin() + index);
    afterChange();
    commonChange();
}

// Order affects the result: from alpha 200, subtracting 50 and then multiplying by 128 gives 75,
// the other way round 50.
void MaskEffect::exchangeMasks(int i, int j)
{
    if (i == j || !mask(i) || !mask(j))
        return;
    beforeChange();
    std::swap(m_masks[std::size_t(i)], m_masks[std::size_t(j)]);
    afterChange();
    commonChange();
}

void MaskEffect::setShape(EffectShape *shape)
{
    // The base must store the new shape first, because setEffect makes bitmap masks look up the
    // document through it.
    Effect::setShape(shape);
    // Pictures of bitmap masks follow the shape's document container.
    for (auto &m : m_masks)
        m->setEffect(this);
}

void MaskEffect::adjustMargins(Margins &margins) const
{
    for (const auto &m : m_masks)
        m->adjustMargins(margins);
}

// Disabled masks are listed too, as saveToXml writes them as well.
void MaskEffect::listStreams(std::vector<std::string> &names) const
{
    for (const auto &m : m_masks)
        m->listStreams(names);
}

void MaskEffect::applyMasks(ByteMap &a, const PixelRect &box)
{
    m_scratch.setSize(a.width, a.height);
    bool clear = true; // setSize has just cleared it
    for (const auto &m : m_masks) {
        if (!m->isEnabled())
            continue;
        // Masks expect a cleared map, so what the previous one painted is wiped; the flag saves
        // the second fill for the first enabled mask.
        if (!clear)
            std::fill(m_scratch.values.begin(), m_scratch.values.end(), std::uint8_t(0));
        clear = false;
        m->paint(m_scratch, a, box);
        if (m_scratch.values.size() != a.values.size())
            m_scratch.setSize(a.width, a.height); // a mask that left its map the wrong size adds nothing
        combineMaps(&a, &m_scratch, m->operation());
    }
}

void MaskEffect::apply(Bitmap32 &bitmap, const RenderInfo &)
{
    const EffectShape *s = shape();
    if (!s || bitmap.isEmpty())
        return;
    const AffineTransform::Matrix &m = s->drawMatrix();
    const double w = s->docWidth(), h = s->docHeight();
    // The box is spanned by the images of the corners (0, 0) and (w, h). A scale of 2 with offset
    // (10, 5) turns a shape of 100 by 50 into the box 10, 5, 210, 105.
    const PixelRect box{roundEven32Saturated(m.dx), roundEven32Saturated(m.dy),
                        roundEven32Saturated(m.m11 * w + m.m21 * h + m.dx),
                        roundEven32Saturated(m.m12 * w + m.m22 * h + m.dy)};
    // The maps borrow the pass's working memory, so a redraw allocates nothing.
    ByteMap a;
    // The two buffers need different numbers, since masks read one while writing the other. Old
    // contents do no harm: readAlpha overwrites the first and setSize zeroes the second.
    a.values.swap(scratchBytes(0));
    m_scratch.values.swap(scratchBytes(1));
    readAlpha(bitmap, a);
    applyMasks(a, box);
    writeAlpha(a, bitmap);
    // Hands the buffers back, possibly grown, for the next pass. The reset afterwards clears the
    // width and height that would otherwise stay behind without matching values.
    a.values.swap(scratchBytes(0));
    m_scratch.values.swap(scratchBytes(1));
    m_scratch = ByteMap();
}

void MaskEffect::loadFromXml(const XmlElement &node)
{
    Effect::loadFromXml(node);
    m_masks.clear();
    for (const XmlElement child : node.children("Mask")) {
        auto m = createMask(child.readString("ClassName", ""));
        // The owner is set before loading so that a bitmap mask already knows its document's
        // storage when it reads its picture.
        m->setEffect(this);
        m->loadFromXml(child);
        m_masks.push_back(std::move(m));
    }
}

void MaskEffect::saveToXml(XmlElement &node) const
{
    Effect::saveToXml(node);
    node.removeChildren("Mask");
    int index = 1;
    for (const auto &m : m_masks) {
        XmlElement child = node.addChild("Mask");
        // Index counts from 1 and is only written; loading takes the order from the child nodes
        // themselves.
        child.setAttribute("Index", intText(index++).view());
        m->saveToXml(child);
    }
}

} // namespace vellora
