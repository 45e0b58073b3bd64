#pragma once

#include "gfx/bitmap32.h"
#include "model/value_types.h"

#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vellora {
class Document;
class Page;
} // namespace vellora

namespace vellora::print {

// Bands never hold more pixels than this on PostScript and XPS devices, in previews and exports.
inline constexpr std::int64_t kBandBudget = 1'920'000;
// The resolution of printToCanvasDefault() and of thumbnails: 150 DPI.
inline constexpr float kDefaultOutputDpm = 5.905512f;
// Technology strings of the drivers that take the large budget (upper case).
inline constexpr std::string_view kPostScriptTechnology = "POSTSCRIPT";
inline constexpr std::string_view kXpsTechnology = "HTTP://SCHEMAS.MICROSOFT.COM/XPS/2005/06/PRINTSCHEMAKEYWORDS";

// ---- Quarter turns and reflections of whole bitmaps ---------------------------------------
// A quarter turn counter-clockwise: (x, y) goes to (y, width - 1 - x).
[[nodiscard]] Bitmap32 rotateLeft(const Bitmap32 &bitmap);
// A quarter turn clockwise: (x, y) goes to (height - 1 - y, x).
[[nodiscard]] Bitmap32 rotateRight(const Bitmap32 &bitmap);
void rotate180(Bitmap32 &bitmap);
// Swaps the columns of every row.
void mirror(Bitmap32 &bitmap);
// Swaps the rows.
void flip(Bitmap32 &bitmap);
// Every pixel equals the colour (a bitmap without pixels counts as uniform).
[[nodiscard]] bool isUniform(const Bitmap32 &bitmap, Color32 color);

// Dots per millimetre of a print quality; 0 for pqDevice (the device's own scale).
[[nodiscard]] float printQualityDpm(PrintQualityType quality);

// Where bands go: a printer page, a PDF page or a bitmap.
class DeviceCanvas {
public:
    virtual ~DeviceCanvas() = default;
    // The driver technology, upper case; it decides the band budget only.
    [[nodiscard]] virtual std::string technology() const = 0;
    // Stretches the whole band (rows top-down) onto the device rectangle.
    virtual void drawBand(const Bitmap32 &band, const PixelRect &target) = 0;
};

// A printer: a canvas with a job, pages and the printable area.
class PrinterDevice : public DeviceCanvas {
public:
    virtual void beginJob() = 0;
    virtual void newPage() = 0;
    virtual void endJob() = 0;
    // The job is given up (cancelled or failed): nothing should come out.
    virtual void abortJob() {}
    // The physical page and where the printable area starts on it, in device pixels.
    [[nodiscard]] virtual PixelRect physicalPage() const = 0;
    [[nodiscard]] virtual int physicalOffsetX() const = 0;
    [[nodiscard]] virtual int physicalOffsetY() const = 0;
};

// A canvas over a bitmap (previews, exports and tests); it claims PostScript so that
// printToCanvas() bands it like printBanded().
class BitmapCanvas final : public DeviceCanvas {
public:
    explicit BitmapCanvas(Bitmap32 &target, StretchFilter filter = sfLinear) : m_target(target), m_filter(filter) {}
    [[nodiscard]] std::string technology() const override { return std::string(kPostScriptTechnology); }
    void drawBand(const Bitmap32 &band, const PixelRect &target) override;
    int bandsDrawn() const { return m_bands; }

private:
    Bitmap32 &m_target;
    StretchFilter m_filter;
    int m_bands = 0;
};

// One output request: the destination in device pixels, the render resolution (0: the
// scale that fits the destination), quarter turns counter-clockwise (0..3), and mirror and
// flip applied to the output as it lies on the device, after the turn.
struct OutputRequest {
    PixelRect destination;
    float dpm = 0;
    int rotation = 0;
    bool mirror = false;
    bool flip = false;
};

// A piece of the page: its source pixels at the render resolution, where it goes on the
// (unturned) device page, and its share of the page's progress.
struct Band {
    PixelRect source;
    PixelRect device;
    double shareFrom = 0;
    double shareTo = 1;
};

// The band budget of a device technology; d is the fitting scale in device pixels per mm.
[[nodiscard]] std::int64_t bandBudget(std::string_view technology, double d);
// Halves source and device rectangles across the longer side until each source piece is
// within the budget (never below one pixel), first halves first.
[[nodiscard]] std::vector<Band> planBands(const PixelRect &source, const PixelRect &device, std::int64_t budget);
// Where a band's device rectangle lands on a page rectangle once turned, mirrored and flipped.
[[nodiscard]] PixelRect placeBand(const PixelRect &band, const PixelRect &page, int rotation, bool mirror, bool flip);

// Page output of a document at a resolution onto device canvases, in bands, and the
// document's printing of page lists. Progress goes out through the document's onProgress.
class PageOutput {
public:
    explicit PageOutput(Document &document) : m_document(document) {}

    // Bands that are every pixel the page colour are not sent.
    bool optimizedPrinting = false;
    // The resolution of print(); pqDevice renders at the device's own scale.
    PrintQualityType printQuality = pqDevice;

    // Banded output with the budget the canvas's technology asks for.
    void printToCanvas(Page &page, DeviceCanvas &canvas, const OutputRequest &request);
    // The same with the fixed budget (previews, exports).
    void printBanded(Page &page, DeviceCanvas &canvas, const OutputRequest &request);
    // printToCanvas() at 150 DPI.
    void printToCanvasDefault(Page &page, DeviceCanvas &canvas, const PixelRect &destination, int rotation = 0,
                              bool mirror = false, bool flip = false);

    // Prints the listed pages, one per printer page, each turned when that makes it larger.
    // Refused while the document is busy; indexes of no page are skipped.
    void print(PrinterDevice &printer, std::span<const int> pages);
    void printAll(PrinterDevice &printer);
    void printRange(PrinterDevice &printer, int first, int count);
    void printPage(PrinterDevice &printer, int index);

    // Asks a running output to stop after the band it draws (thread-safe). print() then
    // aborts the job and throws PrintCancelled.
    void cancel() { m_cancel = true; }
    [[nodiscard]] bool isCancelled() const { return m_cancel; }

private:
    void output(Page &page, DeviceCanvas &canvas, const OutputRequest &request, bool fixedBudget);
    void reportBand(double shareTo);

    Document &m_document;
    std::atomic<bool> m_cancel = false;
    int m_lastCount = 0;
    int m_lastTotal = 0;
};

class PrintCancelled : public std::exception {
public:
    const char *what() const noexcept override { return "Printing was cancelled"; }
};

// Draws a page into a bitmap at the screen scale s (pixels per mm), shrunk to fit the
// rectangle's size when `fit` is set, for thumbnails. dpm caps the render resolution.
[[nodiscard]] Bitmap32 drawPageToBitmap(Page &page, float screenDpm, float dpm, int fitWidth, int fitHeight, bool fit);

} // namespace vellora::print
