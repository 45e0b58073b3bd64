#pragma once

#include "model/effect_shape.h"
#include "model/picture_holder.h"
#include "model/resources/bitmap_resource.h"

#include <memory>

namespace vellora {

// A picture stretched into the shape's rectangle. The picture lives in a resource the
// shape owns; a newly loaded picture sizes the shape to its pixels at 150 DPI.
class BitmapShape : public EffectShape, public PictureHolder {
public:
    BitmapShape();
    ~BitmapShape() override;

    std::string_view className() const override { return "TdtpBitmapShape"; }
    const Properties &properties() const override { return propertyTable(); }
    static const Properties &propertyTable();

    BitmapResource &resource() { return *m_resource; }
    const BitmapResource &resource() const { return *m_resource; }
    BitmapResource &pictureResource() override { return *m_resource; }

    // New picture data was loaded or given (the resource's data-change callback).
    virtual void onImageLoaded();
    // The decoded picture changed: the raster is stale, the document hears of it.
    virtual void onImageChanged();

    void setDocument(ShapeHost *document) override;
    std::uint8_t filingMode() const override;
    void setFilingMode(std::uint8_t mode) override;
    void listStreams(std::vector<std::string> &names) const override;
    void renameStream(std::string_view oldName, std::string_view newName) override;
    void paint(Bitmap32 &bitmap, const RenderInfo &info) override;
    // A picture not decoded yet is decoded on the helper thread.
    std::function<void()> preparePaint(const RenderInfo &info) override;
    void saveToXml(XmlElement &node) const override;
    void loadFromXml(const XmlElement &node) override;

protected:
    // Stretches the picture (or the part `source` of it) into the shape's rectangle as the
    // draw matrix places it, blended over what is there.
    void drawPicture(Bitmap32 &bitmap, const Bitmap32 &picture, const PixelRect &source, StretchFilter filter) const;

private:
    static void saveImage(const Shape &shape, XmlElement &node);
    static void loadImage(Shape &shape, const XmlElement &node);

    std::unique_ptr<BitmapResource> m_resource;
    // A decode made ahead for the next paint, taken in there.
    std::shared_ptr<Resource::PreparedDecode> m_prepared;
};

// A picture frame: until a picture arrives it shows a white box with "Place image here";
// an arriving picture reshapes the frame to the picture's aspect with the same area,
// centred where the frame was.
class SnapBitmap : public BitmapShape {
public:
    SnapBitmap();

    static constexpr std::string_view kClassName = "TdtpSnapBitmap";
    std::string_view className() const override { return kClassName; }

    void onImageLoaded() override;
    bool shapeAt(WindowPoint screenPoint, Shape *&found) override;

protected:
    // Shows the placeholder children exactly while there is no picture.
    void showPlaceholders(bool show);
    // Reshapes the frame to a w x h picture (see fitFrameToPicture).
    void fitToPicture(int w, int h);
};

} // namespace vellora
