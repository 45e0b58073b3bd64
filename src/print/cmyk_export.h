#pragma once

#include "print/cmyk_jpeg.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vellora {

// The external converter: Little CMS's JPEG colour converter, looked up on PATH.
inline constexpr const char *kCmykConverterName = "jpgicc";
// The stem of the temporary RGB JPEG handed to it; every export makes its own unique file.
inline constexpr const char *kCmykTempName = "tempcmyk.jpg";

// The converter's command line as one text: " -b" or " ", " ", " -e" or " ", " -q ", the
// quality, then -i, -o, the input and the output file, each path in double quotes. It is
// what a log shows; the program itself is always started with converterArguments.
[[nodiscard]] std::string converterCommandText(const CmykConversion &conversion, const std::string &inputFile,
                                               const std::string &outputFile);

// The converter's argument vector (without the program): [-b] [-e] -q Q -t INTENT -i RGB -o CMYK
// INPUT OUTPUT. Paths are made absolute, so none can be taken for an option ("-x.jpg") or
// for one of the converter's built-in profiles ("*sRGB").
[[nodiscard]] std::vector<std::string> converterArguments(const CmykConversion &conversion,
                                                          const std::string &inputFile, const std::string &outputFile);

// Which converter makes the separation.
enum class CmykConverter { Automatic, External, InProcess };

struct CmykExportJob {
    CmykConversion conversion;
    std::string outputFile;
    // The picture's resolution, written into the file (0: none).
    int dotsPerInch = 0;
    // Automatic takes the external converter when it is installed and converts in-process
    // otherwise.
    CmykConverter converter = CmykConverter::Automatic;
    // The external converter's path; empty: kCmykConverterName found on PATH.
    std::string converterProgram;
    // Where the temporary RGB JPEG goes; empty: the application data folder.
    std::filesystem::path tempFolder;
    // Told 0..100 as the work goes on.
    std::function<void(int percent)> progress;
    // Asked now and then; true stops the export (ExportCancelled), leaving nothing behind.
    std::function<bool()> cancelled;
};

struct CmykExportResult {
    bool external = false; // made by the external converter
    std::string program;   // its path, when it was
};

// Writes the picture as a CMYK JPEG. With the external converter the picture goes to a
// unique temporary RGB JPEG, the converter runs on it and is waited for, its exit status is
// checked and its output must be a four-component JPEG of the picture's size (with an
// embedded profile when one was asked for) before it replaces the output file; the
// temporary file is removed in every case. A missing or wrong profile is refused before
// anything is written. Throws ExportError (ExportCancelled when stopped).
CmykExportResult exportCmykJpeg(const Bitmap32 &picture, const CmykExportJob &job);

// The external converter that an automatic export would start; empty when none is installed.
[[nodiscard]] std::string findCmykConverter();

} // namespace vellora
