/*
 * Works out how many cards fit on a paper and where each one goes, then fills a preview page with
 * copies of a card page at those places. buildSheet drives it: computeSheetGrid takes the paper
 * from sheetSize and returns the grid, a template child is prepared once and copied to each grid
 * position, and cardCutMarks supplies the front's marks. The row-by-row order of SheetGrid::cards
 * ties the parts together: index n - 1 is card n in the enabled map, in the mark calls and in the
 * name "crx" + n, by which setCardEnabled finds a copy later.
 */
#include "print/sheet_layout.h"

#include "print/duplex.h"

#include "effects/color_effects.h"
#include "effects/gradient_effect.h"
#include "effects/shadow_frame_effects.h"
#include "model/document.h"
#include "model/page.h"
#include "shapes/lines/line_shape.h"
#include "shapes/polygon_shape.h"
#include "shapes/polygon_shape_kinds.h"
#include "shapes/text/polygon_text.h"
#include "shapes/text/text_base_shape.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vellora::print {

namespace {

// Written with one decimal and read back, as the sheet size box shows it.
float tenthOfMm(float value)
{
    // The buffer is ample because sheetSize has already rejected sides above 10000, so the longest
    // text is "10000.0". For example 215.94 becomes "215.9" and then the float 215.9.
    char text[32];
    std::snprintf(text, sizeof text, "%3.1f", double(value));
    return std::strtof(text, nullptr);
}

// int((a) / (b)), at least 1; a divisor of no size gives one column or row.
int fitCount(double space, double step)
{
    // Written as a negated test so that NaN also ends here, as it does in the test on n below.
    if (!(step > 0))
        return 1;
    const double n = std::floor(space / step);
    if (!(n >= 1))
        return 1;
    // Capped before the cast, since converting a double beyond the range of int is undefined.
    return n > 10000 ? 10000 : int(n);
}

template <class F>
void forEachShape(Shape &parent, F f)
{
    // Visits a shape before its children, and never the starting parent itself. Each level of
    // recursion gets its own copy of f, so a callback that gathers results must capture them by
    // reference, as those in buildSheet do.
    for (int i = 0; i < parent.childCount(); ++i) {
        Shape &s = *parent.child(i);
        f(s);
        forEachShape(s, f);
    }
}

bool isNumberText(const Shape &shape)
{
    const auto *text = dynamic_cast<const PolygonText *>(&shape);
    return text && text->text() == kNumberText;
}

// The colour a shape's cached raster is cleared to: its edge colour, so that the
// resampled border of the raster blends into the shape rather than into black.
Color edgeColor(const Shape &shape, Color pageColor)
{
    // Tested first, so a shape with a gradient, which has no single edge colour, gets the page
    // colour even when it is also a text or a polygon.
    if (const auto *effects = dynamic_cast<const EffectShape *>(&shape);
        effects && effects->findEffect<GradientEffect>())
        return pageColor;
    if (const auto *text = dynamic_cast<const TextBaseShape *>(&shape))
        return text->fontUseOutline() ? text->fontOutlineColor() : text->fontColor();
    if (const auto *polygon = dynamic_cast<const PolygonShape *>(&shape))
        return polygon->useOutline() ? polygon->outlineColor() : polygon->fillColor();
    return pageColor;
}

std::string cardName(int number) { return "crx" + std::to_string(number); }

} // namespace

const std::vector<PaperSize> &paperSizes()
{
    static const std::vector<PaperSize> sizes = {
        {"A3", 297, 420}, {"A4", 210, 297}, {"A5", 148, 210}, {"Letter", 215.9f, 279.4f}, {"SRA3", 320, 450}};
    return sizes;
}

SheetSize sheetSize(const PaperLayout &layout)
{
    float w = 0, h = 0;
    if (layout.paper == "Single" || layout.paper == "unknown") {
        w = float(layout.paperWidth);
        h = float(layout.paperHeight);
    } else {
        bool found = false;
        for (const PaperSize &p : paperSizes())
            if (p.name == layout.paper) {
                w = p.width;
                h = p.height;
                found = true;
            }
        if (!found)
            throw PaperError("Unknown paper \"" + layout.paper + "\" in layout \"" + layout.name + "\"");
    }
    // Checked before the exchange and the rounding, so both work on finite sides above 0 and up to
    // 10000. The negated comparisons also turn away NaN.
    if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h) || w > 10000 || h > 10000)
        throw PaperError("The paper of layout \"" + layout.name + "\" has no usable size");
    if (layout.landscape)
        std::swap(w, h);
    return {tenthOfMm(w), tenthOfMm(h)};
}

SheetGrid computeSheetGrid(const PaperLayout &layout, int side, float width, float height, float bleed)
{
    SheetGrid g;
    g.paper = sheetSize(layout);
    g.cardWidth = width;
    g.cardHeight = height;
    g.bleed = bleed;
    const double b = bleed, W = width, H = height, PW = g.paper.width, PH = g.paper.height;
    const double ML = double(side == 0 ? layout.marginLeft : layout.backLeft) / kPaperUnitsPerMm;
    const double MT = double(side == 0 ? layout.marginTop : layout.backTop) / kPaperUnitsPerMm;
    const double GXm = double(layout.gapX) / kPaperUnitsPerMm, GYm = double(layout.gapY) / kPaperUnitsPerMm;

    // Trimmed cards keep the gap between them; without a gap the bleeds overlap instead.
    double gx = GXm - 2 * b, gy = GYm - 2 * b, o = 0;
    if (b > 0 && layout.gapX == 0) {
        gx = 0;
        o = b;
    }
    if (b > 0 && layout.gapY == 0) {
        gy = 0;
        o = b;
    }
    // n cards take n steps less one gap, so adding gx to the space makes the division exact. The 2
    // * b makes the trimmed size count, not the bleed: on 210 mm paper with margin 10, width 69,
    // bleed 3 and gap 5, 205 / 68 gives 3 columns. The trimmed cards end at 10 + 3 * 63 + 2 * 5 =
    // 209, while the last bleed reaches 212.
    g.columns = fitCount(PW - (ML - 2 * b) + gx, W + gx);
    g.rows = fitCount(PH - (MT - 2 * b) + gy, H + gy);
    const int cols = g.columns, rows = g.rows;
    // Every card is a page copy: a hostile card size or gap must not ask for millions.
    if (std::int64_t(cols) * rows > kMaxSheetCards)
        throw PaperError("The layout puts more than " + std::to_string(kMaxSheetCards) + " cards on a sheet");
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            g.cards.push_back(
                {float(ML + c * (W + gx) - b - (cols - 1) * o), float(MT + r * (H + gy) - b - (rows - 1) * o)});
    g.marginLeft = float(ML - b - (cols - 1) * o);
    // This sum uses full card widths with full gaps, so with a bleed it is not the plain distance
    // to the paper's edge and may be negative: the example above gives 210 - 227 = -17.
    // cardCutMarks takes the surplus bleeds off again, so the two formulas must change together.
    g.marginRight = float(PW - (ML + cols * W + GXm * (cols - 1) + (cols - 1) * o));
    g.marginTop = float(MT - b - (rows - 1) * o);
    g.marginBottom = float(PH - (MT + rows * H + GYm * (rows - 1) + (rows - 1) * o));
    return g;
}

CutMarks cardCutMarks(const SheetGrid &g, int cardIndex, CutMarkType type)
{
    CutMarks marks;
    if (cardIndex < 0 || cardIndex >= int(g.cards.size()))
        return marks;
    // k is the distance from the grid at which a mark stops. Each mark starts 6 mm outside, so a
    // left margin of 7 gives a line from 1 to 6, or from 1 to 9 with the negative k of type 3.
    const float k = type == CutMarkType::Type3 ? -2.0f : 1.0f;
    const float b = g.bleed, W = g.cardWidth, H = g.cardHeight;
    const DocPoint p = g.cards[std::size_t(cardIndex)];
    // Marks above and below the grid belong to a column, so only the cards of the last row give
    // them: indexes 6 to 8 in a grid of 3 by 3.
    if (cardIndex / g.columns == g.rows - 1) {
        const float yb = g.paper.height - g.marginBottom - 2 * g.rows * b + b;
        for (float x : {p.x + b, p.x + W - b}) {
            marks.lines.push_back({{x, g.marginTop - 6}, {x, g.marginTop - k}});
            marks.lines.push_back({{x, yb + 6}, {x, yb + k}});
        }
    }
    // The right edge of the last column, bleed included. With the margin of -17 from the example
    // in computeSheetGrid it is 210 + 17 - 18 + 3 = 212.
    const float xr = g.paper.width - g.marginRight - 2 * g.columns * b + b;
    for (float y : {p.y + b, p.y + H - b}) {
        marks.lines.push_back({{g.marginLeft - 6, y}, {g.marginLeft - k, y}});
        marks.lines.push_back({{xr + 6, y}, {xr + k, y}});
    }
    if (type == CutMarkType::Type2)
        marks.trimBoxes.push_back({p.x + b, p.y + b, p.x + W - b, p.y + H - b});
    return marks;
}

bool hasBackSide(Document &card)
{
    Page *back = card.pageCount() > 1 ? card.page(1) : nullptr;
    if (!back)
        return false;
    // The page is loaded before its children are counted, so the answer rests on its real content.
    back->ensureLoaded();
    return back->childCount() > 0;
}

std::vector<Page *> sheetCards(Page &sheet)
{
    std::vector<Page *> cards;
    for (int i = 0; i < sheet.childCount(); ++i)
        if (auto *p = dynamic_cast<Page *>(sheet.child(i)); p && p->name().starts_with("crx"))
            cards.push_back(p);
    return cards;
}

void setCardEnabled(Page &sheet, int number, bool enabled)
{
    // Compares whole names, so card 1 does not also match "crx10". A number without a card changes
    // nothing.
    const std::string name = cardName(number);
    for (Page *p : sheetCards(sheet))
        if (p->name() == name)
            p->setVisible(enabled);
}

BuiltSheet buildSheet(Document &card, Page &sheet, const PaperLayout &layout, const SheetOptions &options)
{
    Page *source = card.page(options.side);
    if (!source)
        throw DocumentError("No such page");
    source->ensureLoaded();

    BuiltSheet built;
    // A back placed behind its front starts from the front grid, hence side 0 and the front
    // margins, though the card size still comes from the back page.
    if (options.side == 1 && options.backsBehindFronts)
        built.grid = backBehindFront(computeSheetGrid(layout, 0, source->docWidth(), source->docHeight(), options.bleed),
                                     FlipEdge(options.flipEdge == 1 ? 1 : 0));
    else
        built.grid = computeSheetGrid(layout, options.side, source->docWidth(), source->docHeight(), options.bleed);
    const SheetGrid &g = built.grid;

    Document *preview = sheet.owner();
    // Held until the function returns, so neither clearing the old sheet nor adding shapes is
    // recorded as an undo step.
    UndoStack::SuspendGuard noUndo(preview ? preview->undoStack() : card.undoStack());
    sheet.clearChildren();
    sheet.setDocWidth(g.paper.width);
    sheet.setDocHeight(g.paper.height);

    // The template: the card page as a shape, read through its snapshot so that its
    // pictures land in the sheet's own container.
    const Color pageColor = source->pageColor();
    auto owned = std::make_unique<Page>();
    // The reference outlives the move below, because only the pointer changes hands. The sheet
    // owns the template from then on, and it remains a child until the end of the build, so during
    // the progress calls sheetCards finds it too.
    Page &tmpl = *owned;
    sheet.addChild(std::move(owned));
    tmpl.setName("crx");
    tmpl.loadFromString(source->saveToString());
    if (tmpl.isDefaultPage())
        tmpl.setPageColor(pageColor);
    int running = 0;
    bool numbered = false;
    forEachShape(tmpl, [&](Shape &s) {
        if (s.name() == "obwdnow")
            s.setVisible(false);
        if (auto *effects = dynamic_cast<EffectShape *>(&s)) {
            // The kinds are noted first and the frames added afterwards, so the loop over the
            // effects does not run into the frames it causes. Each shadow gets one frame.
            std::vector<bool> shadows;
            for (int i = 0; i < effects->effectCount(); ++i) {
                Effect *e = effects->effect(i);
                if (dynamic_cast<CMYKEffect *>(e))
                    e->setEnabled(false);
                shadows.push_back(dynamic_cast<ShadowEffect *>(e) != nullptr);
            }
            // A disabled frame still reserves its margins: the shadow gets room in the raster.
            for (bool shadow : shadows)
                if (shadow)
                    effects->addEffectOfClass("TdtpFrameEffect", false);
        }
        if (isNumberText(s)) {
            numbered = true;
            const std::optional<int> start = options.askStartNumber ? options.askStartNumber() : std::nullopt;
            // One below the first number, because the card loop counts up before it prints: an
            // answer of 5 gives 4 here, firstNumber 5 and "5" on card 1. With several number texts
            // the last answer counts.
            running = start.value_or(1) - 1;
        }
    });
    tmpl.setAllowSelect(false);
    built.firstNumber = numbered ? running + 1 : 0;

    const int total = int(g.cards.size());
    for (int n = 1; n <= total; ++n) {
        // Counts switched-off cards as well, so showing or hiding a card later leaves the numbers
        // of the others right.
        ++running;
        const DocPoint at = g.cards[std::size_t(n - 1)];
        // Moved before the snapshot is taken, so that the copy is read in at its own place.
        tmpl.setPosition(at.x, at.y);
        auto copy = std::make_unique<Page>();
        Page &c = *copy;
        sheet.addChild(std::move(copy));
        c.loadFromString(tmpl.saveToString());
        c.setName(cardName(n));
        c.setAllowSelect(false);
        // With an enabled map of {true, false}, card 2 is hidden and card 3 onwards is shown. A
        // hidden card is still built, so setCardEnabled can bring it back without a new build.
        c.setVisible(std::size_t(n - 1) >= options.enabled.size() || options.enabled[std::size_t(n - 1)]);
        c.setForceCache(true);
        forEachShape(c, [&](Shape &s) {
            s.setCacheColor(edgeColor(s, pageColor));
            // The template keeps its "0000", so the test finds the text afresh in each copy. It
            // has also proved the type for the cast below.
            if (isNumberText(s))
                static_cast<PolygonText &>(s).setText(std::u16string(u"") + [&] {
                    const std::string digits = std::to_string(running);
                    return std::u16string(digits.begin(), digits.end());
                }());
        });
        c.setCacheColor(rgbColor(255, 255, 255));
        if (options.side == 0 && options.cutMarks) {
            const CutMarks marks = cardCutMarks(g, n - 1, options.markType);
            for (const MarkLine &m : marks.lines) {
                auto line = std::make_unique<LineShape>();
                LineShape &l = *line;
                sheet.addChild(std::move(line));
                l.setPoint(0, m.from);
                l.setPoint(1, m.to);
                l.setLineWidth(kCutMarkWidth);
                l.setFillColor(options.markColor);
                l.setAllowSelect(false);
            }
            for (const DocRect &r : marks.trimBoxes) {
                auto rect = std::make_unique<RectangleShape>();
                RectangleShape &t = *rect;
                sheet.addChild(std::move(rect));
                t.setBounds(r.left, r.top, r.width(), r.height());
                t.setUseFill(false);
                t.setUseOutline(true);
                t.setOutlineWidth(kCutMarkWidth);
                t.setOutlineColor(options.markColor);
                t.setAllowSelect(false);
            }
        }
        if (options.progress && !options.progress(n, total)) {
            // Cards placed so far stay on the sheet, and leaving the loop by break still lets the
            // template be removed below.
            built.complete = false;
            break;
        }
    }
    // Only now, since each copy was read from the template. Left in place, it would be output as
    // one more card.
    sheet.deleteChild(sheet.indexOfChild(&tmpl));
    return built;
}

} // namespace vellora::print
