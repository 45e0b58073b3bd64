#pragma once

#include "shapes/picture/bitmap_shape.h"
#include "raster/raster.h"
#include "shapes/picture/crop_geometry.h"

#include <memory>

namespace vellora {

// A frame showing a chosen area of a high-resolution picture. For the screen it keeps a
// low-resolution copy of just that area (LowresDPM dots per mm over the frame); output
// at a higher resolution draws from the full picture again. The full picture may leave
// memory between uses; a JPEG is decoded only at the reduced scale the output needs.
class CropBitmap : public SnapBitmap {
public:
    static constexpr float kDefaultLowresDpm = 11.811024f; // 300 DPI

    CropBitmap();
    ~CropBitmap() override;

    static constexpr std::string_view kClassName = "TdtpCropBitmap";
    std::string_view className() const override { return kClassName; }
    const Properties &properties() const override { return propertyTable(); }
    static const Properties &propertyTable();

    CropRect cropRect() const { return {m_cropLeft, m_cropTop, m_cropRight, m_cropBottom}; }
    // Stores the area and rebuilds the low-resolution copy.
    void setCropRect(const CropRect &rect);
    // The area the crop dialog chose: stored, the copy rebuilt, and, unless the frame is
    // the page background ("tlo"), a frame with PreserveAspect takes the area's aspect at
    // the picture's own resolution.
    void applyEditedCrop(const CropRect &rect);
    float lowresDpm() const { return m_lowresDpm; }
    void setLowresDpm(float value);
    bool adaptAspectToImage() const { return m_adaptAspect; }
    void setAdaptAspectToImage(bool value) { m_adaptAspect = value; }
    BitmapResource &lowresResource() { return *m_lowres; }

    // The largest area of the frame's aspect centred in the picture.
    [[nodiscard]] CropRect centeredCrop();
    // Rebuilds the low-resolution copy from the full picture, then lets the full picture go.
    void updateLowres();
    // Whether there is nothing to show (the copy is rebuilt first when it is missing).
    bool hasNoPicture();
    // The full picture's size in pixels (0 x 0 without one); read from the header when
    // the picture is a JPEG that is not decoded.
    bool pictureSize(int &width, int &height);

    void onImageLoaded() override;
    void onImageChanged() override;
    void setSize(float width, float height) override;
    void afterPaste() override;
    void setDocument(ShapeHost *document) override;
    std::uint8_t filingMode() const override;
    void setFilingMode(std::uint8_t mode) override;
    void listStreams(std::vector<std::string> &names) const override;
    void renameStream(std::string_view oldName, std::string_view newName) override;
    void paint(Bitmap32 &bitmap, const RenderInfo &info) override;
    // Output above the copy's resolution decodes the JPEG at the scale it needs.
    std::function<void()> preparePaint(const RenderInfo &info) override;
    void saveToXml(XmlElement &node) const override;
    void loadFromXml(const XmlElement &node) override;

private:
    // The full picture (or a reduced decode of it) good for drawing the crop into
    // outWidth x outHeight pixels, and the crop in that picture's pixels. Null without a
    // picture. The main resource must be locked by the caller.
    const Bitmap32 *sourceFor(int outWidth, int outHeight, PixelRect &crop);
    // For a JPEG whose header gave plan.fullWidth x plan.fullHeight: the size to decode it
    // at for outWidth x outHeight pixels over the crop, and the scale that gives. False when
    // the crop is empty.
    struct ReducedPlan {
        MaxSize need;
        int scale = 0;
        int fullWidth = 0, fullHeight = 0;
        CropRect crop;
    };
    bool planReduced(int outWidth, int outHeight, ReducedPlan &plan) const;
    // Reads the JPEG header into plan.fullWidth x plan.fullHeight; false when it cannot.
    static bool probeJpeg(const std::vector<std::uint8_t> &jpeg, ReducedPlan &plan);
    bool mainHasData();
    static void saveLowres(const Shape &shape, XmlElement &node);
    static void loadLowres(Shape &shape, const XmlElement &node);

    void storeCrop(const CropRect &rect);

    std::int32_t m_cropLeft = 0;
    std::int32_t m_cropTop = 0;
    std::int32_t m_cropRight = 0;
    std::int32_t m_cropBottom = 0;
    float m_lowresDpm = kDefaultLowresDpm;
    std::unique_ptr<BitmapResource> m_lowres;
    bool m_adaptAspect = true;

    // Not filed: a reduced decode kept for output at a resolution above the copy's.
    std::unique_ptr<Bitmap32> m_reduced;
    int m_reducedScale = 0; // full-picture pixels per reduced pixel (1, 2, 4 or 8)
    bool m_updating = false;
    bool m_relocating = false; // a moved linked picture is being read again
};

} // namespace vellora
