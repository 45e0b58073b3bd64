/*
 * Opens the print preview for the card and prints the page on screen straight to a printer. Both
 * commands read their printer choices and calibration from the main window's settings, and a
 * printer accepted in the direct print's dialog is written back there. Exceptions from the paper
 * database and from direct printing end as a message box over the main window.
 */
#include "shell/print/print_commands.h"

#include "model/document.h"
#include "print/band_output.h"
#include "print/paper_files.h"
#include "shell/mainwindow/languages.h"
#include "shell/mainwindow/main_window.h"
#include "shell/print/print_preview_window.h"
#include "shell/print/printer_setup.h"
#include "shell/print/qt_printer_device.h"

#include <QAction>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace vellora {

namespace {

// Menu texts carry '&' as a shortcut mark, so "&Front" becomes "Front". A doubled "&&" disappears
// as well.
QString withoutAccelerator(QString text) { return text.remove(QLatin1Char('&')); }

} // namespace

void showPrintPreview(MainWindow &window)
{
    // Held in an optional because opening may throw inside the try, while the preview window needs
    // a pointer to the database until exec() returns.
    std::optional<PaperDatabase> papers;
    try {
        papers.emplace(PaperDatabase::open(ensurePaperDatabase(window.folders().data, shippedPaperDatabase())));
    } catch (const std::exception &e) {
        QMessageBox::warning(&window, PrintPreviewWindow::tr("Print preview"), QString::fromUtf8(e.what()));
        return;
    }
    const Languages &lang = window.languages();
    PrintPreviewWindow::Options options;
    options.unit = window.displayUnit();
    options.markColor = colorFromValue(std::uint32_t(window.settings().parserColor));
    if (QAction *front = window.action("acPagePrev"))
        options.frontCaption = withoutAccelerator(front->text());
    if (QAction *back = window.action("acPageNext"))
        options.backCaption = withoutAccelerator(back->text());
    options.noPrinterMessage = lang.constant("print", PrintPreviewWindow::tr("No printer is installed."));
    options.deleteQuestion = lang.constant("deleter", PrintPreviewWindow::tr("Delete this layout?"));
    options.layoutColumnTitle = lang.constant("colname", PrintPreviewWindow::tr("Layout"));
    // Kept in printer.ini as soon as they change, and again when the main window closes.
    options.printer = &window.printer();
    options.printerChanged = [&window] { window.writePrinterFile(); };
    PrintPreviewWindow preview(window.document(), window.card(), &*papers,
                               QString::fromStdString(window.card().paperModel), options, &window);
    Languages::retranslate(&preview);
    preview.exec();
    // Read after exec() whichever way the window was closed, so a colour picked there is kept even
    // when nothing was printed.
    window.settings().parserColor = std::int32_t(colorValue(preview.markColor()));
}

// Does not catch anything: a failure while printing goes to the caller. The index counts from 0.
void printPageOn(QPrinter &printer, Document &doc, int index, const PrinterSettings *settings)
{
    printer.setDocName(QStringLiteral("Vellora"));
    QtPrinterDevice device(printer);
    // The card's first page is its front, the second its back: each takes its side's shift.
    device.calibrateFor(settings, index);
    print::PageOutput output(doc);
    output.printQuality = pqHigh;
    output.printPage(device, index);
}

void printCurrentPage(MainWindow &window)
{
    Document &doc = window.document();
    if (QPrinterInfo::availablePrinterNames().isEmpty()) {
        QMessageBox::information(
            &window, PrintPreviewWindow::tr("Print preview"),
            window.languages().constant("print", PrintPreviewWindow::tr("No printer is installed.")));
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    applyPrinterSettings(window.printer(), printer);
    QPrintDialog dialog(&printer, &window);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The accepted choice is stored and written before the printing starts. It therefore survives
    // a failed print, and printPageOn() finds the calibration through the refreshed settings.
    takePrinterSettings(printer, window.printer());
    window.writePrinterFile();
    try {
        printPageOn(printer, doc, doc.currentPageIndex(), &window.printer());
    } catch (const std::exception &e) {
        QMessageBox::warning(&window, PrintPreviewWindow::tr("Print preview"), QString::fromUtf8(e.what()));
    }
}

} // namespace vellora
