/*
 * Checks how printer settings survive being written and read back, and how unusable entries in
 * their text block are dropped. One path goes through a real file or through the bytes of a
 * settings object. The other puts a hand-written block behind a default header with withBlock and
 * parses the result with fromBytes, so that values the writer would not produce can be tried. In
 * both, a bad entry must cost no more than itself: the readable settings around it still have to
 * arrive.
 */
#include "base/error.h"
#include "config/ini_file.h"
#include "config/printer_file.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vellora {
namespace {

// printer.ini bytes whose settings block is `block`.
std::vector<std::uint8_t> withBlock(const std::string &block)
{
    // The header comes from default settings, cut off at kHeaderSize so that the block those
    // settings would write is gone. The new block's length must then replace the old one, or the
    // header would describe a block that is no longer there.
    std::vector<std::uint8_t> bytes = PrinterSettings{}.toBytes();
    bytes.resize(PrinterSettings::kHeaderSize);
    const auto size = std::uint32_t(block.size());
    // The length is stored in four bytes, lowest first: a block of 300 bytes gives 44, 1, 0, 0.
    for (int i = 0; i < 4; ++i)
        bytes[108 + i] = std::uint8_t(size >> (8 * i));
    bytes.insert(bytes.end(), block.begin(), block.end());
    return bytes;
}

TEST(PrinterCalibrationFile, KeepsEachPrinterAndTheLayoutsWithBacksBehindFronts)
{
    test::TempDir dir;
    PrinterSettings s;
    s.printerName = "Office";
    s.calibrations["Office"] = {{0.5f, -1.25f}, {-2, 3}, 1.005};
    // The printer name holds the characters that divide keys from values and mark sections, so it
    // must come back as plain text.
    s.calibrations["Laser = 2 [upstairs]"] = {{0, 0}, {1, 0}, 1};
    s.backsBehindFronts[17] = 1;
    s.backsBehindFronts[3] = 0;
    s.writeFile(dir.path() / "printer.ini");
    const PrinterSettings back = PrinterSettings::readFile(dir.path() / "printer.ini");
    EXPECT_EQ(back.calibrations, s.calibrations);
    EXPECT_EQ(back.backsBehindFronts, s.backsBehindFronts);
    EXPECT_EQ(back.calibration("Office").back, (DocPoint{-2, 3}));
    // A printer without an entry gets an identity calibration, not an error.
    EXPECT_TRUE(back.calibration("Somewhere else").isIdentity());
}

TEST(PrinterCalibrationFile, WrongTypesAndOutOfRangeValuesAreIgnored)
{
    const std::string good = "[Calibration1]\nPrinter=Good\nFrontX=1.5\nFrontY=-2\nBackX=0\nBackY=0.25\nScale=1.01\n";
    const std::string bad[] = {
        "[Calibration2]\nPrinter=Bad\nFrontX=10.5\n",
        "[Calibration2]\nPrinter=Bad\nBackY=-11\n",
        "[Calibration2]\nPrinter=Bad\nScale=1.03\n",
        "[Calibration2]\nPrinter=Bad\nScale=0\n",
        "[Calibration2]\nPrinter=Bad\nFrontX=one\n",
        "[Calibration2]\nPrinter=Bad\nBackX=nan\n",
        "[Calibration2]\nFrontX=1\n",               // no printer
        "[Calibration2]\nPrinter=Good\nFrontX=3\n", // a second entry does not replace the first
    };
    // Each bad entry follows the good one, so the good one must neither be lost nor be altered by
    // it. One unusable value discards the whole entry, which is why the count stays at 1.
    for (const std::string &b : bad) {
        SCOPED_TRACE(b);
        const PrinterSettings s = PrinterSettings::fromBytes(
            withBlock("[Printer]\nPaper=A4\n" + good + b + "[BacksBehindFronts]\n4=1\nx=1\n5=2\n6=short\n"), "p");
        ASSERT_EQ(s.calibrations.size(), 1u);
        EXPECT_EQ(s.calibration("Good"), (print::PrinterCalibration{{1.5f, -2}, {0, 0.25f}, 1.01}));
        // Of the four lines just 4=1 is kept: x is no number as a key, and neither 2 nor "short"
        // is accepted as a value.
        EXPECT_EQ(s.backsBehindFronts, (std::map<std::int64_t, std::int32_t>{{4, 1}}));
        EXPECT_EQ(s.paper, "A4");
    }
}

TEST(PrinterCalibrationFile, ThePaperSizeIsTakenOnlyAsAPlausiblePair)
{
    const struct {
        const char *block;
        double width, height;
    } cases[] = {
        {"PaperWidth=320\nPaperHeight=450\n", 320, 450},
        {"PaperWidth=148.5\nPaperHeight=210\n", 148.5, 210},
        {"PaperWidth=320\n", 0, 0},
        {"PaperWidth=5\nPaperHeight=450\n", 0, 0},
        {"PaperWidth=320\nPaperHeight=3000\n", 0, 0},
        {"PaperWidth=nan\nPaperHeight=450\n", 0, 0},
        {"PaperWidth=wide\nPaperHeight=450\n", 0, 0},
    };
    // If either side is missing, unreadable or implausible, both come back as 0, even when the
    // other is usable: 320 without a height gives 0 x 0. The paper name is kept regardless.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.block);
        const PrinterSettings s =
            PrinterSettings::fromBytes(withBlock(std::string("[Printer]\nPaper=SRA3\n") + c.block), "p");
        EXPECT_EQ(s.paper, "SRA3");
        EXPECT_EQ(s.paperWidth, c.width);
        EXPECT_EQ(s.paperHeight, c.height);
    }
    PrinterSettings written;
    written.paper = "SRA3";
    written.paperWidth = 320;
    written.paperHeight = 450;
    const PrinterSettings back = PrinterSettings::fromBytes(written.toBytes(), "p");
    EXPECT_EQ(back.paperWidth, 320);
    EXPECT_EQ(back.paperHeight, 450);
}

} // namespace
} // namespace vellora
