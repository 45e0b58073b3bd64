/*
 * Draws a metafile held in m_resource into the shape's box, if wanted with one pen or brush forced
 * around each record. paint() gets the decoded metafile from the resource and hands it to a Player
 * kept between calls. The setters for the pen, the brush and their switches go through
 * penOrBrushChanged(), which drops the cached drawing and reports the change. New data also gives
 * a size to a shape that has none yet.
 */
#include "shapes/picture/exposed_metafile.h"

#include "base/rounding.h"
#include "model/shape_host.h"
#include "model/xml.h"
#include "shapes/picture/crop_geometry.h"

#include <exception>

namespace vellora {

// Plays every record with the replacement pen or brush selected around it, so a record
// that selects its own has no lasting effect while the override is on.
class ExposedMetafile::Player final : public MetafilePlayer {
public:
    bool overridePen = false, overrideBrush = false;
    MetafilePen pen;
    MetafileBrush brush;

protected:
    void playRecord(MetafileCanvas &canvas, const MetafileRecord &record) override
    {
        MetafilePen oldPen;
        MetafileBrush oldBrush;
        // selectPen() returns the pen in force until now, which is put back after the record. Pen
        // and brush are handled apart, so either can be overridden alone.
        if (overridePen)
            oldPen = canvas.selectPen(pen);
        if (overrideBrush)
            oldBrush = canvas.selectBrush(brush);
        canvas.play(record);
        if (overridePen)
            canvas.selectPen(oldPen);
        if (overrideBrush)
            canvas.selectBrush(oldBrush);
    }
};

std::unique_ptr<ResourceObject> decodeMetafileResource(std::span<const std::uint8_t> data)
{
    return std::make_unique<MetafileObject>(Metafile::parse(data), data.size());
}

ExposedMetafile::ExposedMetafile() : m_resource(std::make_unique<Resource>())
{
    m_resource->setDecodeHandler(
        [](Resource &, std::span<const std::uint8_t> data) { return decodeMetafileResource(data); });
    // The two events do different work: new data may set the size of an unsized shape, while a
    // bitmap change only makes the drawing stale.
    m_resource->setOnDataChange([this](Resource &) { sizeFromMetafile(); });
    m_resource->setOnBitmapChange([this](Resource &) {
        markCacheStale();
        invalidate();
    });
}

ExposedMetafile::~ExposedMetafile()
{
    // Both handlers capture this, and m_resource is destroyed only after this body, so they are
    // detached first.
    m_resource->setOnDataChange({});
    m_resource->setOnBitmapChange({});
}

const Shape::Properties &ExposedMetafile::propertyTable()
{
    // Each switch stands ahead of its block because loadPen() and loadBrush() skip the block when
    // their switch is false; the switch has to be read by then.
    static const Properties table(
        &EffectShape::propertyTable(),
        {
            prop::block<Shape>("Image", &ExposedMetafile::saveImage, &ExposedMetafile::loadImage),
            prop::number<Shape, &ExposedMetafile::m_overridePen, &ExposedMetafile::setOverridePen>(PropertyType::Bool,
                                                                                                   "OverridePen", 0),
            prop::block<Shape>("Pen", &ExposedMetafile::savePen, &ExposedMetafile::loadPen),
            prop::number<Shape, &ExposedMetafile::m_overrideBrush, &ExposedMetafile::setOverrideBrush>(
                PropertyType::Bool, "OverrideBrush", 0),
            prop::block<Shape>("Brush", &ExposedMetafile::saveBrush, &ExposedMetafile::loadBrush),
        });
    return table;
}

void ExposedMetafile::saveImage(const Shape &shape, XmlElement &node)
{
    auto &self = const_cast<ExposedMetafile &>(static_cast<const ExposedMetafile &>(shape));
    self.m_resource->saveToXml(node.addChild("Image"));
}

void ExposedMetafile::loadImage(Shape &shape, const XmlElement &node)
{
    if (XmlElement image = node.child("Image"))
        static_cast<ExposedMetafile &>(shape).m_resource->loadFromXml(image);
}

// Children are omitted at the value a reader assumes when they are missing (copy mode,
// width 1), so every pen comes back as it was saved.
void ExposedMetafile::savePen(const Shape &shape, XmlElement &node)
{
    const auto &self = static_cast<const ExposedMetafile &>(shape);
    // With the override off nothing is written, so a pen set meanwhile lives only in memory and
    // loading gives the default pen.
    if (!self.m_overridePen)
        return;
    XmlElement pen = node.addChild("Pen");
    pen.writeHex("Color", colorValue(resolveColor(self.m_pen.color)), 8, 0);
    pen.writeInt("Mode", self.m_pen.mode, 4);
    pen.writeInt("Style", self.m_pen.style, 0);
    pen.writeInt("Width", self.m_pen.width, 1);
}

void ExposedMetafile::loadPen(Shape &shape, const XmlElement &node)
{
    auto &self = static_cast<ExposedMetafile &>(shape);
    // Back to the default first, so a pen from before the load does not remain when the override
    // is off or the element is missing.
    self.m_pen = ShapePen{};
    if (!self.m_overridePen)
        return;
    if (XmlElement pen = node.child("Pen")) {
        self.m_pen.color = colorFromValue(pen.readHex("Color", 0));
        self.m_pen.mode = pen.readInt("Mode", 4);
        self.m_pen.style = pen.readInt("Style", 0);
        self.m_pen.width = pen.readInt("Width", 1);
    }
}

void ExposedMetafile::saveBrush(const Shape &shape, XmlElement &node)
{
    const auto &self = static_cast<const ExposedMetafile &>(shape);
    if (!self.m_overrideBrush)
        return;
    XmlElement brush = node.addChild("Brush");
    brush.writeHex("Color", colorValue(resolveColor(self.m_brush.color)), 8, 0);
    // Style 0 is left out of the file and loadBrush() falls back to the same 0, so the two have to
    // change together.
    brush.writeInt("Style", self.m_brush.style, 0);
}

void ExposedMetafile::loadBrush(Shape &shape, const XmlElement &node)
{
    auto &self = static_cast<ExposedMetafile &>(shape);
    self.m_brush = ShapeBrush{};
    if (!self.m_overrideBrush)
        return;
    if (XmlElement brush = node.child("Brush")) {
        self.m_brush.color = colorFromValue(brush.readHex("Color", 0));
        self.m_brush.style = brush.readInt("Style", 0);
    }
    // A pattern bitmap ("BrushBitmap") is not kept: the brush paints its colour.
}

void ExposedMetafile::setOverridePen(bool value)
{
    // An equal value ends here, so setting the same state again neither redraws nor reports a
    // change; the other setters follow the same rule.
    if (value == m_overridePen)
        return;
    m_overridePen = value;
    penOrBrushChanged();
}

void ExposedMetafile::setOverrideBrush(bool value)
{
    if (value == m_overrideBrush)
        return;
    m_overrideBrush = value;
    penOrBrushChanged();
}

void ExposedMetafile::setPen(const ShapePen &pen)
{
    if (pen == m_pen)
        return;
    m_pen = pen;
    penOrBrushChanged();
}

void ExposedMetafile::setBrush(const ShapeBrush &brush)
{
    if (brush == m_brush)
        return;
    m_brush = brush;
    penOrBrushChanged();
}

void ExposedMetafile::penOrBrushChanged()
{
    // Marked stale before refresh(), which could otherwise show the drawing made with the old pen
    // or brush.
    markCacheStale();
    refresh();
    changed();
}

void ExposedMetafile::sizeFromMetafile()
{
    // One side other than 0 is enough to keep the present size, so new data in a shape already
    // sized does not resize it.
    if (docWidth() != 0 || docHeight() != 0)
        return;
    int w = 0, h = 0;
    {
        ResourceLock lock(*m_resource);
        ResourceObject *object = nullptr;
        try {
            object = m_resource->object();
        } catch (const std::exception &) {
            return; // no metafile: the shape keeps its size
        }
        // No object, or one of another type, leaves w and h at 0, and the test below then ends
        // without a size.
        if (auto *m = dynamic_cast<MetafileObject *>(object)) {
            w = m->metafile().widthPixels();
            h = m->metafile().heightPixels();
        }
    }
    if (w <= 0 || h <= 0)
        return;
    UpdateGuard update(*this);
    // At 150 DPI a metafile 600 pixels wide becomes 600 / 5.9055 = 101.6 mm. The resource lock
    // ended with the block above, so the resizing runs without it.
    setDocWidth(float(w / kPlacedPixelsPerMm));
    setDocHeight(float(h / kPlacedPixelsPerMm));
    lockAspectRatio();
}

void ExposedMetafile::setDocument(ShapeHost *document)
{
    EffectShape::setDocument(document);
    // A null document takes the storage away from the resource again.
    m_resource->setContainer(document ? document->storage() : nullptr);
}

std::uint8_t ExposedMetafile::filingMode() const { return m_resource->filingMode(); }

void ExposedMetafile::setFilingMode(std::uint8_t mode) { m_resource->setFilingMode(mode); }

// The metafile's streams come on top of those the base class lists; renameStream() covers the same
// two sources.
void ExposedMetafile::listStreams(std::vector<std::string> &names) const
{
    EffectShape::listStreams(names);
    m_resource->listStreams(names);
}

void ExposedMetafile::renameStream(std::string_view oldName, std::string_view newName)
{
    EffectShape::renameStream(oldName, newName);
    m_resource->renameStream(oldName, newName);
}

MetafilePen ExposedMetafile::playerPen(const ShapePen &pen)
{
    MetafilePen p;
    // loadPen() takes whatever integers the file holds, so the style is brought into 0 to 6 here
    // and a negative width becomes 0.
    p.style = std::uint32_t(std::clamp(pen.style, 0, 6));
    p.width = std::max(0, pen.width);
    p.deviceWidth = true;
    p.color = colorToColor32(resolveColor(pen.color), 255);
    return p;
}

MetafileBrush ExposedMetafile::playerBrush(const ShapeBrush &brush)
{
    MetafileBrush b;
    b.color = colorToColor32(resolveColor(brush.color), 255);
    if (brush.style == 1)
        b.style = 1;
    else if (brush.style >= 2 && brush.style <= 7) {
        // Styles 2 to 7 are hatches, which the player counts from 0: style 5 becomes hatch 3. A
        // style outside 1 to 7 leaves b.style at its default.
        b.style = 2;
        b.hatch = std::uint32_t(brush.style - 2);
    }
    return b;
}

void ExposedMetafile::paint(Bitmap32 &bitmap, const RenderInfo &)
{
    // Held to the end of the method, because object belongs to the resource and is still read
    // while it plays.
    ResourceLock lock(*m_resource);
    const MetafileObject *object = nullptr;
    try {
        object = dynamic_cast<const MetafileObject *>(m_resource->object());
    } catch (const std::exception &) {
        return; // a metafile that cannot be read draws nothing
    }
    if (!object)
        return;
    const AffineTransform::Matrix &m = drawMatrix();
    // The edges are rounded, not the width, so shapes sharing an edge meet on the same pixel. With
    // dx 10.4, m11 2 and a width of 30.1 the edges are 10 and 71 (from 70.6), 61 pixels apart,
    // though the width alone is 60.2.
    const double left = roundEven32Saturated(m.dx), top = roundEven32Saturated(m.dy);
    const double right = roundEven32Saturated(m.m11 * docWidth() + m.dx);
    const double bottom = roundEven32Saturated(m.m22 * docHeight() + m.dy);
    if (!m_player)
        m_player = std::make_unique<Player>();
    // Copied in before each play, since the player is reused and the setters change only the
    // shape's own fields.
    m_player->overridePen = m_overridePen;
    m_player->overrideBrush = m_overrideBrush;
    m_player->pen = playerPen(m_pen);
    m_player->brush = playerBrush(m_brush);
    m_player->play(object->metafile(), bitmap, left, top, right, bottom);
}

void ExposedMetafile::saveToXml(XmlElement &node) const
{
    EffectShape::saveToXml(node);
    propertyTable().save(*this, node);
}

void ExposedMetafile::loadFromXml(const XmlElement &node)
{
    EffectShape::loadFromXml(node);
    propertyTable().load(*this, node);
    // loadPen() and loadBrush() write their fields without penOrBrushChanged(), so the cached
    // drawing is marked stale here.
    markCacheStale();
}

} // namespace vellora
