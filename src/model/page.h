#pragma once

#include "gfx/bitmap32.h"
#include "model/resources/bitmap_resource.h"
#include "model/shape.h"

#include <memory>
#include <optional>
#include <string>

namespace vellora {

class Document;

constexpr Color32 kDefaultGridColor = 0x666666C0;
constexpr Color kDefaultPageColor = rgbColor(255, 255, 255);
constexpr float kDefaultMargin = 10;
constexpr float kDefaultGridSize = 5;
constexpr float kDefaultPageWidth = 210;
constexpr float kDefaultPageHeight = 297;
// Thumbnails are drawn at 150 DPI.
constexpr float kThumbnailDpm = 5.905512f;

// One side of a card: a shape whose children are the shapes on the page, with margins,
// grid, page colour and a background picture. In default mode those come from the
// document. A page read from a container stays unloaded until something needs it.
class Page final : public Shape {
public:
    Page();
    ~Page() override;

    std::string_view className() const override { return "TdtpPage"; }
    const Properties &properties() const override { return propertyTable(); }
    static const Properties &propertyTable();

    // ---- Overrides -------------------------------------------------------------------------
    void listStreams(std::vector<std::string> &names) const override;
    DocPoint snapPoint(DocPoint point) const override;
    std::string displayName() const override;
    void paint(Bitmap32 &bitmap, const RenderInfo &info) override;
    void afterChildrenPaint(Bitmap32 &bitmap) override;
    void setDocument(ShapeHost *document) override;
    void setModified(bool value) override;
    void loadFromXml(const XmlElement &node) override;
    void saveToXml(XmlElement &node) const override;
    void setDocBounds(float left, float top, float width, float height, float angle) override;
    void renameStream(std::string_view oldName, std::string_view newName) override;

    // ---- Page operations -------------------------------------------------------------------
    void ensureLoaded() const;
    bool isLoaded() const { return m_loaded; }
    void setLoaded(bool value) { m_loaded = value; }
    // Rebuilds the thumbnail and tells the document the page changed.
    void refreshThumbnail();
    // The kept thumbnail, rebuilt when missing or stale (null for a page without a
    // document and without a kept one).
    const Bitmap32 *thumbnail();
    void setThumbnail(const Bitmap32 *bitmap);
    // A thumbnail read from a container as a BMP stream; it is decoded on first use
    // (a damaged one is made again from the page).
    void setThumbnailData(std::vector<std::uint8_t> bmp);
    bool isThumbnailStale() const { return m_thumbnailStale; }
    void markThumbnailStale() { m_thumbnailStale = true; }
    void markThumbnailFresh() { m_thumbnailStale = false; }
    bool hasThumbnail() const { return m_thumbnail != nullptr || !m_thumbnailData.empty(); }

    // ---- Effective properties (document defaults in default mode) --------------------------
    float marginLeft() const;
    float marginTop() const;
    float marginRight() const;
    float marginBottom() const;
    float gridSize() const;
    Color32 gridColor() const;
    Color pageColor() const;
    bool backgroundTiled() const;
    // The effective background resource (the document's in default mode).
    BitmapResource &backgroundResource() const;
    BitmapResource &ownBackground() { return *m_background; }

    void setMarginLeft(float value);
    void setMarginTop(float value);
    void setMarginRight(float value);
    void setMarginBottom(float value);
    void setGridSize(float value);
    void setGridColor(Color32 value);
    void setPageColor(Color value);
    void setBackgroundTiled(bool value);

    bool isDefaultPage() const;
    void setDefaultPage(bool value);

    Document *owner() const { return m_owner; }

private:
    static void saveSize(const Shape &shape, XmlElement &node);
    static void loadSize(Shape &shape, const XmlElement &node);
    static void saveBackground(const Shape &shape, XmlElement &node);
    static void loadBackground(Shape &shape, const XmlElement &node);

    void leaveDefaultMode();
    bool hasOwnPicture() const;
    void copyDefaults(bool withBackground);
    void setOwnFloat(float &field, float value, float effective);
    void paintBackground(Bitmap32 &bitmap, const PixelRect &page, const RenderInfo &info);
    void paintOverlays(Bitmap32 &bitmap, const PixelRect &page, const PixelRect &margins);
    PixelRect pageRect() const;
    PixelRect marginRect() const;

    std::unique_ptr<BitmapResource> m_background;
    bool m_backgroundTiled = false;
    Color32 m_gridColor = kDefaultGridColor;
    float m_gridSize = kDefaultGridSize;
    mutable bool m_loaded = true;
    float m_marginBottom = kDefaultMargin;
    float m_marginLeft = kDefaultMargin;
    float m_marginTop = kDefaultMargin;
    float m_marginRight = kDefaultMargin;
    Color m_pageColor = kDefaultPageColor;
    bool m_thumbnailStale = false;
    std::unique_ptr<Bitmap32> m_thumbnail;
    std::vector<std::uint8_t> m_thumbnailData;
    bool m_isDefaultPage = true;
    Document *m_owner = nullptr;
    RenderInfo m_lastInfo;
};

// The inline compressed picture of older files: "SourceSize", "CompressedSize" and a
// Base64 "Buffer" holding the block-coded byte planes of a bitmap stream.
bool isInlineImageElement(const XmlElement &element);
// Decodes such an element into a picture; elementSize is the plane count (1..8).
Bitmap32 decodeInlineImage(const XmlElement &element, int elementSize = 4);
// Writes the picture in that form into the element.
void encodeInlineImage(const Bitmap32 &bitmap, XmlElement &element, int elementSize = 4);

} // namespace vellora
