// Drawing, the cached raster, and hit testing of the shape base.
#include "model/shape.h"

#include "base/rounding.h"
#include "gfx/map_sampler.h"
#include "model/paint_preparation.h"

#include <algorithm>
#include <cmath>

namespace vellora {

namespace {

// Areas that touch only along an edge do not overlap; a degenerate box (a shape of no
// size) overlaps nothing.
bool overlaps(const DocRect &a, const DocRect &b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Restores the document's cursor when a cache rebuild ends, however it ends.
class BusyCursor {
public:
    explicit BusyCursor(ShapeHost *host) : m_host(host)
    {
        // A shape without a document has no host, so both ends of the guard do nothing and m_old
        // keeps its default.
        if (m_host) {
            m_old = m_host->cursor();
            m_host->setCursor(CursorId::AppStart);
        }
    }
    ~BusyCursor()
    {
        if (m_host)
            m_host->setCursor(m_old);
    }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;

private:
    ShapeHost *m_host;
    CursorId m_old = CursorId::Default;
};

// ⌈v⌉ as an integer, or false when it is not a usable raster extent.
bool ceilExtent(double v, std::int64_t &out)
{
    // The range is tested before the cast because converting a double that does not fit the
    // integer is undefined. Negative values pass, since a margin may be negative; refreshCache
    // rejects sums that come out empty.
    if (!std::isfinite(v) || v > double(kMaxCacheSide) || v < -double(kMaxCacheSide))
        return false;
    out = std::int64_t(std::ceil(v));
    return true;
}

// An area of the parent's frame in the shape's own (corners mapped; the shape is not turned
// on the paths that ask).
DocRect parentAreaToLocal(const Shape &shape, const DocRect &area)
{
    const DocPoint a = shape.parentToLocal({area.left, area.top});
    const DocPoint b = shape.parentToLocal({area.right, area.bottom});
    return {a.x, a.y, b.x, b.y};
}

} // namespace

void Shape::freeCache()
{
    // Setting the resolution to 0 along with the bitmap matters: refreshCache takes a cache as
    // valid when both are present.
    m_cache.reset();
    m_cacheInk = {};
    m_cacheDpm = 0;
}

void Shape::freeCaches()
{
    freeCache();
    for (auto &c : m_children)
        c->freeCaches();
}

bool Shape::needsCache() const
{
    // paintInto can only shift and scale. Turning, translucency and mirroring need a finished
    // raster that drawTo transforms or postProcess rearranges, so these shapes go through the
    // cache.
    return m_forceCache || m_docAngle != 0 || m_masterAlpha != 255 || isMirroredOrFlipped();
}

void Shape::setDrawMatrix(const AffineTransform::Matrix &matrix) { m_drawMatrix = matrix; }
void Shape::paint(Bitmap32 &, const RenderInfo &) {}
std::function<void()> Shape::preparePaint(const RenderInfo &) { return {}; }
void Shape::paintCanvas(Bitmap32 &, const RenderInfo &) {}
void Shape::afterChildrenPaint(Bitmap32 &) {}
void Shape::paintOverlay(Bitmap32 &, const DocRect &) {}

void Shape::postProcess(Bitmap32 &bitmap, const RenderInfo &)
{
    // Works in place. The flip stops at h / 2: with h = 5 it swaps rows 0 and 4, then 1 and 3, and
    // row 2 stays. Running on to h would swap the rows back.
    const int w = bitmap.width(), h = bitmap.height();
    if (m_mirrored)
        for (int y = 0; y < h; ++y)
            std::reverse(bitmap.scanLine(y), bitmap.scanLine(y) + w);
    if (m_flipped)
        for (int y = 0; y < h / 2; ++y)
            std::swap_ranges(bitmap.scanLine(y), bitmap.scanLine(y) + w, bitmap.scanLine(h - 1 - y));
}

// Draws the shape and its children straight into the bitmap, whose whole extent shows
// the local rectangle `area`. Overlays are left to the caller.
static void paintInto(Shape &shape, Bitmap32 &bitmap, const DocRect &area, const RenderInfo &info)
{
    // The modes are set again for this shape because children draw into the same bitmap and a
    // previous one may have left others.
    bitmap.setCombineMode(cmMerge);
    bitmap.setDrawMode(dmBlend);
    bitmap.setStretchFilter(info.filter);
    AffineTransform m;
    // Shift first, then scale, so the area's corner lands on pixel 0. With left 10, width 50 and a
    // bitmap 200 pixels wide, x = 20 becomes (20 - 10) * 200 / 50 = 40. The area must have a
    // positive size.
    m.translate(-double(area.left), -double(area.top));
    m.scale(double(bitmap.width()) / area.width(), double(bitmap.height()) / area.height());
    shape.setDrawMatrix(m.matrix());
    shape.paint(bitmap, info);
    if (shape.wantsCanvasPaint())
        shape.paintCanvas(bitmap, info);
    // Children are painted in index order, so a later child covers an earlier one; shapeAt walks
    // backwards to match. The area is in this shape's frame, which is the children's parent frame,
    // hence local = false.
    for (int i = 0; i < shape.childCount(); ++i) {
        Shape *c = shape.child(i);
        if (c->isVisible())
            c->drawTo(bitmap, area, false, info);
    }
    shape.afterChildrenPaint(bitmap);
}

bool Shape::refreshCache(const RenderInfo &info)
{
    const bool valid = m_cache && m_cacheDpm > 0;
    // A finer raster than requested is reused unless the caller insists on the exact resolution.
    // With a cache at 8, a request for 10 rebuilds it, and a request for 4 rebuilds it only when
    // exactDpm is set.
    if (!valid || info.dpm > m_cacheDpm || (info.dpm < m_cacheDpm && info.exactDpm)) {
        BusyCursor busy(m_document);
        const double d = info.dpm;
        const Margins &m = m_effectiveMargins;
        // ox and oy are the pixels before the local origin, rx and ry those after it, rounded up
        // separately so that the origin falls on a pixel boundary. At d = 4 with side margins of
        // 0.3 and width 10, ox = ceil(1.2) = 2, rx = ceil(41.2) = 42 and w = 44.
        std::int64_t ox = 0, oy = 0, rx = 0, ry = 0;
        const bool sized = d > 0 && ceilExtent(m.left * d, ox) && ceilExtent(m.top * d, oy) &&
                           ceilExtent((m_docWidth + m.right) * d, rx) && ceilExtent((m_docHeight + m.bottom) * d, ry);
        const std::int64_t w = ox + rx, h = oy + ry;
        // The sides are tested before the product, so w * h is formed from values already within
        // the side limit.
        if (!sized || w <= 0 || h <= 0 || w > kMaxCacheSide || h > kMaxCacheSide || w * h > kMaxCachePixels) {
            freeCache(); // too large (or of no size) to raster: the shape draws nothing
            return false;
        }
        m_cacheDpm = info.dpm;
        m_cacheInk = {}; // until the raster is made: a draw that fails midway leaves none
        m_cacheOriginX = int(ox);
        m_cacheOriginY = int(oy);
        if (!m_cache)
            m_cache = std::make_unique<Bitmap32>();
        m_cache->setSizeUncleared(int(w), int(h));
        const Color32 clear = colorToColor32(resolveColor(m_cacheColor), 0);
        m_cache->clear(clear);
        // Pixels beyond the edge read as the same transparent colour the raster was cleared to, so
        // sampling across the border brings in no foreign colour.
        m_cache->setOuterColor(clear);
        // The area is derived back from the whole pixels, not from the margins, so the scale in
        // paintInto is exactly d. With ox = 2, rx = 42 and d = 4 it runs from -0.5 to 10.5: 11 mm
        // over 44 pixels.
        const DocRect cacheArea{float(-ox / d), float(-oy / d), float(rx / d), float(ry / d)};
        paintInto(*this, *m_cache, cacheArea, info);
        // Mirroring comes after the children are painted, so they turn with the shape, and before
        // the overlay, which therefore keeps its own orientation.
        postProcess(*m_cache, info);
        if (info.device == dtScreen)
            paintOverlay(*m_cache, cacheArea);
        // Measured last, so that the extent includes what postProcess moved and the overlay added.
        // drawTo passes it to the sampler.
        m_cacheInk = InkExtent::of(*m_cache);
    }

    return true;
}

void Shape::prepareCaches(const DocRect &area, const RenderInfo &info)
{
    // The negated comparisons also reject a NaN extent, which "<= 0" would let through.
    if (!m_visible || !(area.width() > 0) || !(area.height() > 0) || !overlaps(extendedBox(), area))
        return;
    // There is no descent below a cached shape: refreshCache paints the children into this raster.
    // A failed refresh is ignored here because drawTo repeats the attempt and then draws nothing.
    if (needsCache()) {
        (void)refreshCache(info);
        return;
    }
    const DocRect localArea = parentAreaToLocal(*this, area);
    for (auto &c : m_children)
        c->prepareCaches(localArea, info);
}

void Shape::drawTo(Bitmap32 &destination, const DocRect &area, bool local, const RenderInfo &info)
{
    if (destination.isEmpty() || !(area.width() > 0) || !(area.height() > 0))
        return;
    // With local set, the area is in the shape's own frame and its position and angle are ignored,
    // as makeBitmap needs. Otherwise the area is in the parent's frame.
    if (!overlaps(local ? localExtendedRect() : extendedBox(), area))
        return;
    if (PaintPreparation *preparation = PaintPreparation::current())
        preparation->awaitFor(*this);

    if (!needsCache()) {
        // A raster left from an earlier state must go: containsPoint and shapeAt consult m_cache
        // when there is one, and would test against old pixels.
        freeCache();
        const DocRect localArea = local ? area : parentAreaToLocal(*this, area);
        paintInto(*this, destination, localArea, info);
        if (info.device == dtScreen)
            paintOverlay(destination, localArea);
        return;
    }

    if (!refreshCache(info))
        return;

    const double d = m_cacheDpm;
    // Opacity is applied while compositing, not baked into the raster, so the cached pixels keep
    // their own alpha.
    m_cache->setMasterAlpha(std::uint8_t(m_masterAlpha));
    AffineTransform t;
    // The steps lead from cache pixels to local mm, parent mm and destination pixels, and their
    // order matters: rotating before moving turns the shape about its local origin. With origin 2,
    // d = 4, angle 0, m_docLeft 20, area.left 10 and 4 pixels per mm, cache pixel 2 goes to 0, 20,
    // 10 and then 40.
    t.translate(-m_cacheOriginX, -m_cacheOriginY);
    t.scale(1 / d, 1 / d);
    if (!local) {
        t.rotate(-double(m_docAngle));
        t.translate(m_docLeft, m_docTop);
    }
    t.translate(-double(area.left), -double(area.top));
    t.scale(double(destination.width()) / area.width(), double(destination.height()) / area.height());
    MapSampler sampler;
    sampler.setDestination(destination);
    sampler.setSource(*m_cache);
    sampler.setSourceInk(&m_cacheInk);
    sampler.setTransform(t);
    sampler.render(0, 0, float(m_cache->width()), float(m_cache->height()));

    if (info.freeCache)
        freeCache();
}

std::unique_ptr<Bitmap32> Shape::makeBitmap(int width, int height, int border, DeviceType device)
{
    // The product is formed in 64 bits so large sizes do not overflow. Two negative sides give a
    // positive product, hence the separate test of the width.
    if (std::int64_t(width) * height <= 0 || border < 0 || width < 0)
        return nullptr;
    auto bitmap = std::make_unique<Bitmap32>(width + 2 * border, height + 2 * border);
    bitmap->clear(0);
    // The smaller ratio makes the whole shape fit. For 100 x 100 pixels and a shape of 50 x 25 mm,
    // s = min(2, 4) = 2. A zero side divides to infinity and leaves the choice to the other side.
    const double s = std::min(double(width) / m_docWidth, double(height) / m_docHeight);
    if (!std::isfinite(s) || !(s > 0))
        return bitmap; // a shape of no size shows nothing
    // The border in mm at the chosen scale: 4 pixels at s = 2 are 2 mm. The area then runs from -2
    // to 52, which is 54 mm over 108 pixels.
    const float b = float(border / s);
    RenderInfo info;
    info.device = device;
    info.background = rgbColor(0, 0, 0);
    info.dpm = float(s);
    info.filter = sfLinear;
    info.freeCache = false;
    info.exactDpm = false;
    // The area is what the whole bitmap shows at scale s, so a shape whose proportions
    // differ from the bitmap's is not stretched.
    drawTo(*bitmap, {-b, -b, float((width + border) / s), float((height + border) / s)}, true, info);
    return bitmap;
}

void Shape::maskPixels(Bitmap32 &bitmap, Color32 color) const
{
    Color32 *p = bitmap.bits();
    const std::int64_t n = std::int64_t(bitmap.width()) * bitmap.height();
    // Fully transparent pixels keep their colour bits and become opaque; the rest, even faintly
    // covered ones, take the given colour. 0x00123456 becomes 0xFF123456, while 0x01123456 becomes
    // color.
    for (std::int64_t i = 0; i < n; ++i)
        p[i] = (p[i] >> 24) == 0 ? (p[i] | 0xFF000000u) : color;
}

// ---- Screen geometry and hit tests ----------------------------------------------------------

WindowPoint Shape::docToWindow(DocPoint p) const
{
    return m_document ? m_document->docToScreen(p) : windowPointOneToOne(p);
}

DocPoint Shape::windowToDoc(WindowPoint p) const
{
    return m_document ? m_document->screenToDoc(p) : docPointOneToOne(p);
}

std::array<WindowPoint, 4> Shape::screenCorners() const
{
    const Margins &m = m_effectiveMargins;
    // Corners run round the frame from the top left and include the effective margins, so the
    // polygon covers what is drawn outside the outline. outlineRegion leaves the margins out.
    const std::array<DocPoint, 4> local = {DocPoint{-m.left, -m.top}, DocPoint{m_docWidth + m.right, -m.top},
                                           DocPoint{m_docWidth + m.right, m_docHeight + m.bottom},
                                           DocPoint{-m.left, m_docHeight + m.bottom}};
    std::array<WindowPoint, 4> c;
    for (std::size_t i = 0; i < c.size(); ++i)
        c[i] = docToWindow(localToDoc(local[i]));
    return c;
}

DocPoint Shape::screenToLocal(WindowPoint screenPoint) const { return docToLocal(windowToDoc(screenPoint)); }

PixelRect Shape::screenBounds() const
{
    // Half a pixel is added outwards before rounding, so the box encloses the polygon. Left 10.7
    // gives 10.2 and then 10; right 20.3 gives 20.8 and then 21. Extreme coordinates saturate.
    const WindowRect r = ScreenPolygon(screenCorners()).bounds();
    return {roundEven32Saturated(double(r.left) - 0.5), roundEven32Saturated(double(r.top) - 0.5),
            roundEven32Saturated(double(r.right) + 0.5), roundEven32Saturated(double(r.bottom) + 0.5)};
}

ScreenPolygon Shape::screenRegion() const { return ScreenPolygon(screenCorners()); }

ScreenPolygon Shape::outlineRegion() const
{
    const std::array<DocPoint, 4> local = {DocPoint{0, 0}, DocPoint{m_docWidth, 0}, DocPoint{m_docWidth, m_docHeight},
                                           DocPoint{0, m_docHeight}};
    std::array<WindowPoint, 4> corners;
    for (std::size_t i = 0; i < corners.size(); ++i)
        corners[i] = docToWindow(localToDoc(local[i]));
    return ScreenPolygon(corners);
}

PixelRect Shape::screenRect()
{
    // The handles are laid out first because their rectangles are read below and would otherwise
    // show an earlier position.
    updateHandles();
    PixelRect r = screenBounds();
    if (m_allowSelect && m_view.handlePainter)
        for (const PixelRect &h : m_view.handlePainter->handleRects()) {
            r.left = std::min(r.left, h.left);
            r.top = std::min(r.top, h.top);
            r.right = std::max(r.right, h.right);
            r.bottom = std::max(r.bottom, h.bottom);
        }
    return r;
}

bool Shape::hitTestPixel(WindowPoint screenPoint) const
{
    // Without pixels to examine, the answer is a hit; callers have already tested the point
    // against screenRegion.
    if (!m_cache || m_cache->isEmpty())
        return true;
    // A stale cache has no pixel frame: every point lies outside it.
    const DocPoint c = localToCache(screenToLocal(screenPoint));
    const int px = roundEven32Saturated(c.x);
    const int py = roundEven32Saturated(c.y);
    if (!m_cache->boundsRect().contains(px, py))
        return true;
    if (!m_document)
        return false;
    // The alpha a pixel must exceed shrinks with the shape's opacity: 50 at 255, and 128 * 50 /
    // 255 = 25 at 128. At 0 a wholly transparent pixel still does not count.
    const std::uint32_t threshold = m_masterAlpha * 50 / 255;
    for (const HitOffset &o : m_document->hitOffsets()) {
        const std::int64_t x = std::int64_t(px) + o.dx, y = std::int64_t(py) + o.dy;
        if (x < 0 || y < 0 || x >= m_cache->width() || y >= m_cache->height())
            continue; // reads as 0
        if (alphaOf(m_cache->pixel(int(x), int(y))) > threshold)
            return true;
    }
    return false;
}

bool Shape::containsPoint(WindowPoint p) const
{
    // This test bounds the tolerance below: an offset can bring a point just outside the outline
    // to a hit, but not one beyond the margins.
    if (!screenRegion().contains(p))
        return false;
    if (m_cache)
        return hitTestPixel(p);
    const ScreenPolygon outline = outlineRegion();
    if (!m_document)
        return outline.contains(p);
    for (const HitOffset &o : m_document->hitOffsets())
        if (outline.contains(WindowPoint{p.x + float(o.dx), p.y + float(o.dy)}))
            return true;
    return false;
}

bool Shape::shapeAt(WindowPoint p, Shape *&found)
{
    found = nullptr;
    if (!screenRegion().contains(p))
        return false;
    // The result and found can disagree: when the point is inside a shape with children but hits
    // none of them, found is this shape and the answer is false. The recursion ignores inner in
    // that case.
    found = this;
    if (!m_children.empty()) {
        for (int i = childCount() - 1; i >= 0; --i) {
            Shape *c = m_children[std::size_t(i)].get();
            Shape *inner = nullptr;
            if (c->shapeAt(p, inner)) {
                found = inner;
                return true;
            }
        }
        return false;
    }
    if (m_cache && !hitTestPixel(p)) {
        found = nullptr;
        return false;
    }
    return true;
}

void Shape::paintFocusRect(Bitmap32 &canvas, const PixelRect &rect, Color32 color)
{
    // A dotted XOR frame: drawing it twice restores the canvas.
    const PixelRect r = rect.intersected(canvas.boundsRect());
    // The loops run over the clipped part, but the sides are placed by the unclipped frame, so a
    // frame cut off by the canvas shows no false side at the canvas border.
    const PixelRect full = rect;
    if (r.isEmpty())
        return;
    // Dropping the top byte leaves the canvas's alpha unchanged by the XOR.
    const Color32 x = color & 0x00FFFFFFu;
    auto dot = [&](int px, int py) {
        if (((px + py) & 1) == 0 && canvas.boundsRect().contains(px, py))
            canvas.setPixel(px, py, canvas.pixel(px, py) ^ x);
    };
    for (int px = r.left; px < r.right; ++px) {
        dot(px, full.top);
        // A frame one pixel high has a single line for top and bottom; drawing it twice would
        // erase it. For the same reason the side loop leaves out the corner rows.
        if (full.bottom - 1 != full.top)
            dot(px, full.bottom - 1);
    }
    for (int py = std::max(r.top, full.top + 1); py < std::min(r.bottom, full.bottom - 1); ++py) {
        dot(full.left, py);
        if (full.right - 1 != full.left)
            dot(full.right - 1, py);
    }
}

} // namespace vellora
