// A picture file dropped on the document: it replaces the picture of the picture shape
// under the drop point or becomes a new picture shape there.
#include "model/document.h"
#include "model/page.h"
#include "model/picture_holder.h"
#include "model/resources/bitmap_resource.h"
#include "model/resources/byte_streams.h"
#include "model/resources/regular_file.h"
#include "model/shape_registry.h"
#include "raster/image_filer.h"
#include "raster/raster_registry.h"

#include <vector>

namespace vellora {

namespace {

Bitmap32 readPictureFile(const std::string &fileName)
{
    std::vector<std::uint8_t> bytes;
    readRegularFile(fileName, bytes);
    Bitmap32 picture;
    ByteReadStream stream(bytes);
    ImageFiler filer;
    filer.setFormat(rasterFileExtension(fileName));
    filer.setReadStream(&stream);
    filer.load(&picture);
    return picture;
}

} // namespace

Shape *Document::dropImageFile(const std::string &fileName, WindowPoint screenPoint)
{
    Page *page = editPage();
    if (!page)
        return nullptr;
    // Decoded first: a file that is no picture changes nothing.
    Bitmap32 picture = readPictureFile(fileName);

    Shape *hit = nullptr;
    for (int i = page->childCount() - 1; i >= 0 && !hit; --i) {
        Shape *found = nullptr;
        if (page->child(i)->isVisible() && page->child(i)->shapeAt(screenPoint, found))
            hit = page->child(i);
    }
    if (auto *holder = dynamic_cast<PictureHolder *>(hit); holder && hit->displayName() != "tlo") {
        UndoGuard undo(*this);
        holder->pictureResource().setBitmapNamed(&picture, ".hck");
        return hit;
    }

    std::unique_ptr<Shape> shape = createShape(kDroppedPictureClass);
    auto *holder = dynamic_cast<PictureHolder *>(shape.get());
    if (!holder || picture.isEmpty())
        return nullptr;
    holder->pictureResource().setBitmapNamed(&picture, ".hck");
    if (shape->docWidth() <= 0 || shape->docHeight() <= 0)
        return nullptr;

    // Kept inside the page: a corner beyond it comes back to 5 mm, and a picture larger
    // than the page takes the page's size less 10 mm.
    const DocPoint at = page->docToLocal(screenToDoc(screenPoint));
    const float pw = page->docWidth(), ph = page->docHeight();
    float left = at.x, top = at.y, width = shape->docWidth(), height = shape->docHeight();
    if (left > pw)
        left = 5;
    if (top > ph)
        top = 5;
    if (width > pw)
        width = pw - 10;
    if (height > ph)
        height = ph - 10;
    shape->setBounds(left, top, width, height);

    UndoGuard undo(*this);
    Shape *added = shape.get();
    if (addShape(std::move(shape)) < 0)
        return nullptr;
    return added;
}

} // namespace vellora
