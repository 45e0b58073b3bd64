/*
 * Fills a shape's silhouette with a picture. The effect owns the picture as a resource and points
 * it at the storage of the shape's document, which is refreshed on a change of shape, around XML
 * loading and saving, and before drawing. Drawing first scales the picture once into a tile, then
 * walks the bitmap row by row and replaces pixels from that tile, wrapping at its edges. Setters
 * and the picture's own change callback both end in commonChange.
 */
#include "effects/texture_effect.h"

#include "base/rounding.h"
#include "gfx/resample.h"
#include "model/effect_shape.h"
#include "model/resources/bitmap_resource.h"
#include "model/storage.h"
#include "model/xml.h"

#include <algorithm>
#include <cmath>

namespace vellora {

// The callback captures this, which holds because the effect is the sole owner of the resource
// that stores it.
TextureEffect::TextureEffect() : m_texture(std::make_unique<BitmapResource>())
{
    // A new picture redraws the shape.
    m_texture->setOnDataChange([this](Resource &) { commonChange(); });
}

// Defined here because the header only forward-declares BitmapResource, and unique_ptr needs the
// complete type to delete it.
TextureEffect::~TextureEffect() = default;

const Effect::Properties &TextureEffect::propertyTable()
{
    // Chained to the base class's table. The trailing 0 is the file default, not the value a new
    // object starts with: m_tiled starts true and m_renderDpm at 5.905512.
    static const Properties table(
        &ReplacementEffect::propertyTable(),
        {
            prop::number<Effect, &TextureEffect::m_offsetX, &TextureEffect::setOffsetX>(PropertyType::Float, "OffsetX",
                                                                                        0),
            prop::number<Effect, &TextureEffect::m_offsetY, &TextureEffect::setOffsetY>(PropertyType::Float, "OffsetY",
                                                                                        0),
            prop::number<Effect, &TextureEffect::m_renderDpm, &TextureEffect::setRenderDpm>(PropertyType::Float,
                                                                                            "RenderDpm", 0),
            prop::number<Effect, &TextureEffect::m_tiled, &TextureEffect::setTiled>(PropertyType::Bool, "Tiled", 0),
            prop::block<Effect>("Texture", &TextureEffect::saveTexture, &TextureEffect::loadTexture),
        });
    return table;
}

void TextureEffect::syncContainer() const
{
    const EffectShape *s = shape();
    ShapeHost *doc = s ? s->document() : nullptr;
    // Without a shape or a document the container becomes null. The method can be const because it
    // changes the resource behind the pointer, not the pointer.
    m_texture->setContainer(doc ? doc->storage() : nullptr);
}

void TextureEffect::setShape(EffectShape *shape)
{
    // The base goes first because syncContainer reads the shape back through shape().
    ReplacementEffect::setShape(shape);
    syncContainer();
}

void TextureEffect::listStreams(std::vector<std::string> &names) const { m_texture->listStreams(names); }

void TextureEffect::saveTexture(const Effect &e, XmlElement &node)
{
    const auto &t = static_cast<const TextureEffect &>(e);
    // Old Texture children go first, so saving into a node that already has one doesn't leave two.
    node.removeChildren("Texture");
    t.m_texture->saveToXml(node.addChild("Texture"));
}

void TextureEffect::loadTexture(Effect &e, const XmlElement &node)
{
    auto &t = static_cast<TextureEffect &>(e);
    // A missing Texture node clears the picture, so loading over an effect in use doesn't keep the
    // old one.
    if (const XmlElement texture = node.child("Texture"))
        t.m_texture->loadFromXml(texture);
    else
        t.m_texture->clear();
}

void TextureEffect::loadFromXml(const XmlElement &node)
{
    // Must come before the base call, which reaches loadTexture through the property table and
    // needs the container in place.
    syncContainer();
    ReplacementEffect::loadFromXml(node);
}

void TextureEffect::saveToXml(XmlElement &node) const
{
    syncContainer();
    ReplacementEffect::saveToXml(node);
}

void TextureEffect::apply(Bitmap32 &bitmap, const RenderInfo &info)
{
    const EffectShape *s = shape();
    const Bitmap32 *source = replacementSource(bitmap);
    if (!s || !source || bitmap.isEmpty())
        return;
    syncContainer();
    const double d = info.dpm;
    Bitmap32 tile;
    std::int64_t tw = 0, th = 0, ox = 0, oy = 0;
    try {
        // Keeps the resource locked while its bitmap is read; after this block only the scaled
        // copy in tile is used.
        ResourceLock lock(*m_texture);
        const Bitmap32 *picture = m_texture->bitmap();
        if (!picture || picture->isEmpty())
            return;
        if (m_tiled) {
            // A resolution of 0 (the file default) or one that is not a number gives no tile.
            if (!(m_renderDpm > 0) || !std::isfinite(m_renderDpm))
                return;
            // Picture pixels divided by their own resolution and multiplied by the output's: 100
            // pixels at 5 per unit drawn at 10 per unit make a tile 200 wide.
            tw = roundEven32Saturated(picture->width() * d / m_renderDpm);
            th = roundEven32Saturated(picture->height() * d / m_renderDpm);
            // Negated because it is added to a bitmap coordinate to get a tile coordinate, so the
            // picture's corner lands at curb plus offset.
            ox = -std::int64_t(roundEven32Saturated((s->curbLeft() + m_offsetX) * d));
            oy = -std::int64_t(roundEven32Saturated((s->curbTop() + m_offsetY) * d));
        } else {
            // Stretched, one tile covers the whole shape box, and the offsets and m_renderDpm play
            // no part.
            tw = roundEven32Saturated(s->docWidth() * d);
            th = roundEven32Saturated(s->docHeight() * d);
            ox = -std::int64_t(roundEven32Saturated(s->curbLeft() * d));
            oy = -std::int64_t(roundEven32Saturated(s->curbTop() * d));
        }
        // A tile of no pixels, or one beyond what a bitmap may hold, lays nothing down.
        if (tw < 1 || th < 1 || tw > 32768 || th > 32768 || tw * th > Bitmap32::kMaxPixels)
            return;
        tile.setSize(int(tw), int(th));
        stretchTransfer(tile, tile.boundsRect(), tile.boundsRect(), *picture, picture->boundsRect(), info.filter,
                        dmOpaque, cmBlend, 255);
    } catch (const Error &) {
        return; // a picture that no longer decodes leaves the shape as it is
    }
    // The origin wrapped into the tile once, instead of stepping a tile at a time.
    ox = ((ox % tw) + tw) % tw;
    // The remainder takes the sign of its left side, so the tile size is added before a second
    // one: -30 with a size of 200 gives 170, and bitmap position 30 then reads tile position 0.
    oy = ((oy % th) + th) % th;
    const int w = bitmap.width();
    const bool plain = source == &bitmap && m_replace == rcAlpha;
    for (int y = 0; y < bitmap.height(); ++y) {
        const Color32 *sp = source->scanLine(y);
        Color32 *wp = bitmap.scanLine(y);
        const Color32 *tp = tile.scanLine(int((y + oy) % th));
        std::int64_t tx = ox;
        for (int x = 0; x < w;) {
            // Runs up to the tile's right edge, so the inner loop has no wrap test.
            const int run = int(std::min<std::int64_t>(w - x, tw - tx));
            const Color32 *t = tp + tx;
            if (plain) {
                // The usual case: every visible pixel takes the texture, keeping its alpha.
                for (int i = 0; i < run; ++i) {
                    const std::uint32_t a = wp[x + i] >> 24;
                    // The two alphas multiply: a texture alpha of 200 on a pixel of alpha 128
                    // gives 100.
                    if (a != 0)
                        wp[x + i] = withAlpha(t[i], alphaOf(t[i]) * a / 255);
                }
            } else {
                for (int i = 0; i < run; ++i)
                    wp[x + i] = replacePixel(sp[x + i], wp[x + i], t[i], m_replace);
            }
            x += run;
            // Only the first run of a row can start inside the tile; later ones start at its left
            // edge.
            tx = 0;
        }
    }
}

void TextureEffect::setOffsetX(float value)
{
    if (value == m_offsetX)
        return;
    m_offsetX = value;
    commonChange();
}

void TextureEffect::setOffsetY(float value)
{
    if (value == m_offsetY)
        return;
    m_offsetY = value;
    commonChange();
}

void TextureEffect::setRenderDpm(float value)
{
    if (value == m_renderDpm)
        return;
    m_renderDpm = value;
    commonChange();
}

void TextureEffect::setTiled(bool value)
{
    if (value == m_tiled)
        return;
    m_tiled = value;
    commonChange();
}

} // namespace vellora
