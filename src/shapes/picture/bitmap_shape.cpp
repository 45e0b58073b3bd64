/*
 * Shapes that show a picture held in a resource they own, either sized by the picture or as a
 * frame the picture is fitted to. The resource reports back through two callbacks: new data
 * resizes the shape, and a changed bitmap marks the raster stale and tells the document. Painting
 * can run in two steps, where preparePaint hands out a decode job and paint takes in its result
 * before stretching the picture into place. Streams, filing mode and storage are passed on to the
 * resource.
 */
#include "shapes/picture/bitmap_shape.h"

#include "base/rounding.h"
#include "gfx/resample.h"
#include "model/shape_host.h"
#include "model/xml.h"
#include "shapes/picture/crop_geometry.h"
#include "shapes/text/placeholder.h"

#include <exception>

namespace vellora {

namespace {
constexpr float kFrameWidth = 120, kFrameHeight = 80;
} // namespace

// ---- BitmapShape --------------------------------------------------------------------------------

BitmapShape::BitmapShape() : m_resource(std::make_unique<BitmapResource>())
{
    setInsertCursor(CursorId::InsertPicture);
    // Both handlers are virtual, so a picture loaded into a finished SnapBitmap reaches its
    // override.
    m_resource->setOnDataChange([this](Resource &) { onImageLoaded(); });
    m_resource->setOnBitmapChange([this](Resource &) { onImageChanged(); });
}

BitmapShape::~BitmapShape()
{
    // The resource outlives nothing of ours: its callbacks must not reach a half-destroyed shape.
    m_resource->setOnDataChange({});
    m_resource->setOnBitmapChange({});
}

const Shape::Properties &BitmapShape::propertyTable()
{
    static const Properties table(&EffectShape::propertyTable(),
                                  {prop::block<Shape>("Image", &BitmapShape::saveImage, &BitmapShape::loadImage)});
    return table;
}

void BitmapShape::saveImage(const Shape &shape, XmlElement &node)
{
    auto &self = const_cast<BitmapShape &>(static_cast<const BitmapShape &>(shape));
    self.m_resource->saveToXml(node.addChild("Image"));
}

void BitmapShape::loadImage(Shape &shape, const XmlElement &node)
{
    // A node without an Image child leaves the resource as it was.
    if (XmlElement image = node.child("Image"))
        static_cast<BitmapShape &>(shape).m_resource->loadFromXml(image);
}

void BitmapShape::onImageLoaded()
{
    int w = 0, h = 0;
    {
        // The lock covers just the reading of the size and is released before the shape is resized
        // and refreshed.
        ResourceLock lock(*m_resource);
        if (const Bitmap32 *picture = m_resource->bitmap()) {
            w = picture->width();
            h = picture->height();
        }
    }
    // Without a picture the shape keeps its present size.
    if (w <= 0 || h <= 0)
        return;
    UpdateGuard update(*this);
    // At 150 pixels per inch a picture 600 pixels wide becomes 101.6 mm wide.
    setDocWidth(float(w / kPlacedPixelsPerMm));
    setDocHeight(float(h / kPlacedPixelsPerMm));
    lockAspectRatio();
    refresh();
}

void BitmapShape::onImageChanged()
{
    markCacheStale();
    invalidate();
    changed();
}

void BitmapShape::setDocument(ShapeHost *document)
{
    EffectShape::setDocument(document);
    // A shape taken out of its document also loses the storage its resource worked with.
    m_resource->setContainer(document ? document->storage() : nullptr);
}

std::uint8_t BitmapShape::filingMode() const { return m_resource->filingMode(); }

void BitmapShape::setFilingMode(std::uint8_t mode) { m_resource->setFilingMode(mode); }

void BitmapShape::listStreams(std::vector<std::string> &names) const
{
    EffectShape::listStreams(names);
    m_resource->listStreams(names);
}

void BitmapShape::renameStream(std::string_view oldName, std::string_view newName)
{
    EffectShape::renameStream(oldName, newName);
    m_resource->renameStream(oldName, newName);
}

void BitmapShape::drawPicture(Bitmap32 &bitmap, const Bitmap32 &picture, const PixelRect &source,
                              StretchFilter filter) const
{
    if (picture.isEmpty() || source.isEmpty())
        return;
    const AffineTransform::Matrix &m = drawMatrix();
    // The edges are rounded, not the size: with dx = 10.4, m11 = 2 and a width of 50, the picture
    // runs from 10 to 110. Only the scale and shift of the matrix are used, so a rotation in it
    // would have no effect here.
    const PixelRect dst{roundEven32Saturated(m.dx), roundEven32Saturated(m.dy),
                        roundEven32Saturated(m.m11 * docWidth() + m.dx),
                        roundEven32Saturated(m.m22 * docHeight() + m.dy)};
    if (dst.isEmpty())
        return;
    stretchTransfer(bitmap, dst, bitmap.boundsRect(), picture, source, filter, dmBlend, bitmap.combineMode(), 255);
}

// Returns an empty function when there is nothing to decode ahead. The job shares ownership of the
// prepared decode and does not capture the shape, so it touches no member of it while running
// elsewhere.
std::function<void()> BitmapShape::preparePaint(const RenderInfo &)
{
    m_prepared = m_resource->prepareDecode();
    if (!m_prepared)
        return {};
    return [prepared = m_prepared] { Resource::decodePrepared(*prepared); };
}

void BitmapShape::paint(Bitmap32 &bitmap, const RenderInfo &info)
{
    // Held until drawing ends, because the bitmap pointer belongs to the resource.
    ResourceLock lock(*m_resource);
    // Moving the pointer out empties m_prepared, so a prepared decode is adopted by one paint at
    // most.
    if (const std::shared_ptr<Resource::PreparedDecode> prepared = std::move(m_prepared))
        m_resource->adoptDecoded(*prepared);
    const Bitmap32 *picture = nullptr;
    try {
        picture = m_resource->bitmap();
    } catch (const std::exception &) {
        // A picture that cannot be decoded draws nothing; whoever asked for the picture
        // itself (loading, the panels) hears of the error.
        return;
    }
    if (picture)
        drawPicture(bitmap, *picture, picture->boundsRect(), info.filter);
}

void BitmapShape::saveToXml(XmlElement &node) const
{
    EffectShape::saveToXml(node);
    propertyTable().save(*this, node);
}

void BitmapShape::loadFromXml(const XmlElement &node)
{
    EffectShape::loadFromXml(node);
    propertyTable().load(*this, node);
    // The cached raster was made from the state before loading.
    markCacheStale();
}

// ---- SnapBitmap ---------------------------------------------------------------------------------

SnapBitmap::SnapBitmap()
{
    // The children must exist before fitToChildren, which takes the frame's size from them.
    addImagePlaceholderChildren(*this, kFrameWidth, kFrameHeight);
    fitToChildren();
}

void SnapBitmap::showPlaceholders(bool show)
{
    // Children not marked keepOnClear keep their own visibility.
    for (int i = 0; i < childCount(); ++i)
        if (child(i)->keepOnClear())
            child(i)->setVisible(show);
}

void SnapBitmap::fitToPicture(int w, int h)
{
    FrameBox fitted;
    // When no fitted box can be worked out, the frame stays as it is.
    if (!fitFrameToPicture(w, h, {docLeft(), docTop(), docWidth(), docHeight()}, fitted))
        return;
    setBoundsKeepAngle(fitted.left, fitted.top, fitted.width, fitted.height);
}

// Replaces the base behaviour without calling it, since that would size the frame by the picture's
// pixel count.
void SnapBitmap::onImageLoaded()
{
    int w = 0, h = 0;
    {
        ResourceLock lock(resource());
        if (const Bitmap32 *picture = resource().bitmap()) {
            w = picture->width();
            h = picture->height();
        }
    }
    UpdateGuard update(*this);
    // Done before the early return, so that losing the picture brings the placeholders back.
    showPlaceholders(w <= 0 || h <= 0);
    if (w <= 0 || h <= 0)
        return;
    fitToPicture(w, h);
    lockAspectRatio();
    refresh();
}

// Tests the frame's own region and does not ask the children, so found is either this shape or
// null.
bool SnapBitmap::shapeAt(WindowPoint screenPoint, Shape *&found)
{
    // The placeholder belongs to the frame: a hit on it is a hit on the frame.
    found = nullptr;
    if (!screenRegion().contains(screenPoint))
        return false;
    found = this;
    return true;
}

} // namespace vellora
