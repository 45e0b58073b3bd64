#include "shell/print/printer_setup.h"

#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>

namespace vellora {

namespace {

// A standard size by its name ("A5", "Letter"...); otherwise the kept size under the kept name.
QPageSize pageSizeFor(const PrinterSettings &settings)
{
    const QString name = QString::fromStdString(settings.paper);
    for (int id = 0; id <= int(QPageSize::LastPageSize); ++id) {
        const auto sizeId = QPageSize::PageSizeId(id);
        if (sizeId != QPageSize::Custom && QPageSize::key(sizeId).compare(name, Qt::CaseInsensitive) == 0)
            return QPageSize(sizeId);
    }
    if (settings.paperWidth > 0 && settings.paperHeight > 0)
        return QPageSize(QSizeF(settings.paperWidth, settings.paperHeight), QPageSize::Millimeter, name,
                         QPageSize::ExactMatch);
    return {};
}

} // namespace

void applyPrinterSettings(const PrinterSettings &settings, QPrinter &printer)
{
    if (printer.outputFormat() == QPrinter::NativeFormat && !settings.printerName.empty()) {
        const QString name = QString::fromStdString(settings.printerName);
        if (name != printer.printerName() && QPrinterInfo::availablePrinterNames().contains(name))
            printer.setPrinterName(name);
    }
    if (const QPageSize size = pageSizeFor(settings); size.isValid())
        printer.setPageSize(size);
    printer.setPageOrientation(settings.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setCopyCount(std::max(1, settings.copies));
    printer.setDuplex(settings.duplex == 1   ? QPrinter::DuplexLongSide
                      : settings.duplex == 2 ? QPrinter::DuplexShortSide
                                             : QPrinter::DuplexNone);
    printer.setColorMode(settings.color ? QPrinter::Color : QPrinter::GrayScale);
    printer.setResolution(settings.resolution);
}

void takePrinterSettings(const QPrinter &printer, PrinterSettings &settings)
{
    if (printer.outputFormat() == QPrinter::NativeFormat && !printer.printerName().isEmpty())
        settings.printerName = printer.printerName().toStdString();
    const QPageLayout layout = printer.pageLayout();
    const QPageSize size = layout.pageSize();
    if (size.isValid()) {
        const QString name = size.id() == QPageSize::Custom ? size.name() : QPageSize::key(size.id());
        // A name too long to keep is left out; the size alone brings the paper back.
        settings.paper = name.isEmpty() || name.size() >= 64 ? std::string("Custom") : name.toStdString();
        const QSizeF mm = size.size(QPageSize::Millimeter);
        settings.paperWidth = mm.width();
        settings.paperHeight = mm.height();
    }
    settings.landscape = layout.orientation() == QPageLayout::Landscape;
    settings.copies = std::clamp(printer.copyCount(), 1, 999);
    // A PDF file has no sides to turn: the printer's choice is kept for the next real job.
    if (printer.outputFormat() == QPrinter::NativeFormat)
        switch (printer.duplex()) {
        case QPrinter::DuplexNone:
            settings.duplex = 0;
            break;
        case QPrinter::DuplexShortSide:
            settings.duplex = 2;
            break;
        // "Automatic" turns on the long edge, as most printers do.
        case QPrinter::DuplexLongSide:
        case QPrinter::DuplexAuto:
            settings.duplex = 1;
            break;
        }
    settings.color = printer.colorMode() == QPrinter::Color;
    settings.resolution = std::clamp(printer.resolution(), 72, 4800);
}

} // namespace vellora
