#pragma once

#include "effects/gradient_effect.h"

#include <memory>

namespace vellora {

class BitmapResource;

// A picture laid into the shape's silhouette, tiled at a resolution or stretched over
// the shape's box.
class TextureEffect final : public ReplacementEffect {
public:
    TextureEffect();
    ~TextureEffect() override;

    std::string_view className() const override { return "TdtpTextureEffect"; }
    const Properties &properties() const override { return propertyTable(); }
    static const Properties &propertyTable();
    void apply(Bitmap32 &bitmap, const RenderInfo &info) override;
    void setShape(EffectShape *shape) override;
    // The picture's container entry, so saving and undo keep it with the document.
    void listStreams(std::vector<std::string> &names) const override;
    void loadFromXml(const XmlElement &node) override;
    void saveToXml(XmlElement &node) const override;

    float offsetX() const { return m_offsetX; }
    void setOffsetX(float value);
    float offsetY() const { return m_offsetY; }
    void setOffsetY(float value);
    float renderDpm() const { return m_renderDpm; }
    void setRenderDpm(float value);
    bool isTiled() const { return m_tiled; }
    void setTiled(bool value);
    BitmapResource &texture() const { return *m_texture; }

private:
    static void saveTexture(const Effect &e, XmlElement &node);
    static void loadTexture(Effect &e, const XmlElement &node);
    // The picture's container follows the shape's document.
    void syncContainer() const;

    float m_offsetX = 0;
    float m_offsetY = 0;
    float m_renderDpm = 5.905512f;
    std::unique_ptr<BitmapResource> m_texture;
    bool m_tiled = true;
};

} // namespace vellora
