#include "base/shift_state.h"
#include "fonts/font_manager.h"
#include "fonts/fonts_dat_builder.h"
#include "model/document.h"
#include "model/page.h"
#include "model/xml.h"
#include "shapes/text/placeholder.h"
#include "shapes/text/polygon_memo.h"
#include "shapes/text/text_shape.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vellora {
namespace {

struct TextShapeTest : ::testing::Test {};

// Width in mm the measuring pass gives a string in the memo's font.
float measured(MemoShape &memo, std::u16string_view text)
{
    MemoShape probe;
    probe.setFontName(memo.fontName());
    probe.setFontHeight(memo.fontHeight());
    probe.setText(std::u16string(text));
    float h = 0, w = 0;
    probe.measureRun(1, int(text.size()), h, w);
    return w;
}

std::vector<std::u16string> spanTexts(const TextBaseShape &s)
{
    std::vector<std::u16string> out;
    for (int i = 0; i < s.spanCount(); ++i)
        out.push_back(s.spanText(*s.span(i)));
    return out;
}

std::unique_ptr<MemoShape> wrappedMemo(std::u16string_view fitting, const std::u16string &text)
{
    auto memo = std::make_unique<MemoShape>();
    memo->setAutoSize(false);
    memo->setFontHeight(4);
    memo->setBounds(0, 0, 10, 40);
    memo->setBounds(0, 0, measured(*memo, fitting) + 0.01f, 40);
    memo->setWordWrap(true);
    memo->setText(text);
    return memo;
}

TEST_F(TextShapeTest, WordWrapBreaksAtSpacesAndHyphensAndCutsLongWords)
{
    struct Case {
        std::u16string fitting; // what just fits the width
        std::u16string text;
        std::vector<std::u16string> lines;
    };
    const Case cases[] = {
        {u"alpha beta", u"alpha beta gamma", {u"alpha beta", u"gamma"}},
        {u"well-know", u"well-known", {u"well", u"-known"}},
        {u"abc", u"abcdefgh", {u"abc", u"def", u"gh"}},
        {u"one two", u"one two\r\nthree\r\n", {u"one two", u"three"}},
    };
    for (const Case &c : cases) {
        auto memo = wrappedMemo(c.fitting, c.text);
        EXPECT_EQ(spanTexts(*memo), c.lines) << std::string(c.text.begin(), c.text.end());
    }
    auto memo = wrappedMemo(u"alpha beta", u"alpha beta gamma");
    EXPECT_EQ(memo->span(1)->charPos, 12); // the space at the break is skipped
}

TEST_F(TextShapeTest, EmptyMemoHasNoSpanAndAutoSizesToTheLetterW)
{
    MemoShape memo;
    memo.setFontHeight(5);
    memo.setText(u"x");
    memo.setText(u"");
    EXPECT_EQ(memo.spanCount(), 0);
    float h = 0, w = 0;
    memo.measureRun(0, 0, h, w);
    EXPECT_GT(w, 0);
    EXPECT_FLOAT_EQ(memo.docWidth(), w);
    EXPECT_FLOAT_EQ(memo.docHeight(), h);
}

TEST_F(TextShapeTest, ResizingAnAutoSizedLineScalesItsFont)
{
    TextShape text;
    text.setFontHeight(10);
    text.setText(u"Scaled");
    const float h = text.docHeight(), w = text.docWidth();
    ASSERT_GT(h, 0);
    text.setSize(w, h * 2);
    EXPECT_FLOAT_EQ(text.fontHeight(), 20);
    EXPECT_NEAR(text.docHeight(), 2 * h, 0.2);
    EXPECT_NEAR(text.docWidth(), 2 * w, 0.5);
}

TEST_F(TextShapeTest, AutoSizeKeepsTheEdgeTheAlignmentNames)
{
    for (const std::uint8_t align : {std::uint8_t(taRight), std::uint8_t(taCenter)}) {
        TextShape text;
        text.setText(u"Hi");
        text.setAlignment(align);
        text.setDocLeft(20);
        const float right = text.docLeft() + text.docWidth(), centre = text.docLeft() + text.docWidth() / 2;
        text.setText(u"Hello, wider world");
        if (align == taRight)
            EXPECT_NEAR(text.docLeft() + text.docWidth(), right, 1e-3);
        else
            EXPECT_NEAR(text.docLeft() + text.docWidth() / 2, centre, 1e-3);
    }
}

// Draws the shape alone at a resolution and returns the extent of its ink in mm.
DocRect inkBox(Shape &shape, double dpm)
{
    const int w = int(std::ceil(shape.docWidth() * dpm)), h = int(std::ceil(shape.docHeight() * dpm));
    Bitmap32 bitmap(w, h);
    bitmap.clear(0);
    RenderInfo info;
    info.dpm = float(dpm);
    info.exactDpm = true;
    shape.drawTo(bitmap, DocRect{0, 0, float(w / dpm), float(h / dpm)}, true, info);
    int l = w, t = h, r = -1, b = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((bitmap.pixel(x, y) >> 24) > 128)
                l = std::min(l, x), r = std::max(r, x), t = std::min(t, y), b = std::max(b, y);
    return {float(l / dpm), float(t / dpm), float((r + 1) / dpm), float((b + 1) / dpm)};
}

TEST_F(TextShapeTest, StoredSpansKeepTheirBreaksAtEveryResolution)
{
    auto memo = wrappedMemo(u"alpha beta", u"alpha beta gamma delta");
    XmlDocument xml = XmlDocument::withRoot("Shape");
    XmlElement root = xml.root();
    memo->saveToXml(root);
    // A document from another machine: its stored breaks differ from what this one measures.
    root.removeChildren("Span");
    for (auto [pos, count] : {std::pair{1, 5}, std::pair{7, 10}, std::pair{18, 5}}) {
        XmlElement s = root.addChild("Span");
        s.writeInt("CharPos", pos, 0);
        s.writeInt("CharCount", count, 0);
        s.writeFloat("Width", measured(*memo, u"beta gamma"), 0);
        s.writeFloat("Height", memo->span(0)->height, 0);
    }
    MemoShape loaded;
    loaded.loadFromXml(root);
    const std::vector<std::u16string> breaks{u"alpha", u"beta gamma", u"delta"};
    EXPECT_EQ(spanTexts(loaded), breaks);
    const DocRect at150 = inkBox(loaded, 150 / 25.4), at600 = inkBox(loaded, 600 / 25.4);
    EXPECT_EQ(spanTexts(loaded), breaks);
    EXPECT_NEAR(at150.top, at600.top, 0.3);
    EXPECT_NEAR(at150.bottom, at600.bottom, 0.3);
    EXPECT_NEAR(at150.right, at600.right, 0.4);
    EXPECT_GT(at600.bottom - at600.top, 2.5 * loaded.linePitch()); // three lines of ink
}

TEST_F(TextShapeTest, DrawingFillsTheFontColourAsAnAlphaMask)
{
    TextShape text;
    text.setFontHeight(8);
    text.setFontColor(rgbColor(200, 30, 10));
    text.setText(u"Ink");
    const double dpm = 10;
    Bitmap32 bitmap(int(text.docWidth() * dpm) + 2, int(text.docHeight() * dpm) + 2);
    bitmap.clear(0);
    RenderInfo info;
    info.dpm = float(dpm);
    text.drawTo(bitmap, DocRect{0, 0, float(bitmap.width() / dpm), float(bitmap.height() / dpm)}, true, info);
    int opaque = 0;
    for (int y = 0; y < bitmap.height(); ++y)
        for (int x = 0; x < bitmap.width(); ++x)
            if ((bitmap.pixel(x, y) >> 24) == 255) {
                ++opaque;
                EXPECT_EQ(bitmap.pixel(x, y) & 0xFFFFFF, 0xC81E0Au);
            }
    EXPECT_GT(opaque, 20);
}

TEST_F(TextShapeTest, XmlRoundTripsEveryKind)
{
    Document doc;
    std::vector<std::unique_ptr<TextBaseShape>> shapes;
    shapes.push_back(std::make_unique<TextShape>());
    shapes.push_back(std::make_unique<MemoShape>());
    shapes.push_back(std::make_unique<PolygonMemo>());
    for (auto &owned : shapes) {
        TextBaseShape &s = *owned;
        doc.addShape(std::move(owned));
        s.setFontName("Times New Roman");
        s.setFontStyle(fsBold | fsUnderline);
        s.setFontHeight(3.5f);
        s.setFontColor(rgbColor(10, 20, 30));
        s.setCharacterSpacing(0.05f);
        s.setFontUseOutline(true);
        s.setFontOutlineWidth(0.4f);
        s.setText(u"Caf\u00e9 \u0644\u0627\r\nline two");
        const std::string first = s.saveToString();
        auto copy = s.clone();
        EXPECT_EQ(copy->className(), s.className());
        EXPECT_EQ(copy->saveToString(), first) << s.className();
        const auto &t = dynamic_cast<const TextBaseShape &>(*copy);
        EXPECT_EQ(t.text(), s.text());
        EXPECT_EQ(t.fontStyle(), fsBold | fsUnderline);
        EXPECT_EQ(t.spanCount(), s.spanCount());
    }
}

TEST_F(TextShapeTest, PolygonMemoDrawsGlyphOutlinesWithAnOutline)
{
    Document doc;
    auto owned = std::make_unique<PolygonMemo>();
    PolygonMemo &memo = *owned;
    doc.addShape(std::move(owned));
    memo.setFontHeight(8);
    memo.setFontColor(rgbColor(0, 0, 255));
    memo.setFontOutlineColor(rgbColor(255, 0, 0));
    memo.setFontOutlineWidth(0.8f);
    memo.setFontUseOutline(true);
    memo.setText(u"OK");
    ASSERT_NE(memo.font(), nullptr);
    EXPECT_GT(memo.docWidth(), 5);
    const double dpm = 10;
    Bitmap32 bitmap(int(memo.docWidth() * dpm) + 10, int(memo.docHeight() * dpm) + 10);
    bitmap.clear(0);
    RenderInfo info;
    info.dpm = float(dpm);
    memo.drawTo(bitmap, DocRect{-0.5f, -0.5f, float(bitmap.width() / dpm) - 0.5f, float(bitmap.height() / dpm) - 0.5f},
                true, info);
    int blue = 0, red = 0;
    for (int y = 0; y < bitmap.height(); ++y)
        for (int x = 0; x < bitmap.width(); ++x) {
            const Color32 p = bitmap.pixel(x, y);
            blue += p == 0xFF0000FF;
            red += p == 0xFFFF0000;
        }
    EXPECT_GT(blue, 10);
    EXPECT_GT(red, 10);
}

TEST_F(TextShapeTest, PolygonMemoReadWithoutADocumentPlacesItsLinesWhenItJoinsOne)
{
    Document doc;
    auto owned = std::make_unique<PolygonMemo>();
    PolygonMemo &memo = *owned;
    doc.addShape(std::move(owned));
    memo.setText(u"first\r\nsecond");
    ASSERT_EQ(memo.spanCount(), 2);
    const float secondTop = memo.span(1)->y;
    ASSERT_GT(secondTop, 0);

    std::unique_ptr<Shape> copy = memo.clone(); // read without a document: no font yet
    auto &loose = dynamic_cast<PolygonMemo &>(*copy);
    EXPECT_EQ(loose.font(), nullptr);
    Document other;
    other.addShape(std::move(copy));
    ASSERT_NE(loose.font(), nullptr);
    EXPECT_FLOAT_EQ(loose.span(1)->y, secondTop);
}

// An embedded font's metrics come from the document file and may be anything its
// 32-bit fields hold; the line pitch is their sum scaled, never a wrapped integer.
TEST_F(TextShapeTest, PolygonMemoLinePitchTakesEmbeddedMetricsOfAnySize)
{
    const std::int32_t big = 1 << 30;
    for (const auto &[ascent, descent] : {std::pair{big, big}, std::pair{-big, -big - 1}, std::pair{800, 200}}) {
        Document doc;
        test::FontSpec font;
        font.nameBytes = "Embedded";
        font.ascent = ascent;
        font.descent = descent;
        // Every letter the memo measures is embedded, so no typeface of this machine
        // stands in and brings its own metrics.
        test::GlyphSpec w;
        w.code = u'W';
        w.advance = 900;
        font.glyphs.push_back(w);
        doc.fontManager()->loadFromBytes(test::fontsDat({font}));
        auto owned = std::make_unique<PolygonMemo>();
        PolygonMemo &memo = *owned;
        doc.addShape(std::move(owned));
        memo.setFontHeight(10);
        memo.setFontName("Embedded");
        ASSERT_NE(memo.font(), nullptr);
        ASSERT_EQ(memo.font()->ascent(), ascent);
        EXPECT_FLOAT_EQ(memo.linePitch(), float((double(ascent) + descent) * 10 / 1000)) << ascent;
    }
}

TEST_F(TextShapeTest, FontsLeaveTheCacheWithTheLastMemoHoldingThem)
{
    Document doc;
    for (const char *face : {"Arial", "Times New Roman", "Arial"}) {
        auto memo = std::make_unique<PolygonMemo>();
        memo->setFontName(face);
        memo->setText(u"x");
        doc.addShape(std::move(memo));
    }
    auto names = [&] {
        std::vector<std::string> out;
        for (const auto &f : doc.fontManager()->fonts())
            out.push_back(f->name() + "/" + std::to_string(f->usageCount()));
        return out;
    };
    EXPECT_EQ(names(), (std::vector<std::string>{"Arial/2", "Times New Roman/1"}));
    doc.deleteShapeAt(1);
    EXPECT_EQ(names(), (std::vector<std::string>{"Arial/2"}));
    dynamic_cast<PolygonMemo &>(*doc.shape(0)).setFontName("Times New Roman");
    EXPECT_EQ(names(), (std::vector<std::string>{"Arial/1", "Times New Roman/1"}));
}

TEST_F(TextShapeTest, EditingByKeysWithEscapeAndTab)
{
    Document doc;
    MemoryClipboard clipboard;
    doc.setClipboard(&clipboard);
    auto owned = std::make_unique<TextShape>();
    TextShape &text = *owned;
    doc.addShape(std::move(owned));
    text.setText(u"Before");

    doc.startEdit(text);
    ASSERT_TRUE(text.isEditing());
    EXPECT_EQ(text.selectionLength(), 6); // everything selected
    for (char32_t c : U"New")
        if (c)
            doc.editKeyPress(c);
    EXPECT_EQ(text.text(), u"New");
    doc.editKeyDown(kKeyEscape, 0);
    EXPECT_FALSE(text.isEditing());
    EXPECT_EQ(doc.editedShape(), nullptr);
    EXPECT_EQ(text.text(), u"Before");

    doc.startEdit(text);
    doc.editKeyDown(kKeyEnd, 0);
    doc.editKeyDown(kKeyLeft, ssShift);
    doc.editKeyDown(kKeyLeft, ssShift);
    EXPECT_EQ(text.selectionLength(), 2);
    doc.editKeyPress(3); // Ctrl+C
    EXPECT_EQ(clipboard.text(), "re");
    doc.editKeyDown(kKeyDelete, 0);
    doc.editKeyDown(kKeyTab, 0);
    EXPECT_FALSE(text.isEditing());
    EXPECT_EQ(text.text(), u"Befo");
}

TEST_F(TextShapeTest, MemoEditingTakesEnterAndMovesAcrossLines)
{
    Document doc;
    auto owned = std::make_unique<MemoShape>();
    MemoShape &memo = *owned;
    doc.addShape(std::move(owned));
    memo.setText(u"abc\r\nabcdef");
    doc.startEdit(memo);
    doc.editKeyDown(kKeyHome, 0); // caret at the end (line 2) → start of line 2
    EXPECT_EQ(memo.caretPosition(), 5);
    doc.editKeyDown(kKeyRight, 0);
    doc.editKeyDown(kKeyRight, 0);
    doc.editKeyDown(kKeyUp, 0); // same x on line 1
    EXPECT_EQ(memo.caretPosition(), 2);
    doc.editKeyDown(kKeyReturn, 0);
    EXPECT_TRUE(memo.isEditing());
    EXPECT_EQ(memo.text(), u"ab\r\nc\r\nabcdef");
    EXPECT_EQ(memo.spanCount(), 3);
    doc.editKeyDown(kKeyF2, 0);
    EXPECT_FALSE(memo.isEditing());
    EXPECT_EQ(memo.text(), u"ab\r\nc\r\nabcdef");
}

TEST_F(TextShapeTest, PlaceholderShowsWhileTheTextIsEmpty)
{
    PlaceHolder holder;
    EXPECT_FLOAT_EQ(holder.docWidth(), 40);
    EXPECT_FLOAT_EQ(holder.docHeight(), 30);
    ASSERT_EQ(holder.childCount(), 2);
    const Shape &box = *holder.child(1);
    EXPECT_FLOAT_EQ(box.docLeft(), 2);
    EXPECT_FLOAT_EQ(box.docTop(), 2);
    EXPECT_FLOAT_EQ(box.docWidth(), 36);
    EXPECT_FLOAT_EQ(box.docHeight(), 26);
    EXPECT_EQ(dynamic_cast<const MemoShape &>(box).text(), u"Place image here");

    TextShape text;
    text.addPlaceholder(std::make_unique<PlaceHolder>());
    text.setText(u"words");
    EXPECT_FALSE(text.child(0)->isVisible());
    text.setText(u"");
    EXPECT_TRUE(text.child(0)->isVisible());
}

} // namespace
} // namespace vellora
