/*
 * Turns encoded picture bytes into a Bitmap32 and back for the resource base class, which decides
 * when each happens. The extension of the resource's file name is the only record of the bytes'
 * format, so a step that stores bytes in another format also changes the extension, and later
 * decoding picks the codec from it. A new picture goes in as a modified object, is announced and
 * is then flushed, which encodes it at once.
 */
#include "model/resources/bitmap_resource.h"

#include "model/resources/byte_streams.h"
#include "model/resources/regular_file.h"
#include "model/resources/resource_error.h"
#include "raster/image_filer.h"
#include "raster/jpeg_format.h"
#include "raster/raster_registry.h"

namespace vellora {

namespace {

constexpr const char *kHckExtension = ".hck";

void encodeHck(const Bitmap32 &bitmap, std::vector<std::uint8_t> &out)
{
    ByteWriteStream stream(out);
    ImageFiler filer;
    filer.setFormat(kHckExtension);
    filer.setWriteStream(&stream);
    filer.save(&bitmap);
}

} // namespace

// The pixels are ANDed together, so a single alpha below 0xFF leaves a zero bit in the top byte:
// alphas FF, FF and 80 give 80. An empty bitmap has no translucent pixel.
bool hasTranslucentPixel(const Bitmap32 &bitmap)
{
    const Color32 *p = bitmap.bits();
    const std::size_t count = std::size_t(bitmap.width()) * std::size_t(bitmap.height());
    Color32 all = 0xFF000000u;
    for (std::size_t i = 0; i < count; ++i)
        all &= p[i];
    return count > 0 && (all >> 24) != 0xFF;
}

Bitmap32 *BitmapResource::bitmap()
{
    ResourceObject *o = object();
    return o ? o->asBitmap() : nullptr;
}

void BitmapResource::setBitmapObject(Bitmap32 &&bitmap)
{
    setObject(std::make_unique<ResourceBitmap>(std::move(bitmap)));
}

void BitmapResource::setBitmap(const Bitmap32 *value)
{
    Guard guard(*this);
    // Looks only at an object already in memory and does not decode stored bytes, since the copy
    // below would overwrite that picture anyway.
    Bitmap32 *current = currentObject() ? currentObject()->asBitmap() : nullptr;
    if (!current) {
        // The empty picture is only a target for the copy below, so it is not encoded.
        auto made = std::make_unique<ResourceBitmap>();
        current = &made->bitmap();
        replaceObject(std::move(made));
        markObjectModified();
        touch();
        if (rasterFileExtension(currentFileName()).empty())
            changeFileExtension(kHckExtension);
    }
    if (value) {
        // The caller may pass the resource's own picture after drawing on it; then there is
        // nothing to copy, only a change to record.
        if (value != current)
            *current = *value;
        markObjectModified();
    } else {
        doClear();
    }
    fireBitmapChange();
    doFlush();
}

void BitmapResource::setBitmapNamed(const Bitmap32 *bitmap, const std::string &nameOrExtension)
{
    Guard guard(*this);
    // doClear empties the file name, so changeFileExtension then stores its argument whole:
    // "photo.png" and ".png" both work, and the extension is in place before setBitmap encodes.
    doClear();
    changeFileExtension(nameOrExtension);
    setBitmap(bitmap);
    fireDataChange();
}

void BitmapResource::markModified()
{
    Guard guard(*this);
    markObjectModified();
    fireBitmapChange();
    doFlush();
}

void BitmapResource::loadFile(std::vector<std::uint8_t> &out)
{
    const std::string &name = currentFileName();
    const RasterClass *cls = rasterClassForFile(name);
    const std::uint16_t flags = cls ? rasterFormatFlags(*cls) : 0;
    if (flags & rfReadStream) {
        readRegularFile(name, out); // kept byte for byte
        return;
    }
    // Everything else is stored in the program's own format. Only formats that read
    // from files alone are given the path; the rest decode from the bytes read here.
    Bitmap32 picture;
    ImageFiler filer;
    if (cls) {
        checkRegularFile(name);
        filer.setFileName(name);
        filer.load(&picture);
    } else {
        std::vector<std::uint8_t> bytes;
        readRegularFile(name, bytes);
        ByteReadStream stream(bytes);
        filer.setFormat(rasterFileExtension(name));
        filer.setReadStream(&stream);
        filer.load(&picture);
    }
    std::vector<std::uint8_t> encoded;
    encodeHck(picture, encoded);
    out.swap(encoded);
    // The name changes last: if loading or encoding throws, both the file name and out are as they
    // were.
    changeFileExtension(kHckExtension);
}

namespace {

std::unique_ptr<ResourceObject> decodePicture(std::span<const std::uint8_t> data, const std::string &format)
{
    auto decoded = std::make_unique<ResourceBitmap>();
    ByteReadStream stream(data);
    ImageFiler filer;
    filer.setFormat(format);
    filer.setReadStream(&stream);
    filer.load(&decoded->bitmap());
    return decoded;
}

} // namespace

std::unique_ptr<ResourceObject> BitmapResource::loadFromStream(std::span<const std::uint8_t> data)
{
    return decodePicture(data, rasterFileExtension(currentFileName()));
}

Resource::PreparedDecode::Decoder BitmapResource::detachedDecoder() const
{
    // The extension is copied into the function now, so decoding on another thread does not read
    // the resource's file name.
    return [format = rasterFileExtension(currentFileName())](std::span<const std::uint8_t> data) {
        return decodePicture(data, format);
    };
}

void BitmapResource::saveToStream(const ResourceObject &object, std::vector<std::uint8_t> &out)
{
    Bitmap32 *picture = const_cast<ResourceObject &>(object).asBitmap();
    if (!picture)
        throw ResourceError(resource_msg::kNoStoringMethod);
    const RasterClass *cls = rasterClassForFile(currentFileName());
    // JPEG drops alpha: a picture with any transparency would come back opaque.
    if (cls == &kJpegFormatClass && hasTranslucentPixel(*picture)) {
        changeFileExtension(".png");
        // Looked up again, because the new extension decides whether the fallback below applies.
        cls = rasterClassForFile(currentFileName());
    }
    // Without a format that writes to memory (or any registered format for the name)
    // the picture is kept in the program's own format, never dropped.
    if (!cls || !(rasterFormatFlags(*cls) & rfWriteStream))
        changeFileExtension(kHckExtension);
    ByteWriteStream stream(out);
    ImageFiler filer;
    // Read only after the checks above may have changed the extension, so the bytes match the name
    // they are later decoded by.
    filer.setFormat(rasterFileExtension(currentFileName()));
    filer.setWriteStream(&stream);
    filer.save(picture);
}

} // namespace vellora
