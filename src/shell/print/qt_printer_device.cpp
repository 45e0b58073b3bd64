/*
 * Draws the bands of a paged output on a QPrinter through one QPainter that is made in beginJob
 * and dropped in endJob or abortJob. placePage turns the calibration and the current side into the
 * painter's transform; beginJob, newPage and setCalibration call it, so that drawBand can place
 * its bands in plain printable-area pixels. The two free functions work without the device: one
 * draws the calibration sheet with a painter of its own, the other sets up the printer before a
 * job begins.
 */
#include "shell/print/qt_printer_device.h"

#include "print/sheet_layout.h"

#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPen>
#include <QTransform>

namespace vellora {

QtPrinterDevice::~QtPrinterDevice()
{
    // A painter whose begin failed stays in m_painter but is inactive, so the pointer alone does
    // not tell whether a job is open.
    if (m_painter && m_painter->isActive())
        m_painter->end();
}

void QtPrinterDevice::beginJob()
{
    m_painter = std::make_unique<QPainter>();
    if (!m_painter->begin(&m_printer))
        throw Error("The printer could not be started");
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    placePage();
}

void QtPrinterDevice::setCalibration(const print::PrinterCalibration &calibration, int firstSide)
{
    m_calibration = calibration;
    // newPage counts on from here and beginJob leaves the count alone, so a device used for a
    // second job needs this call again to start on the right side.
    m_side = firstSide;
    if (m_painter)
        placePage();
}

void QtPrinterDevice::calibrateFor(const PrinterSettings *settings, int firstSide)
{
    setCalibration(settings ? settings->calibration(m_printer.printerName().toStdString()) : print::PrinterCalibration{},
                   firstSide);
}

void QtPrinterDevice::placePage()
{
    if (m_calibration.isIdentity()) {
        m_painter->resetTransform();
        return;
    }
    // Bands arrive in printable-area pixels; the scale is about the paper's corner.
    const AffineTransform::Matrix m =
        print::calibrationMatrix(m_calibration, m_side, m_printer.resolution() / 25.4,
                                 {float(physicalOffsetX()), float(physicalOffsetY())});
    // Replaces the painter's transform instead of multiplying into it, so the shifts of earlier
    // pages do not pile up.
    m_painter->setTransform(QTransform(m.m11, m.m12, m.m21, m.m22, m.dx, m.dy));
}

void QtPrinterDevice::newPage()
{
    if (!m_printer.newPage())
        throw Error("The printer could not start a new page");
    // Counted only once the printer has taken the new page, and before placePage, which reads it.
    ++m_side;
    if (m_painter)
        placePage();
}

void QtPrinterDevice::endJob()
{
    if (m_painter && !m_painter->end())
        throw Error("The print job could not be finished");
    m_painter.reset();
}

void QtPrinterDevice::abortJob()
{
    // The abort comes before the painter's end, which would otherwise finish the job as a normal
    // one.
    m_printer.abort();
    if (m_painter && m_painter->isActive())
        m_painter->end();
    m_painter.reset();
}

void QtPrinterDevice::drawBand(const Bitmap32 &band, const PixelRect &target)
{
    if (!m_painter || band.isEmpty())
        return;
    // The band's pixels are shown to Qt as they are: no copy.
    const QImage image(reinterpret_cast<const uchar *>(band.bits()), band.width(), band.height(),
                       qsizetype(band.width()) * 4, QImage::Format_ARGB32);
    m_painter->drawImage(QRect(target.left, target.top, target.width(), target.height()), image);
}

PixelRect QtPrinterDevice::physicalPage() const
{
    const QRectF paper = m_printer.paperRect(QPrinter::DevicePixel);
    return {0, 0, int(std::lround(paper.width())), int(std::lround(paper.height()))};
}

int QtPrinterDevice::physicalOffsetX() const
{
    return int(std::lround(m_printer.pageRect(QPrinter::DevicePixel).left()));
}

int QtPrinterDevice::physicalOffsetY() const
{
    return int(std::lround(m_printer.pageRect(QPrinter::DevicePixel).top()));
}

void printCalibrationSheet(QPrinter &printer)
{
    const QSizeF paper = printer.pageLayout().fullRect(QPageLayout::Millimeter).size();
    QPainter painter;
    if (!painter.begin(&printer))
        throw Error("The printer could not be started");
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The sheet is measured in millimetres from the paper's corner, but the painter's origin is
    // the printable area's corner. At 600 DPI a millimetre is 23.62 pixels: a point 20 mm in lies
    // at 472.4, and with a printable area starting at 100 it is drawn at 372.4.
    const double pxPerMm = printer.resolution() / 25.4;
    const QPointF origin = printer.pageRect(QPrinter::DevicePixel).topLeft();
    const auto at = [&](DocPoint p) { return QPointF(p.x * pxPerMm, p.y * pxPerMm) - origin; };
    for (int side = 0; side < 2; ++side) {
        if (side == 1 && !printer.newPage())
            throw Error("The printer could not start a new page");
        const print::SheetPicture sheet =
            print::calibrationSheet({float(paper.width()), float(paper.height())}, side, float(pxPerMm));
        for (const print::SheetPicture::Line &l : sheet.lines) {
            // Flat caps end a line exactly at its two points; square ones would lengthen it by
            // half its width at each end.
            painter.setPen(QPen(QColor(int(redOf(l.color)), int(greenOf(l.color)), int(blueOf(l.color))),
                                l.width * pxPerMm, Qt::SolidLine, Qt::FlatCap));
            painter.drawLine(at(l.from), at(l.to));
        }
        painter.setBrush(Qt::NoBrush);
        for (const print::SheetPicture::Frame &f : sheet.frames) {
            painter.setPen(
                QPen(QColor(int(redOf(f.color)), int(greenOf(f.color)), int(blueOf(f.color))), f.width * pxPerMm));
            painter.drawRect(QRectF(at({f.rect.left, f.rect.top}), at({f.rect.right, f.rect.bottom})));
        }
    }
    if (!painter.end())
        throw Error("The print job could not be finished");
}

void setupPrinterForLayout(QPrinter &printer, const PaperLayout &layout, int copies, bool duplex, print::FlipEdge edge)
{
    // The names are matched exactly, case included; other names use the layout's own size, and
    // without one the printer keeps its paper. Sizes are given unturned: SRA3 is 320 by 450 mm,
    // and landscape makes it 450 wide.
    QPageSize size;
    if (layout.paper == "A3")
        size = QPageSize(QPageSize::A3);
    else if (layout.paper == "A4")
        size = QPageSize(QPageSize::A4);
    else if (layout.paper == "A5")
        size = QPageSize(QPageSize::A5);
    else if (layout.paper == "Letter")
        size = QPageSize(QPageSize::Letter);
    else if (layout.paper == "SRA3")
        size = QPageSize(QSizeF(320, 450), QPageSize::Millimeter, "SRA3");
    else if (layout.paperWidth > 0 && layout.paperHeight > 0)
        size = QPageSize(QSizeF(layout.paperWidth, layout.paperHeight), QPageSize::Millimeter);
    if (size.isValid())
        printer.setPageSize(size);
    // The orientation turns the paper; Qt exchanges the sides itself.
    printer.setPageOrientation(layout.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    printer.setCopyCount(std::max(1, copies));
    printer.setDuplex(!duplex                          ? QPrinter::DuplexNone
                      : edge == print::FlipEdge::Short ? QPrinter::DuplexShortSide
                                                       : QPrinter::DuplexLongSide);
}

} // namespace vellora
