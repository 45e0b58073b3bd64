#pragma once

#include "print/band_output.h"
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

private:
    QPrinter &m_printer;
    std::unique_ptr<QPainter> m_painter;
};

// Sets the printer's paper, orientation, copies and duplex for a layout: the five papers
// by their standard sizes, "Single" and "unknown" by the layout's own size.
void setupPrinterForLayout(QPrinter &printer, const PaperLayout &layout, int copies, bool duplex);

} // namespace vellora
