#pragma once

#include "config/printer_file.h"

class QPrinter;

namespace vellora {

// Gives a printer the kept settings: the kept printer when it still exists (otherwise the
// printer stays on the one it has, the system's default), then the paper, orientation,
// copies, duplex, colour mode and resolution. A printer that writes a PDF file keeps doing so
// (and, having no sides, takes no duplex).
void applyPrinterSettings(const PrinterSettings &settings, QPrinter &printer);

// Takes the printer's current choices into the settings. A job written to a file leaves the
// kept printer name and duplex as they were; calibrations and layouts are not the printer's
// to change.
void takePrinterSettings(const QPrinter &printer, PrinterSettings &settings);

} // namespace vellora
