/*
 * Prints pages as a series of bands and holds the bitmap turns and mirrors this needs, along with
 * a separate routine for page thumbnails. A job starts in print, which filters the page indexes,
 * picks an orientation for each page and calls output through printToCanvas. There the page is cut
 * into bands, and each is rendered, turned, placed and handed to the canvas. Pixels and target
 * rectangle are turned by separate code that has to agree. print and output share m_cancel, and
 * the page counters let reportBand turn a band's share into job progress.
 */
#include "print/band_output.h"

#include "base/rounding.h"
#include "model/document.h"
#include "model/page.h"
#include "raster/box_reduce.h"

#include <algorithm>
#include <cstring>

namespace vellora::print {

// ---- Bitmap helpers ---------------------------------------------------------------------

Bitmap32 rotateLeft(const Bitmap32 &bitmap)
{
    const int w = bitmap.width(), h = bitmap.height();
    Bitmap32 out(h, w);
    for (int y = 0; y < h; ++y) {
        const Color32 *src = bitmap.scanLine(y);
        // Column x becomes row w - 1 - x and row y becomes column y. In a 3 by 2 bitmap the top
        // right pixel (2, 0) lands at (0, 0) of the 2 by 3 result.
        for (int x = 0; x < w; ++x)
            out.scanLine(w - 1 - x)[y] = src[x];
    }
    return out;
}

Bitmap32 rotateRight(const Bitmap32 &bitmap)
{
    const int w = bitmap.width(), h = bitmap.height();
    Bitmap32 out(h, w);
    for (int y = 0; y < h; ++y) {
        const Color32 *src = bitmap.scanLine(y);
        // The opposite turn: row y becomes column h - 1 - y, so the top left pixel of a 3 by 2
        // bitmap lands at the top right of the result.
        for (int x = 0; x < w; ++x)
            out.scanLine(x)[h - 1 - y] = src[x];
    }
    return out;
}

void mirror(Bitmap32 &bitmap)
{
    for (int y = 0; y < bitmap.height(); ++y)
        std::reverse(bitmap.scanLine(y), bitmap.scanLine(y) + bitmap.width());
}

void flip(Bitmap32 &bitmap)
{
    const int w = bitmap.width();
    // The indexes stop when they meet, so the middle row of an odd height stays where it is.
    for (int top = 0, bottom = bitmap.height() - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(bitmap.scanLine(top), bitmap.scanLine(top) + w, bitmap.scanLine(bottom));
}

void rotate180(Bitmap32 &bitmap)
{
    // Reversing the rows and then their order is a half turn, done in place without a second
    // bitmap.
    mirror(bitmap);
    flip(bitmap);
}

bool isUniform(const Bitmap32 &bitmap, Color32 color)
{
    if (bitmap.isEmpty())
        return true;
    const std::int64_t n = std::int64_t(bitmap.width()) * bitmap.height();
    // Reads all the pixels as one run from bits(), which relies on rows following each other
    // without padding.
    const Color32 *p = bitmap.bits();
    return std::all_of(p, p + n, [color](Color32 c) { return c == color; });
}

float printQualityDpm(PrintQualityType quality)
{
    switch (quality) {
    case pqLow:
        return 5.905512f;
    case pqMedium:
        return 11.811024f;
    case pqHigh:
        return 23.622047f;
    case pqDevice:
        // Device quality returns 0, which output takes as a request to render at the device's own
        // scale.
        break;
    }
    return 0;
}

void BitmapCanvas::drawBand(const Bitmap32 &band, const PixelRect &target)
{
    ++m_bands;
    if (band.width() == target.width() && band.height() == target.height()) {
        // One to one: a plain copy of the rows that fall on the target.
        const PixelRect clip = target.intersected(m_target.boundsRect());
        // Subtracting target's corner turns canvas positions into band positions: with target.left
        // at -5 and clip.left at 0, copying starts at band column 5.
        for (int y = clip.top; y < clip.bottom; ++y)
            std::memcpy(m_target.scanLine(y) + clip.left, band.scanLine(y - target.top) + (clip.left - target.left),
                        std::size_t(clip.width()) * sizeof(Color32));
        return;
    }
    stretchOrReduce(m_target, target, band, band.boundsRect(), m_filter, dmOpaque);
}

// ---- Band arithmetic --------------------------------------------------------------------

std::int64_t bandBudget(std::string_view technology, double d)
{
    if (technology == kPostScriptTechnology || technology == kXpsTechnology)
        return kBandBudget;
    // The budget is a pixel count cut down to a whole number: d = 10 gives 300. A d of 0.5 gives
    // 0, which splitBands raises to 1.
    return std::int64_t(3 * d * d);
}

namespace {

void splitBands(const PixelRect &s, const PixelRect &r, double from, double to, std::int64_t budget,
                std::vector<Band> &out)
{
    const std::int64_t area = std::int64_t(s.width()) * s.height();
    // A budget below one pixel would split forever: a single pixel is always one band.
    if (area <= std::max<std::int64_t>(budget, 1) || (s.width() <= 1 && s.height() <= 1)) {
        out.push_back({s, r, from, to});
        return;
    }
    // Each half gets half of the progress range, even when an odd side makes one half slightly
    // larger.
    const double mid = (from + to) / 2;
    // The longer side is cut, and a square is cut across its height, which keeps bands from
    // becoming long strips.
    if (s.height() < s.width()) {
        // Source and device are halved separately, as their sizes may differ. The second half
        // takes the remainder, 5 becoming 2 and 3, so neighbouring bands meet without gap or
        // overlap.
        const int sh = s.width() / 2, rh = r.width() / 2;
        splitBands({s.left, s.top, s.left + sh, s.bottom}, {r.left, r.top, r.left + rh, r.bottom}, from, mid, budget,
                   out);
        splitBands({s.left + sh, s.top, s.right, s.bottom}, {r.left + rh, r.top, r.right, r.bottom}, mid, to, budget,
                   out);
    } else {
        const int sh = s.height() / 2, rh = r.height() / 2;
        splitBands({s.left, s.top, s.right, s.top + sh}, {r.left, r.top, r.right, r.top + rh}, from, mid, budget, out);
        splitBands({s.left, s.top + sh, s.right, s.bottom}, {r.left, r.top + rh, r.right, r.bottom}, mid, to, budget,
                   out);
    }
}

} // namespace

std::vector<Band> planBands(const PixelRect &source, const PixelRect &device, std::int64_t budget)
{
    // A 100 by 40 source with a budget of 1000 is cut at 50 and then at 25 and 75, giving four
    // bands that end at shares 0.25, 0.5, 0.75 and 1. The first half is finished before the
    // second, so shares rise in list order.
    std::vector<Band> bands;
    splitBands(source, device, 0, 1, budget, bands);
    return bands;
}

PixelRect placeBand(const PixelRect &band, const PixelRect &page, int rotation, bool mirrored, bool flipped)
{
    PixelRect r = band;
    // output mirrors the pixels after turning them, but the rectangle is mirrored here before it
    // is turned. After a quarter turn the axes have changed places, so the two flags swap.
    const bool turned = rotation == 1 || rotation == 3;
    const bool horizontal = turned ? flipped : mirrored;
    const bool vertical = turned ? mirrored : flipped;
    // Reflects the band within the page: on a page from 0 to 100, a band from 0 to 25 moves to 75
    // to 100.
    if (horizontal)
        r = {page.left + page.right - band.right, r.top, page.left + page.right - band.left, r.bottom};
    if (vertical)
        r = {r.left, page.top + page.bottom - band.bottom, r.right, page.top + page.bottom - band.top};
    const int w = r.width(), h = r.height();
    int x = r.left, y = r.top, dw = w, dh = h;
    switch (rotation) {
    // Matches rotateLeft: on a 100 by 60 page at the origin, the left half {0, 0, 50, 60} becomes
    // {0, 50, 60, 100}, the lower half of the turned page. The turned page keeps the top left
    // corner of the upright one.
    case 1:
        x = page.left + r.top - page.top;
        y = page.top + page.right - r.left - w;
        dw = h;
        dh = w;
        break;
    case 2:
        x = page.left + page.right - r.left - w;
        y = page.top + page.bottom - r.top - h;
        break;
    // Matches rotateRight: the same left half becomes {0, 0, 60, 50}, the upper half.
    case 3:
        x = page.left + page.bottom - r.top - h;
        y = page.top + r.left - page.left;
        dw = h;
        dh = w;
        break;
    default:
        break;
    }
    return {x, y, x + dw, y + dh};
}

// ---- Page output ------------------------------------------------------------------------

void PageOutput::printToCanvas(Page &page, DeviceCanvas &canvas, const OutputRequest &request)
{
    output(page, canvas, request, false);
}

void PageOutput::printBanded(Page &page, DeviceCanvas &canvas, const OutputRequest &request)
{
    // The flag selects kBandBudget whatever technology the canvas reports.
    output(page, canvas, request, true);
}

void PageOutput::printToCanvasDefault(Page &page, DeviceCanvas &canvas, const PixelRect &destination, int rotation,
                                      bool mirrored, bool flipped)
{
    printToCanvas(page, canvas, {destination, kDefaultOutputDpm, rotation, mirrored, flipped});
}

void PageOutput::reportBand(double shareTo)
{
    // print sets m_lastTotal back to 0 when a job ends, so later direct calls to printToCanvas
    // report nothing. Halfway through page 2 of 4 the value is (2 - 1 + 0.5) / 4 = 0.375.
    if (m_lastTotal > 0)
        m_document.onProgress.emit(ptPrint, m_lastCount, m_lastTotal, float((m_lastCount - 1 + shareTo) / m_lastTotal));
}

void PageOutput::output(Page &page, DeviceCanvas &canvas, const OutputRequest &request, bool fixedBudget)
{
    page.ensureLoaded();
    Document::PrintingGuard printing(m_document);
    page.setDocAngle(0);

    // The remainder of a negative number is negative in C++, hence the second step: -1 becomes 3,
    // and 5 becomes 1.
    const int rotation = ((request.rotation % 4) + 4) % 4;
    PixelRect dest = request.destination;
    // For a quarter turn the page is fitted upright into a box with its sides swapped, 200 by 300
    // becoming 300 by 200. placeBand later turns each band back into the real destination.
    if (rotation == 1 || rotation == 3)
        dest = {dest.left, dest.top, dest.left + dest.height(), dest.top + dest.width()};
    const double pw = page.docWidth(), ph = page.docHeight();
    // Written as a negated comparison so that NaN sizes also return here. Nothing is drawn and no
    // error is raised.
    if (!(pw > 0) || !(ph > 0) || dest.isEmpty())
        return;
    // The smaller ratio lets the whole page fit; it is the number of device pixels per document
    // unit, while dpm is the scale used for rendering.
    const double d = std::min(dest.width() / pw, dest.height() / ph);
    // Without a requested scale both are the same, so source and device bands have equal sizes and
    // need no stretching.
    const double dpm = request.dpm > 0 ? request.dpm : d;
    const std::int64_t budget = fixedBudget ? kBandBudget : bandBudget(canvas.technology(), d);

    std::int32_t devW = 0, devH = 0, srcW = 0, srcH = 0;
    if (!tryRoundEven32(pw * d, devW) || !tryRoundEven32(ph * d, devH) || !tryRoundEven32(pw * dpm, srcW) ||
        !tryRoundEven32(ph * dpm, srcH) || srcW <= 0 || srcH <= 0)
        throw DocumentError("Page is too large to render at this resolution");
    // Centres the page in the destination along whichever side has room left over.
    const int left = dest.left + (dest.width() - devW) / 2, top = dest.top + (dest.height() - devH) / 2;
    const PixelRect pageRect{left, top, left + devW, top + devH};

    RenderInfo info;
    info.device = dtPrinter;
    info.background = resolveColor(page.pageColor());
    info.dpm = float(dpm);
    info.filter = m_document.quality();
    const Color32 paper = colorToColor32(info.background);

    for (const Band &band : planBands({0, 0, srcW, srcH}, pageRect, budget)) {
        // Looked at between bands, so a band already begun is still sent. print checks the flag
        // again after the page.
        if (m_cancel)
            break;
        const PixelRect &s = band.source;
        Bitmap32 bitmap(s.width(), s.height());
        bitmap.clear(paper);
        // Band pixels are divided by dpm to get document units: at 10 per unit, pixel 250 is
        // position 25.
        page.drawTo(bitmap, {float(s.left / dpm), float(s.top / dpm), float(s.right / dpm), float(s.bottom / dpm)},
                    true, info);
        // A band holding nothing but paper colour can be skipped, but its progress is still
        // reported below.
        if (!(optimizedPrinting && isUniform(bitmap, paper))) {
            if (rotation == 1)
                bitmap = rotateLeft(bitmap);
            else if (rotation == 2)
                rotate180(bitmap);
            else if (rotation == 3)
                bitmap = rotateRight(bitmap);
            if (request.mirror)
                mirror(bitmap);
            // Our canvases take rows top-down, so a flipped request turns the rows here
            // (a bottom-up device would take them as they are).
            if (request.flip)
                flip(bitmap);
            canvas.drawBand(bitmap, placeBand(band.device, pageRect, rotation, request.mirror, request.flip));
        }
        reportBand(band.shareTo);
    }
    if (m_document.performance() == dpMemoryOverSpeed)
        page.freeCaches();
}

void PageOutput::print(PrinterDevice &printer, std::span<const int> pages)
{
    // Checked before the guard is taken and before any job state changes, so a refused call leaves
    // a running job alone.
    if (m_document.isBusy())
        throw DocumentError(document_msg::kBusy);
    Document::BusyGuard busy(m_document);
    m_cancel = false;
    std::vector<int> valid;
    // Indexes without a page are dropped quietly, and the page count and progress use the filtered
    // list. A repeated index is printed again.
    for (int index : pages)
        if (m_document.page(index))
            valid.push_back(index);
    const int count = int(valid.size());
    m_lastCount = 0;
    m_lastTotal = count;
    m_document.onProgress.emit(ptPrint, 0, count, 0.0f);
    printer.beginJob();
    try {
        for (int i = 0; i < count; ++i) {
            Page &page = *m_document.page(valid[std::size_t(i)]);
            page.ensureLoaded();
            // Counts from 1 and is set before the page is printed, because reportBand subtracts 1
            // to get the finished pages.
            m_lastCount = i + 1;
            m_document.onProgress.emit(ptPrint, i + 1, count, float(i) / float(count));
            const PixelRect phys = printer.physicalPage();
            // The destination is the whole physical sheet shifted by the printer's offsets, so its
            // corner can be negative: left 0 with an offset of 20 gives -20.
            const PixelRect dest{phys.left - printer.physicalOffsetX(), phys.top - printer.physicalOffsetY(),
                                 phys.right - printer.physicalOffsetX(), phys.bottom - printer.physicalOffsetY()};
            const double w = page.docWidth(), h = page.docHeight();
            const double upright = std::min(dest.height() / h, dest.width() / w);
            // Compares the scale of a page turned by a quarter with the upright one. A 297 by 210
            // page on a 210 by 297 sheet fits at about 0.71 upright and 1 turned, so it is turned;
            // a tie stays upright.
            const double turned = std::min(dest.width() / h, dest.height() / w);
            printToCanvas(page, printer, {dest, printQualityDpm(printQuality), turned > upright ? 1 : 0, false, false});
            // output returns normally after a cancel, so the exception is raised here and the
            // handler below aborts the job.
            if (m_cancel)
                throw PrintCancelled();
            // A new page is asked for only between pages, so the job does not end with an empty
            // sheet.
            if (i + 1 < count) {
                printer.newPage();
                m_document.onProgress.emit(ptPrint, i + 1, count, float(i + 1) / float(count));
            }
        }
    } catch (...) {
        // Cleared before abortJob, so band progress is off even if that call throws. The exception
        // then goes on to the caller, and endJob is not reached.
        m_lastTotal = 0;
        printer.abortJob();
        throw;
    }
    printer.endJob();
    m_document.onProgress.emit(ptPrint, count, count, 1.0f);
    m_lastTotal = 0;
}

void PageOutput::printAll(PrinterDevice &printer)
{
    std::vector<int> pages(std::size_t(m_document.pageCount()));
    for (std::size_t i = 0; i < pages.size(); ++i)
        pages[i] = int(i);
    print(printer, pages);
}

void PageOutput::printRange(PrinterDevice &printer, int first, int count)
{
    std::vector<int> pages;
    // Indexes past the last page are left for print to filter out. A count of zero or less gives
    // an empty list, for which print still begins and ends a job.
    for (int i = 0; i < count; ++i)
        pages.push_back(first + i);
    print(printer, pages);
}

void PageOutput::printPage(PrinterDevice &printer, int index)
{
    const int pages[] = {index};
    print(printer, pages);
}

// ---- Thumbnails -------------------------------------------------------------------------

Bitmap32 drawPageToBitmap(Page &page, float screenDpm, float dpm, int fitWidth, int fitHeight, bool fit)
{
    page.ensureLoaded();
    const double w = page.docWidth(), h = page.docHeight();
    std::int32_t bw = 0, bh = 0;
    // A size that cannot be rounded, is not positive or exceeds the pixel limit gives an empty
    // bitmap instead of an exception. The product is taken in 64 bits so it cannot overflow.
    if (!tryRoundEven32(screenDpm * w, bw) || !tryRoundEven32(screenDpm * h, bh) || bw <= 0 || bh <= 0 ||
        std::int64_t(bw) * bh > Bitmap32::kMaxPixels)
        return {};
    Bitmap32 bitmap(bw, bh);
    RenderInfo info;
    info.device = dtPrinter;
    info.background = resolveColor(page.pageColor());
    // The render info gets the lower of the two scales, while the bitmap's size follows screenDpm
    // alone.
    info.dpm = std::min(dpm, screenDpm);
    const Color32 paper = colorToColor32(info.background);
    bitmap.clear(paper);
    page.drawTo(bitmap, {0, 0, float(w), float(h)}, true, info);
    if (!fit || fitWidth <= 0 || fitHeight <= 0)
        return bitmap;
    const double scale = std::min(double(fitHeight) / bh, double(fitWidth) / bw);
    // A 400 by 200 bitmap in a 100 by 100 box gets scale 0.25 and becomes 100 by 50. The lower
    // limit of 1 keeps a very thin page visible: 1000 by 2 becomes 100 by 1. A larger box enlarges
    // the image.
    const int ow = std::max(1, int(bw * scale)), oh = std::max(1, int(bh * scale));
    Bitmap32 out(ow, oh);
    out.clear(paper);
    stretchOrReduce(out, out.boundsRect(), bitmap, bitmap.boundsRect(), sfLinear, dmOpaque);
    return out;
}

} // namespace vellora::print
