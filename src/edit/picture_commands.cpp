/*
 * Loads pictures into crop frames and places them in a document as a background, a pasted picture
 * or a replacement for a plain bitmap shape. setPicture is the shared step that stores a decoded
 * picture and resets the crop. The three document commands first refuse a busy document, then
 * finish the new shape while they still own it, and only then open an undo guard and hand it over.
 * They return a plain pointer to a shape the document owns.
 */
#include "edit/picture_commands.h"

#include "edit/arrange.h"
#include "model/document.h"
#include "model/page.h"
#include "model/resources/bitmap_resource.h"
#include "model/resources/resource.h"
#include "raster/image_filer.h"
#include "raster/raster_registry.h"
#include "shapes/picture/crop_bitmap.h"
#include "shapes/polygon_shape_kinds.h"

#include <filesystem>

namespace vellora {

namespace {

// Pictures drawn into a background reach 0.1 mm beyond every edge of the page.
constexpr float kPictureOverhang = 0.2f;

void requireIdle(const Document &document)
{
    if (document.isBusy())
        throw DocumentError(document_msg::kBusy);
}

// Only the last part of the path goes into the message, and the reason is added only when there is
// one.
[[noreturn]] void unreadable(const std::string &fileName, const char *why)
{
    std::string message = "The picture \"" + std::filesystem::path(fileName).filename().string() + "\" cannot be read";
    if (why && *why)
        message += std::string(": ") + why;
    throw Error(message);
}

} // namespace

std::string pictureStorageFormat(const Bitmap32 &picture) { return hasTranslucentPixel(picture) ? ".png" : ".jpg"; }

// Finding a registered class is not enough: it must also supply a canRead function.
bool registryReadsPictureFile(const std::string &fileName)
{
    const RasterClass *cls = RasterRegistry::global().classForFile(fileName);
    return cls && cls->canRead != nullptr;
}

void setPicture(CropBitmap &frame, const Bitmap32 &picture)
{
    frame.resource().setBitmapNamed(&picture, pictureStorageFormat(picture));
    // The size is asked for after the new picture is stored, so the crop covers all of that
    // picture. If no size can be had, the crop stays as it was.
    int w = 0, h = 0;
    if (frame.pictureSize(w, h))
        frame.setCropRect({0, 0, w, h});
}

// GIF and PNG files go into the resource as they are, while other formats are decoded and stored
// through setPicture. A failed GIF or PNG leaves the frame without a picture, but a failed decode
// of another format leaves the frame untouched, because it is written only at the end.
void loadPictureFile(CropBitmap &frame, const std::string &fileName)
{
    const std::string ext = asciiLower(rasterFileExtension(fileName));
    if (ext == ".gif" || ext == ".png") {
        // Kept byte for byte in their own format, once they have shown they decode.
        int w = 0, h = 0;
        std::string why;
        try {
            frame.resource().loadFromFile(fileName);
            (void)frame.pictureSize(w, h);
        } catch (const std::exception &e) {
            why = e.what();
        }
        // Covers both failures: an exception during loading or sizing, whose text is in why, and a
        // picture that reports no usable size without throwing.
        if (w <= 0 || h <= 0) {
            frame.resource().clear();
            unreadable(fileName, why.c_str());
        }
        frame.setCropRect({0, 0, w, h});
        return;
    }
    Bitmap32 picture;
    try {
        ImageFiler filer;
        filer.setFileName(fileName);
        filer.setMaxSize(0, 0); // the frame keeps the full picture; the readers cap the size
        filer.load(&picture);
    } catch (const std::exception &e) {
        unreadable(fileName, e.what());
    }
    if (picture.isEmpty())
        unreadable(fileName, nullptr);
    setPicture(frame, picture);
}

// Takes ownership at once, so when there is no current page the given shape is destroyed and null
// is returned.
Shape *placeBackground(Document &document, std::unique_ptr<Shape> background)
{
    requireIdle(document);
    if (!document.currentPage() || !background)
        return nullptr;
    auto *picture = dynamic_cast<CropBitmap *>(background.get());
    const float extra = picture ? kPictureOverhang : 0;
    // The side's shape, not the picture's: the picture is cropped to it, never distorted.
    background->setPreserveAspect(false);
    background->setBounds(0, 0, document.pageWidth() + extra, document.pageHeight() + extra);
    if (picture && !picture->hasNoPicture())
        picture->setCropRect(picture->centeredCrop());
    background->setName(kBackgroundName);
    background->setAllowSelect(true);
    background->setAllowResize(false);
    background->setAllowMove(false);
    background->setAllowRotate(false);
    Document::UndoGuard action(document);
    document.clearSelection();
    // The background lies at index 0. The old one has to go before the insertion, because
    // afterwards index 0 would be the new shape.
    if (hasBackground(document))
        document.deleteShapeAt(0);
    Shape *placed = background.get();
    document.insertShape(0, std::move(background));
    placed->refresh();
    document.clearSelection();
    return placed;
}

std::unique_ptr<RectangleShape> makeColorBackground()
{
    auto tlo = std::make_unique<RectangleShape>();
    tlo->setOutlineWidth(0);
    tlo->setUseOutline(false);
    return tlo;
}

Shape *pastePicture(Document &document, const Bitmap32 &picture)
{
    requireIdle(document);
    if (picture.isEmpty() || !document.currentPage())
        return nullptr;
    auto frame = std::make_unique<CropBitmap>();
    // A picture arriving keeps the frame's area: the frame starts at the picture's own size.
    float w = float(picture.width() / kPlacedPixelsPerMm), h = float(picture.height() / kPlacedPixelsPerMm);
    frame->setBounds(5, 5, w, h);
    setPicture(*frame, picture);
    if (frame->hasNoPicture())
        return nullptr;
    // Too wide for the card: the card's width; then too tall: the card's height; the
    // picture's aspect kept both times.
    const float pw = document.pageWidth(), ph = document.pageHeight();
    // The page size is tested for zero so the frame cannot shrink to nothing. On a page of 85 x 54
    // mm, a picture of 170 x 120 mm first becomes 85 x 60, and then, still too tall, 76.5 x 54.
    if (w > pw && pw > 0) {
        h = h * pw / w;
        w = pw;
    }
    if (h > ph && ph > 0) {
        w = w * ph / h;
        h = ph;
    }
    Document::UndoGuard action(document);
    CropBitmap *added = frame.get();
    if (document.addShape(std::move(frame)) < 0)
        return nullptr;
    added->setBoundsKeepAngle(5, 5, w, h);
    added->setPreserveAspect(true);
    added->refresh();
    return added;
}

// Hands the shape back unchanged when it is null, of another class, not on the current page or
// without a picture. After a replacement the old shape has been deleted from the document, so
// callers must go on with the returned pointer.
Shape *framePlainPicture(Document &document, Shape *shape)
{
    requireIdle(document);
    if (!shape || shape->className() != "TdtpBitmapShape" || !document.currentPage())
        return shape;
    const int index = document.currentPage()->indexOfChild(shape);
    if (index < 0)
        return shape;
    auto frame = std::make_unique<CropBitmap>();
    frame->setName(shape->name());
    frame->setBounds(shape->docLeft(), shape->docTop(), shape->docWidth(), shape->docHeight());
    {
        // The inner block ends the lock before the document is changed, and the source shape is
        // still in place while its bitmap is copied.
        BitmapResource &source = static_cast<BitmapShape *>(shape)->resource();
        ResourceLock lock(source);
        const Bitmap32 *picture = source.bitmap();
        if (!picture || picture->isEmpty())
            return shape;
        setPicture(*frame, *picture);
    }
    // The frame keeps the size the drop gave, whatever the picture's own.
    frame->setPreserveAspect(false);
    frame->setBoundsKeepAngle(shape->docLeft(), shape->docTop(), shape->docWidth(), shape->docHeight());
    frame->setDocAngle(shape->docAngle());
    frame->lockAspectRatio();
    Document::UndoGuard action(document);
    CropBitmap *placed = frame.get();
    // Inserting above and then deleting below keeps the stacking place: for index 3 the frame
    // enters at 4 and drops to 3 once the old shape is gone.
    document.insertShape(index + 1, std::move(frame));
    document.deleteShapeAt(index);
    placed->refresh();
    return placed;
}

} // namespace vellora
