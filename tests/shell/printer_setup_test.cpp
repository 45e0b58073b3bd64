// The printer the program prints on, set from "printer.ini" and kept back into it: QPrinters
// in PDF mode on the offscreen platform, so that no print server is needed. A PDF printer
// takes no duplex; that part is checked only where the print server offers a real printer.
#include "shell/mainwindow/main_window.h"
#include "shell/print/printer_setup.h"
#include "shell/qt_environment.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>

#include <gtest/gtest.h>

#include <fstream>

namespace vellora {
namespace {

// Points the configuration and home folders into a temporary folder, so that a window started here
// reads the test's own "printer.ini". Members are initialised in the order they are declared: dir
// must stay first, because the others build their paths from it.
struct PrinterSetupFixture : ::testing::Test {
    test::TempDir dir;
    test::ScopedEnv config{"XDG_CONFIG_HOME", (dir.path() / "config").string()};
    test::ScopedEnv home{"HOME", dir.path().string()};
    std::filesystem::path appData = dir.path() / "config" / "Tarnwick" / "Vellora";

    PrinterSetupFixture()
    {
        application();
        // The tests write "printer.ini" before a window exists, so its folder has to be there
        // already.
        std::filesystem::create_directories(appData);
    }

    // The main window as start-up builds it, with what it wrote to the error output.
    std::unique_ptr<MainWindow> startWindow(std::string &errors)
    {
        MainWindow::Options options;
        options.programFolder = VELLORA_RESOURCES_DIR;
        options.documentsFolder = dir.path() / "Documents";
        ::testing::internal::CaptureStderr();
        auto window = std::make_unique<MainWindow>(options);
        // Only what the constructor writes is captured; later messages go to the normal error
        // output.
        errors = ::testing::internal::GetCapturedStderr();
        return window;
    }

    // A fresh printer for each call, so no setting carries over from an earlier one. Setting the
    // format explicitly keeps the job away from a print server.
    std::unique_ptr<QPrinter> pdfPrinter() const
    {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(QString::fromStdString(dir.file("out.pdf")));
        return printer;
    }
};

TEST_F(PrinterSetupFixture, TheKeptBlockSetsUpThePrinterAndAVanishedPrinterIsNoError)
{
    // Paper, orientation, copies and duplex all differ from the defaults that the next test
    // checks, so a block that was not read would show.
    PrinterSettings kept;
    kept.printerName = "Gone since last week";
    kept.paper = "A5";
    kept.landscape = true;
    kept.copies = 3;
    kept.duplex = 1;
    kept.color = false;
    kept.resolution = 300;
    kept.writeFile(appData / "printer.ini");
    std::string errors;
    auto window = startWindow(errors);
    EXPECT_EQ(errors.find("printer.ini"), std::string::npos) << errors;

    // Duplex is checked in the settings, since the PDF printer cannot show it. The value 1 stands
    // for turning on the long side, as the native printer confirms below.
    EXPECT_EQ(window->printer().duplex, 1);
    auto printer = pdfPrinter();
    applyPrinterSettings(window->printer(), *printer);
    EXPECT_EQ(printer->outputFormat(), QPrinter::PdfFormat);
    EXPECT_EQ(printer->pageLayout().pageSize().id(), QPageSize::A5);
    EXPECT_EQ(printer->pageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_EQ(printer->copyCount(), 3);
    EXPECT_EQ(printer->colorMode(), QPrinter::GrayScale);
    EXPECT_EQ(printer->resolution(), 300);

    // A printer of the system: the kept one no longer exists, so it stays on the default.
    QPrinter native(QPrinter::HighResolution);
    // Name and format are noted before the settings are applied. An unknown printer name must
    // change neither, yet the rest still applies, such as the three copies.
    const QString before = native.printerName();
    const QPrinter::OutputFormat format = native.outputFormat();
    applyPrinterSettings(window->printer(), native);
    EXPECT_EQ(native.printerName(), before);
    EXPECT_EQ(native.outputFormat(), format);
    EXPECT_EQ(native.copyCount(), 3);
    // Only a real printer has sides to turn.
    if (native.outputFormat() == QPrinter::NativeFormat &&
        QPrinterInfo(native).supportedDuplexModes().contains(QPrinter::DuplexLongSide)) {
        EXPECT_EQ(native.duplex(), QPrinter::DuplexLongSide);
    }
    // Where the print server has printers, a kept one that exists is chosen.
    if (const QStringList names = QPrinterInfo::availablePrinterNames(); !names.isEmpty()) {
        // window->printer() gives a reference, so this changes the settings that are applied two
        // lines on.
        window->printer().printerName = names.last().toStdString();
        QPrinter chosen(QPrinter::HighResolution);
        applyPrinterSettings(window->printer(), chosen);
        EXPECT_EQ(chosen.printerName(), names.last());
    }
}

TEST_F(PrinterSetupFixture, ADamagedFileGivesTheDefaultsAndSaysSo)
{
    const std::vector<std::uint8_t> good = PrinterSettings{}.toBytes();
    // Returns the good block with another size in the four bytes from 108, lowest byte first:
    // 0x7fffffff is stored as ff ff ff 7f.
    const auto withSize = [&](std::uint32_t size) {
        std::vector<std::uint8_t> bytes = good;
        for (int i = 0; i < 4; ++i)
            bytes[108 + i] = std::uint8_t(size >> (8 * i));
        return bytes;
    };
    std::vector<std::uint8_t> signature = good;
    signature[4] = 'X';
    // The size field ends at byte 112, so a block said to be as long as the whole file cannot fit
    // in what follows. The last case stops at byte 60, before that field is reached.
    const struct {
        const char *what;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"block cut short", withSize(std::uint32_t(good.size()))},
        {"block of two gigabytes", withSize(0x7fffffffu)},
        {"wrong signature", signature},
        {"shorter than the header", std::vector<std::uint8_t>(good.begin(), good.begin() + 60)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        {
            // The inner scope closes the stream, so the bytes are on disk before the window reads
            // them.
            std::ofstream out(appData / "printer.ini", std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char *>(c.bytes.data()), std::streamsize(c.bytes.size()));
        }
        std::string errors;
        auto window = startWindow(errors);
        // The window is still built, and the message names the file.
        EXPECT_NE(errors.find("printer.ini no es valido"), std::string::npos) << errors;
        const PrinterSettings &s = window->printer();
        EXPECT_EQ(s.paper, "A4");
        EXPECT_FALSE(s.landscape);
        EXPECT_EQ(s.copies, 1);
        EXPECT_EQ(s.duplex, 0);
        // The defaults must also work when applied, not just be present in the settings.
        auto printer = pdfPrinter();
        applyPrinterSettings(s, *printer);
        EXPECT_EQ(printer->pageLayout().pageSize().id(), QPageSize::A4);
        EXPECT_EQ(printer->pageLayout().orientation(), QPageLayout::Portrait);
        EXPECT_EQ(printer->copyCount(), 1);
        // s refers into the window and must not be used after this.
        window.reset();
    }
}

// Takes each printer through the whole chain: printer to settings, settings to bytes, bytes to new
// settings, and those to a second printer that must match the first.
TEST_F(PrinterSetupFixture, APrinterComesBackFromItsBlockAsItWas)
{
    // SRA3 is given as a custom size. ExactMatch keeps Qt from swapping 320 x 450 mm for a
    // standard size close to it.
    const struct {
        QPageSize size;
        QPageLayout::Orientation orientation;
        int copies;
        QPrinter::ColorMode color;
        int resolution;
    } cases[] = {
        {QPageSize(QPageSize::A5), QPageLayout::Landscape, 3, QPrinter::GrayScale, 300},
        {QPageSize(QPageSize::Letter), QPageLayout::Portrait, 2, QPrinter::Color, 1200},
        {QPageSize(QSizeF(320, 450), QPageSize::Millimeter, QStringLiteral("SRA3"), QPageSize::ExactMatch),
         QPageLayout::Portrait, 1, QPrinter::Color, 600},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.size.name().toStdString());
        auto printer = pdfPrinter();
        printer->setPageSize(c.size);
        printer->setPageOrientation(c.orientation);
        printer->setCopyCount(c.copies);
        printer->setColorMode(c.color);
        printer->setResolution(c.resolution);
        PrinterSettings settings;
        // Name and duplex are filled in beforehand because takePrinterSettings updates the object
        // it is given, and a PDF printer has neither to offer.
        settings.printerName = "Office laser";
        settings.duplex = 2;
        takePrinterSettings(*printer, settings);
        // A job written to a file does not forget the printer, nor how it turns the paper.
        EXPECT_EQ(settings.printerName, "Office laser");
        EXPECT_EQ(settings.duplex, 2);
        const PrinterSettings back = PrinterSettings::fromBytes(settings.toBytes(), "printer.ini");
        // A new printer, so what it reports below can only come from the settings read back.
        auto again = pdfPrinter();
        applyPrinterSettings(back, *again);
        const QPageSize size = again->pageLayout().pageSize();
        // isEquivalentTo compares the dimensions and ignores the name, so the name needs its own
        // check.
        EXPECT_TRUE(size.isEquivalentTo(c.size)) << size.name().toStdString();
        EXPECT_EQ(size.name(), c.size.name());
        EXPECT_EQ(again->pageLayout().orientation(), c.orientation);
        EXPECT_EQ(again->copyCount(), c.copies);
        EXPECT_EQ(back.duplex, 2);
        EXPECT_EQ(again->colorMode(), c.color);
        EXPECT_EQ(again->resolution(), c.resolution);
    }
}

} // namespace
} // namespace vellora
