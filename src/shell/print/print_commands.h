#pragma once

namespace vellora {

class MainWindow;

// "Print preview" (Ctrl+P): the card on sheets of the layouts of its format.
void showPrintPreview(MainWindow &window);
// "Print current page": the page shown, alone on a printer page, turned to fit best.
void printCurrentPage(MainWindow &window);

} // namespace vellora
