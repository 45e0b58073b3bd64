/*
 * Turns printer settings into the bytes of one small file and back. Writing collects the settings
 * in an IniFile block, puts a fixed header with the block's length in front and hands the whole to
 * an atomic writer. Reading checks size and signature first, then takes a setting when it parses
 * and lies in range, so the struct's defaults stand for whatever is left out. A fault in the
 * header throws Error, a fault in a single setting does not. toBytes and fromBytes hold the same
 * offsets as plain numbers and must change together.
 */
#include "config/printer_file.h"

#include "base/error.h"
#include "base/number_text.h"
#include "config/ini_file.h"
#include "model/storage_stream.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace vellora {

namespace {

// The format must contain "%s": without it find gives npos and replace throws std::out_of_range.
// The name goes in as plain text, so a percent sign in a file name has no effect.
std::string formatMessage(const char *format, const std::string &name)
{
    std::string out(format);
    out.replace(out.find("%s"), 2, name);
    return out;
}

// Copies at most 32 bytes, so the last byte of the field keeps the zero that toBytes filled in. A
// 40-byte name loses its last 8 bytes.
void putName(std::vector<std::uint8_t> &bytes, std::size_t offset, const std::string &name)
{
    const std::size_t n = std::min(name.size(), PrinterSettings::kNameField - 1);
    std::memcpy(bytes.data() + offset, name.data(), n);
}

// Stops at the first zero or after 33 bytes, so a field filled to its end is not read into the
// next one. The caller must have checked that the header is complete.
std::string getName(const std::vector<std::uint8_t> &bytes, std::size_t offset)
{
    const char *p = reinterpret_cast<const char *>(bytes.data() + offset);
    return std::string(p, strnlen(p, PrinterSettings::kNameField));
}

} // namespace

std::vector<std::uint8_t> PrinterSettings::toBytes() const
{
    IniFile block;
    block.setValue("Printer", "Paper", paper);
    // Written as a pair because fromBytes takes neither value without the other.
    if (paperWidth > 0 && paperHeight > 0) {
        block.setValue("Printer", "PaperWidth", generalText(paperWidth).view());
        block.setValue("Printer", "PaperHeight", generalText(paperHeight).view());
    }
    block.setValue("Printer", "Landscape", landscape ? "1" : "0");
    block.setValue("Printer", "Resolution", intText(resolution).view());
    block.setValue("Printer", "Copies", intText(copies).view());
    block.setValue("Printer", "Color", color ? "1" : "0");
    block.setValue("Printer", "Duplex", intText(duplex).view());
    // Counts the sections written, not the map's entries, so the numbers run from 1 without gaps
    // when a printer is skipped.
    int n = 0;
    for (const auto &[printer, c] : calibrations) {
        // Names with line breaks cannot be kept in a line; such a printer stays uncalibrated.
        if (printer.empty() || printer.find_first_of("\r\n") != std::string::npos || c.isIdentity())
            continue;
        const std::string section = "Calibration" + std::to_string(++n);
        block.setValue(section, "Printer", printer);
        block.setValue(section, "FrontX", floatText(c.front.x).view());
        block.setValue(section, "FrontY", floatText(c.front.y).view());
        block.setValue(section, "BackX", floatText(c.back.x).view());
        block.setValue(section, "BackY", floatText(c.back.y).view());
        block.setValue(section, "Scale", generalText(c.scale).view());
    }
    // The layout id is the key and the flip edge the value: layout 42 flipped on the short edge is
    // stored as key 42 with value 1.
    for (const auto &[layout, edge] : backsBehindFronts)
        block.setValue("BacksBehindFronts", intText(layout).view(), intText(edge).view());
    const std::string text = block.text();
    // The zero fill supplies the padding of the three name fields and the two bytes at offsets 106
    // and 107.
    std::vector<std::uint8_t> bytes(kHeaderSize + text.size(), 0);
    bytes[0] = 6;
    std::memcpy(bytes.data() + 1, "PRNCFG", 6);
    putName(bytes, 7, printerName);
    putName(bytes, 40, driverName);
    putName(bytes, 73, portName);
    const auto size = std::uint32_t(text.size());
    // Shifting gives the lowest byte first on any machine: a size of 300 (0x012C) is stored as 2C
    // 01 00 00.
    for (int i = 0; i < 4; ++i)
        bytes[108 + i] = std::uint8_t(size >> (8 * i));
    std::memcpy(bytes.data() + kHeaderSize, text.data(), text.size());
    return bytes;
}

PrinterSettings PrinterSettings::fromBytes(const std::vector<std::uint8_t> &bytes, const std::string &name)
{
    const std::string invalid = formatMessage("El archivo %s no es valido", name);
    // The size test comes first because the header reads below, up to offset 111, rely on it.
    if (bytes.size() < kHeaderSize || bytes[0] != 6 || std::memcmp(bytes.data() + 1, "PRNCFG", 6) != 0)
        throw Error(invalid);
    std::uint32_t size = 0;
    // Widened before the shift, since a byte of 0x80 or more moved up by 24 would not fit a signed
    // int.
    for (int i = 0; i < 4; ++i)
        size |= std::uint32_t(bytes[108 + i]) << (8 * i);
    // The subtraction cannot wrap, as the vector holds at least a header by now. Bytes after the
    // block are accepted and ignored.
    if (size > kMaxBlockSize || size > bytes.size() - kHeaderSize)
        throw Error(invalid);
    PrinterSettings s;
    s.printerName = getName(bytes, 7);
    s.driverName = getName(bytes, 40);
    s.portName = getName(bytes, 73);
    IniFile block;
    block.parse(std::string_view(reinterpret_cast<const char *>(bytes.data() + kHeaderSize), size));
    // Leaves the target untouched unless the value parses and is in range. Nothing is clamped:
    // 1000 copies gives the default 1, not 999.
    const auto readInt = [&](const char *key, std::int32_t &target, std::int32_t lo, std::int32_t hi) {
        std::int32_t v = 0;
        if (parseInt32(block.value("Printer", key), v) && v >= lo && v <= hi)
            target = v;
    };
    // Starts from the present value, so a key that readInt turns down changes nothing.
    const auto readBool = [&](const char *key, bool &target) {
        std::int32_t v = target;
        readInt(key, v, 0, 1);
        target = v != 0;
    };
    if (const std::string paper = block.value("Printer", "Paper"); !paper.empty() && paper.size() < 64)
        s.paper = paper;
    // The size is taken only in pairs within a sheet any printer could take.
    double width = 0, height = 0;
    // Both go into locals first, so a good width beside a bad height changes neither member: 210
    // by 5 leaves both at 0.
    if (parseDouble(block.value("Printer", "PaperWidth"), width) &&
        parseDouble(block.value("Printer", "PaperHeight"), height) && width >= 10 && width <= 2000 && height >= 10 &&
        height <= 2000) {
        s.paperWidth = width;
        s.paperHeight = height;
    }
    readBool("Landscape", s.landscape);
    readInt("Resolution", s.resolution, 72, 4800);
    readInt("Copies", s.copies, 1, 999);
    readBool("Color", s.color);
    readInt("Duplex", s.duplex, 0, 2);
    // A calibration is taken whole or not at all: a value of the wrong type or out of range
    // leaves that printer unshifted rather than half-corrected.
    for (const IniFile::Section &section : block.sections()) {
        if (!section.name.starts_with("Calibration"))
            continue;
        const std::string printer = block.value(section.name, "Printer");
        print::PrinterCalibration c;
        // Once a printer has a calibration, a later section naming it again is dropped.
        bool ok = !printer.empty() && !s.calibrations.contains(printer);
        // An empty value is no error and keeps the offset the calibration started with; text that
        // does not parse rejects the whole section.
        const auto readOffset = [&](const char *key, float &target) {
            const std::string text = block.value(section.name, key);
            if (!text.empty() && !parseFloat(text, target))
                ok = false;
        };
        readOffset("FrontX", c.front.x);
        readOffset("FrontY", c.front.y);
        readOffset("BackX", c.back.x);
        readOffset("BackY", c.back.y);
        if (const std::string scale = block.value(section.name, "Scale");
            !scale.empty() && !parseDouble(scale, c.scale))
            ok = false;
        if (ok && !print::calibrationProblem(c))
            s.calibrations[printer] = c;
    }
    for (const IniFile::Section &section : block.sections()) {
        if (section.name != "BacksBehindFronts")
            continue;
        for (const IniFile::Entry &e : section.entries) {
            std::int64_t id = 0;
            std::int32_t edge = 0;
            const char *end = e.key.data() + e.key.size();
            // The whole key must be a number: for "12a" the parse stops at the "a", ptr differs
            // from end and the entry is skipped. An id too large for 64 bits fails through ec.
            const auto [ptr, ec] = std::from_chars(e.key.data(), end, id);
            if (ec == std::errc() && ptr == end && !e.key.empty() && parseInt32(e.value, edge) && edge >= 0 &&
                edge <= 1)
                s.backsBehindFronts[id] = edge;
        }
    }
    return s;
}

PrinterSettings PrinterSettings::readFile(const std::filesystem::path &file)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        throw Error(formatMessage("El archivo %s no existe", file.string()));
    // The size is checked before memory is taken for it; the limit is 112 + 65536 = 65648 bytes.
    const auto size = std::filesystem::file_size(file, ec);
    if (ec || size > kHeaderSize + kMaxBlockSize)
        throw Error(formatMessage("El archivo %s no es valido", file.string()));
    std::vector<std::uint8_t> bytes(size);
    std::ifstream in(file, std::ios::binary);
    // A file that became shorter since its size was taken fails here, because a short read sets
    // the stream's fail state. An empty file passes and is refused by fromBytes.
    if (!in.read(reinterpret_cast<char *>(bytes.data()), std::streamsize(size)))
        throw Error(formatMessage("El archivo %s no es valido", file.string()));
    return fromBytes(bytes, file.string());
}

void PrinterSettings::writeFile(const std::filesystem::path &file) const
{
    // The bytes are complete before the writer is created, so an exception while building them
    // leaves the file as it was.
    const std::vector<std::uint8_t> bytes = toBytes();
    AtomicFileWriter writer(file);
    writer.write(bytes.data(), bytes.size());
    writer.commit();
}

} // namespace vellora
