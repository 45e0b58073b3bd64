#pragma once

#include "gfx/bitmap32.h"
#include "model/resources/resource.h"

#include <string>

namespace vellora {

// The decoded form of a picture resource.
class ResourceBitmap final : public ResourceObject {
public:
    ResourceBitmap() = default;
    explicit ResourceBitmap(Bitmap32 &&bitmap) : m_bitmap(std::move(bitmap)) {}
    std::uint64_t memoryBytes() const override
    {
        return std::uint64_t(m_bitmap.width()) * std::uint64_t(m_bitmap.height()) * 4;
    }
    Bitmap32 *asBitmap() override { return &m_bitmap; }
    Bitmap32 &bitmap() { return m_bitmap; }

private:
    Bitmap32 m_bitmap;
};

// A picture resource: decodes and encodes through the raster format registry, choosing
// the format by FileName's extension. Formats that cannot be read back from memory are
// converted to ".hck" on import; formats that cannot be written to memory are replaced
// by ".hck" when a changed picture is encoded.
class BitmapResource : public Resource {
public:
    using Resource::Resource;

    std::string_view className() const override { return "TdtpBitmapResource"; }

    // The decoded picture (decoded here when needed; no pixels are copied). Null when
    // there are no data. Valid while the caller holds a ResourceLock.
    Bitmap32 *bitmap();
    // Takes the bitmap over (moved, not copied); it counts as modified.
    void setBitmapObject(Bitmap32 &&bitmap);
    // Copies value into the resource's picture (null clears the resource).
    void setBitmap(const Bitmap32 *value);
    // A picture from the clipboard or a drop: cleared, named, set.
    void setBitmapNamed(const Bitmap32 *bitmap, const std::string &nameOrExtension);
    // After the caller changed the picture's pixels in place.
    void markModified();

protected:
    void loadFile(std::vector<std::uint8_t> &out) override;
    std::unique_ptr<ResourceObject> loadFromStream(std::span<const std::uint8_t> data) override;
    PreparedDecode::Decoder detachedDecoder() const override;
    void saveToStream(const ResourceObject &object, std::vector<std::uint8_t> &out) override;
};

// Whether any pixel is not fully opaque.
bool hasTranslucentPixel(const Bitmap32 &bitmap);

} // namespace vellora
