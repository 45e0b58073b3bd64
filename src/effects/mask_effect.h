#pragma once

#include "gfx/pixel_rect.h"
#include "model/effect.h"
#include "model/value_types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vellora {

class BitmapResource;
class MaskEffect;
class XmlElement;

// A w x h map of 8-bit values, row-major, row 0 at the top.
struct ByteMap {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> values;

    void setSize(int w, int h);
    bool isEmpty() const { return values.empty(); }
    friend bool operator==(const ByteMap &, const ByteMap &) = default;
};

// The ways a mask's map is combined into the alpha ("Substract" is the system's spelling).
enum MaskOperation : std::uint8_t {
    moMultiply,
    moAdd,
    moSubstract,
    moReplace,
    moMax,
    moMin,
    moDifference,
    moExclusion,
};

// a := Combine(a, b, operation). Throws "Maps must be assigned" for a missing map and
// "Maps must be equal size" when they differ; an unknown operation leaves a as it is.
void combineMaps(ByteMap *a, const ByteMap *b, int operation);
// The same for one pair of values (tests and the table of the combination).
[[nodiscard]] std::uint8_t combineValues(std::uint32_t a, std::uint32_t b, int operation);

// The alpha channel of a bitmap as a map, and back (colour channels untouched).
void readAlpha(const Bitmap32 &bitmap, ByteMap &map);
void writeAlpha(const ByteMap &map, Bitmap32 &bitmap);

// One mask of a mask effect: it paints a grey map that the effect combines into the
// shape's alpha. The plain mask paints nothing (all 0, or all 255 when flipped).
class Mask {
public:
    Mask() = default;
    virtual ~Mask() = default;
    Mask(const Mask &) = delete;
    Mask &operator=(const Mask &) = delete;

    virtual std::string_view className() const { return "TdtpMask"; }
    // Paints into m (cleared, the size of a) from the alpha a as it stands; box is the
    // shape's box in pixels of the map. Ends with the flip step.
    virtual void paint(ByteMap &m, const ByteMap &a, const PixelRect &box);
    virtual void adjustMargins(Margins &margins) const;
    virtual void listStreams(std::vector<std::string> &names) const;
    virtual void loadFromXml(const XmlElement &node);
    virtual void saveToXml(XmlElement &node) const;

    // Runs the owning effect's change routine; nothing while the mask has no owner.
    void changed();

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool value);
    bool flipAlphaChannel() const { return m_flipAlphaChannel; }
    void setFlipAlphaChannel(bool value);
    std::uint8_t operation() const { return m_operation; }
    void setOperation(std::uint8_t value);
    MaskEffect *effect() const { return m_effect; }
    virtual void setEffect(MaskEffect *effect) { m_effect = effect; }

protected:
    void flipStep(ByteMap &m) const;

    bool m_enabled = true;
    MaskEffect *m_effect = nullptr;
    bool m_flipAlphaChannel = false;
    std::uint8_t m_operation = moMultiply;
};

// A softened copy of the alpha as it stands: the edge falls to 0 and the softening lies
// inside the former outline.
class FeatherMask final : public Mask {
public:
    FeatherMask() { m_operation = moReplace; }
    std::string_view className() const override { return "TdtpFeatherMask"; }
    void paint(ByteMap &m, const ByteMap &a, const PixelRect &box) override;
    void adjustMargins(Margins &margins) const override;
    void loadFromXml(const XmlElement &node) override;
    void saveToXml(XmlElement &node) const override;

    float feather() const { return m_feather; }
    void setFeather(float value);

private:
    float m_feather = 0.01f;
};

enum MaskRotation : std::uint8_t { mrNone, mrRotate90, mrRotate180, mrRotate270, mrFree };

// Placement of a mask within the shape's box, in fractions of the box.
class PositionMask : public Mask {
public:
    void loadFromXml(const XmlElement &node) override;
    void saveToXml(XmlElement &node) const override;

    float height() const { return m_height; }
    float left() const { return m_left; }
    float top() const { return m_top; }
    float width() const { return m_width; }
    std::uint8_t rotation() const { return m_rotation; }
    void setPlacement(float left, float top, float width, float height);
    void setRotation(std::uint8_t value);

protected:
    float m_height = 1;
    float m_left = 0;
    float m_top = 0;
    float m_width = 1;
    std::uint8_t m_rotation = mrNone;
};

// The grey values of a picture: white keeps the shape, black cuts it away.
class BitmapMask final : public PositionMask {
public:
    BitmapMask();
    ~BitmapMask() override;
    std::string_view className() const override { return "TdtpBitmapMask"; }
    void paint(ByteMap &m, const ByteMap &a, const PixelRect &box) override;
    void listStreams(std::vector<std::string> &names) const override;
    void loadFromXml(const XmlElement &node) override;
    void saveToXml(XmlElement &node) const override;
    void setEffect(MaskEffect *effect) override;

    BitmapResource &picture() const { return *m_picture; }
    bool outsideIsTransparent() const { return m_outsideIsTransparent; }
    void setOutsideIsTransparent(bool value);

private:
    void syncContainer() const;

    std::unique_ptr<BitmapResource> m_picture;
    bool m_outsideIsTransparent = false;

    // The last map painted, before the flip step, with everything it was made from:
    // redraws of an unchanged mask at an unchanged size copy it instead of scaling the
    // picture again.
    struct PaintedMap {
        Bitmap32 picture;
        std::uint8_t rotation = 0;
        bool outsideIsTransparent = false;
        PixelRect place;
        int width = 0, height = 0;
        std::vector<std::uint8_t> values;
    };
    PaintedMap m_painted;
};

enum PolygonMaskShape : std::uint8_t { pmsEllipse, pmsRoundedRect, pmsStar };
enum PolygonMaskStyle : std::uint8_t { pmUserDefined, pmGlyphs, pmStretchedGlyphs, pmShape };

// The antialiased coverage of an outline in the unit square.
class PolygonMask final : public PositionMask {
public:
    using Outline = std::vector<DocPoint>;

    PolygonMask() = default;
    std::string_view className() const override { return "TdtpPolygonMask"; }
    void paint(ByteMap &m, const ByteMap &a, const PixelRect &box) override;
    void loadFromXml(const XmlElement &node) override;
    void saveToXml(XmlElement &node) const override;

    void clearOutlines() { m_outlines.clear(); }
    void newOutline() { m_outlines.emplace_back(); }
    void addPoint(float x, float y);
    void rebuild();
    const std::vector<Outline> &outlines() const { return m_outlines; }

    std::uint8_t shapeKind() const { return m_shape; }
    void setShapeKind(std::uint8_t value);
    std::uint8_t style() const { return m_style; }
    void setStyle(std::uint8_t value);
    const std::string &glyphFontName() const { return m_glyphFontName; }
    std::uint32_t glyphFontStyle() const { return m_glyphFontStyle; }
    const std::string &glyphText() const { return m_glyphText; }

private:
    std::vector<Outline> m_outlines;
    std::string m_glyphFontName;
    std::uint8_t m_shape = pmsEllipse;
    std::uint8_t m_style = pmShape;
    std::uint32_t m_glyphFontStyle = 0;
    std::string m_glyphText; // UTF-8
    bool m_rebuildNeeded = true;
};

using MaskFactory = std::unique_ptr<Mask> (*)();

void registerMaskClass(std::string_view className, MaskFactory create, bool visible);
template <class T>
void registerMaskClass(bool visible)
{
    registerMaskClass(
        T().className(), [] { return std::unique_ptr<Mask>(new T()); }, visible);
}
// The class of that exact name, or the plain mask.
[[nodiscard]] std::unique_ptr<Mask> createMask(std::string_view className);
struct MaskName {
    std::string displayName; // the class name without "Tdtp"
    std::string className;
};
std::vector<MaskName> maskNames();

// Reshapes a shape's transparency through an ordered list of masks.
class MaskEffect final : public Effect {
public:
    MaskEffect();
    ~MaskEffect() override;

    std::string_view className() const override { return "TdtpMaskEffect"; }
    void apply(Bitmap32 &bitmap, const RenderInfo &info) override;
    void adjustMargins(Margins &margins) const override;
    void listStreams(std::vector<std::string> &names) const override;
    void loadFromXml(const XmlElement &node) override;
    void saveToXml(XmlElement &node) const override;
    void setShape(EffectShape *shape) override;

    // Runs every enabled mask over the alpha map a, with box the shape's box in pixels.
    void applyMasks(ByteMap &a, const PixelRect &box);

    int maskCount() const { return int(m_masks.size()); }
    Mask *mask(int index) const;
    int addMask(std::unique_ptr<Mask> mask);
    Mask *addMaskOfClass(std::string_view className, bool enabled);
    void deleteMask(int index);
    void exchangeMasks(int i, int j);

    // The mask's change routine: the effect's own.
    void maskChanged() { commonChange(); }

private:
    std::vector<std::unique_ptr<Mask>> m_masks;
    ByteMap m_scratch;
};

} // namespace vellora
