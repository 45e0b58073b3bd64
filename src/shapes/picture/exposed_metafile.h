#pragma once

#include "metafile/metafile.h"
#include "metafile/metafile_player.h"
#include "model/effect_shape.h"
#include "model/resources/resource.h"

#include <memory>

namespace vellora {

// The decoded form of a metafile resource.
class MetafileObject final : public ResourceObject {
public:
    explicit MetafileObject(Metafile metafile, std::uint64_t bytes) : m_metafile(std::move(metafile)), m_bytes(bytes) {}
    std::uint64_t memoryBytes() const override { return m_bytes; }
    const Metafile &metafile() const { return m_metafile; }

private:
    Metafile m_metafile;
    std::uint64_t m_bytes;
};

// Pen and brush as the panels edit them. Pen styles: solid 0, dash 1, dot 2, dash-dot 3,
// dash-dot-dot 4, clear 5, inside-frame 6; mode 4 is copy. Brush styles: solid 0, clear 1,
// horizontal 2, vertical 3, forward diagonal 4, backward diagonal 5, cross 6, diagonal cross 7.
struct ShapePen {
    Color color = rgbColor(0, 0, 0);
    std::int32_t mode = 4;
    std::int32_t style = 0;
    std::int32_t width = 1;
    friend bool operator==(const ShapePen &, const ShapePen &) = default;
};

struct ShapeBrush {
    Color color = rgbColor(255, 255, 255);
    std::int32_t style = 0;
    friend bool operator==(const ShapeBrush &, const ShapeBrush &) = default;
};

// Clip-art: a Windows metafile or enhanced metafile played by our own player into the
// shape's rectangle, optionally with every pen or every brush the records select replaced
// by one chosen pen or brush. A metafile loaded into a shape without a size gives the
// shape the picture's natural size with its aspect locked.
class ExposedMetafile : public EffectShape {
public:
    ExposedMetafile();
    ~ExposedMetafile() override;

    std::string_view className() const override { return "TdtpExposedMetafile"; }
    const Properties &properties() const override { return propertyTable(); }
    static const Properties &propertyTable();

    Resource &resource() { return *m_resource; }
    bool overridePen() const { return m_overridePen; }
    void setOverridePen(bool value);
    bool overrideBrush() const { return m_overrideBrush; }
    void setOverrideBrush(bool value);
    const ShapePen &pen() const { return m_pen; }
    void setPen(const ShapePen &pen);
    const ShapeBrush &brush() const { return m_brush; }
    void setBrush(const ShapeBrush &brush);

    void setDocument(ShapeHost *document) override;
    std::uint8_t filingMode() const override;
    void setFilingMode(std::uint8_t mode) override;
    void listStreams(std::vector<std::string> &names) const override;
    void renameStream(std::string_view oldName, std::string_view newName) override;
    void paint(Bitmap32 &bitmap, const RenderInfo &info) override;
    void saveToXml(XmlElement &node) const override;
    void loadFromXml(const XmlElement &node) override;

    // The pen and brush in the player's terms.
    [[nodiscard]] static MetafilePen playerPen(const ShapePen &pen);
    [[nodiscard]] static MetafileBrush playerBrush(const ShapeBrush &brush);

private:
    class Player;
    void sizeFromMetafile();
    void penOrBrushChanged();
    static void saveImage(const Shape &shape, XmlElement &node);
    static void loadImage(Shape &shape, const XmlElement &node);
    static void savePen(const Shape &shape, XmlElement &node);
    static void loadPen(Shape &shape, const XmlElement &node);
    static void saveBrush(const Shape &shape, XmlElement &node);
    static void loadBrush(Shape &shape, const XmlElement &node);

    bool m_overrideBrush = false;
    bool m_overridePen = false;
    ShapeBrush m_brush;
    ShapePen m_pen;
    std::unique_ptr<Resource> m_resource;
    std::unique_ptr<Player> m_player;
};

// Reads a metafile from bytes into the decoded form a metafile resource keeps.
[[nodiscard]] std::unique_ptr<ResourceObject> decodeMetafileResource(std::span<const std::uint8_t> data);

} // namespace vellora
