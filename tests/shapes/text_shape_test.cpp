/*
 * Checks the single-line, memo, polygon memo and placeholder shapes: line breaking, auto-sizing,
 * drawing, filing, editing by keys and the fitting of a font to a box. Most tests set text and
 * font on a shape, which lays it out into spans, and then read back the spans, the box in mm or
 * the drawn pixels. Span positions count characters from 1, while caret positions count from 0.
 * Where a test needs the document's fonts or editing, it adds the shape to a document first and
 * keeps working through a reference, since the document then owns the shape.
 */
#include "base/shift_state.h"
#include "fonts/font_lookup.h"
#include "fonts/font_manager.h"
#include "fonts/fonts_dat_builder.h"
#include "fonts/pixel_font.h"
#include "model/document.h"
#include "model/page.h"
#include "model/xml.h"
#include "shapes/text/caret_map.h"
#include "shapes/text/placeholder.h"
#include "shapes/text/polygon_memo.h"
#include "shapes/text/text_shape.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>

namespace vellora {
namespace {

// An empty fixture: no state passes between tests, and each one builds its own shapes and
// documents.
struct TextShapeTest : ::testing::Test {};

// Width in mm the measuring pass gives a string in the memo's font.
float measured(MemoShape &memo, std::u16string_view text)
{
    // Measuring on a separate shape leaves the memo's own text and layout alone. Just the font
    // name and height are carried over, so a memo with a style or character spacing would not get
    // its true width from here.
    MemoShape probe;
    probe.setFontName(memo.fontName());
    probe.setFontHeight(memo.fontHeight());
    probe.setText(std::u16string(text));
    float h = 0, w = 0;
    // The run is given as a first character, counted from 1, and a length. Height comes back
    // before width.
    probe.measureRun(1, int(text.size()), h, w);
    return w;
}

// One string per laid-out line, in order, so a test can compare the breaks as plain text.
std::vector<std::u16string> spanTexts(const TextBaseShape &s)
{
    std::vector<std::u16string> out;
    for (int i = 0; i < s.spanCount(); ++i)
        out.push_back(s.spanText(*s.span(i)));
    return out;
}

// Builds a memo just wide enough for the fitting string. The order matters: the font height is set
// before measuring because the probe copies it, and auto-size is off so the box keeps the given
// width. The 10 mm width is provisional, and the extra 0.01 mm keeps rounding from pushing the
// fitting string onto a second line.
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
    // A break at a hyphen carries the hyphen to the next line, even though "well-know" would fit
    // as a cut word. A word with no break point is cut wherever the width runs out, and a line end
    // closing the text adds no empty span.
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
    // "alpha beta" takes characters 1 to 10 and the space is 11, so the second span starts at 12.
    EXPECT_EQ(memo->span(1)->charPos, 12); // the space at the break is skipped
}

TEST_F(TextShapeTest, EmptyMemoHasNoSpanAndAutoSizesToTheLetterW)
{
    MemoShape memo;
    memo.setFontHeight(5);
    memo.setText(u"x");
    // Emptying a text that had content shows that the old span is dropped, not merely never made.
    memo.setText(u"");
    EXPECT_EQ(memo.spanCount(), 0);
    float h = 0, w = 0;
    // A run of no characters still reports a size, and the emptied memo must take exactly that
    // size so it does not collapse to nothing.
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
    // Only the height is changed, yet the width is expected to double as well: the font goes from
    // 10 to 20 mm and the line is laid out again. The tolerances below allow for the new
    // measurement not being an exact multiple.
    text.setSize(w, h * 2);
    EXPECT_FLOAT_EQ(text.fontHeight(), 20);
    EXPECT_NEAR(text.docHeight(), 2 * h, 0.2);
    EXPECT_NEAR(text.docWidth(), 2 * w, 0.5);
}

TEST_F(TextShapeTest, AutoSizeKeepsTheEdgeTheAlignmentNames)
{
    for (const TextAlignment align : {taRight, taCenter}) {
        TextShape text;
        text.setText(u"Hi");
        text.setAlignment(align);
        text.setDocLeft(20);
        // Both reference points are taken before the longer text goes in. Left-anchored growth
        // would move the right edge and the centre, so either check would then fail.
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
    // The pixel size is rounded up so no ink is cut off. The view passed to drawTo is worked back
    // from the whole pixels, which keeps the scale at exactly dpm on both axes.
    const int w = int(std::ceil(shape.docWidth() * dpm)), h = int(std::ceil(shape.docHeight() * dpm));
    Bitmap32 bitmap(w, h);
    bitmap.clear(0);
    RenderInfo info;
    info.dpm = float(dpm);
    info.exactDpm = true;
    shape.drawTo(bitmap, DocRect{0, 0, float(w / dpm), float(h / dpm)}, true, info);
    // The limits start inside out so the first inked pixel sets all four. Pixels at half opacity
    // or less are ignored, which keeps faint edge smoothing from widening the box at low
    // resolutions.
    int l = w, t = h, r = -1, b = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((bitmap.pixel(x, y) >> 24) > 128)
                l = std::min(l, x), r = std::max(r, x), t = std::min(t, y), b = std::max(b, y);
    // The 1 is added because a pixel has width: at 10 pixels per mm, a last inked column of 39
    // ends at 4.0 mm, not 3.9.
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
    // In "alpha beta gamma delta" these ranges are characters 1 to 5, 7 to 16 and 18 to 22. This
    // memo's own wrapping would put "alpha beta" on the first line, so a loader that wrapped again
    // would be noticed.
    for (auto [pos, count] : {std::pair{1, 5}, std::pair{7, 10}, std::pair{18, 5}}) {
        XmlElement s = root.addChild("Span");
        s.writeInt("CharPos", pos, 0);
        s.writeInt("CharCount", count, 0);
        // Each span gets the width of "beta gamma", the longest of the three, so the stored box
        // does not squeeze any of them.
        s.writeFloat("Width", measured(*memo, u"beta gamma"), 0);
        s.writeFloat("Height", memo->span(0)->height, 0);
    }
    MemoShape loaded;
    loaded.loadFromXml(root);
    const std::vector<std::u16string> breaks{u"alpha", u"beta gamma", u"delta"};
    EXPECT_EQ(spanTexts(loaded), breaks);
    const DocRect at150 = inkBox(loaded, 150 / 25.4), at600 = inkBox(loaded, 600 / 25.4);
    // Asked again after two drawings at different resolutions, because drawing must not lay the
    // text out anew.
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
    // Two spare pixels each way make up for the truncation to int. The view below is derived from
    // the bitmap's size, so the scale stays at 10 pixels per mm.
    Bitmap32 bitmap(int(text.docWidth() * dpm) + 2, int(text.docHeight() * dpm) + 2);
    bitmap.clear(0);
    RenderInfo info;
    info.dpm = float(dpm);
    text.drawTo(bitmap, DocRect{0, 0, float(bitmap.width() / dpm), float(bitmap.height() / dpm)}, true, info);
    int opaque = 0;
    for (int y = 0; y < bitmap.height(); ++y)
        for (int x = 0; x < bitmap.width(); ++x)
            if ((bitmap.pixel(x, y) >> 24) == 255) {
                // Only fully opaque pixels are compared, as glyph edges have partial alpha. The
                // colour 200, 30, 10 is C8, 1E, 0A in hex.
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
        // The move leaves a null pointer in the vector, so the shape is reached through s from
        // here on. It joins the document before its properties are set, because a polygon memo has
        // no font without one.
        doc.addShape(std::move(owned));
        s.setFontName("Times New Roman");
        s.setFontStyle(fsBold | fsUnderline);
        s.setFontHeight(3.5f);
        s.setFontColor(rgbColor(10, 20, 30));
        s.setCharacterSpacing(0.05f);
        s.setFontUseOutline(true);
        s.setFontOutlineWidth(0.4f);
        // Accented and right-to-left letters and a line end in one text check that the filing
        // keeps characters beyond ASCII and the break itself.
        s.setText(u"Caf\u00e9 \u0644\u0627\r\nline two");
        const std::string first = s.saveToString();
        // The copy belongs to no document, yet it must file to the same string and have the same
        // number of spans.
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
    // The view begins 0.5 mm up and left of the box, which is 5 of the 10 extra pixels at this
    // scale. That leaves a margin on every side for outline drawn beyond the box.
    memo.drawTo(bitmap, DocRect{-0.5f, -0.5f, float(bitmap.width() / dpm) - 0.5f, float(bitmap.height() / dpm) - 0.5f},
                true, info);
    int blue = 0, red = 0;
    for (int y = 0; y < bitmap.height(); ++y)
        for (int x = 0; x < bitmap.width(); ++x) {
            const Color32 p = bitmap.pixel(x, y);
            // Counts exact opaque matches only, so pixels blended between fill, outline and
            // background add to neither total.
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
    // The second line's top depends on the font's line pitch. This value from the original is what
    // the copy must reach once it has a font.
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
    // The first pair sums to 2^31, one more than a 32-bit integer holds, and the second to -2^31 -
    // 1, one below its range. The plain pair gives (800 + 200) x 10 / 1000 = 10 mm.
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
        // The font is loaded before the memo asks for it by name. The ascent check further down
        // confirms that the embedded font was the one found.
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
    // Lists the fonts in the manager's order with their usage counts, so one comparison covers
    // sharing, removal and order.
    auto names = [&] {
        std::vector<std::string> out;
        for (const auto &f : doc.fontManager()->fonts())
            out.push_back(f->name() + "/" + std::to_string(f->usageCount()));
        return out;
    };
    EXPECT_EQ(names(), (std::vector<std::string>{"Arial/2", "Times New Roman/1"}));
    doc.deleteShapeAt(1);
    EXPECT_EQ(names(), (std::vector<std::string>{"Arial/2"}));
    // Changing the face releases one use of Arial and takes up Times New Roman again, which had
    // left the cache with the deleted memo.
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
    // Escape gives back the text from when editing started, undoing the typed replacement as a
    // whole.
    doc.editKeyDown(kKeyEscape, 0);
    EXPECT_FALSE(text.isEditing());
    EXPECT_EQ(doc.editedShape(), nullptr);
    EXPECT_EQ(text.text(), u"Before");

    doc.startEdit(text);
    doc.editKeyDown(kKeyEnd, 0);
    // End drops the initial full selection, and each Shift+Left then extends from the end of the
    // text, which selects "re".
    doc.editKeyDown(kKeyLeft, ssShift);
    doc.editKeyDown(kKeyLeft, ssShift);
    EXPECT_EQ(text.selectionLength(), 2);
    doc.editKeyPress(3); // Ctrl+C
    EXPECT_EQ(clipboard.text(), "re");
    doc.editKeyDown(kKeyDelete, 0);
    // Tab also ends the editing but, unlike Escape, keeps the change: "Before" without "re".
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

// How text output fits a line into its box, one pixel per step and nothing skipped: the
// reference every faster fit has to land on. Heights above kMaxFitHeight fit nothing.
// A line never ends up overflowing its box unless even the smallest height does.
int walkFontFit(PixelFont &font, std::u16string_view text, double bw, double bh)
{
    // Heights past the ceiling report an extent no box can hold, without touching the font. This
    // is also what stops the growing loop in a box larger than any line.
    auto measure = [&](int h) {
        if (std::abs(h) > kMaxFitHeight)
            return TextExtent{INT_MAX, INT_MAX};
        font.setHeight(h);
        return font.extent(text);
    };
    int h = font.height();
    TextExtent e = measure(h);
    // The comparisons are strict, so a line that touches its box on one side and does not overflow
    // on the other takes neither branch and keeps its starting height, sign included.
    if (e.cx > bw || e.cy > bh) {
        while (std::abs(h) > 0 && (bw < e.cx || bh < e.cy)) {
            // Moves one pixel closer to zero and always yields a character height, which is
            // negative: 12 becomes -11, then -10. From 1 or -1 it gives 0, which ends the loop.
            h = 1 - std::abs(h);
            e = measure(h);
        }
    } else if (e.cx < bw && e.cy < bh) {
        while (bw > e.cx && bh > e.cy) {
            h = -(std::abs(h) + 1);
            e = measure(h);
        }
        // Undoes the last growing step, the one that touched or overflowed: -13 becomes -12. Past
        // the ceiling it lands on -kMaxFitHeight.
        h = 1 - std::abs(h);
        // The step back can land on a height never measured (a character height from a
        // cell-height start); where that overflows, shrink on rather than draw clipped.
        e = measure(h);
        while (std::abs(h) > 0 && (bw < e.cx || bh < e.cy)) {
            h = 1 - std::abs(h);
            e = measure(h);
        }
    }
    return h;
}

TEST_F(TextShapeTest, FontFitLandsWhereTheOnePixelWalkStops)
{
    struct Face {
        const char *name;
        std::uint8_t style;
    };
    const Face faces[] = {{"Liberation Sans", 0}, {"Liberation Serif", fsItalic}, {"DejaVu Sans", fsBold}};
    const std::u16string texts[] = {
        u"W", u"Hi", u"Amelia Hartwell",
        u"Tel +44 117 496 0321 \u00b7 www.northwind.example \u00b7 Senior Product Designer, Bristol",
        u"\u0645\u0631\u062d\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645"};
    const double dpis[] = {72, 150, 300, 600, 1200};
    const float fontHeights[] = {0.2f, 3.5f, 12, 40}; // mm
    // Boxes in mm, from below a pixel to far beyond any line, wide and flat or narrow and tall.
    const std::pair<float, float> boxes[] = {{0, 0},   {0.05f, 0.05f}, {2, 1},    {20, 4},
                                             {60, 12}, {6, 30},        {250, 40}, {1000, 1000}};
    // Every way a walk can end must turn up, or the table proves less than it seems to.
    int shrunkToNothing = 0, shrunk = 0, grown = 0, grownToCeiling = 0, kept = 0, steppedBackTooFar = 0;
    for (const Face &face : faces) {
        {
            // The lock is held for the lookup alone and released at the end of this block, before
            // any font is set up.
            std::lock_guard lock(fontLibraryMutex());
            const FontMatch match = lookupFont(face.name, face.style);
            ASSERT_EQ(match.family, face.name); // the table means these faces, not a substitute
        }
        PixelFont font;
        font.setFont(face.name, face.style, -10);
        for (const std::u16string &text : texts) {
            for (const float fontHeight : fontHeights) {
                TextShape laidOut; // the box a layout stores for this line
                laidOut.setFontName(face.name);
                laidOut.setFontStyle(face.style);
                laidOut.setFontHeight(fontHeight);
                laidOut.setText(text);
                ASSERT_EQ(laidOut.spanCount(), 1);
                for (const double dpi : dpis) {
                    const double dpm = dpi / 25.4;
                    // Even the smallest case stays above zero: 0.2 mm at 72 DPI is 0.57 pixels and
                    // rounds to 1. The upper clamp keeps large sizes at high resolutions within
                    // what the fit accepts.
                    const int h0 = std::clamp(int(std::lround(fontHeight * dpm)), 0, kMaxFitHeight);
                    font.setHeight(h0);
                    const TextExtent atStart = font.extent(text);
                    std::vector<std::pair<double, double>> pixelBoxes{
                        {laidOut.span(0)->width * dpm, laidOut.span(0)->height * dpm},
                        {atStart.cx, atStart.cy}, // touching the start's extent: the height stays
                        {atStart.cx + 0.5, atStart.cy + 40.0},
                    };
                    for (auto [w, h] : boxes)
                        pixelBoxes.emplace_back(w * dpm, h * dpm);
                    // Drawing starts at a cell height, the caret at a character height.
                    for (const int start : {h0, -h0}) {
                        for (auto [bw, bh] : pixelBoxes) {
                            font.setHeight(start);
                            const TextExtent first = font.extent(text);
                            const int walked = walkFontFit(font, text, bw, bh);
                            font.setHeight(walked);
                            const TextExtent there = font.extent(text);
                            // The walk has moved the font, and both fits start from its current
                            // height, so it is put back to give them the same start.
                            font.setHeight(start);
                            const TextExtent fitted = fitFontToBox(font, text, bw, bh);
                            // The fast fit must leave the font set to the final height as well as
                            // return the extent there.
                            ASSERT_EQ(font.height(), walked)
                                << face.name << " '" << std::string(text.begin(), text.end()) << "' " << fontHeight
                                << " mm at " << dpi << " DPI from " << start << ", box " << bw << " x " << bh;
                            ASSERT_EQ(fitted.cx, there.cx);
                            ASSERT_EQ(fitted.cy, there.cy);
                            // Height 0 means that no height fitted, so only then may the text
                            // exceed its box.
                            if (walked != 0) {
                                ASSERT_LE(there.cx, bw) << "drawn clipped";
                                ASSERT_LE(there.cy, bh) << "drawn clipped";
                            }
                            // After growing from a cell height of 12, the step back gives at least
                            // -12. A result such as -11 shows that -12 overflowed and the walk had
                            // to shrink further.
                            if (start > 0 && first.cx < bw && first.cy < bh && -walked < start)
                                ++steppedBackTooFar; // the step back overflowed and shrank on
                            if (first.cx > bw || first.cy > bh)
                                ++(walked == 0 ? shrunkToNothing : shrunk);
                            else if (first.cx < bw && first.cy < bh)
                                ++(walked == -kMaxFitHeight ? grownToCeiling : grown);
                            else
                                ++kept;
                        }
                    }
                }
            }
        }
    }
    EXPECT_GT(shrunkToNothing, 0);
    EXPECT_GT(shrunk, 0);
    EXPECT_GT(grown, 0);
    EXPECT_GT(grownToCeiling, 0);
    EXPECT_GT(kept, 0);
    EXPECT_GT(steppedBackTooFar, 0);
}

TEST_F(TextShapeTest, CaretFitStartsFromACharacterHeight)
{
    Document doc;
    auto owned = std::make_unique<MemoShape>();
    MemoShape &memo = *owned;
    doc.addShape(std::move(owned));
    memo.setFontName("Liberation Serif");
    memo.setFontStyle(fsBold);
    memo.setFontHeight(5.2f);
    memo.setText(u"Amelia Hartwell\r\nSenior Product Designer\r\nTel +44 117 496 0321");
    ASSERT_EQ(memo.spanCount(), 3);
    memo.computeCharPositions();

    const double dpm = doc.screenDpm();
    const int h0 = int(std::lround(memo.fontHeight() * dpm));
    PixelFont font;
    font.setFont(memo.fontName(), memo.fontStyle(), -h0);
    // One font object serves the lines in turn and is not reset between them, so each line's fit
    // begins at the height the previous one ended with.
    for (int i = 0; i < memo.spanCount(); ++i) {
        const TextSpan &span = *memo.span(i);
        const std::u16string text = memo.spanText(span);
        const double bw = span.width * dpm, bh = span.height * dpm;
        const int walked = walkFontFit(font, text, bw, bh); // from where the previous line ended
        font.setHeight(walked);
        const std::vector<int> px = font.caretPositions(text);
        // A line of n characters has n + 1 caret stops, hence the <=. The span's first character
        // is counted from 1 and the boundaries from 0, and the pixel offsets are divided by dpm to
        // get mm.
        for (int k = 0; k <= span.charCount; ++k)
            EXPECT_NEAR(memo.caretMap().boundary(span.charPos - 1 + k).x, span.x + px[std::size_t(k)] / dpm, 1e-9)
                << "line " << i << " boundary " << k;
    }
}

TEST_F(TextShapeTest, PlaceholderShowsWhileTheTextIsEmpty)
{
    PlaceHolder holder;
    EXPECT_FLOAT_EQ(holder.docWidth(), 40);
    EXPECT_FLOAT_EQ(holder.docHeight(), 30);
    ASSERT_EQ(holder.childCount(), 2);
    const Shape &box = *holder.child(1);
    // The inner text is inset 2 mm on each side, so it measures 40 - 4 = 36 by 30 - 4 = 26 mm.
    EXPECT_FLOAT_EQ(box.docLeft(), 2);
    EXPECT_FLOAT_EQ(box.docTop(), 2);
    EXPECT_FLOAT_EQ(box.docWidth(), 36);
    EXPECT_FLOAT_EQ(box.docHeight(), 26);
    EXPECT_EQ(dynamic_cast<const MemoShape &>(box).text(), u"Place image here");

    TextShape text;
    // The text shape takes ownership of the placeholder, which becomes its first child. Its
    // visibility then follows each change of text, in both directions.
    text.addPlaceholder(std::make_unique<PlaceHolder>());
    text.setText(u"words");
    EXPECT_FALSE(text.child(0)->isVisible());
    text.setText(u"");
    EXPECT_TRUE(text.child(0)->isVisible());
}

} // namespace
} // namespace vellora
