/*
 * Turns a built sheet page into output, either one bitmap or a page of a PDF. captureSheet comes
 * first: it walks the sheet's children, renders each distinct card once through renderCard and
 * notes placements and marks in a SheetPicture. composeSheet and addSheetToPdf then need only that
 * picture, not the page. Positions stay in millimetres until pixels are drawn, and both outputs
 * put the cards down before the marks, so that marks reaching into the grid stay visible.
 */
#include "print/sheet_render.h"

#include "base/rounding.h"
#include "model/document.h"
#include "model/page.h"
#include "print/pdf_writer.h"
#include "shapes/lines/line_shape.h"
#include "shapes/polygon_shape_kinds.h"

#include <cmath>
#include <map>
#include <string>

namespace vellora::print {

namespace {

// Lays a colour over the part of each pixel an axis-aligned rectangle (pixels, float)
// covers, so that hairlines of any width keep their weight.
void fillRectCovered(Bitmap32 &bitmap, double l, double t, double r, double b, Color32 color)
{
    if (!(r > l) || !(b > t))
        return;
    // Clipped to the bitmap, so a mark partly or wholly outside writes no pixel beyond it.
    const int x0 = std::max(0, int(std::floor(l))), x1 = std::min(bitmap.width(), int(std::ceil(r)));
    const int y0 = std::max(0, int(std::floor(t))), y1 = std::min(bitmap.height(), int(std::ceil(b)));
    for (int y = y0; y < y1; ++y) {
        const double cy = std::min<double>(b, y + 1) - std::max<double>(t, y);
        for (int x = x0; x < x1; ++x) {
            const double cx = std::min<double>(r, x + 1) - std::max<double>(l, x);
            // The covered area of the pixel on a scale of 0 to 255. A rectangle from 2.25 to 3.5
            // at full height gives pixel 2 a cover of 191 and pixel 3 one of 128.
            const auto cover = std::uint32_t(std::lround(std::clamp(cx * cy, 0.0, 1.0) * 255));
            if (cover)
                bitmap.combinePixelCoverS(x, y, color, cover);
        }
    }
}

// A line as the rectangle a square-capped pen of the width draws (marks are upright).
void drawLine(Bitmap32 &bitmap, DocPoint a, DocPoint b, float width, Color color, double dpm)
{
    const Color32 c = colorToColor32(resolveColor(color));
    const double h = width / 2.0;
    if (a.x == b.x) {
        fillRectCovered(bitmap, (a.x - h) * dpm, std::min(a.y, b.y) * dpm, (a.x + h) * dpm, std::max(a.y, b.y) * dpm,
                        c);
    } else if (a.y == b.y) {
        fillRectCovered(bitmap, std::min(a.x, b.x) * dpm, (a.y - h) * dpm, std::max(a.x, b.x) * dpm, (a.y + h) * dpm,
                        c);
    } else {
        // A slanted line is drawn without regard to its width.
        bitmap.lineFS(float(a.x * dpm), float(a.y * dpm), float(b.x * dpm), float(b.y * dpm), c);
    }
}

} // namespace

PixelRect pixelBox(const DocRect &box, float dpm)
{
    // Position and size are rounded separately, so boxes of equal size cover equally many pixels
    // wherever they lie. At 10 pixels per mm, a box from 1.26 to 3.52 starts at 13 and is 23 wide,
    // ending at 36, where rounding the right edge itself would give 35.
    const int l = roundEven32Saturated(double(box.left) * dpm), t = roundEven32Saturated(double(box.top) * dpm);
    return {l, t, l + roundEven32Saturated(double(box.width()) * dpm),
            t + roundEven32Saturated(double(box.height()) * dpm)};
}

Bitmap32 renderCard(Page &card, float dpm, StretchFilter filter)
{
    card.ensureLoaded();
    const int w = roundEven32Saturated(double(card.docWidth()) * dpm);
    const int h = roundEven32Saturated(double(card.docHeight()) * dpm);
    // Multiplied in 64 bits, since two valid sides can overflow an int, and checked before the
    // bitmap is allocated.
    if (w <= 0 || h <= 0 || std::int64_t(w) * h > Bitmap32::kMaxPixels)
        throw DocumentError("Page is too large to render at this resolution");
    Bitmap32 out(w, h);
    out.clear(colorToColor32(resolveColor(card.pageColor())));
    RenderInfo info;
    info.device = dtPrinter;
    info.background = resolveColor(card.pageColor());
    info.dpm = dpm;
    info.filter = filter;
    info.exactDpm = true;
    // The sheet's copies draw through their cache for the screen; output draws them directly.
    const bool cached = card.forceCache();
    card.setForceCache(false);
    Document *owner = card.owner();
    // Optional because a page without an owner has no document to guard. Once set, the guard holds
    // until the function returns.
    std::optional<Document::PrintingGuard> printing;
    if (owner)
        printing.emplace(*owner);
    card.drawTo(out, {0, 0, card.docWidth(), card.docHeight()}, true, info);
    // Put back so that the sheet on screen goes on using its cache.
    card.setForceCache(cached);
    return out;
}

SheetPicture captureSheet(Page &sheet, float dpm)
{
    SheetPicture picture;
    picture.width = sheet.docWidth();
    picture.height = sheet.docHeight();
    picture.dpm = dpm;
    const StretchFilter filter = sheet.owner() ? sheet.owner()->quality() : sfLinear;
    std::map<std::string, int> seen;
    for (int i = 0; i < sheet.childCount(); ++i) {
        Shape &s = *sheet.child(i);
        if (!s.isVisible())
            continue;
        if (auto *card = dynamic_cast<Page *>(&s)) {
            // Copies differ only in their position and name: compare them without those.
            const float left = card->docLeft(), top = card->docTop();
            const std::string name = card->name();
            // Position and name are neutral only while the snapshot is taken and are restored
            // straight after it, before the card is rendered.
            card->setPosition(0, 0);
            card->setName("crx");
            std::string key = card->saveToString();
            card->setPosition(left, top);
            card->setName(name);
            // The index is the size of rasters before the push below, so a new key points at the
            // raster about to be added, and a known key keeps its old index. Nine equal cards give
            // one raster and nine placements; with a number on each card they give nine rasters.
            auto [it, fresh] = seen.try_emplace(std::move(key), int(picture.rasters.size()));
            if (fresh)
                picture.rasters.push_back(renderCard(*card, dpm, filter));
            picture.cards.push_back({it->second, {left, top, left + card->docWidth(), top + card->docHeight()}});
        } else if (auto *line = dynamic_cast<LineShape *>(&s)) {
            // The fill colour is the line's colour here, as buildSheet sets the mark colour
            // through setFillColor.
            picture.lines.push_back({line->point(0), line->point(1), line->lineWidth(), line->fillColor()});
        } else if (auto *rect = dynamic_cast<RectangleShape *>(&s)) {
            // Only the outline is carried over, so a rectangle without one leaves nothing in the
            // picture.
            if (rect->useOutline())
                picture.frames.push_back({{rect->docLeft(), rect->docTop(), rect->docLeft() + rect->docWidth(),
                                           rect->docTop() + rect->docHeight()},
                                          rect->outlineWidth(),
                                          rect->outlineColor()});
        }
    }
    return picture;
}

Bitmap32 composeSheet(const SheetPicture &picture)
{
    const double dpm = picture.dpm;
    const int w = roundEven32Saturated(picture.width * dpm), h = roundEven32Saturated(picture.height * dpm);
    if (w <= 0 || h <= 0 || std::int64_t(w) * h > Bitmap32::kMaxPixels)
        throw DocumentError("Page is too large to render at this resolution");
    Bitmap32 out(w, h);
    out.clear(0xFFFFFFFF);
    for (const SheetPicture::Placement &p : picture.cards) {
        const PixelRect at = pixelBox(p.box, picture.dpm);
        // Only the corner of the box is used; the size comes from the raster, which therefore has
        // to be rendered at the picture's own dpm.
        picture.rasters[std::size_t(p.raster)].drawTo(out, at.left, at.top);
    }
    for (const SheetPicture::Line &l : picture.lines)
        drawLine(out, l.from, l.to, l.width, l.color, dpm);
    for (const SheetPicture::Frame &f : picture.frames) {
        const DocRect &r = f.rect;
        drawLine(out, {r.left, r.top}, {r.right, r.top}, f.width, f.color, dpm);
        drawLine(out, {r.left, r.bottom}, {r.right, r.bottom}, f.width, f.color, dpm);
        // The upright sides begin and end half a width inside, where the horizontal ones stop.
        // Without this the joins would be blended twice and a translucent colour would look darker
        // there.
        drawLine(out, {r.left, r.top + f.width / 2}, {r.left, r.bottom - f.width / 2}, f.width, f.color, dpm);
        drawLine(out, {r.right, r.top + f.width / 2}, {r.right, r.bottom - f.width / 2}, f.width, f.color, dpm);
    }
    return out;
}

void addSheetToPdf(PdfWriter &pdf, const SheetPicture &picture)
{
    std::vector<int> images;
    images.reserve(picture.rasters.size());
    // Images are added in the order of the rasters, so a placement's raster index also finds its
    // PDF image. Each raster goes into this page's images once, however many cards show it.
    for (const Bitmap32 &raster : picture.rasters)
        images.push_back(pdf.addImage(raster));
    pdf.beginPage(picture.width, picture.height);
    // The box goes over in millimetres, so positions here are not rounded to pixels as in
    // composeSheet.
    for (const SheetPicture::Placement &p : picture.cards)
        pdf.drawImage(images[std::size_t(p.raster)], p.box);
    for (const SheetPicture::Line &l : picture.lines)
        pdf.strokeLine(l.from, l.to, l.width, l.color);
    for (const SheetPicture::Frame &f : picture.frames)
        pdf.strokeRect(f.rect, f.width, f.color);
    pdf.endPage();
}

void addCardToPdf(PdfWriter &pdf, int image, float width, float height, float bleed)
{
    pdf.beginPage(width, height);
    pdf.drawImage(image, {0, 0, width, height});
    // The trim box must keep a size above 0: a bleed of 5 on a card 10 wide leaves nothing, so no
    // boxes are set. A card of 69 by 94 with bleed 3 is trimmed to the box from (3, 3) to (66,
    // 91).
    if (bleed > 0 && 2 * bleed < width && 2 * bleed < height)
        pdf.setTrimAndBleed({bleed, bleed, width - bleed, height - bleed}, {0, 0, width, height});
    pdf.endPage();
}

} // namespace vellora::print
