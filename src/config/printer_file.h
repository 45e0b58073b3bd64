#pragma once

#include "print/calibration.h"

#include <cstdint>
#include <map>
#include <filesystem>
#include <string>
#include <vector>

namespace vellora {

// The chosen printer and its settings as "printer.ini" keeps them: a 112-byte header
// (byte 6 and "PRNCFG", then the printer, driver and port names in 33-byte zero-padded
// fields, two bytes of padding, the block size little-endian at offset 108) followed by the
// settings block, which is our own "key=value" text.
struct PrinterSettings {
    std::string printerName;
    std::string driverName = "Vellora";
    std::string portName;
    std::string paper = "A4"; // page size name
    // The page size in millimetres beside its name, so that a size without a standard name
    // comes back as it was; 0 when unknown.
    double paperWidth = 0;
    double paperHeight = 0;
    bool landscape = false;
    std::int32_t resolution = 600; // dots per inch
    std::int32_t copies = 1;
    bool color = true;
    std::int32_t duplex = 0; // 0 none, 1 long side, 2 short side
    // Where each printer, by its name, misplaces the front and the back; printers without
    // an entry print unshifted.
    std::map<std::string, print::PrinterCalibration> calibrations;
    // The layouts (by record id) whose backs go behind their fronts, with the flip edge
    // (0 long, 1 short). Layouts not listed use their stored back margins.
    std::map<std::int64_t, std::int32_t> backsBehindFronts;

    [[nodiscard]] print::PrinterCalibration calibration(const std::string &printer) const
    {
        const auto it = calibrations.find(printer);
        return it == calibrations.end() ? print::PrinterCalibration{} : it->second;
    }

    static constexpr std::size_t kHeaderSize = 112;
    static constexpr std::size_t kNameField = 33;
    // Larger blocks are no settings of ours.
    static constexpr std::uint32_t kMaxBlockSize = 64 * 1024;

    [[nodiscard]] std::vector<std::uint8_t> toBytes() const;
    // Throws Error with "El archivo %s no es valido" for a wrong signature, a truncated file
    // or a block size beyond the cap; unknown or malformed keys keep their defaults.
    [[nodiscard]] static PrinterSettings fromBytes(const std::vector<std::uint8_t> &bytes, const std::string &name);

    // Throws Error "El archivo %s no existe" for a missing file.
    [[nodiscard]] static PrinterSettings readFile(const std::filesystem::path &file);
    // Replaces the file only once the new one is complete.
    void writeFile(const std::filesystem::path &file) const;
};

} // namespace vellora
