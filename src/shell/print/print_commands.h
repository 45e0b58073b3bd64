#pragma once

class QPrinter;

namespace vellora {

class Document;
class MainWindow;
struct PrinterSettings;

// "Print preview" (Ctrl+P): the card on sheets of the layouts of its format.
void showPrintPreview(MainWindow &window);
// "Print current page": the page shown, alone on a printer page, turned to fit best.
void printCurrentPage(MainWindow &window);
// Prints page `index` of the document on the printer as chosen, shifted and scaled by the
// calibration the settings keep for that printer.
void printPageOn(QPrinter &printer, Document &doc, int index, const PrinterSettings *settings);

} // namespace vellora
