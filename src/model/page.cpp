/*
 * Keeps a page's format, background picture and thumbnail, files them and paints the page. In
 * default mode the getters answer with the document's defaults; a setter that changes a value
 * first copies those defaults into the page, which ends the mode. The getters load the page on
 * demand beforehand. Painting goes from background to the document's hook to the overlays, and a
 * second pass after the children relies on the render info kept by the first. Marking the page
 * modified makes the thumbnail stale, and the next request renders it anew if the page has a
 * document.
 */
#include "model/page.h"

#include "base/rounding.h"
#include "model/document.h"
#include "model/xml.h"
#include "raster/bmp_format.h"

#include <cmath>
#include <cstdio>

namespace vellora {

Page::Page() : m_background(std::make_unique<BitmapResource>())
{
    setSize(kDefaultPageWidth, kDefaultPageHeight);
    m_background->setOnDataChange([this](Resource &) {
        refresh();
        changed();
    });
    // A picture given to the page is the page's own: it stops following the defaults,
    // keeping their other values (the new picture is not replaced by the default one).
    m_background->setOnBitmapChange([this](Resource &) {
        if (m_isDefaultPage && m_owner)
            copyDefaults(false);
        changed();
    });
}

Page::~Page() = default;

// ---- Effective values ------------------------------------------------------------------------

void Page::ensureLoaded() const
{
    // Loading on demand changes the page from const getters, hence the cast; without a document
    // there is nothing to load from.
    if (!m_loaded && m_owner)
        m_owner->loadPage(const_cast<Page &>(*this));
}

bool Page::isDefaultPage() const
{
    ensureLoaded();
    return m_isDefaultPage;
}

// The page is loaded first, because the mode flag may change with it. In default mode the field
// can hold an outdated value, so code that wants what the page shows calls the getter.
#define VELLORA_PAGE_EFFECTIVE(Type, getter, field, docGetter)                                                         \
    Type Page::getter() const                                                                                          \
    {                                                                                                                  \
        ensureLoaded();                                                                                                \
        return m_isDefaultPage && m_owner ? m_owner->docGetter() : field;                                              \
    }
VELLORA_PAGE_EFFECTIVE(float, marginLeft, m_marginLeft, defaultMarginLeft)
VELLORA_PAGE_EFFECTIVE(float, marginTop, m_marginTop, defaultMarginTop)
VELLORA_PAGE_EFFECTIVE(float, marginRight, m_marginRight, defaultMarginRight)
VELLORA_PAGE_EFFECTIVE(float, marginBottom, m_marginBottom, defaultMarginBottom)
VELLORA_PAGE_EFFECTIVE(float, gridSize, m_gridSize, defaultGridSize)
VELLORA_PAGE_EFFECTIVE(Color32, gridColor, m_gridColor, defaultGridColor)
VELLORA_PAGE_EFFECTIVE(Color, pageColor, m_pageColor, defaultPageColor)
VELLORA_PAGE_EFFECTIVE(bool, backgroundTiled, m_backgroundTiled, defaultBackgroundTiled)
#undef VELLORA_PAGE_EFFECTIVE

BitmapResource &Page::backgroundResource() const
{
    ensureLoaded();
    return m_isDefaultPage && m_owner ? m_owner->defaultBackground() : *m_background;
}

void Page::leaveDefaultMode()
{
    // Reads the flag directly: the setters have called an effective getter before, which loaded
    // the page.
    if (m_isDefaultPage)
        setDefaultPage(false);
}

void Page::setDefaultPage(bool value)
{
    ensureLoaded();
    if (!m_owner || value == m_isDefaultPage)
        return;
    // Own values stay in their fields but go unread by the getters, and copyDefaults() overwrites
    // them when the mode ends, so switching to defaults and back does not restore them.
    if (value) {
        m_isDefaultPage = true;
        setSize(m_owner->defaultPageWidth(), m_owner->defaultPageHeight());
        changed();
        return;
    }
    copyDefaults(true);
}

// Needs m_owner; both callers check it. The size is not copied, since the shape itself holds it.
void Page::copyDefaults(bool withBackground)
{
    // The page keeps what it showed: the document's defaults become its own values.
    m_marginLeft = m_owner->defaultMarginLeft();
    m_marginTop = m_owner->defaultMarginTop();
    m_marginRight = m_owner->defaultMarginRight();
    m_marginBottom = m_owner->defaultMarginBottom();
    m_gridColor = m_owner->defaultGridColor();
    m_gridSize = m_owner->defaultGridSize();
    m_pageColor = m_owner->defaultPageColor();
    m_backgroundTiled = m_owner->defaultBackgroundTiled();
    // Cleared before the picture is assigned: should that fire the bitmap callback, it finds the
    // mode ended and does not copy again.
    m_isDefaultPage = false;
    if (withBackground)
        m_background->assign(m_owner->defaultBackground());
}

// Compares with the effective value, not the field. With a default margin of 10, setting 10 keeps
// the page in default mode, while 12 copies the defaults and then stores 12 over one of them.
void Page::setOwnFloat(float &field, float value, float effective)
{
    if (effective == value)
        return;
    // Has to come before the store, as copying the defaults overwrites the field.
    leaveDefaultMode();
    field = value;
    recomputeEffectiveMargins();
    refresh();
    changed();
}

void Page::setMarginLeft(float v) { setOwnFloat(m_marginLeft, v, marginLeft()); }
void Page::setMarginTop(float v) { setOwnFloat(m_marginTop, v, marginTop()); }
void Page::setMarginRight(float v) { setOwnFloat(m_marginRight, v, marginRight()); }
void Page::setMarginBottom(float v) { setOwnFloat(m_marginBottom, v, marginBottom()); }
void Page::setGridSize(float v) { setOwnFloat(m_gridSize, v, gridSize()); }

void Page::setGridColor(Color32 value)
{
    if (gridColor() == value)
        return;
    leaveDefaultMode();
    m_gridColor = value;
    changed();
}

void Page::setPageColor(Color value)
{
    if (pageColor() == value)
        return;
    leaveDefaultMode();
    m_pageColor = value;
    changed();
}

void Page::setBackgroundTiled(bool value)
{
    if (backgroundTiled() == value)
        return;
    leaveDefaultMode();
    m_backgroundTiled = value;
    changed();
}

// ---- Shape overrides ---------------------------------------------------------------------------

void Page::listStreams(std::vector<std::string> &names) const
{
    Shape::listStreams(names);
    m_background->listStreams(names);
}

void Page::renameStream(std::string_view oldName, std::string_view newName)
{
    Shape::renameStream(oldName, newName);
    if (m_background->archiveName() == oldName)
        m_background->setArchiveName(std::string(newName));
}

DocPoint Page::snapPoint(DocPoint point) const
{
    const float g = gridSize();
    // Written this way round so that a NaN size also turns snapping off.
    if (!(g > 0))
        return point;
    auto snap = [g](float v) {
        // With a grid of 5, 12.4 gives 10, and the ties 12.5 and 17.5 give 10 and 20.
        const double q = std::nearbyint(double(v) / g); // ties to even in the default mode
        return float(q * g);
    };
    return {snap(point.x), snap(point.y)};
}

std::string Page::displayName() const
{
    if (!name().empty())
        return name();
    char text[32];
    std::snprintf(text, sizeof text, "Page %d", (m_owner ? m_owner->indexOfPage(this) : -1) + 1);
    return text;
}

void Page::setDocument(ShapeHost *document)
{
    Shape::setDocument(document);
    // Null for a host that is not a Document, so the rest of the class checks m_owner; the storage
    // below comes from either kind of host.
    m_owner = dynamic_cast<Document *>(document);
    m_background->setContainer(document ? document->storage() : nullptr);
}

void Page::setModified(bool value)
{
    Shape::setModified(value);
    // Clearing the modified flag leaves the thumbnail mark alone, since the old picture does not
    // become right by that.
    if (value)
        m_thumbnailStale = true;
}

void Page::setDocBounds(float left, float top, float width, float height, float angle)
{
    Shape::setDocBounds(left, top, width, height, angle);
    if (m_owner && m_owner->currentPage() == this && !m_owner->isPrinting())
        m_owner->pageBoundsChanged(*this);
}

// ---- Thumbnails -------------------------------------------------------------------------------

const Bitmap32 *Page::thumbnail()
{
    // Stored bytes get one attempt: they are moved out first, dropped unread if the page has
    // changed since, and a failed decode falls through to rendering.
    if (!m_thumbnailData.empty()) {
        std::vector<std::uint8_t> data = std::move(m_thumbnailData);
        m_thumbnailData.clear();
        if (!m_thumbnailStale) {
            try {
                auto decoded = std::make_unique<Bitmap32>();
                BmpFormat::decode(data.data(), data.size(), *decoded);
                m_thumbnail = std::move(decoded);
            } catch (const std::exception &) {
                m_thumbnailStale = true; // made again below
            }
        }
    }
    if (m_thumbnail && !m_thumbnailStale)
        return m_thumbnail.get();
    // Without a document there is no size or colour to render with; the old picture, possibly
    // stale or null, has to do.
    if (!m_owner)
        return m_thumbnail.get();
    ensureLoaded();
    // At least 3 pixels, so the inner bitmap, two pixels smaller, keeps one.
    const int w = std::max(m_owner->thumbnailWidth(), 3), h = std::max(m_owner->thumbnailHeight(), 3);
    auto bitmap = std::make_unique<Bitmap32>(w, h);
    bitmap->clear(colorToColor32(resolveColor(m_owner->color())));
    // The scale that fits the whole page: 210 x 297 in 100 x 100 gives about 0.337, a frame of 71
    // x 100 and ox = 14.
    const double s = std::min(double(w) / docWidth(), double(h) / docHeight());
    // A page with both sides zero makes the scale infinite; the thumbnail then stays a plain area.
    if (std::isfinite(s) && s > 0) {
        const int pw = roundEven32Saturated(float(docWidth() * s));
        const int ph = roundEven32Saturated(float(docHeight() * s));
        const int ox = (w - pw) / 2, oy = (h - ph) / 2;
        // The page goes into the frame one pixel inside the thumbnail.
        Bitmap32 inner(w - 2, h - 2);
        inner.clear(colorToColor32(resolveColor(m_owner->color())));
        RenderInfo info;
        // Not dtScreen, so paint() leaves out the checkerboard, grid and margins, and
        // afterChildrenPaint() the grey bands.
        info.device = dtPrinter;
        info.dpm = kThumbnailDpm;
        info.filter = m_owner->quality();
        const double ts = std::min(double(inner.width()) / docWidth(), double(inner.height()) / docHeight());
        // Half the spare pixels, turned into document units, widen the view on both sides and
        // centre the page. For 210 x 297 in 98 x 98, ts is about 0.33, 14.35 pixels are spare at
        // each side and ax is about 43.5.
        const float ax = float((inner.width() - docWidth() * ts) / 2 / ts);
        const float ay = float((inner.height() - docHeight() * ts) / 2 / ts);
        drawTo(inner, {-ax, -ay, float(inner.width() / ts) - ax, float(inner.height() / ts) - ay}, true, info);
        inner.setDrawMode(dmOpaque);
        inner.drawTo(*bitmap, 1, 1);
        const float l = float(ox) + 0.5f, t = float(oy) + 0.5f;
        const float r = float(ox + pw) - 0.5f, b = float(oy + ph) - 0.5f;
        bitmap->setCombineMode(cmBlend);
        bitmap->lineFS(l, t, r, t, 0xFF000000, true);
        bitmap->lineFS(r, t, r, b, 0xFF000000, true);
        bitmap->lineFS(r, b, l, b, 0xFF000000, true);
        bitmap->lineFS(l, b, l, t, 0xFF000000, true);
    }
    // Stored at the very end, so an exception while drawing leaves the former picture and its
    // stale mark in place.
    m_thumbnail = std::move(bitmap);
    m_thumbnailStale = false;
    return m_thumbnail.get();
}

void Page::setThumbnailData(std::vector<std::uint8_t> bmp)
{
    m_thumbnail.reset();
    m_thumbnailData = std::move(bmp);
    // Counts as fresh, or thumbnail() would discard the bytes before decoding them.
    m_thumbnailStale = false;
}

void Page::setThumbnail(const Bitmap32 *bitmap)
{
    m_thumbnailData.clear();
    m_thumbnail = bitmap ? std::make_unique<Bitmap32>(*bitmap) : nullptr;
    m_thumbnailStale = false;
}

void Page::refreshThumbnail()
{
    m_thumbnailStale = true;
    thumbnail();
    if (m_owner)
        m_owner->pageChanged(*this);
}

bool Page::hasOwnPicture() const
{
    const BitmapResource &r = *m_background;
    // A picture may be present just as an archive or file name, without data in memory; testing
    // the data alone would leave it out of the saved page.
    return r.dataSize() > 0 || r.bitmapMemory() > 0 || !r.archiveName().empty() ||
           (r.storage() == ResourceStorage::External && !r.fileName().empty());
}

// ---- Filing -----------------------------------------------------------------------------------

const Shape::Properties &Page::propertyTable()
{
    // A page in default mode takes its format from the document and files nothing of it.
    constexpr auto own = [](const Shape &s) { return !static_cast<const Page &>(s).m_isDefaultPage; };
    // Built once and chained to the shape's table. IsDefaultPage comes first and without a
    // condition, because the condition on the other rows reads that flag. The unary plus makes a
    // plain function pointer of the lambda.
    static const Properties table(
        &Shape::propertyTable(),
        {
            prop::number<Shape, &Page::m_isDefaultPage, &Page::setDefaultPage>(PropertyType::Bool, "IsDefaultPage", 1),
            prop::when(
                prop::number<Shape, &Page::m_marginLeft, &Page::setMarginLeft>(PropertyType::Float, "MarginLeft", 0),
                +own),
            prop::when(
                prop::number<Shape, &Page::m_marginTop, &Page::setMarginTop>(PropertyType::Float, "MarginTop", 0),
                +own),
            prop::when(
                prop::number<Shape, &Page::m_marginRight, &Page::setMarginRight>(PropertyType::Float, "MarginRight", 0),
                +own),
            prop::when(prop::number<Shape, &Page::m_marginBottom, &Page::setMarginBottom>(PropertyType::Float,
                                                                                          "MarginBottom", 0),
                       +own),
            prop::when(prop::number<Shape, &Page::m_gridSize, &Page::setGridSize>(PropertyType::Float, "GridSize", 0),
                       +own),
            prop::when(
                prop::number<Shape, &Page::m_gridColor, &Page::setGridColor>(PropertyType::Hex, "GridColor", 0, 8),
                +own),
            prop::when(prop::number<Shape, &Page::m_pageColor, &Page::setPageColor>(PropertyType::Color, "PageColor",
                                                                                    colorValue(kDefaultPageColor)),
                       +own),
            prop::when(prop::block<Shape>("PageSize", &Page::saveSize, &Page::loadSize), +own),
            prop::when(prop::block<Shape>("BackgroundImage", &Page::saveBackground, &Page::loadBackground), +own),
            prop::when(prop::number<Shape, &Page::m_backgroundTiled, &Page::setBackgroundTiled>(PropertyType::Bool,
                                                                                                "BackgroundTiled", 0),
                       +own),
        });
    return table;
}

void Page::saveSize(const Shape &shape, XmlElement &node)
{
    node.writeFloat("PageWidth", shape.docWidth(), 0);
    node.writeFloat("PageHeight", shape.docHeight(), 0);
}

void Page::loadSize(Shape &shape, const XmlElement &node)
{
    // Missing values read as 0 and are ignored, as is a lone one. The qualified call skips the
    // page's own setDocBounds(), so loading does not announce new bounds to the document.
    const float w = node.readFloat("PageWidth", 0), h = node.readFloat("PageHeight", 0);
    // A missing size keeps the one the shape base read.
    if (w > 0 && h > 0 && (w != shape.docWidth() || h != shape.docHeight()))
        shape.Shape::setDocBounds(shape.docLeft(), shape.docTop(), w, h, shape.docAngle());
}

void Page::saveBackground(const Shape &shape, XmlElement &node)
{
    const auto &page = static_cast<const Page &>(shape);
    if (page.hasOwnPicture()) {
        XmlElement e = node.childOrAdd("BackgroundImage");
        page.m_background->saveToXml(e);
    }
}

void Page::loadBackground(Shape &shape, const XmlElement &node)
{
    auto &page = static_cast<Page &>(shape);
    if (const XmlElement bg = node.child("BackgroundImage")) {
        if (isInlineImageElement(bg)) {
            Bitmap32 picture = decodeInlineImage(bg);
            page.m_background->setBitmapObject(std::move(picture));
        } else {
            page.m_background->loadFromXml(bg);
        }
    }
}

void Page::saveToXml(XmlElement &node) const
{
    propertyTable().save(*this, node);
    Shape::saveToXml(node);
}

void Page::loadFromXml(const XmlElement &node)
{
    // The base goes first, because loadSize() compares with the size it has read and keeps that
    // one when none is filed.
    Shape::loadFromXml(node);
    propertyTable().load(*this, node);
    // Setters used in loading may have set the mark; left on, it would make thumbnail() discard a
    // stored picture.
    m_thumbnailStale = false;
}

// ---- Drawing ----------------------------------------------------------------------------------

PixelRect Page::pageRect() const
{
    const AffineTransform t(drawMatrix());
    const DocPoint a = t.transformPoint({0, 0});
    const DocPoint b = t.transformPoint({docWidth(), docHeight()});
    return {roundEven32Saturated(a.x), roundEven32Saturated(a.y), roundEven32Saturated(b.x), roundEven32Saturated(b.y)};
}

PixelRect Page::marginRect() const
{
    const AffineTransform t(drawMatrix());
    const DocPoint a = t.transformPoint({marginLeft(), marginTop()});
    const DocPoint b = t.transformPoint({docWidth() - marginRight(), docHeight() - marginBottom()});
    return {roundEven32Saturated(a.x), roundEven32Saturated(a.y), roundEven32Saturated(b.x), roundEven32Saturated(b.y)};
}

void Page::paint(Bitmap32 &bitmap, const RenderInfo &info)
{
    // Kept for afterChildrenPaint(), which is not given it.
    m_lastInfo = info;
    const PixelRect p = pageRect();
    const HelperMethodType helper = m_owner ? m_owner->helperMethod() : hmNone;
    if (info.device != dtScreen || helper != hmPattern) {
        paintBackground(bitmap, p, info);
    } else {
        const PixelRect v = p.intersected(bitmap.boundsRect());
        for (int y = v.top; y < v.bottom; ++y) {
            Color32 *line = bitmap.scanLine(y);
            // Cells of 8 pixels, counted from the page's corner so that the pattern moves with the
            // page. At offset (10, 0) the column is 1 and the row 0, which is grey; at (10, 9)
            // both are 1, which is white.
            const int row = ((y - p.top) >> 3) & 1;
            for (int x = v.left; x < v.right; ++x)
                line[x] = ((((x - p.left) >> 3) & 1) ^ row) ? 0xFFB0B0B0 : 0xFFFFFFFF;
        }
    }
    // The handler paints over the background but under the overlays and the children.
    if (m_owner)
        m_owner->onPaintBackground.emit(bitmap, p);
    if (info.device == dtScreen)
        paintOverlays(bitmap, p, marginRect());
}

void Page::paintBackground(Bitmap32 &bitmap, const PixelRect &p, const RenderInfo &info)
{
    if (info.device != dtTransparent)
        bitmap.fillRect(p, colorToColor32(resolveColor(pageColor())));
    BitmapResource &resource = backgroundResource();
    ResourceLock lock(resource);
    const Bitmap32 *image = resource.bitmap();
    if (!image || image->isEmpty() || p.isEmpty())
        return;
    Bitmap32 &source = const_cast<Bitmap32 &>(*image);
    // Mode and filter belong to the bitmap, which pages in default mode share, so they are put
    // back at the end; a return added in between has to restore them too.
    const DrawMode oldMode = source.drawMode();
    const StretchFilter oldFilter = source.stretchFilter();
    source.setDrawMode(dmBlend);
    source.setStretchFilter(info.filter);
    if (!backgroundTiled()) {
        source.drawTo(bitmap, p);
    } else {
        // Picture pixels count at 150 DPI.
        const double scale = std::hypot(drawMatrix().m11, drawMatrix().m12);
        // scale is the length of the transformed x unit, in pixels per document unit. A picture
        // 300 pixels wide covers 50.8 mm, so at a scale of 2 a tile is 101.6 pixels wide.
        const double tw = image->width() / 5.9055118110236220473 * scale;
        const double th = image->height() / 5.9055118110236220473 * scale;
        // Below one pixel the tile counts would explode, and a rounded tile could have no width to
        // divide by.
        if (tw >= 1 && th >= 1) {
            const PixelRect visible = p.intersected(bitmap.boundsRect());
            const int rows = int(std::ceil(p.height() / th)) + 1, cols = int(std::ceil(p.width() / tw)) + 1;
            for (int r = 0; r < rows; ++r) {
                const double y0 = p.top + r * th;
                if (y0 >= visible.bottom)
                    break;
                for (int c = 0; c < cols; ++c) {
                    const double x0 = p.left + c * tw;
                    if (x0 >= visible.right)
                        break;
                    // Both edges are rounded from exact positions, so neighbours meet and errors
                    // do not add up: a width of 10.4 puts them at 0, 10, 21 and 31.
                    const PixelRect tile{int(std::lround(x0)), int(std::lround(y0)), int(std::lround(x0 + tw)),
                                         int(std::lround(y0 + th))};
                    const PixelRect clipped = tile.intersected(visible);
                    if (clipped.isEmpty())
                        continue;
                    // The source shrinks in proportion to what the clipping cut away.
                    const double fx = image->width() / double(tile.width());
                    const double fy = image->height() / double(tile.height());
                    // The start rounds down and the end rounds up, so partly covered picture
                    // pixels are included. A 100-pixel picture on a 50-pixel tile cut by 10 at the
                    // left starts at 20.
                    const PixelRect src{int((clipped.left - tile.left) * fx), int((clipped.top - tile.top) * fy),
                                        int(std::ceil((clipped.right - tile.left) * fx)),
                                        int(std::ceil((clipped.bottom - tile.top) * fy))};
                    source.drawTo(bitmap, clipped, src.intersected(image->boundsRect()));
                }
            }
        }
    }
    source.setDrawMode(oldMode);
    source.setStretchFilter(oldFilter);
}

void Page::paintOverlays(Bitmap32 &bitmap, const PixelRect &p, const PixelRect &m)
{
    const HelperMethodType helper = m_owner ? m_owner->helperMethod() : hmNone;
    const float g = gridSize();
    const AffineTransform t(drawMatrix());
    bitmap.setCombineMode(cmBlend);
    if (helper == hmGrid && g > 0) {
        const Color32 c = gridColor();
        const int nx = int(docWidth() / g), ny = int(docHeight() / g);
        for (int k = 1; k < nx; ++k) {
            // On a pixel centre, so the line stays one pixel wide.
            const float x = std::round(t.transformPoint({k * g, 0}).x) + 0.5f;
            bitmap.lineFS(x, float(p.top + 1) + 0.5f, x, float(p.bottom - 2) + 0.5f, c);
        }
        for (int k = 1; k < ny; ++k) {
            const float y = std::round(t.transformPoint({0, k * g}).y) + 0.5f;
            bitmap.lineFS(float(p.left + 1) + 0.5f, y, float(p.right - 2) + 0.5f, y, c);
        }
    } else if (helper == hmDots && g > 0) {
        const Color32 c = gridColor();
        const int nx = int(docWidth() / g), ny = int(docHeight() / g);
        for (int i = 1; i <= nx; ++i)
            for (int j = 1; j <= ny; ++j) {
                const DocPoint d = t.transformPoint({i * g, j * g});
                bitmap.combinePixelS(int(std::lround(d.x)), int(std::lround(d.y)), c);
            }
    }
    if (m_owner && m_owner->showMargins() && !m.isEmpty()) {
        bitmap.setStipple({0xFFFFFFFF, 0xFF000000});
        bitmap.setStippleStep(0.5f);
        // Starts the pattern at the same phase on each paint; otherwise the dashes could shift
        // from one paint to the next.
        bitmap.setStippleCounter(0);
        const float l = m.left + 0.5f, tp = m.top + 0.5f, r = m.right - 0.5f, b = m.bottom - 0.5f;
        bitmap.lineFSP(l, tp, r, tp, true);
        bitmap.lineFSP(r, tp, r, b, true);
        bitmap.lineFSP(r, b, l, b, true);
        bitmap.lineFSP(l, b, l, tp, true);
    }
}

void Page::afterChildrenPaint(Bitmap32 &bitmap)
{
    // Without a foreground handler the whole pass is left out, the grey bands and second grid
    // included.
    if (!m_owner || m_owner->onPaintForeground.empty())
        return;
    const PixelRect p = pageRect();
    if (m_lastInfo.device == dtScreen) {
        constexpr int band = 200;
        constexpr Color32 grey = 0xFF808080;
        // Covers what children painted outside the page, up to 200 pixels out; the bands overlap
        // in the corners, which does no harm as they are opaque.
        bitmap.fillRect({p.left - band, p.top - band, p.left, p.bottom + band}, grey);
        bitmap.fillRect({p.left - band, p.top - band, p.right + band, p.top}, grey);
        bitmap.fillRect({p.right, p.top - band, p.right + band, p.bottom + band}, grey);
        bitmap.fillRect({p.left - band, p.bottom, p.right + band, p.bottom + band}, grey);
        const float g = gridSize();
        // Drawn again because the children may have covered the grid from paintOverlays().
        if (m_owner->helperMethod() == hmGrid && g > 0) {
            const AffineTransform t(drawMatrix());
            bitmap.setStipple({0x99FFFFFF, 0x99000000});
            bitmap.setStippleStep(3);
            const int nx = int(docWidth() / g), ny = int(docHeight() / g);
            for (int k = 1; k <= nx; ++k) {
                const float x = std::round(t.transformPoint({k * g, 0}).x) + 0.5f;
                bitmap.lineFSP(x, float(p.top + 1) + 0.5f, x, float(p.bottom - 2) + 0.5f);
            }
            for (int k = 1; k <= ny; ++k) {
                const float y = std::round(t.transformPoint({0, k * g}).y) + 0.5f;
                bitmap.lineFSP(float(p.left + 1) + 0.5f, y, float(p.right - 2) + 0.5f, y);
            }
        }
    }
    // Comes last, on screen and elsewhere, so the handler's output lies on top.
    m_owner->onPaintForeground.emit(bitmap, p);
}

} // namespace vellora
