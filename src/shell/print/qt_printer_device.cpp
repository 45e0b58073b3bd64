#include "shell/print/qt_printer_device.h"

#include "print/sheet_layout.h"

#include <QImage>
#include <QPageLayout>
#include <QPageSize>

namespace vellora {

QtPrinterDevice::~QtPrinterDevice()
{
    if (m_painter && m_painter->isActive())
        m_painter->end();
}

void QtPrinterDevice::beginJob()
{
    m_painter = std::make_unique<QPainter>();
    if (!m_painter->begin(&m_printer))
        throw Error("The printer could not be started");
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
}

void QtPrinterDevice::newPage()
{
    if (!m_printer.newPage())
        throw Error("The printer could not start a new page");
}

void QtPrinterDevice::endJob()
{
    if (m_painter && !m_painter->end())
        throw Error("The print job could not be finished");
    m_painter.reset();
}

void QtPrinterDevice::abortJob()
{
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

void setupPrinterForLayout(QPrinter &printer, const PaperLayout &layout, int copies, bool duplex)
{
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
    printer.setDuplex(duplex ? QPrinter::DuplexLongSide : QPrinter::DuplexNone);
}

} // namespace vellora
