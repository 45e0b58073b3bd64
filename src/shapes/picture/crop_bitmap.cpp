/*
 * Shows a chosen area of a large picture in a frame while keeping a small copy of that area.
 * Changes to the crop, the frame size or the copy's density lead to updateLowres(), which draws
 * the crop from the full picture into the copy and then releases the full picture. Painting uses
 * the copy, except on a printer finer than it, where sourceFor() supplies the full picture or a
 * reduced JPEG decode held in m_reduced. Where both resources are locked at once, the main one
 * comes first; sourceFor() needs the main lock from its caller.
 */
#include "shapes/picture/crop_bitmap.h"

#include "base/rounding.h"
#include "gfx/resample.h"
#include "model/resources/byte_streams.h"
#include "model/resources/regular_file.h"
#include "model/shape_host.h"
#include "model/xml.h"
#include "raster/image_filer.h"
#include "raster/jpeg_format.h"
#include "raster/raster_registry.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <sstream>

namespace vellora {

namespace {

// Goes by the name alone; the bytes are checked later by JpegFormat::probeSize(), and a failed
// probe leads to the ordinary full decode.
bool isJpegName(const std::string &fileName)
{
    const std::string ext = asciiLower(rasterFileExtension(fileName));
    return ext == ".jpg" || ext == ".jpeg" || ext == ".jpe" || ext == ".jfif";
}

// round(v) as a raster side, 0 for what cannot be one.
int rasterSide(double v)
{
    if (!std::isfinite(v) || v < 0.5)
        return 0;
    return roundEven32Saturated(std::min(v, double(kMaxCacheSide)));
}

// Shrinks an output size that would exceed the raster limits, keeping its aspect.
void limitRaster(int &w, int &h)
{
    const double pixels = double(w) * double(h);
    if (pixels > double(kMaxCachePixels)) {
        // The root spreads the cut over both sides: at four times the limit k is 0.5 and each side
        // is halved. The 1 keeps a very thin picture from losing a side.
        const double k = std::sqrt(double(kMaxCachePixels) / pixels);
        w = std::max(1, int(w * k));
        h = std::max(1, int(h * k));
    }
}

} // namespace

CropBitmap::CropBitmap() : m_lowres(std::make_unique<BitmapResource>())
{
    m_lowres->setFileExtension(".hck");
    m_lowres->setOnBitmapChange([this](Resource &) {
        markCacheStale();
        invalidate();
        changed();
    });
    resource().clear();
    resource().setStorage(ResourceStorage::Embedded);
    lockAspectRatio();
}

// The handler captures this, and m_lowres outlives the destructor body, so it is detached before
// the members go.
CropBitmap::~CropBitmap() { m_lowres->setOnBitmapChange({}); }

const Shape::Properties &CropBitmap::propertyTable()
{
    static const Properties table(
        &BitmapShape::propertyTable(),
        {
            prop::block<Shape>("LowresImage", &CropBitmap::saveLowres, &CropBitmap::loadLowres),
            prop::number<Shape, &CropBitmap::m_cropLeft>(PropertyType::Int, "CropRectLeft", 0),
            prop::number<Shape, &CropBitmap::m_cropTop>(PropertyType::Int, "CropRectTop", 0),
            prop::number<Shape, &CropBitmap::m_cropRight>(PropertyType::Int, "CropRectRight", 0),
            prop::number<Shape, &CropBitmap::m_cropBottom>(PropertyType::Int, "CropRectBottom", 0),
            prop::number<Shape, &CropBitmap::m_lowresDpm, &CropBitmap::setLowresDpm>(PropertyType::Float, "LowresDPM",
                                                                                     kDefaultLowresDpm),
            prop::number<Shape, &CropBitmap::m_adaptAspect, &CropBitmap::setAdaptAspectToImage>(
                PropertyType::Bool, "AdaptAspectToImage", 0),
        });
    return table;
}

void CropBitmap::saveLowres(const Shape &shape, XmlElement &node)
{
    auto &self = const_cast<CropBitmap &>(static_cast<const CropBitmap &>(shape));
    self.m_lowres->saveToXml(node.addChild("LowresImage"));
}

void CropBitmap::loadLowres(Shape &shape, const XmlElement &node)
{
    if (XmlElement image = node.child("LowresImage"))
        static_cast<CropBitmap &>(shape).m_lowres->loadFromXml(image);
}

// Only records the area; the caller decides when to rebuild the copy. onImageLoaded() relies on
// this to store a provisional crop first and rebuild once at the end.
void CropBitmap::storeCrop(const CropRect &rect)
{
    m_cropLeft = rect.left;
    m_cropTop = rect.top;
    m_cropRight = rect.right;
    m_cropBottom = rect.bottom;
    m_reduced.reset();
}

void CropBitmap::setCropRect(const CropRect &rect)
{
    storeCrop(rect);
    updateLowres();
}

void CropBitmap::setLowresDpm(float value)
{
    // The negated comparison refuses NaN too, and an unchanged value costs no rebuild.
    if (!(value > 0) || !std::isfinite(value) || value == m_lowresDpm)
        return;
    m_lowresDpm = value;
    updateLowres();
}

// Not a plain query: a resource in state 0 is first moved to state 1. State 2 is the decoded state
// and counts as data even without encoded bytes. Callers hold the main lock.
bool CropBitmap::mainHasData()
{
    BitmapResource &main = resource();
    if (main.state() == 0)
        main.setState(1);
    return main.state() > 0 && (main.state() == 2 || main.dataSize() > 0);
}

bool CropBitmap::pictureSize(int &width, int &height)
{
    width = height = 0;
    BitmapResource &main = resource();
    ResourceLock lock(main);
    if (!mainHasData())
        return false;
    // The header gives a JPEG's size without decoding its pixels; when the probe fails, the full
    // decode below answers instead.
    if (main.state() != 2 && isJpegName(main.fileName())) {
        const std::vector<std::uint8_t> bytes = main.data();
        if (JpegFormat::probeSize(bytes.data(), bytes.size(), width, height))
            return width > 0 && height > 0;
    }
    if (const Bitmap32 *picture = main.bitmap()) {
        width = picture->width();
        height = picture->height();
    }
    return width > 0 && height > 0;
}

CropRect CropBitmap::centeredCrop()
{
    int w = 0, h = 0;
    if (!pictureSize(w, h))
        return {};
    return vellora::centeredCrop(w, h, docWidth(), docHeight());
}

namespace {

std::unique_ptr<Bitmap32> decodeReduced(const std::vector<std::uint8_t> &jpeg, MaxSize need)
{
    auto picture = std::make_unique<Bitmap32>();
    ByteReadStream in(jpeg);
    // The extension is fixed because the caller has settled that the bytes are a JPEG, whatever
    // ending its file has.
    loadBitmapFromStream(in, ".jpg", *picture, 0, need);
    return picture;
}

} // namespace

bool CropBitmap::probeJpeg(const std::vector<std::uint8_t> &jpeg, ReducedPlan &plan)
{
    return JpegFormat::probeSize(jpeg.data(), jpeg.size(), plan.fullWidth, plan.fullHeight) && plan.fullWidth > 0 &&
           plan.fullHeight > 0;
}

// Needs the full size from probeJpeg() first, because the crop is clamped to it. A picture 4000
// pixels wide with a crop 1000 wide, drawn 500 pixels wide, needs ceil(4000 * 500 / 1000) = 2000
// pixels across the whole picture.
bool CropBitmap::planReduced(int outWidth, int outHeight, ReducedPlan &plan) const
{
    plan.crop = clampCrop(cropRect(), plan.fullWidth, plan.fullHeight);
    if (plan.crop.isEmpty())
        return false;
    // The whole picture at the density the output needs over the crop.
    plan.need = {int(std::ceil(double(plan.fullWidth) * outWidth / plan.crop.width())),
                 int(std::ceil(double(plan.fullHeight) * outHeight / plan.crop.height()))};
    plan.scale = JpegFormat::scaleFor(plan.fullWidth, plan.fullHeight, plan.need);
    return true;
}

// Hands back the slow decode of a coming paint as a job, or an empty function when there is
// nothing to prepare. The device test and the pixel size match those in paint(), so that
// sourceFor() later plans the same scale and finds the result in m_reduced. The job holds a bare
// pointer to the shape, which must outlive it.
std::function<void()> CropBitmap::preparePaint(const RenderInfo &info)
{
    if (info.device != dtPrinter || !(info.dpm > m_lowresDpm))
        return {};
    const int w = rasterSide(double(info.dpm) * docWidth()), h = rasterSide(double(info.dpm) * docHeight());
    if (w <= 0 || h <= 0)
        return {};
    // The encoded picture is copied under the lock; decoding it needs no lock at all, so
    // it does not hold up the shapes painted meanwhile.
    auto jpeg = std::make_shared<std::vector<std::uint8_t>>();
    {
        BitmapResource &main = resource();
        ResourceLock lock(main);
        if (!mainHasData() || main.state() == 2 || !isJpegName(main.fileName()))
            return {};
        *jpeg = main.data();
    }
    ReducedPlan plan;
    // A smaller scale number holds more pixels, so a decode kept at 2 serves a need for 4, but not
    // the reverse.
    if (!probeJpeg(*jpeg, plan) || !planReduced(w, h, plan) || (m_reduced && m_reducedScale <= plan.scale))
        return {};
    return [this, jpeg, plan] {
        // Decoded into a local first: if this throws, m_reduced and m_reducedScale still belong
        // together.
        std::unique_ptr<Bitmap32> picture = decodeReduced(*jpeg, plan.need);
        m_reduced = std::move(picture);
        m_reducedScale = plan.scale;
    };
}

// The pointer belongs to m_reduced or to the main resource, so it is good only until that one is
// replaced or released. A JPEG not yet decoded takes the reduced way; other pictures, and a JPEG
// whose probe fails, use the full bitmap.
const Bitmap32 *CropBitmap::sourceFor(int outWidth, int outHeight, PixelRect &crop)
{
    BitmapResource &main = resource();
    if (!mainHasData())
        return nullptr;
    const bool decoded = main.state() == 2;
    if (!decoded && isJpegName(main.fileName())) {
        const std::vector<std::uint8_t> bytes = main.data();
        ReducedPlan plan;
        if (probeJpeg(bytes, plan)) {
            if (!planReduced(outWidth, outHeight, plan))
                return nullptr;
            if (!m_reduced || m_reducedScale > plan.scale) {
                m_reduced = decodeReduced(bytes, plan.need);
                m_reducedScale = plan.scale;
            }
            const int fullW = plan.fullWidth, fullH = plan.fullHeight;
            const CropRect &c = plan.crop;
            const double kx = double(m_reduced->width()) / fullW, ky = double(m_reduced->height()) / fullH;
            // Left and top round down, right and bottom round up, so partly covered edge pixels
            // stay in. At a quarter of full size a crop from 101 to 203 becomes 25 to 51 (from
            // 25.25 and 50.75).
            crop = {int(std::floor(c.left * kx)), int(std::floor(c.top * ky)),
                    std::min(m_reduced->width(), int(std::ceil(c.right * kx))),
                    std::min(m_reduced->height(), int(std::ceil(c.bottom * ky)))};
            return crop.isEmpty() ? nullptr : m_reduced.get();
        }
    }
    const Bitmap32 *picture = main.bitmap();
    if (!picture || picture->isEmpty())
        return nullptr;
    const CropRect c = clampCrop(cropRect(), picture->width(), picture->height());
    if (c.isEmpty())
        return nullptr;
    crop = {c.left, c.top, c.right, c.bottom};
    return picture;
}

void CropBitmap::updateLowres()
{
    // Stops a rebuild from starting inside another; onImageLoaded() also sets the flag to hold
    // rebuilds back while it reshapes the frame.
    if (m_updating)
        return;
    m_updating = true;
    // Clears the flag on early returns and exceptions too; left set, it would block later
    // rebuilds.
    struct Reset {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{m_updating};

    BitmapResource &main = resource();
    {
        ResourceLock mainLock(main);
        ResourceLock lowLock(*m_lowres);
        // A linked picture that is gone from memory is read again from its file; a file that
        // was moved is looked for through the document (the user is asked there). The
        // picture found is the same picture: the chosen crop stays.
        if (!mainHasData() && !main.fileName().empty()) {
            std::string name = main.fileName();
            if (!isRegularFile(name))
                name = document() ? document()->locateFile(name) : std::string();
            if (!name.empty() && isRegularFile(name)) {
                // onImageLoaded() returns at once while this is set; without it, a load reported
                // from here would replace the chosen crop with a fresh one.
                m_relocating = true;
                struct Done {
                    bool &flag;
                    ~Done() { flag = false; }
                } done{m_relocating};
                main.loadFromFile(name);
            }
        }
        if (!mainHasData())
            return;
        // At the default density a frame 100 mm wide gives 1181 pixels (1181.1 rounded).
        int w = rasterSide(double(m_lowresDpm) * docWidth()), h = rasterSide(double(m_lowresDpm) * docHeight());
        if (w <= 0 || h <= 0)
            return;
        limitRaster(w, h);
        PixelRect crop;
        const Bitmap32 *source = sourceFor(w, h, crop);
        if (!source)
            return;
        // The copy holds the crop alone, stretched over the whole frame, which is why paint()
        // draws it by its full bounds.
        Bitmap32 low(w, h);
        stretchTransfer(low, low.boundsRect(), low.boundsRect(), *source, crop, sfLinear, dmOpaque, cmBlend, 255);
        m_lowres->setBitmapObject(std::move(low));
    }
    // Unlocked now, so the full picture may really go.
    m_reduced.reset();
    main.release();
}

bool CropBitmap::hasNoPicture()
{
    {
        ResourceLock lock(*m_lowres);
        const Bitmap32 *low = nullptr;
        try {
            low = m_lowres->bitmap();
        } catch (const std::exception &) {
            low = nullptr;
        }
        if (low && !low->isEmpty())
            return false;
    }
    // The copy's lock ended with the block above. updateLowres() takes the main lock first and the
    // copy's second, and still holding the copy's here would turn that order round.
    updateLowres();
    ResourceLock lock(*m_lowres);
    const Bitmap32 *low = m_lowres->state() > 0 ? m_lowres->bitmap() : nullptr;
    return !low || low->isEmpty();
}

void CropBitmap::onImageLoaded()
{
    if (m_relocating)
        return;
    int w = 0, h = 0;
    const bool has = pictureSize(w, h);
    UpdateGuard update(*this);
    showPlaceholders(!has);
    if (!has)
        return;
    // The whole picture is the starting crop and serves when the frame adapts to it; otherwise the
    // frame keeps its shape and a centred crop replaces this one.
    storeCrop({0, 0, w, h});
    {
        // Reshaping the frame must not rebuild the copy from a crop not yet settled.
        const bool was = m_updating;
        m_updating = true;
        if (m_adaptAspect)
            fitToPicture(w, h);
        else
            storeCrop(vellora::centeredCrop(w, h, docWidth(), docHeight()));
        // Put back rather than cleared, so a load arriving during a running rebuild does not end
        // that rebuild's guard.
        m_updating = was;
    }
    updateLowres();
    if (preserveAspect())
        lockAspectRatio();
}

void CropBitmap::onImageChanged()
{
    // The frame shows the copy; only a kept reduced decode is out of date now.
    m_reduced.reset();
}

void CropBitmap::applyEditedCrop(const CropRect &rect)
{
    int w = 0, h = 0;
    if (!pictureSize(w, h))
        return;
    UpdateGuard update(*this);
    setCropRect(rect);
    const CropRect c = cropRect();
    if (displayName() != "tlo" && preserveAspect() && docWidth() > 0 && docHeight() > 0 && !c.isEmpty()) {
        // Pixels per millimetre of the whole picture fitted to the old frame. A 4000 x 3000
        // picture in a 100 x 75 mm frame gives 40, so a crop of 1000 x 1500 makes the frame 25 x
        // 37.5 mm.
        const double p = std::min(double(w) / docWidth(), double(h) / docHeight());
        setSize(float(c.width() / p), float(c.height() / p));
        lockAspectRatio();
    }
    changed();
    refresh();
}

// The copy's pixel size follows from the frame, so a real change rebuilds it. The size is read
// back after the base class has handled it, not taken from the arguments.
void CropBitmap::setSize(float width, float height)
{
    const float oldW = docWidth(), oldH = docHeight();
    SnapBitmap::setSize(width, height);
    if (docWidth() != oldW || docHeight() != oldH)
        updateLowres();
}

void CropBitmap::afterPaste()
{
    SnapBitmap::afterPaste();
    // The pasted copy stores its own low-resolution picture.
    m_lowres->setArchiveName("");
    updateLowres();
}

void CropBitmap::setDocument(ShapeHost *document)
{
    SnapBitmap::setDocument(document);
    m_lowres->setContainer(document ? document->storage() : nullptr);
}

std::uint8_t CropBitmap::filingMode() const { return m_lowres->filingMode(); }

void CropBitmap::setFilingMode(std::uint8_t mode)
{
    SnapBitmap::setFilingMode(mode);
    m_lowres->setFilingMode(mode);
}

// The copy has streams of its own, so listing and renaming must both reach it as well as the base
// class.
void CropBitmap::listStreams(std::vector<std::string> &names) const
{
    SnapBitmap::listStreams(names);
    m_lowres->listStreams(names);
}

void CropBitmap::renameStream(std::string_view oldName, std::string_view newName)
{
    SnapBitmap::renameStream(oldName, newName);
    m_lowres->renameStream(oldName, newName);
}

// hasNoPicture() may rebuild a missing copy before anything is drawn. When the full picture yields
// no source for the printer, drawing falls through to the copy.
void CropBitmap::paint(Bitmap32 &bitmap, const RenderInfo &info)
{
    if (hasNoPicture())
        return;
    if (info.device == dtPrinter && info.dpm > m_lowresDpm) {
        ResourceLock lock(resource());
        const int w = rasterSide(double(info.dpm) * docWidth()), h = rasterSide(double(info.dpm) * docHeight());
        PixelRect crop;
        const Bitmap32 *source = nullptr;
        try {
            source = w > 0 && h > 0 ? sourceFor(w, h, crop) : nullptr;
        } catch (const std::exception &) {
            source = nullptr; // the copy below still shows the crop
        }
        if (source) {
            drawPicture(bitmap, *source, crop, sfLinear);
            return;
        }
    }
    ResourceLock lock(*m_lowres);
    if (const Bitmap32 *low = m_lowres->bitmap())
        drawPicture(bitmap, *low, low->boundsRect(), info.filter);
}

void CropBitmap::saveToXml(XmlElement &node) const
{
    BitmapShape::saveToXml(node);
    propertyTable().save(*this, node);
}

void CropBitmap::loadFromXml(const XmlElement &node)
{
    BitmapShape::loadFromXml(node);
    m_adaptAspect = false; // the file default; a file that says True sets it again
    propertyTable().load(*this, node);
    // A density from the file that is zero, negative or not finite would make rasterSide() give 0,
    // and the copy could not be built.
    if (!(m_lowresDpm > 0) || !std::isfinite(m_lowresDpm))
        m_lowresDpm = kDefaultLowresDpm;
    m_reduced.reset();
    // Asked last, because hasNoPicture() may rebuild the copy from the crop and density just
    // loaded.
    showPlaceholders(hasNoPicture());
}

} // namespace vellora
