#pragma once

#include "model/effect_shape.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vellora {

class CaretMap;
class LineEdit;

// One laid-out line: which characters it holds and its measured box in millimetres.
struct TextSpan {
    std::int32_t charCount = 0;
    std::int32_t charPos = 1; // 1-based position of the first character in the text
    float y = 0;
    float x = 0;
    float height = 0;
    float width = 0;
};

enum TextAlignment : std::uint8_t { taLeft = 0, taRight = 1, taCenter = 2 };
enum TextVertAlign : std::uint8_t { tvTop = 0, tvCenter = 1, tvBottom = 2 };

// Text, font, alignment and automatic sizing, with a layout measured once at a fixed
// resolution and stored with the shape: a card then breaks its lines the same way on
// screen, in print and on another machine, whatever fonts or resolution are at hand.
// Also runs in-place editing with a caret.
class TextBaseShape : public EffectShape {
public:
    TextBaseShape();
    ~TextBaseShape() override;

    std::string_view className() const override { return "TdtpTextBaseShape"; }
    const Properties &properties() const override { return propertyTable(); }
    static const Properties &propertyTable();

    // ---- Layout --------------------------------------------------------------------------
    TextSpan &addSpan();
    int spanCount() const { return int(m_spans.size()); }
    const TextSpan *span(int index) const;
    // The characters of a span (clamped into the text, so stored spans never overrun).
    std::u16string spanText(const TextSpan &span) const;
    void updateLayout();
    void buildSpans();
    void positionSpans();
    void textExtent(float &width, float &height) const;
    virtual float linePitch() const;
    // Size in mm of `count` characters from charPos (1-based); count 0 measures "W".
    virtual void measureRun(int charPos, int count, float &height, float &width) = 0;
    virtual void relayout();

    // ---- Properties ----------------------------------------------------------------------
    const std::u16string &text() const { return m_text; }
    virtual void setText(const std::u16string &value);
    const std::string &fontName() const { return m_fontName; }
    void setFontName(std::string_view value);
    // Virtual: a kind whose letters follow its own geometry measures and scales them so.
    virtual float fontHeight() const { return m_fontHeight; }
    virtual void setFontHeight(float value);
    float fontHeightPoints() const { return m_fontHeight * 72.0f / 25.4f; }
    void setFontHeightPoints(float value) { setFontHeight(value * 25.4f / 72.0f); }
    std::uint8_t fontStyle() const { return m_fontStyle; }
    void setFontStyle(std::uint8_t value);
    Color fontColor() const { return m_fontColor; }
    void setFontColor(Color value);
    bool autoSize() const { return m_autoSize; }
    void setAutoSize(bool value);
    TextAlignment alignment() const { return m_alignment; }
    void setAlignment(TextAlignment value);
    TextVertAlign vertAlign() const { return m_vertAlign; }
    void setVertAlign(TextVertAlign value);
    bool wordWrap() const { return m_wordWrap; }
    void setWordWrap(bool value);
    float characterSpacing() const { return m_characterSpacing; }
    void setCharacterSpacing(float value);
    float wordSpacing() const { return m_wordSpacing; }
    void setWordSpacing(float value);
    bool useKerning() const { return m_useKerning; }
    void setUseKerning(bool value);
    Color fontOutlineColor() const { return m_fontOutlineColor; }
    void setFontOutlineColor(Color value);
    bool fontUseOutline() const { return m_fontUseOutline; }
    void setFontUseOutline(bool value);
    float fontOutlineWidth() const { return m_fontOutlineWidth; }
    void setFontOutlineWidth(float value);
    bool isMultiLine() const { return m_multiLine; }
    bool scaleFontOnResize() const { return m_scaleFontOnResize; }
    void setScaleFontOnResize(bool value) { m_scaleFontOnResize = value; }

    // ---- Editing -------------------------------------------------------------------------
    // Caret x (mm, local) and line top of every boundary, and the line each belongs to.
    void computeCharPositions();
    const CaretMap &caretMap() const { return *m_caretMap; }
    bool isEditing() const { return m_editor != nullptr; }
    const LineEdit *editor() const { return m_editor.get(); }
    int caretPosition() const { return m_caretPos; }
    int selectionStart() const { return m_selStart; }
    int selectionLength() const { return m_selLength; }
    bool isCaretVisible() const { return m_caretVisible; }
    // One blink of the caret; the view calls it every kCaretBlinkMs while editing.
    void caretTick();
    static constexpr int kCaretBlinkMs = 400;

    // ---- Shape overrides -----------------------------------------------------------------
    void setSize(float width, float height) override;
    void loadFromXml(const XmlElement &node) override;
    void saveToXml(XmlElement &node) const override;
    void beginEdit() override;
    void endEdit(bool accept) override;
    void editKeyDown(int &key, std::uint32_t shift) override;
    void editKeyPress(char32_t &key) override;
    void editDblClick(WindowPoint screenPoint) override;
    void editMouseDown(int button, std::uint32_t shift, WindowPoint screenPoint) override;
    void paintSelection(Bitmap32 &canvas) override;

protected:
    virtual void prepareMeasureFont() {}
    virtual void prepareCaretFont(double) {}
    // Fills the caret x of the span's boundaries (mm from the span's left).
    virtual void computeSpanPositions(const TextSpan &, double, std::vector<double> &) {}
    // Called after loading the text (the memo refills its line list).
    virtual void textLoaded() {}

    void setMultiLine(bool value) { m_multiLine = value; }
    // Redraw after a property that changes pixels only.
    void appearanceChanged();

    std::vector<TextSpan> m_spans;

private:
    static Property<Shape> textProperty();
    static void saveFont(const Shape &shape, XmlElement &node);
    static void loadFont(Shape &shape, const XmlElement &node);
    static void saveSpans(const Shape &shape, XmlElement &node);
    static void loadSpans(Shape &shape, const XmlElement &node);

    void layoutChanged();
    void syncPlaceholder();
    void editorChanged();
    int navigate(int key, int boundary) const;
    bool isEditedHere() const;

    bool m_autoSize = true;
    bool m_inLayout = false;
    std::string m_fontName = "Arial";
    float m_fontHeight = 12;
    std::uint8_t m_fontStyle = 0;
    Color m_fontColor = rgbColor(0, 0, 0);
    Color m_fontOutlineColor = rgbColor(255, 0, 0);
    float m_fontOutlineWidth = 0.15f;
    std::u16string m_text;
    TextAlignment m_alignment = taLeft;
    TextVertAlign m_vertAlign = tvTop;
    bool m_caretVisible = false;
    int m_caretPos = 0;
    int m_selStart = 0;
    int m_selLength = 0;
    std::unique_ptr<LineEdit> m_editor;
    std::u16string m_savedText;
    bool m_useKerning = false;
    bool m_fontUseOutline = false;
    float m_wordSpacing = 0;
    float m_characterSpacing = 0;
    bool m_scaleFontOnResize = true;
    std::unique_ptr<CaretMap> m_caretMap;
    bool m_multiLine = false;
    bool m_wordWrap = false;
};

// Splits text into paragraphs at CR, LF or CR LF: (0-based start, length) of each. A
// break at the very end starts no empty paragraph; an empty text has none.
std::vector<std::pair<int, int>> splitParagraphs(std::u16string_view text);

} // namespace vellora
