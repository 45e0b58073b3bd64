#include "shapes/text/text_base_shape.h"

#include "base/number_text.h"
#include "base/utf16.h"
#include "model/xml.h"
#include "shapes/polygon_shape.h"
#include "shapes/text/caret_map.h"
#include "shapes/text/line_edit.h"
#include "shapes/text/placeholder.h"

#include <algorithm>
#include <cmath>

namespace vellora {

namespace {

bool isLineBreak(char16_t c) { return c == u'\r' || c == u'\n'; }

std::uint8_t styleFromLetters(std::string_view letters)
{
    std::uint8_t style = 0;
    for (char c : letters) {
        switch (c) {
        case 'B':
        case 'b':
            style |= fsBold;
            break;
        case 'I':
        case 'i':
            style |= fsItalic;
            break;
        case 'U':
        case 'u':
            style |= fsUnderline;
            break;
        case 'S':
        case 's':
            style |= fsStrikeOut;
            break;
        default:
            break;
        }
    }
    return style;
}

} // namespace

std::vector<std::pair<int, int>> splitParagraphs(std::u16string_view text)
{
    std::vector<std::pair<int, int>> out;
    const int n = int(text.size());
    int start = 0;
    int i = 0;
    while (i < n) {
        if (!isLineBreak(text[std::size_t(i)])) {
            ++i;
            continue;
        }
        out.emplace_back(start, i - start);
        if (text[std::size_t(i)] == u'\r' && i + 1 < n && text[std::size_t(i) + 1] == u'\n')
            ++i;
        start = ++i;
    }
    if (start < n)
        out.emplace_back(start, n - start);
    return out;
}

TextBaseShape::TextBaseShape() : m_caretMap(std::make_unique<CaretMap>())
{
    setAllCurbs(std::max(m_fontOutlineWidth * 0.5f, 0.1f));
    setInsertCursor(-37);
}

TextBaseShape::~TextBaseShape() = default;

// ---- Layout ------------------------------------------------------------------------------------

TextSpan &TextBaseShape::addSpan() { return m_spans.emplace_back(); }

const TextSpan *TextBaseShape::span(int index) const
{
    return index >= 0 && index < spanCount() ? &m_spans[std::size_t(index)] : nullptr;
}

std::u16string TextBaseShape::spanText(const TextSpan &s) const
{
    const std::int64_t n = std::int64_t(m_text.size());
    const std::int64_t from = std::clamp<std::int64_t>(std::int64_t(s.charPos) - 1, 0, n);
    const std::int64_t count = std::clamp<std::int64_t>(s.charCount, 0, n - from);
    return m_text.substr(std::size_t(from), std::size_t(count));
}

float TextBaseShape::linePitch() const { return m_fontHeight; }

void TextBaseShape::buildSpans()
{
    prepareMeasureFont();
    m_spans.clear();
    if (!m_multiLine) {
        TextSpan &s = addSpan();
        s.charPos = 1;
        s.charCount = std::int32_t(m_text.size());
    } else {
        for (auto [start, length] : splitParagraphs(m_text)) {
            if (!m_wordWrap) {
                TextSpan &s = addSpan();
                s.charPos = start + 1;
                s.charCount = length;
                continue;
            }
            // Greedy breaking: cut back to the last space or hyphen until the line fits,
            // a word wider than the shape character by character down to one character.
            int a = start;
            int rest = length;
            while (rest > 0) {
                std::u16string_view para(m_text.data() + a, std::size_t(rest));
                int cand = rest;
                for (;;) {
                    if (cand <= 1)
                        break;
                    float h = 0, w = 0;
                    measureRun(a + 1, cand, h, w);
                    if (!(w >= docWidth()))
                        break;
                    int d = cand - 1;
                    while (d > 0 && para[std::size_t(d)] != u' ' && para[std::size_t(d)] != u'-')
                        --d;
                    cand = d > 0 ? d : cand - 1;
                    while (cand > 0 && para[std::size_t(cand) - 1] == u' ')
                        --cand;
                }
                TextSpan &s = addSpan();
                s.charPos = a + 1;
                s.charCount = cand;
                int skip = cand;
                while (skip < rest && (isLineBreak(para[std::size_t(skip)]) || para[std::size_t(skip)] == u' '))
                    ++skip;
                skip = std::max(skip, 1); // cannot happen for real text; never loop forever
                a += skip;
                rest -= skip;
            }
        }
    }
    for (TextSpan &s : m_spans)
        measureRun(s.charPos, s.charCount, s.height, s.width);
}

void TextBaseShape::textExtent(float &width, float &height) const
{
    width = height = 0;
    if (m_multiLine) {
        for (const TextSpan &s : m_spans)
            width = std::max(width, s.width);
        height = float(m_spans.size()) * linePitch();
    } else if (!m_spans.empty()) {
        width = m_spans.front().width;
        height = m_spans.front().height;
    }
}

void TextBaseShape::positionSpans()
{
    for (TextSpan &s : m_spans) {
        switch (m_alignment) {
        case taRight:
            s.x = docWidth() - s.width;
            break;
        case taCenter:
            s.x = (docWidth() - s.width) / 2;
            break;
        default:
            s.x = 0;
            break;
        }
    }
    float w = 0, h = 0;
    textExtent(w, h);
    float top = 0;
    if (m_vertAlign == tvCenter)
        top = (docHeight() - h) / 2;
    else if (m_vertAlign == tvBottom)
        top = docHeight() - h;
    const float pitch = linePitch();
    for (std::size_t i = 0; i < m_spans.size(); ++i)
        m_spans[i].y = top + float(i) * pitch;
    if (isEditing())
        computeCharPositions();
}

void TextBaseShape::updateLayout()
{
    buildSpans();
    if (m_autoSize) {
        m_inLayout = true;
        beginUpdate();
        float w = 0, h = 0;
        textExtent(w, h);
        if (w == 0 && h == 0)
            measureRun(0, 0, h, w);
        if (m_multiLine && m_wordWrap)
            w = docWidth();
        float x = docLeft(), y = docTop();
        if (m_alignment == taRight)
            x = docLeft() + docWidth() - w;
        else if (m_alignment == taCenter)
            x = docLeft() + (docWidth() - w) / 2;
        if (m_vertAlign == tvCenter)
            y = docTop() + (docHeight() - h) / 2;
        else if (m_vertAlign == tvBottom)
            y = docTop() + docHeight() - h;
        setBoundsKeepAngle(x, y, w, h);
        endUpdate();
        m_inLayout = false;
    }
    positionSpans();
}

void TextBaseShape::relayout()
{
    invalidate();
    updateLayout();
    refresh();
    changed();
}

void TextBaseShape::setSize(float width, float height)
{
    if (m_inLayout || docHeight() == 0) {
        EffectShape::setSize(width, height);
        return;
    }
    if (m_autoSize && !m_multiLine && m_scaleFontOnResize) {
        // Dragging the height of a one-line text scales its letters; the width follows.
        if (height != docHeight() && std::isfinite(height) && height > 0)
            setFontHeight(m_fontHeight * height / docHeight());
        return;
    }
    EffectShape::setSize(width, height);
    if (m_multiLine)
        updateLayout();
    else
        positionSpans();
}

// ---- Properties --------------------------------------------------------------------------------

void TextBaseShape::layoutChanged() { relayout(); }

void TextBaseShape::appearanceChanged()
{
    markCacheStale();
    invalidate();
    changed();
}

void TextBaseShape::syncPlaceholder()
{
    if (childCount() == 0)
        return;
    if (auto *p = dynamic_cast<PlaceHolder *>(child(0)))
        p->setVisible(m_text.empty());
}

void TextBaseShape::setText(const std::u16string &value)
{
    if (value == m_text)
        return;
    recordChange(sckPropertyChange, "Text", utf16ToUtf8(m_text));
    m_text = value;
    syncPlaceholder();
    layoutChanged();
}

void TextBaseShape::setFontName(std::string_view value)
{
    if (value == m_fontName)
        return;
    recordChange(sckPropertyChange, "FontName", m_fontName);
    m_fontName = value;
    layoutChanged();
}

void TextBaseShape::setFontHeight(float value)
{
    if (value == m_fontHeight)
        return;
    recordFloatChange(sckPropertyChange, "FontHeight", m_fontHeight);
    m_fontHeight = value;
    layoutChanged();
}

void TextBaseShape::setFontStyle(std::uint8_t value)
{
    if (value == m_fontStyle)
        return;
    recordFontStyleChange(sckPropertyChange, "FontStyle", m_fontStyle);
    m_fontStyle = value;
    layoutChanged();
}

void TextBaseShape::setFontColor(Color value)
{
    if (value == m_fontColor)
        return;
    recordIntChange(sckPropertyChange, "FontColor", std::int32_t(m_fontColor));
    m_fontColor = value;
    appearanceChanged();
}

void TextBaseShape::setAutoSize(bool value)
{
    if (value == m_autoSize)
        return;
    invalidate();
    recordBoolChange(sckPropertyChange, "AutoSize", m_autoSize);
    m_autoSize = value;
    if (value)
        relayout();
}

void TextBaseShape::setAlignment(std::uint8_t value)
{
    if (value == m_alignment)
        return;
    recordIntChange(sckPropertyChange, "Alignment", m_alignment);
    m_alignment = value;
    positionSpans();
    refresh();
}

void TextBaseShape::setVertAlign(std::uint8_t value)
{
    if (value == m_vertAlign)
        return;
    recordIntChange(sckPropertyChange, "VertAlign", m_vertAlign);
    m_vertAlign = value;
    positionSpans();
    refresh();
    changed();
}

void TextBaseShape::setWordWrap(bool value)
{
    if (value == m_wordWrap)
        return;
    recordBoolChange(sckPropertyChange, "WordWrap", m_wordWrap);
    m_wordWrap = value;
    relayout();
}

void TextBaseShape::setCharacterSpacing(float value)
{
    if (value == m_characterSpacing)
        return;
    recordFloatChange(sckPropertyChange, "CharacterSpacing", m_characterSpacing);
    m_characterSpacing = value;
    relayout();
}

void TextBaseShape::setWordSpacing(float value)
{
    if (value == m_wordSpacing)
        return;
    recordFloatChange(sckPropertyChange, "WordSpacing", m_wordSpacing);
    m_wordSpacing = value;
    relayout();
}

void TextBaseShape::setUseKerning(bool value)
{
    if (value == m_useKerning)
        return;
    recordBoolChange(sckPropertyChange, "UseKerning", m_useKerning);
    m_useKerning = value;
    relayout();
}

void TextBaseShape::setFontOutlineColor(Color value)
{
    if (value == m_fontOutlineColor)
        return;
    recordIntChange(sckPropertyChange, "FontOutlineColor", std::int32_t(m_fontOutlineColor));
    m_fontOutlineColor = value;
    appearanceChanged();
}

void TextBaseShape::setFontUseOutline(bool value)
{
    if (value == m_fontUseOutline)
        return;
    recordBoolChange(sckPropertyChange, "FontUseOutline", m_fontUseOutline);
    m_fontUseOutline = value;
    appearanceChanged();
}

void TextBaseShape::setFontOutlineWidth(float value)
{
    if (value == m_fontOutlineWidth)
        return;
    recordFloatChange(sckPropertyChange, "FontOutlineWidth", m_fontOutlineWidth);
    setAllCurbs(std::max(value * 0.5f, 0.1f));
    m_fontOutlineWidth = value;
    appearanceChanged();
}

void TextBaseShape::setPropertyByName(std::string_view property, std::string_view value)
{
    EffectShape::setPropertyByName(property, value);
    auto is = [&](std::string_view name) { return equalsIgnoreAsciiCase(property, name); };
    float f = 0;
    std::int32_t i = 0;
    if (is("FontOutlineWidth") && parseFloat(value, f))
        setFontOutlineWidth(f);
    else if (is("FontOutlineColor") && parseInt32(value, i))
        setFontOutlineColor(Color(i));
    else if (is("FontUseOutline"))
        setFontUseOutline(polygonBoolText(value));
    else if (is("AutoSize"))
        setAutoSize(polygonBoolText(value));
    else if (is("Text"))
        setText(utf8ToUtf16(value));
    else if (is("FontName"))
        setFontName(value);
    else if (is("FontStyle"))
        setFontStyle(styleFromLetters(value));
    else if (is("FontHeight") && parseFloat(value, f))
        setFontHeight(f);
    else if (is("FontColor") && parseInt32(value, i))
        setFontColor(Color(i));
    else if (is("Alignment") && parseInt32(value, i))
        setAlignment(std::uint8_t(i));
    else if (is("VertAlign") && parseInt32(value, i))
        setVertAlign(std::uint8_t(i));
    else if (is("WordWrap"))
        setWordWrap(polygonBoolText(value));
    else if (is("WordSpacing") && parseFloat(value, f))
        setWordSpacing(f);
    else if (is("UseKerning"))
        setUseKerning(polygonBoolText(value));
    else if (is("CharacterSpacing") && parseFloat(value, f))
        setCharacterSpacing(f);
}

// ---- Filing ------------------------------------------------------------------------------------

void TextBaseShape::saveToXml(XmlElement &node) const
{
    EffectShape::saveToXml(node);
    node.writeString("Text", utf16ToUtf8(m_text), "");
    node.writeFloat("FontHeight", m_fontHeight, 0);
    node.writeBool("AutoSize", m_autoSize, false);
    node.writeInt("Alignment", m_alignment, 0);
    node.writeBool("WordWrap", m_wordWrap, false);
    node.writeInt("VertAlign", m_vertAlign, 0);
    node.writeFloat("FontOutlineWidth", m_fontOutlineWidth, 0);
    node.writeColor("FontOutlineColor", m_fontOutlineColor, 0);
    node.writeBool("FontUseOutline", m_fontUseOutline, false);
    node.removeChildren("Font");
    XmlElement font = node.addChild("Font");
    font.writeString("Name", m_fontName, "");
    font.writeColor("Color", m_fontColor, 0);
    font.writeBool("Bold", m_fontStyle & fsBold, false);
    font.writeBool("Italic", m_fontStyle & fsItalic, false);
    font.writeBool("Underline", m_fontStyle & fsUnderline, false);
    font.writeBool("Strikeout", m_fontStyle & fsStrikeOut, false);
    node.writeFloat("CharacterSpacing", m_characterSpacing, 0);
    node.writeFloat("WordSpacing", m_wordSpacing, 0);
    node.writeBool("UseKerning", m_useKerning, false);
    node.removeChildren("Span");
    for (const TextSpan &s : m_spans) {
        XmlElement e = node.addChild("Span");
        e.writeInt("CharPos", s.charPos, 0);
        e.writeInt("CharCount", s.charCount, 0);
        e.writeFloat("Width", s.width, 0);
        e.writeFloat("Height", s.height, 0);
    }
}

void TextBaseShape::loadFromXml(const XmlElement &node)
{
    EffectShape::loadFromXml(node);
    m_text = utf8ToUtf16(node.readString("Text", ""));
    m_fontHeight = node.readFloat("FontHeight", 0);
    m_autoSize = node.readBool("AutoSize", false);
    m_alignment = std::uint8_t(node.readInt("Alignment", 0));
    m_wordWrap = node.readBool("WordWrap", false);
    m_vertAlign = std::uint8_t(node.readInt("VertAlign", 0));
    m_fontOutlineWidth = node.readFloat("FontOutlineWidth", 0);
    setAllCurbs(std::max(m_fontOutlineWidth * 0.5f, 0.1f));
    m_fontOutlineColor = node.readColor("FontOutlineColor", 0);
    m_fontUseOutline = node.readBool("FontUseOutline", false);
    if (const XmlElement font = node.child("Font")) {
        m_fontName = font.readString("Name", "");
        m_fontColor = font.readColor("Color", 0);
        m_fontStyle = 0;
        if (font.readBool("Bold", false))
            m_fontStyle |= fsBold;
        if (font.readBool("Italic", false))
            m_fontStyle |= fsItalic;
        if (font.readBool("Underline", false))
            m_fontStyle |= fsUnderline;
        if (font.readBool("Strikeout", false))
            m_fontStyle |= fsStrikeOut;
    } else {
        m_fontName = "Arial";
        m_fontColor = 0;
        m_fontStyle = 0;
    }
    m_characterSpacing = node.readFloat("CharacterSpacing", 0);
    m_wordSpacing = node.readFloat("WordSpacing", 0);
    m_useKerning = node.readBool("UseKerning", false);
    m_spans.clear();
    for (XmlElement e : node.children("Span")) {
        TextSpan &s = addSpan();
        s.charPos = e.readInt("CharPos", 0);
        s.charCount = e.readInt("CharCount", 0);
        s.width = e.readFloat("Width", 0);
        s.height = e.readFloat("Height", 0);
    }
    textLoaded();
    if (!m_spans.empty())
        positionSpans();
    else
        updateLayout();
    markCacheStale();
    recomputeEffectiveMargins();
}

} // namespace vellora
