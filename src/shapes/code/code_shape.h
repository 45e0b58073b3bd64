#pragma once

#include "model/effect_shape.h"
#include "model/value_types.h"
#include "shapes/code/code_symbol.h"

#include <string>
#include <string_view>

namespace vellora {

// Where a code's content comes from. The numbers are filed: never renumber them.
enum class CodeContentMode : std::uint8_t {
    FreeText = 0, // what the user typed
    VCard = 1,    // a vCard 3.0 of the current contact record
    MeCard = 2,   // a MECARD of the current contact record
    WebAddress = 3,
    Email = 4,
    Telephone = 5,
};
inline constexpr int kCodeContentModeCount = 6;

// A QR code, Data Matrix, Aztec, Code 128 or EAN-13 symbol. Its modules are drawn as
// rectangles on whole device pixels, so the code stays sharp at any resolution; matrix
// codes keep their shape square. Content that a symbology cannot hold is refused and the
// last good code stays, with the reason kept for the panel to show.
class CodeShape final : public EffectShape {
public:
    CodeShape();

    std::string_view className() const override { return "TdtpCodeShape"; }
    const Properties &properties() const override { return propertyTable(); }
    static const Properties &propertyTable();

    Symbology symbology() const { return m_symbology; }
    void setSymbology(Symbology value);
    const std::string &content() const { return m_content; }
    // Refuses (keeping the current content) what the symbology cannot encode.
    void setContent(std::string_view value);
    CodeContentMode contentMode() const { return m_contentMode; }
    void setContentMode(CodeContentMode value);
    int errorLevel() const { return m_errorLevel; }
    // Refuses (keeping the current level) a level the content does not fit in.
    void setErrorLevel(int value);
    // The light margin in modules as set; the drawn one never goes below the symbology's.
    int quietZone() const { return m_quietZone; }
    void setQuietZone(int value);
    int effectiveQuietZone() const;
    Color foreColor() const { return m_foreColor; }
    void setForeColor(Color value);
    Color backColor() const { return m_backColor; }
    void setBackColor(Color value);
    bool transparentBack() const { return m_transparentBack; }
    void setTransparentBack(bool value);

    // Why the last content or setting could not be encoded; empty when the code is good.
    const std::string &lastError() const { return m_lastError; }
    // The modules drawn now (empty when nothing encodes).
    const CodeModules &modules();
    // Module size on paper in millimetres, and whether a reader can still resolve it.
    double moduleSizeMm();
    bool isTooSmallToScan() { return moduleSizeMm() < kMinScannableModuleMm; }
    // Dark modules on a light ground with a contrast readers need (transparent ground: the
    // paper is taken as white).
    bool hasEnoughContrast() const;
    static double contrastRatio(Color a, Color b);

    static constexpr double kMinScannableModuleMm = 0.25;
    static constexpr double kMinContrastRatio = 3.0;

    void paint(Bitmap32 &bitmap, const RenderInfo &info) override;
    void saveToXml(XmlElement &node) const override;
    void loadFromXml(const XmlElement &node) override;

private:
    void encode();
    void codeChanged();
    // Shows a trial encoding that succeeded, after its setting was taken.
    void takeEncoding(CodeModules modules);
    std::uint64_t modulesKey() const;
    static void saveModules(const Shape &shape, XmlElement &node);
    static void loadModules(Shape &shape, const XmlElement &node);
    void applySquareness();

    Symbology m_symbology = Symbology::QrCode;
    std::string m_content = "https://example.org";
    CodeContentMode m_contentMode = CodeContentMode::FreeText;
    std::int32_t m_errorLevel = 0; // 0: the symbology's default
    std::int32_t m_quietZone = 0;  // 0: the symbology's minimum
    Color m_foreColor = rgbColor(0, 0, 0);
    Color m_backColor = rgbColor(255, 255, 255);
    bool m_transparentBack = false;

    CodeModules m_modules;
    bool m_encoded = false;
    std::string m_lastError;
};

} // namespace vellora
