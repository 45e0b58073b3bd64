/*
 * Breaks a text into lines, measures each and places it inside the shape's box, with autosizing,
 * undo-recorded properties and XML filing around that. Layout runs in a fixed order: buildSpans
 * fills m_spans with breaks and sizes, updateLayout may then resize the box to fit, and
 * positionSpans sets x and y from the final box. Measuring is left to the subclass through
 * prepareMeasureFont and measureRun. Setters that alter breaks or sizes rerun the layout,
 * alignment setters just move the lines, and colour and outline setters just redraw. Loading keeps
 * the filed lines and measures again when there are none.
 */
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

} // namespace

// Scans once and closes a paragraph at each break. "a\r\nb\n" gives (0,1) and (3,1), while
// "a\n\nb" gives (0,1), (2,0) and (3,1): an empty paragraph between two breaks is kept with length
// 0.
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
        // CR LF counts as one break; without this step the LF would close an extra empty
        // paragraph.
        if (text[std::size_t(i)] == u'\r' && i + 1 < n && text[std::size_t(i) + 1] == u'\n')
            ++i;
        start = ++i;
    }
    // After a final break start equals n, so nothing is added.
    if (start < n)
        out.emplace_back(start, n - start);
    return out;
}

TextBaseShape::TextBaseShape() : m_caretMap(std::make_unique<CaretMap>())
{
    // Half the outline width, but at least 0.1: the default 0.15 gives 0.075 and is raised to 0.1.
    // setFontOutlineWidth and loadFromXml use the same formula, so change the three together.
    setAllCurbs(std::max(m_fontOutlineWidth * 0.5f, 0.1f));
    setInsertCursor(CursorId::InsertText);
}

// Defined here because the header just forward-declares CaretMap and LineEdit, and unique_ptr
// needs the complete types to delete them.
TextBaseShape::~TextBaseShape() = default;

// ---- Layout ------------------------------------------------------------------------------------

TextSpan &TextBaseShape::addSpan() { return m_spans.emplace_back(); }

const TextSpan *TextBaseShape::span(int index) const
{
    return index >= 0 && index < spanCount() ? &m_spans[std::size_t(index)] : nullptr;
}

// Turns the 1-based charPos into an offset and clamps both ends. With 5 characters, charPos 4 and
// charCount 10 give offset 3 and count 2. charPos 0 reads from the start and a negative count
// gives an empty string. The 64-bit arithmetic keeps charPos - 1 from overflowing.
std::u16string TextBaseShape::spanText(const TextSpan &s) const
{
    const std::int64_t n = std::int64_t(m_text.size());
    const std::int64_t from = std::clamp<std::int64_t>(std::int64_t(s.charPos) - 1, 0, n);
    const std::int64_t count = std::clamp<std::int64_t>(s.charCount, 0, n - from);
    return m_text.substr(std::size_t(from), std::size_t(count));
}

// Distance between line tops, in the unit of the font height. textExtent and positionSpans both
// use it, so the total height and the line positions agree when a subclass overrides it.
float TextBaseShape::linePitch() const { return m_fontHeight; }

// Rebuilds the spans from m_text and measures them, leaving x and y at 0 until positionSpans runs.
// Breaking uses the current docWidth, so the box must have its intended width beforehand.
void TextBaseShape::buildSpans()
{
    prepareMeasureFont();
    m_spans.clear();
    if (!m_multiLine) {
        // A one-line text gets a single span even when empty, and count 0 is measured as "W", so
        // the box keeps a size. An empty multi-line text gets no span; updateLayout covers that
        // case.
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
            // Each pass takes one line off the front of the paragraph. If 8 equal characters fit,
            // "one two three" is cut from 13 to 7 at the second space, giving "one two" at charPos
            // 1; the space is skipped and "three" follows at charPos 9.
            while (rest > 0) {
                std::u16string_view para(m_text.data() + a, std::size_t(rest));
                int cand = rest;
                for (;;) {
                    // A single character is accepted however wide it is, so a very narrow shape
                    // still gets its lines.
                    if (cand <= 1)
                        break;
                    float h = 0, w = 0;
                    measureRun(a + 1, cand, h, w);
                    // A line must be strictly narrower than the shape; one exactly as wide is cut
                    // back. Written as a negation so that a NaN width also ends the search.
                    if (!(w >= docWidth()))
                        break;
                    int d = cand - 1;
                    while (d > 0 && para[std::size_t(d)] != u' ' && para[std::size_t(d)] != u'-')
                        --d;
                    // The break character stays out of this line: a space is dropped below, a
                    // hyphen opens the next line. Index 0 does not count as a break, so a leading
                    // hyphen cannot produce an empty line.
                    cand = d > 0 ? d : cand - 1;
                    // Drops trailing spaces so they don't add to the measured width. In a line
                    // that opens with spaces cand can reach 0; the skip below then passes those
                    // spaces, so the loop still advances.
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
    // Mind the argument order: measureRun takes height before width, textExtent width before
    // height.
    for (TextSpan &s : m_spans)
        measureRun(s.charPos, s.charCount, s.height, s.width);
}

void TextBaseShape::textExtent(float &width, float &height) const
{
    width = height = 0;
    if (m_multiLine) {
        for (const TextSpan &s : m_spans)
            width = std::max(width, s.width);
        // Line count times pitch, not the sum of the measured heights, to match the spacing
        // positionSpans uses.
        height = float(m_spans.size()) * linePitch();
    } else if (!m_spans.empty()) {
        width = m_spans.front().width;
        height = m_spans.front().height;
    }
}

// Places the lines relative to the box's top left corner. With a box 50 wide, a 30 wide line gets
// x 20 when right-aligned and 10 when centred; text larger than the box gets negative offsets.
// Needs measured spans and the final box size.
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
    // The caret boundaries depend on the line positions just set, so they are worked out again
    // during editing.
    if (isEditing())
        computeCharPositions();
}

void TextBaseShape::updateLayout()
{
    buildSpans();
    if (m_autoSize) {
        // Cleared however the sizing ends: a flag left set would turn every later resize
        // into a plain one.
        m_inLayout = true;
        const struct LayoutEnd {
            bool &flag;
            ~LayoutEnd() { flag = false; }
        } layoutEnd{m_inLayout};
        // Declared after layoutEnd, so it is destroyed first, while m_inLayout is still set.
        const UpdateGuard update(*this);
        float w = 0, h = 0;
        textExtent(w, h);
        // With no spans the box would collapse to nothing; it takes the size of the "W" that count
        // 0 measures.
        if (w == 0 && h == 0)
            measureRun(0, 0, h, w);
        // Wrapped text keeps its width and fits just its height. Shrunk to its widest line, the
        // box would fail that line's strict width test at the next layout and break it again.
        if (m_multiLine && m_wordWrap)
            w = docWidth();
        // The edge or centre named by the alignment stays put. A right-aligned box at 10 with
        // width 50 that shrinks to 30 moves to 10 + 50 - 30 = 30, so its right edge stays at 60.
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
    }
    // Must follow the resize, since the offsets are taken from the new box.
    positionSpans();
}

void TextBaseShape::relayout()
{
    invalidate();
    updateLayout();
    refresh();
    changed();
}

// Resizing has three outcomes: a plain resize during layout, a font change for autosized one-line
// text, or a resize followed by a new layout of the lines.
void TextBaseShape::setSize(float width, float height)
{
    // A box of zero height also takes the size as given, because the scaling below divides by
    // docHeight.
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
    // A new width can move the breaks of multi-line text, so it is laid out again; a single line
    // just needs placing.
    EffectShape::setSize(width, height);
    if (m_multiLine)
        updateLayout();
    else
        positionSpans();
}

// ---- Properties --------------------------------------------------------------------------------

void TextBaseShape::layoutChanged() { relayout(); }

// For changes that leave the measured sizes alone: the cached picture is dropped but the spans
// stay.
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
    // The placeholder is looked for as the first child alone; it shows while the text is empty.
    if (auto *p = dynamic_cast<PlaceHolder *>(child(0)))
        p->setVisible(m_text.empty());
}

void TextBaseShape::setText(const std::u16string &value)
{
    if (value == m_text)
        return;
    // Recorded before the assignment, while the member still holds the old value. The other
    // setters below keep this order, and an unchanged value returns before anything is recorded.
    recordProperty("Text");
    m_text = value;
    syncPlaceholder();
    layoutChanged();
}

void TextBaseShape::setFontName(std::string_view value)
{
    if (value == m_fontName)
        return;
    recordProperty("FontName");
    m_fontName = value;
    layoutChanged();
}

void TextBaseShape::setFontHeight(float value)
{
    if (value == m_fontHeight)
        return;
    recordProperty("FontHeight");
    m_fontHeight = value;
    layoutChanged();
}

void TextBaseShape::setFontStyle(std::uint8_t value)
{
    if (value == m_fontStyle)
        return;
    recordProperty("FontStyle");
    m_fontStyle = value;
    layoutChanged();
}

void TextBaseShape::setFontColor(Color value)
{
    if (value == m_fontColor)
        return;
    recordProperty("FontColor");
    m_fontColor = value;
    appearanceChanged();
}

void TextBaseShape::setAutoSize(bool value)
{
    if (value == m_autoSize)
        return;
    invalidate();
    recordProperty("AutoSize");
    m_autoSize = value;
    // Switching autosize off leaves the box at its present size; switching it on fits the box at
    // once.
    if (value)
        relayout();
}

void TextBaseShape::setAlignment(TextAlignment value)
{
    if (value == m_alignment)
        return;
    recordProperty("Alignment");
    m_alignment = value;
    // Breaks and sizes don't depend on alignment, so the lines are moved without measuring, and
    // the box stays as it is.
    positionSpans();
    refresh();
}

void TextBaseShape::setVertAlign(TextVertAlign value)
{
    if (value == m_vertAlign)
        return;
    recordProperty("VertAlign");
    m_vertAlign = value;
    positionSpans();
    refresh();
    changed();
}

void TextBaseShape::setWordWrap(bool value)
{
    if (value == m_wordWrap)
        return;
    recordProperty("WordWrap");
    // Matters just for multi-line text: buildSpans doesn't look at it for a single line.
    m_wordWrap = value;
    relayout();
}

void TextBaseShape::setCharacterSpacing(float value)
{
    if (value == m_characterSpacing)
        return;
    recordProperty("CharacterSpacing");
    m_characterSpacing = value;
    relayout();
}

void TextBaseShape::setWordSpacing(float value)
{
    if (value == m_wordSpacing)
        return;
    recordProperty("WordSpacing");
    m_wordSpacing = value;
    relayout();
}

void TextBaseShape::setUseKerning(bool value)
{
    if (value == m_useKerning)
        return;
    recordProperty("UseKerning");
    m_useKerning = value;
    relayout();
}

void TextBaseShape::setFontOutlineColor(Color value)
{
    if (value == m_fontOutlineColor)
        return;
    recordProperty("FontOutlineColor");
    m_fontOutlineColor = value;
    appearanceChanged();
}

void TextBaseShape::setFontUseOutline(bool value)
{
    if (value == m_fontUseOutline)
        return;
    recordProperty("FontUseOutline");
    m_fontUseOutline = value;
    appearanceChanged();
}

void TextBaseShape::setFontOutlineWidth(float value)
{
    if (value == m_fontOutlineWidth)
        return;
    recordProperty("FontOutlineWidth");
    setAllCurbs(std::max(value * 0.5f, 0.1f));
    m_fontOutlineWidth = value;
    appearanceChanged();
}

// ---- Filing ------------------------------------------------------------------------------------

const Shape::Properties &TextBaseShape::propertyTable()
{
    using T = TextBaseShape;
    // Built on first use and then shared. The entries receive a plain Shape and cast it down, so
    // the table must be used with TextBaseShape objects.
    static const Properties table(
        &EffectShape::propertyTable(),
        {
            textProperty(),
            prop::recorded<Shape, &T::m_fontHeight, &T::setFontHeight>(PropertyType::Float, "FontHeight", 0),
            prop::recorded<Shape, &T::m_autoSize, &T::setAutoSize>(PropertyType::Bool, "AutoSize", 0),
            prop::recorded<Shape, &T::m_alignment, &T::setAlignment>(PropertyType::Int, "Alignment", 0),
            prop::recorded<Shape, &T::m_wordWrap, &T::setWordWrap>(PropertyType::Bool, "WordWrap", 0),
            prop::recorded<Shape, &T::m_vertAlign, &T::setVertAlign>(PropertyType::Int, "VertAlign", 0),
            prop::recorded<Shape, &T::m_fontOutlineWidth, &T::setFontOutlineWidth>(PropertyType::Float,
                                                                                   "FontOutlineWidth", 0),
            prop::recorded<Shape, &T::m_fontOutlineColor, &T::setFontOutlineColor>(PropertyType::Color,
                                                                                   "FontOutlineColor", 0),
            prop::recorded<Shape, &T::m_fontUseOutline, &T::setFontUseOutline>(PropertyType::Bool, "FontUseOutline", 0),
            // The font is filed as one "Font" element; its parts are changed and recorded one by one.
            prop::unfiled(prop::text<Shape, &T::m_fontName, &T::setFontName>("FontName", "", true)),
            prop::unfiled(
                prop::recorded<Shape, &T::m_fontColor, &T::setFontColor>(PropertyType::Color, "FontColor", 0)),
            prop::unfiled(
                prop::recorded<Shape, &T::m_fontStyle, &T::setFontStyle>(PropertyType::FontStyle, "FontStyle", 0)),
            prop::block<Shape>("Font", &T::saveFont, &T::loadFont),
            prop::recorded<Shape, &T::m_characterSpacing, &T::setCharacterSpacing>(PropertyType::Float,
                                                                                   "CharacterSpacing", 0),
            prop::recorded<Shape, &T::m_wordSpacing, &T::setWordSpacing>(PropertyType::Float, "WordSpacing", 0),
            prop::recorded<Shape, &T::m_useKerning, &T::setUseKerning>(PropertyType::Bool, "UseKerning", 0),
            prop::block<Shape>("Span", &T::saveSpans, &T::loadSpans),
        });
    return table;
}

Property<Shape> TextBaseShape::textProperty()
{
    // Held as UTF-16, filed and recorded as UTF-8.
    Property<Shape> p;
    p.name = p.xmlName = "Text";
    p.type = PropertyType::String;
    p.recordsUndo = true;
    p.text = [](const Shape &s) { return utf16ToUtf8(static_cast<const TextBaseShape &>(s).m_text); };
    // Loading writes the member directly, with no undo record and no layout; loadFromXml lays out
    // once everything is read. setText below goes through the virtual setter and does both.
    p.loadText = [](Shape &s, std::string_view v) { static_cast<TextBaseShape &>(s).m_text = utf8ToUtf16(v); };
    p.setText = [](Shape &s, std::string_view v) { static_cast<TextBaseShape &>(s).setText(utf8ToUtf16(v)); };
    return p;
}

void TextBaseShape::saveFont(const Shape &shape, XmlElement &node)
{
    const auto &self = static_cast<const TextBaseShape &>(shape);
    // Clears earlier entries, so saving twice into one node doesn't leave two fonts. The defaults
    // passed here must match those in loadFont.
    node.removeChildren("Font");
    XmlElement font = node.addChild("Font");
    font.writeString("Name", self.m_fontName, "");
    font.writeColor("Color", self.m_fontColor, rgbColor(0, 0, 0));
    font.writeBool("Bold", self.m_fontStyle & fsBold, false);
    font.writeBool("Italic", self.m_fontStyle & fsItalic, false);
    font.writeBool("Underline", self.m_fontStyle & fsUnderline, false);
    font.writeBool("Strikeout", self.m_fontStyle & fsStrikeOut, false);
}

void TextBaseShape::loadFont(Shape &shape, const XmlElement &node)
{
    auto &self = static_cast<TextBaseShape &>(shape);
    // The style bits are or-ed in one by one, so they must start from zero. A missing Font element
    // gives plain black Arial, whereas a Font without a Name gives an empty name.
    self.m_fontStyle = 0;
    if (const XmlElement font = node.child("Font")) {
        self.m_fontName = font.readString("Name", "");
        self.m_fontColor = font.readColor("Color", rgbColor(0, 0, 0));
        if (font.readBool("Bold", false))
            self.m_fontStyle |= fsBold;
        if (font.readBool("Italic", false))
            self.m_fontStyle |= fsItalic;
        if (font.readBool("Underline", false))
            self.m_fontStyle |= fsUnderline;
        if (font.readBool("Strikeout", false))
            self.m_fontStyle |= fsStrikeOut;
    } else {
        self.m_fontName = "Arial";
        self.m_fontColor = rgbColor(0, 0, 0);
    }
}

// Files the breaks and measured sizes. x and y are left out because positionSpans derives them
// from the box and the alignment.
void TextBaseShape::saveSpans(const Shape &shape, XmlElement &node)
{
    const auto &self = static_cast<const TextBaseShape &>(shape);
    node.removeChildren("Span");
    for (const TextSpan &s : self.m_spans) {
        XmlElement e = node.addChild("Span");
        e.writeInt("CharPos", s.charPos, 0);
        e.writeInt("CharCount", s.charCount, 0);
        e.writeFloat("Width", s.width, 0);
        e.writeFloat("Height", s.height, 0);
    }
}

void TextBaseShape::loadSpans(Shape &shape, const XmlElement &node)
{
    auto &self = static_cast<TextBaseShape &>(shape);
    self.m_spans.clear();
    for (XmlElement e : node.children("Span")) {
        TextSpan &s = self.addSpan();
        // Taken as read, with no range check; spanText clamps the values when the characters are
        // fetched.
        s.charPos = e.readInt("CharPos", 0);
        s.charCount = e.readInt("CharCount", 0);
        s.width = e.readFloat("Width", 0);
        s.height = e.readFloat("Height", 0);
    }
}

void TextBaseShape::saveToXml(XmlElement &node) const
{
    EffectShape::saveToXml(node);
    propertyTable().save(*this, node);
}

// The order matters: properties first, then the values derived from them, then textLoaded, and the
// line positions last.
void TextBaseShape::loadFromXml(const XmlElement &node)
{
    EffectShape::loadFromXml(node);
    propertyTable().load(*this, node);
    setAllCurbs(std::max(m_fontOutlineWidth * 0.5f, 0.1f));
    textLoaded();
    // Filed lines are placed without measuring, so their breaks and sizes don't depend on this
    // machine's fonts. Without them a full layout runs, which may also resize an autosized box.
    if (!m_spans.empty())
        positionSpans();
    else
        updateLayout();
    markCacheStale();
    recomputeEffectiveMargins();
}

} // namespace vellora
