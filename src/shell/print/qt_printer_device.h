#pragma once

#include "config/printer_file.h"
#include "print/band_output.h"
#include "print/calibration.h"
#include "print/duplex.h"
#include "print/paper_database.h"

#include <QPainter>
#include <QPrinter>

#include <memory>

namespace vellora {

// A QPrinter (a CUPS queue or a PDF file) as the device the banded page output draws on.
// CUPS queues and PDF output both take PostScript-sized bands.
class QtPrinterDevice final : public print::PrinterDevice {
public:
    explicit QtPrinterDevice(QPrinter &printer) : m_printer(printer) {}
    ~QtPrinterDevice() override;

    [[nodiscard]] std::string technology() const override { return std::string(print::kPostScriptTechnology); }
    void drawBand(const Bitmap32 &band, const PixelRect &target) override;
    void beginJob() override;
    void newPage() override;
    void endJob() override;
    void abortJob() override;
    [[nodiscard]] PixelRect physicalPage() const override;
    [[nodiscard]] int physicalOffsetX() const override;
    [[nodiscard]] int physicalOffsetY() const override;

    // Shifts and scales every page for this printer's calibration; the job's first page is
    // side firstSide (0 front, 1 back) and the sides alternate from there.
    void setCalibration(const print::PrinterCalibration &calibration, int firstSide);
    // The calibration the settings keep for this device's printer (none without settings).
    void calibrateFor(const PrinterSettings *settings, int firstSide);

private:
    void placePage();

    QPrinter &m_printer;
    print::PrinterCalibration m_calibration;
    int m_side = 0;
    std::unique_ptr<QPainter> m_painter;
};

// Sets the printer's paper, orientation, copies and duplex for a layout: the five papers
// by their standard sizes, "Single" and "unknown" by the layout's own size.
// Prints the two sides of the calibration sheet for the printer's paper, unshifted.
void printCalibrationSheet(QPrinter &printer);

// A duplex job turns the paper over `edge`.
void setupPrinterForLayout(QPrinter &printer, const PaperLayout &layout, int copies, bool duplex,
                           print::FlipEdge edge = print::FlipEdge::Long);

} // namespace vellora
