// The main window in real widgets on the offscreen platform, with its settings, history and
// printer files in a temporary XDG folder.
#include "config/app_settings.h"
#include "config/card_preload.h"
#include "config/ini_file.h"
#include "config/printer_file.h"
#include "model/document.h"
#include "model/page.h"
#include "model/vlx_file.h"
#include "shapes/polygon_shape_kinds.h"
#include "shell/document_view.h"
#include "shell/guarded_application.h"
#include "shell/mainwindow/languages.h"
#include "shell/mainwindow/layers_panel.h"
#include "shell/mainwindow/main_window.h"
#include "shell/mainwindow/skins.h"
#include "shell/qt_environment.h"
#include "shell/ruler.h"
#include "support/files.h"
#include "support/raster_pictures.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

#include <QAction>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QStyleOptionToolButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>

#include <csignal>
#include <fstream>

namespace vellora {
namespace {

// Drives the main window, its settings files, skins and languages, and checks them by what the
// widgets show and what lands on disk. The fixture points the configuration folder at a temporary
// one, so a test first writes its files with spit, then builds a window that reads them, then
// destroys that window so that it writes them back for slurp or a second window. That order
// matters in the tests about settings. A message box blocks the call that raises it, so its answer
// is armed beforehand. The skin and log tests need no main window and use their classes directly.
std::string slurp(const std::filesystem::path &p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Creates the parent folders first, because a fresh temporary folder has no settings folder until
// something makes one. The unnamed stream is closed at the end of its statement, so a window built
// next reads the complete file. An existing file is replaced, which the test of cut printer files
// relies on.
void spit(const std::filesystem::path &p, const std::string &bytes)
{
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

const QString kSample = QStringLiteral(VELLORA_RESOURCES_DIR "/samples/text-card.vlx");

// The members depend on their order: dir is built first because the others take its path, and it
// is destroyed last, after both environment overrides are gone. Each test gets its own instance,
// so no settings carry over from one test to the next through the disk.
struct MainWindowFixture : ::testing::Test {
    test::TempDir dir;
    test::ScopedEnv config{"XDG_CONFIG_HOME", (dir.path() / "config").string()};
    test::ScopedEnv home{"HOME", dir.path().string()};
    std::filesystem::path appData = dir.path() / "config" / "Tarnwick" / "Vellora";

    // The members are initialised before this body runs, so both variables are already set when
    // application() is called.
    MainWindowFixture() { application(); }

    // Builds and shows a window and lets the event loop run once. The caller owns the window, and
    // destroying it, by reset() or at the end of a scope, is what makes it write its settings and
    // printer file. Files that a test wants read must therefore be in place before this call.
    std::unique_ptr<MainWindow> makeWindow()
    {
        MainWindow::Options options;
        options.programFolder = VELLORA_RESOURCES_DIR;
        options.documentsFolder = dir.path() / "Documents";
        auto window = std::make_unique<MainWindow>(options);
        window->show();
        QApplication::processEvents();
        return window;
    }
    // Runs `handle` on the next message box once it shows: under load the box can come
    // later than any fixed delay.
    static void onNextBox(std::function<void(QMessageBox &)> handle)
    {
        // The timer has no parent and lives until a box is found. It ticks inside the box's own
        // event loop, which is how it gets a turn while the caller is blocked. It stops before
        // handle runs, so a nested loop cannot call handle twice, and deleteLater leaves the
        // lambda and its captured handle alive until the call is over.
        auto *poll = new QTimer;
        poll->setInterval(5);
        QObject::connect(poll, &QTimer::timeout, [poll, handle = std::move(handle)] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                poll->stop();
                poll->deleteLater();
                handle(*box);
            }
        });
        poll->start();
    }
    // Answers the next message box with `button` as soon as it shows.
    static void answerNextBox(QMessageBox::StandardButton button)
    {
        // The box must have this button, since the pointer is used without a check. Call this
        // before the action that opens the box, because that action does not return until the box
        // is closed.
        onNextBox([button](QMessageBox &box) { box.button(button)->click(); });
    }
};

// No settings file exists yet, so what the window writes on its way out is the full set of
// defaults. A window that is built and destroyed at once is enough to produce it.
TEST_F(MainWindowFixture, TheFirstExitWritesEverySettingInOrder)
{
    makeWindow().reset();
    const std::string ini = slurp(appData / "Vellora3.ini");
    std::vector<std::string> keys;
    IniFile parsed;
    parsed.parse(ini);
    // Flattens the sections into "Section.Key" strings in file order, for example
    // "Render.RenderDPI". One comparison then catches a missing key, an extra key and a changed
    // order alike.
    for (const auto &section : parsed.sections())
        for (const auto &entry : section.entries)
            keys.push_back(section.name + "." + entry.key);
    const std::vector<std::string> expected = {"Render.PrintQuality",
                                               "Render.RenderDPI",
                                               "Render.ResampleMethod",
                                               "Render.AutoPageUpdate",
                                               "Render.RenderAtScreenRes",
                                               "Render.Performance",
                                               "Selection.MultiSelectMethod",
                                               "View.HotzoneScrolling",
                                               "View.Themes",
                                               "View.Language",
                                               "View.Language2",
                                               "View.HUE",
                                               "View.Saturation",
                                               "View.ConnectDB",
                                               "View.CMorINCH",
                                               "View.ShowBleeds",
                                               "View.ShowGrid",
                                               "View.GridSize",
                                               "View.SnapGrid",
                                               "View.ParserColor"};
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(parsed.value("Render", "RenderDPI"), "600");
    EXPECT_EQ(parsed.value("Selection", "MultiSelectMethod"), "1");
}

TEST_F(MainWindowFixture, SettingsOutOfRangeReadCorrectedAndReachTheDocument)
{
    // Mixes values out of range with valid ones. RenderDPI=1200 is read as 600 and
    // ResampleMethod=77 as 2, while GridSize=2.5 and HotzoneScrolling=2 pass through. The checks
    // look at the settings, then at the document, to show that the corrected values are the ones
    // handed on.
    spit(appData / "Vellora3.ini", "[Render]\nRenderDPI=1200\nResampleMethod=77\n[Selection]\nMultiSelectMethod=0\n"
                                   "[View]\nHotzoneScrolling=2\nShowGrid=1\nSnapGrid=yes\nGridSize=2.5\nCMorINCH=1\n");
    auto window = makeWindow();
    EXPECT_EQ(window->settings().renderDpi, 600);
    EXPECT_EQ(window->settings().resampleMethod, 2);
    Document &doc = window->document();
    EXPECT_EQ(doc.multiSelectMethod(), msmCtrl);
    EXPECT_EQ(doc.hotzoneScrolling(), hzsWhenMouseDown);
    EXPECT_EQ(doc.helperMethod(), hmGrid);
    EXPECT_FALSE(doc.snapToGrid()); // "yes" is no number
    EXPECT_FLOAT_EQ(doc.defaultGridSize(), 2.5f);
    // The document counts in dots per millimetre: 600 / 25.4 = 23.622. The uncorrected 1200 would
    // give 47.244.
    EXPECT_NEAR(doc.renderDpm(), 23.622047f, 1e-4);
    EXPECT_EQ(window->displayUnit(), DisplayUnit::Inch);
    EXPECT_TRUE(window->action("acHelpersGrid")->isChecked());
}

TEST_F(MainWindowFixture, DamagedSettingsAndPrinterFilesGiveDefaults)
{
    // The explicit length keeps the zero bytes in the string; a plain conversion from the literal
    // would stop at the first of them.
    spit(appData / "Vellora3.ini", std::string("[Render]\nRenderDPI=\0\0\xff", 21));
    // Builds a printer file that is nothing but its header of 112 bytes: the length byte 6, the
    // signature, zeros, and in the last four bytes the size of the block that should follow. The
    // signature is right, so the reader gets as far as the size. Read with the low byte first, ff
    // ff ff 7f is 2147483647, while no byte follows at all.
    std::string printer(112, '\0');
    printer[0] = 6;
    printer.replace(1, 6, "PRNCFG");
    printer[108] = '\xff';
    printer[109] = '\xff';
    printer[110] = '\xff';
    printer[111] = '\x7f'; // a block of two gigabytes
    spit(appData / "printer.ini", printer);
    // The message about the settings file shows once the window is up; it is answered here.
    QString message;
    QTimer closer;
    // Unlike onNextBox, this timer keeps running after the first box and closes whatever message
    // box is active at a tick. It copies the text before closing the box, and message holds the
    // text of the last box seen.
    QObject::connect(&closer, &QTimer::timeout, [&message] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            message = box->text();
            box->close();
        }
    });
    closer.start(20);
    auto window = makeWindow();
    // Leaves room for about ten ticks of the closer, so a box that comes up after makeWindow has
    // returned is still read and closed.
    QTest::qWait(200);
    closer.stop();
    EXPECT_TRUE(message.contains(QStringLiteral("Vellora3.ini"))) << message.toStdString();
    EXPECT_EQ(window->settings().renderDpi, 600);
    EXPECT_EQ(window->printer().paper, "A4");
    window.reset();
    // Both files are written anew at exit.
    EXPECT_NO_THROW((void)PrinterSettings::readFile(appData / "printer.ini"));
    // load returns true only for a file it accepts, so this shows that the damaged bytes were
    // replaced and not carried over into the new file.
    AppSettings reread;
    EXPECT_TRUE(reread.load(appData / "Vellora3.ini"));
}

// Pins the layout of printer.ini byte by byte, then reads it back through PrinterSettings.
// Comparing raw bytes as well as values matters, because a writer and a reader that changed in the
// same way would still agree with each other.
TEST_F(MainWindowFixture, PrinterFileKeepsItsSignatureAndSizeField)
{
    auto window = makeWindow();
    window->printer().printerName = "Office laser";
    window->printer().landscape = true;
    window.reset();
    const std::string bytes = slurp(appData / "printer.ini");
    // The bytes at 108 to 111 are indexed below, so the test stops here if the file is too short.
    // Being longer than 112 also means that a block follows the header.
    ASSERT_GT(bytes.size(), 112u);
    EXPECT_EQ(bytes.substr(0, 7), std::string("\x06PRNCFG"));
    EXPECT_EQ(bytes.substr(7, 13), "Office laser" + std::string(1, '\0'));
    // The size is stored low byte first. Each char goes through uint8_t, because a signed char of
    // 0x80 or more would otherwise spread its sign into the higher bits. The top byte is widened
    // to 32 unsigned bits before its shift by 24, which could reach the sign bit of an int.
    const std::uint32_t size = std::uint8_t(bytes[108]) | std::uint8_t(bytes[109]) << 8 |
                               std::uint8_t(bytes[110]) << 16 | std::uint32_t(std::uint8_t(bytes[111])) << 24;
    EXPECT_EQ(size, bytes.size() - 112);
    const PrinterSettings back = PrinterSettings::readFile(appData / "printer.ini");
    EXPECT_EQ(back.printerName, "Office laser");
    EXPECT_TRUE(back.landscape);
    // Three cuts end the file at different stages of reading: after 5 bytes inside the signature,
    // after 111 bytes with the header one byte short, and one byte before the end, where the size
    // field promises more than is there. Each has to throw an Error and not return partly filled
    // settings.
    for (std::size_t cut : {std::size_t(5), std::size_t(111), bytes.size() - 1}) {
        spit(appData / "printer.ini", bytes.substr(0, cut));
        EXPECT_THROW((void)PrinterSettings::readFile(appData / "printer.ini"), Error) << cut;
    }
}

TEST_F(MainWindowFixture, TheCaptionNamesTheFileBetweenBrackets)
{
    auto window = makeWindow();
    // Without a file the brackets are empty and touch; with one, a space stands on either side of
    // the name. The name is shown without its folder.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Vellora 3.91  []"));
    ASSERT_TRUE(window->openDocumentFile(kSample));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Vellora 3.91  [ text-card.vlx ]"));
}

// Saves the sample, inflates the result by hand and writes the inflated container as a file of its
// own. Opening that file and finding the same number of shapes shows that the reader takes both
// forms.
TEST_F(MainWindowFixture, SavedFilesAreZlibStreamsWithAPictureAndBareContainersOpen)
{
    auto window = makeWindow();
    ASSERT_TRUE(window->openDocumentFile(kSample));
    const int shapes = window->document().shapeCount();
    const auto saved = dir.path() / "saved.vlx";
    ASSERT_TRUE(window->saveDocumentFile(QString::fromStdString(saved.string())));
    const std::string bytes = slurp(saved);
    ASSERT_GT(bytes.size(), 2u);
    EXPECT_EQ(std::uint8_t(bytes[0]), 0x78); // zlib header
    const auto container = inflateVlx(std::span(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size()));
    // Saving puts the picture beside the card under the same base name. A QImage that fails to
    // load has the size 0 by 0, so the size check also proves that the file exists and can be
    // read.
    const QImage thumb(QString::fromStdString((dir.path() / "saved.jpg").string()));
    EXPECT_EQ(thumb.size(), QSize(270, 150));

    const auto bare = dir.path() / "bare.vlx";
    spit(bare, std::string(container.begin(), container.end()));
    ASSERT_TRUE(window->openDocumentFile(QString::fromStdString(bare.string())));
    EXPECT_EQ(window->document().shapeCount(), shapes);

    // A file that is neither keeps the card.
    spit(dir.path() / "junk.vlx", "not a card");
    // Opening a bad file shows a message box and returns false after it is answered. The shape
    // count checked afterwards still belongs to the bare card opened before.
    answerNextBox(QMessageBox::Ok);
    EXPECT_FALSE(window->openDocumentFile(QString::fromStdString((dir.path() / "junk.vlx").string())));
    EXPECT_EQ(window->document().shapeCount(), shapes);
}

// Shapes of the current page that draw through a cache, less those that hold one.
int cachesMissing(const Document &doc)
{
    // A shape counts when it needs a cache and its cacheDpm() is 0; the condition yields 0 or 1
    // and is added up. A page without such shapes also gives 0, so a result of 0 tells something
    // only for a card known to have them. The current page must exist, since it is used unchecked.
    int missing = 0;
    const Page &page = *doc.currentPage();
    for (int i = 0; i < page.childCount(); ++i)
        missing += page.child(i)->needsCache() && page.child(i)->cacheDpm() == 0;
    return missing;
}

TEST_F(MainWindowFixture, TheCardReadAheadOpensAsTheFileDoes)
{
    // Opened without a preload, this window is the reference for everything below. That caches are
    // missing here right after opening is what gives the later count of 0 its meaning.
    auto plain = makeWindow();
    ASSERT_TRUE(plain->openDocumentFile(kSample));
    EXPECT_GT(cachesMissing(plain->document()), 0); // made as the view paints

    // Another file first: read the usual way, the preload is left alone.
    CardPreload preload(kSample.toStdString(), MainWindow::kRenderDpm);
    auto window = makeWindow();
    const auto other = dir.path() / "other.vlx";
    // The copy has the same bytes under another path. Opening it must not use up the preload,
    // which shows that the preload is matched by its path and not by its content.
    std::filesystem::copy_file(kSample.toStdString(), other);
    ASSERT_TRUE(window->openDocumentFile(QString::fromStdString(other.string()), false, &preload));
    ASSERT_TRUE(window->openDocumentFile(kSample, false, &preload));
    // The rasters made ahead survive opening; the card and its view are the same.
    EXPECT_EQ(cachesMissing(window->document()), 0);
    EXPECT_EQ(window->windowTitle(), plain->windowTitle());
    EXPECT_EQ(window->card().paperModel, plain->card().paperModel);
    // Taking over a card that was read ahead must not count as a change, or closing the window
    // would ask to save it.
    EXPECT_FALSE(window->document().isModified());
    // Lets both windows work off their pending events before the same area of 600 by 400 pixels is
    // painted from each document and compared.
    QApplication::processEvents();
    const PixelRect view{0, 0, 600, 400};
    EXPECT_TRUE(test::samePixels(window->document().paintPage(view), plain->document().paintPage(view)));
    // Taken once: the same file again is read from disk.
    ASSERT_TRUE(window->openDocumentFile(kSample, false, &preload));
    // Caches are missing again, as in the plain window, so the rasters of the first opening were
    // not handed out a second time.
    EXPECT_GT(cachesMissing(window->document()), 0);
}

TEST_F(MainWindowFixture, RastersReadAheadAreDroppedWhenTheSettingsAskForAnotherKind)
{
    spit(appData / "Vellora3.ini", "[Render]\nRenderAtScreenRes=1\n");
    // The preload is given a path and a resolution, not the settings, so it makes its rasters
    // without regard to RenderAtScreenRes=1. The window finds out on opening that they are of the
    // wrong kind and has to let them go.
    CardPreload preload(kSample.toStdString(), MainWindow::kRenderDpm);
    auto window = makeWindow();
    // If the setting had not reached the document, the checks below would test the wrong case, so
    // the test stops here.
    ASSERT_TRUE(window->document().renderAtScreenRes());
    ASSERT_TRUE(window->openDocumentFile(kSample, false, &preload));
    // The shapes are looked at before the event loop runs again, so a cache found here would be
    // one left over from the preload.
    const Page &page = *window->document().currentPage();
    for (int i = 0; i < page.childCount(); ++i)
        EXPECT_EQ(page.child(i)->cache(), nullptr) << i;
}

TEST_F(MainWindowFixture, BleedPaperAndUnitSurviveSaveAndReopen)
{
    const auto file = dir.path() / "bleed.vlx";
    {
        // This window has to be gone before the next one is built, because its settings are
        // written when it is destroyed.
        auto window = makeWindow();
        window->setDisplayUnit(DisplayUnit::Centimetre);
        // The bleed goes around the card, so it counts twice in each direction. With 2 mm, 90 x
        // 50.8 becomes 94 x 54.8, shown as 9.4cm x 5.48cm, and the page is 4 mm wider than the
        // card.
        window->setBleed(2);
        window->setShowBleed(true);
        EXPECT_FLOAT_EQ(window->document().pageWidth(), window->card().cardWidth + 4);
        EXPECT_EQ(window->sizeLabelText(), QStringLiteral("9.4cm x 5.48cm"));
        ASSERT_TRUE(window->saveDocumentFile(QString::fromStdString(file.string())));
    }
    auto window = makeWindow();
    // The unit is a setting of the program: it comes back from "Vellora3.ini".
    EXPECT_EQ(window->displayUnit(), DisplayUnit::Millimetre); // only inch is remembered
    ASSERT_TRUE(window->openDocumentFile(QString::fromStdString(file.string())));
    EXPECT_FLOAT_EQ(window->card().bleed, 2);
    EXPECT_TRUE(window->card().showBleeds);
    EXPECT_EQ(window->card().paperVendor, "Standard");
    EXPECT_FLOAT_EQ(window->document().page(1)->marginLeft(), 0);
    // Applying the stored bleed and paper while opening changes the page size, yet must leave the
    // card unmodified.
    EXPECT_FALSE(window->document().isModified());
}

TEST_F(MainWindowFixture, TheBleedFrameShowsOnlyWhenAskedFor)
{
    auto window = makeWindow();
    window->resize(1100, 760);
    window->setBleed(3);
    QApplication::processEvents();
    // Grabs the view as it would be shown and counts the clearly red pixels, with red above 200
    // and green and blue below 60. The margins let slightly blended pixels of the frame count too.
    const auto redPixels = [&] {
        const QImage shot = window->view()->viewport()->grab().toImage();
        int red = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                red += c.red() > 200 && c.green() < 60 && c.blue() < 60;
            }
        return red;
    };
    // A count of 0 before the frame is switched on shows two things: a bleed alone draws no frame,
    // and nothing else in the view is red enough to be counted by mistake.
    EXPECT_EQ(redPixels(), 0);
    window->setShowBleed(true);
    QApplication::processEvents();
    // Four sides of a frame inset by the bleed: at least the card's outline in pixels.
    const double dpm = window->document().view().screenDpm();
    // The outline of the card is 2 * (90 + 50.8) = 281.6 mm long. At 4 pixels per millimetre that
    // makes 1126 pixels, and the factor 0.8 lowers the bar to 901 to allow for blended or covered
    // ones.
    EXPECT_GT(redPixels(), int(2 * (90 + 50.8) * dpm * 0.8));
    window->setShowBleed(false);
    QApplication::processEvents();
    EXPECT_EQ(redPixels(), 0);
}

TEST_F(MainWindowFixture, InchesAreRememberedAcrossStarts)
{
    {
        // The inner scope ends the first window, which writes the unit to the settings file,
        // before the second window reads it.
        auto window = makeWindow();
        window->setDisplayUnit(DisplayUnit::Inch);
    }
    auto window = makeWindow();
    EXPECT_EQ(window->displayUnit(), DisplayUnit::Inch);
    EXPECT_TRUE(window->sizeLabelText().contains(QLatin1Char('"')));
}

TEST_F(MainWindowFixture, TheRulerCornerCyclesTheUnitsWithoutChangingTheCard)
{
    auto window = makeWindow();
    auto *corner = window->findChild<QToolButton *>(QStringLiteral("RsRulerCorner1"));
    ASSERT_NE(corner, nullptr);
    // A new window starts in millimetres, so three clicks go once around and end where they began.
    const DisplayUnit cycle[] = {DisplayUnit::Centimetre, DisplayUnit::Inch, DisplayUnit::Millimetre};
    for (DisplayUnit expected : cycle) {
        QTest::mouseClick(corner, Qt::LeftButton);
        EXPECT_EQ(window->displayUnit(), expected);
    }
    // The unit is a matter of display, so changing it must not mark the card as modified. The
    // action then hides the corner together with the rulers.
    EXPECT_FALSE(window->document().isModified());
    window->action("acRulers")->trigger();
    EXPECT_FALSE(corner->isVisible());
    EXPECT_FALSE(window->view()->topRuler()->isVisible());
}

TEST_F(MainWindowFixture, AFileOpenedTwiceHasOneHistoryEntry)
{
    auto window = makeWindow();
    const auto copy = dir.path() / "copy.vlx";
    std::filesystem::copy_file(kSample.toStdString(), copy);
    // Opens the sample, the copy and the sample again. The last opening moves the existing entry
    // to the front and adds no third one, so the sample is 1, the copy is 2 and key 3 is empty.
    ASSERT_TRUE(window->openDocumentFile(kSample));
    ASSERT_TRUE(window->openDocumentFile(QString::fromStdString(copy.string())));
    ASSERT_TRUE(window->openDocumentFile(kSample));
    IniFile history;
    ASSERT_TRUE(history.load(appData / "history.ini"));
    // The entries sit in a section whose name is a single space, hence the first line "[ ]". They
    // hold absolute paths, so the expected value is made absolute as well.
    EXPECT_EQ(history.value(" ", "1"), QFileInfo(kSample).absoluteFilePath().toStdString());
    EXPECT_EQ(history.value(" ", "2"), copy.string());
    EXPECT_EQ(history.value(" ", "3"), "");
    EXPECT_EQ(slurp(appData / "history.ini").substr(0, 4), "[ ]\n");
    // An item opens its card.
    ASSERT_TRUE(window->openDocumentFile(QString::fromStdString(copy.string())));
    QMenu *fileMenu = window->findChild<QMenu *>(QStringLiteral("File1"));
    // The copy was opened last and is now item 1, which pushed the sample to item 2. Triggering
    // that item must bring the sample back.
    QAction *second = fileMenu->findChild<QAction *>(QStringLiteral("HistoryItem2"));
    ASSERT_NE(second, nullptr);
    second->trigger();
    EXPECT_EQ(window->fileName(), QFileInfo(kSample).absoluteFilePath());
    // A file that went away leaves the menu when it is rebuilt.
    std::filesystem::remove(copy);
    // Assigning directly would build the second window while the first still exists. Resetting
    // first lets the old one finish writing before the new one reads history.ini and builds its
    // menu.
    window.reset();
    window = makeWindow();
    QMenu *file = window->findChild<QMenu *>(QStringLiteral("File1"));
    int items = 0;
    for (QAction *a : file->actions())
        items += a->objectName().startsWith(QStringLiteral("HistoryItem"));
    EXPECT_EQ(items, 1);
}

TEST_F(MainWindowFixture, LayerRowsShowThumbnailsAndFollowTheEyeAndLockRules)
{
    auto window = makeWindow();
    Document &doc = window->document();
    // A background is a shape with the name "tlo" that may not be moved, resized or rotated. Its
    // row reads "Back ground" in place of the name, and unlocking must not lift those limits.
    auto background = std::make_unique<RectangleShape>();
    background->setName("tlo");
    background->setBounds(0, 0, 85, 55);
    background->setAllowMove(false);
    background->setAllowResize(false);
    background->setAllowRotate(false);
    doc.addShape(std::move(background));
    auto wide = std::make_unique<RectangleShape>();
    wide->setBounds(5, 5, 48, 24);
    // Ownership moves to the document in the next line, so the plain pointer is taken first. It
    // stays usable as long as the document keeps the shape.
    Shape *shape = wide.get();
    doc.addShape(std::move(wide));

    auto *pages = window->findChild<QTabWidget *>(QStringLiteral("pcEdit"));
    // Brings the layer tab to the front before the rows are looked up and clicked.
    pages->setCurrentWidget(window->findChild<QWidget *>(QStringLiteral("tsLayer")));
    auto *layers = window->findChild<LayersPanel *>(QStringLiteral("Layers"));
    ASSERT_EQ(layers->count(), 2);
    // The icon keeps the proportions of the shape: 48 by 24 mm becomes 24 by 12 pixels. Rows
    // follow the order of the shapes, so the background, added first, is row 0.
    EXPECT_EQ(layers->row(1)->iconSize(), QSize(24, 12));
    EXPECT_EQ(layers->row(1)->caption(), QStringLiteral("Add Rectangle 1"));
    EXPECT_EQ(layers->row(0)->caption(), QStringLiteral("Back ground"));

    // The eye hides the shape and keeps its row.
    QTest::mouseClick(layers->row(1)->findChild<QToolButton *>(QStringLiteral("VisibleDot")), Qt::LeftButton);
    EXPECT_FALSE(shape->isVisible());
    EXPECT_EQ(layers->count(), 2);
    // Locking and unlocking the background: selectable and deletable, still fixed in place.
    auto *lock = layers->row(0)->findChild<QToolButton *>(QStringLiteral("LockDot"));
    QTest::mouseClick(lock, Qt::LeftButton);
    Shape &tlo = *doc.shape(0);
    // Locking takes away selecting and deleting. Unlocking gives back those two alone: moving and
    // resizing were forbidden before the lock and have to stay so.
    EXPECT_FALSE(tlo.allowSelect());
    EXPECT_FALSE(tlo.allowDelete());
    QTest::mouseClick(lock, Qt::LeftButton);
    EXPECT_TRUE(tlo.allowSelect());
    EXPECT_TRUE(tlo.allowDelete());
    EXPECT_FALSE(tlo.allowMove());
    EXPECT_FALSE(tlo.allowResize());
    EXPECT_TRUE(doc.isModified());

    // Clicking rows selects; Shift-clicking a selected row deselects only it.
    QTest::mouseClick(layers->row(1), Qt::LeftButton);
    // With Shift the click adds row 0 to the selection and row 1 stays selected. The same click
    // again takes away row 0 alone.
    QTest::mouseClick(layers->row(0), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_TRUE(shape->isSelected());
    EXPECT_TRUE(tlo.isSelected());
    QTest::mouseClick(layers->row(0), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_TRUE(shape->isSelected());
    EXPECT_FALSE(tlo.isSelected());
}

TEST_F(MainWindowFixture, ASessionEndKeepsUnsavedWorkForTheNextStart)
{
    {
        auto window = makeWindow();
        ASSERT_TRUE(window->openDocumentFile(kSample));
        // The extra shape makes the card differ from its file, so there is unsaved work to keep.
        // Its name lets the test recognise it after the restart.
        auto extra = std::make_unique<RectangleShape>();
        extra->setBounds(10, 10, 20, 20);
        extra->setName("extra");
        window->document().addShape(std::move(extra));
        ASSERT_TRUE(window->document().isModified());
        // No answer is armed here, so a message box would hold up the test. The work goes to
        // recovery.vlx, and the card's own file is not asked about.
        window->closeForSessionEnd(); // asks nothing
        EXPECT_TRUE(std::filesystem::exists(appData / "recovery.vlx"));
    }
    EXPECT_TRUE(std::filesystem::exists(appData / "Vellora3.ini"));
    auto window = makeWindow();
    // The callback stands in for the question to the user, and true accepts the recovered card.
    window->offerRecovery([] { return true; });
    Document &doc = window->document();
    ASSERT_GT(doc.shapeCount(), 0);
    // The last shape is the one added before the session ended, so the card came from the recovery
    // file and not from a fresh reading of the sample.
    EXPECT_EQ(doc.shape(doc.shapeCount() - 1)->name(), "extra");
    EXPECT_TRUE(doc.isModified());
    // The window carries the path of the sample and not that of recovery.vlx, and the card counts
    // as modified because its changes are not in that file yet.
    EXPECT_EQ(window->fileName(), QFileInfo(kSample).absoluteFilePath());
}

TEST_F(MainWindowFixture, TheProgramEndsOnSigtermAsIfClosedAndWritesItsSettings)
{
    // The editor runs as a process of its own, because the signal would otherwise hit the test
    // program. It gets the fixture's folders through its environment, so the files it writes can
    // be checked here, and the offscreen platform, so it needs no display.
    QProcess editor;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString((dir.path() / "config").string()));
    env.insert(QStringLiteral("HOME"), QString::fromStdString(dir.path().string()));
    editor.setProcessEnvironment(env);
    editor.start(QStringLiteral(VELLORA_EDITOR_PATH), {kSample});
    ASSERT_TRUE(editor.waitForStarted(30000));
    // The window copies the paper database while it is built, after the handler is in place.
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(appData / "data" / "data2.EDB"); }, 60000));
    ::kill(pid_t(editor.processId()), SIGTERM);
    ASSERT_TRUE(editor.waitForFinished(60000));
    // A process ended by the signal's default action would be reported as CrashExit. NormalExit
    // with code 0 shows that the signal was caught and the program left through its usual end,
    // where it writes its files.
    EXPECT_EQ(editor.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(editor.exitCode(), 0);
    EXPECT_TRUE(std::filesystem::exists(appData / "Vellora3.ini"));
    EXPECT_TRUE(std::filesystem::exists(appData / "printer.ini"));
    EXPECT_FALSE(std::filesystem::exists(appData / "recovery.vlx")); // nothing was changed
}

TEST_F(MainWindowFixture, TheWelcomeDialogBlocksTheWindowUntilAChoiceIsMade)
{
    auto window = makeWindow();
    ASSERT_TRUE(window->openDocumentFile(kSample));
    // showWelcome returns while the dialog is still open, so the test can go on and find it as the
    // active modal widget. The window stays blocked all the same.
    window->showWelcome();
    QApplication::processEvents();
    auto *welcome = qobject_cast<QDialog *>(QApplication::activeModalWidget());
    ASSERT_NE(welcome, nullptr);
    EXPECT_EQ(welcome->objectName(), QStringLiteral("Twelcome"));
    EXPECT_EQ(welcome->windowTitle(), QStringLiteral("New"));
    welcome->findChild<QPushButton *>(QStringLiteral("btnDesign"))->click();
    QApplication::processEvents();
    // Designing a card goes on in the card creator; the card shown stays until it finishes.
    auto *creator = qobject_cast<QDialog *>(QApplication::activeModalWidget());
    ASSERT_NE(creator, nullptr);
    EXPECT_EQ(creator->objectName(), QStringLiteral("creator"));
    EXPECT_FALSE(window->fileName().isEmpty());
    // Rejecting the creator must leave no modal dialog behind, neither itself nor the welcome
    // dialog, or the main window would stay blocked.
    creator->reject();
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(MainWindowFixture, ACardDroppedOnTheWindowOpens)
{
    auto window = makeWindow();
    // The events refer to this object and do not own it, so it is declared before them and
    // outlives them.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(kSample)});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Cleared by hand, so that an accepted event afterwards can only be the work of the window.
    // The refused event below starts out the same way.
    enter.setAccepted(false);
    QApplication::sendEvent(window.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &drop);
    QApplication::processEvents();
    EXPECT_EQ(window->fileName(), QFileInfo(kSample).absoluteFilePath());

    QMimeData other;
    // The refusal comes at the moment of entering, so no drop is sent for this file.
    other.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/notes.txt"))});
    QDragEnterEvent refused(QPoint(10, 10), Qt::CopyAction, &other, Qt::LeftButton, Qt::NoModifier);
    refused.setAccepted(false);
    QApplication::sendEvent(window.get(), &refused);
    EXPECT_FALSE(refused.isAccepted());
}

TEST_F(MainWindowFixture, CancelOnTheSaveQuestionKeepsTheWindowOpen)
{
    auto window = makeWindow();
    // Adding a shape marks the card as modified, which is what makes close() ask. Cancel makes
    // close() return false and the window stays. No lets it close without saving, which also ends
    // the test without an open question.
    window->document().addShape(std::make_unique<RectangleShape>());
    answerNextBox(QMessageBox::Cancel);
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    answerNextBox(QMessageBox::No);
    EXPECT_TRUE(window->close());
}

TEST_F(MainWindowFixture, TheSaveQuestionSpeaksTheActiveLanguage)
{
    auto window = makeWindow();
    // The identifier 1031 stands for the German entry, and indexOfId turns it into the index that
    // setLanguage takes.
    ASSERT_TRUE(window->setLanguage(window->languages().indexOfId(1031)));
    // The language change reaches every widget through the event loop, as it does before a
    // user can next click.
    QApplication::processEvents();
    window->document().addShape(std::make_unique<RectangleShape>());
    QString title, yes, no, cancel;
    // The texts are copied inside the handler, because the box is closed by the time close()
    // returns. Cancel is clicked last, after everything has been read. The captured strings are
    // still alive, since the handler runs within close().
    onNextBox([&](QMessageBox &box) {
        title = box.windowTitle();
        yes = box.button(QMessageBox::Yes)->text();
        no = box.button(QMessageBox::No)->text();
        cancel = box.button(QMessageBox::Cancel)->text();
        box.button(QMessageBox::Cancel)->click();
    });
    EXPECT_FALSE(window->close());
    EXPECT_EQ(title, QStringLiteral("Warnung"));
    EXPECT_EQ(yes, QStringLiteral("&Ja"));
    EXPECT_EQ(no, QStringLiteral("&Nein"));
    EXPECT_EQ(cancel, QStringLiteral("Abbrechen"));
    answerNextBox(QMessageBox::No);
    EXPECT_TRUE(window->close());
}

TEST_F(MainWindowFixture, CommandStatesFollowTheSelection)
{
    auto window = makeWindow();
    Document &doc = window->document();
    // Two shapes of 10 by 10, starting at 5 and 25, so they lie side by side. With nothing, one
    // and both of them selected, the test passes through the cases the commands tell apart.
    for (int i = 0; i < 2; ++i) {
        auto r = std::make_unique<RectangleShape>();
        r->setBounds(5 + 20 * i, 5, 10, 10);
        doc.addShape(std::move(r));
    }
    // The states are brought up to date by hand after each change of the selection, so the checks
    // need not wait for the window to do it.
    window->refreshCommandStates();
    EXPECT_FALSE(window->action("acGroup")->isEnabled());
    EXPECT_FALSE(window->action("acPagePrev")->isEnabled());
    EXPECT_TRUE(window->action("acPageNext")->isEnabled());
    // Shape 0 is the lowest, so it can move forward but not back. A single shape can already be
    // centred, while aligning left edges is not offered for it.
    doc.shape(0)->select(true);
    window->refreshCommandStates();
    EXPECT_FALSE(window->action("acAlignLft")->isEnabled());
    EXPECT_TRUE(window->action("acAlignCtr")->isEnabled());
    EXPECT_TRUE(window->action("acMoveFwd")->isEnabled());
    EXPECT_FALSE(window->action("acMoveBack")->isEnabled());
    doc.shape(1)->select(true);
    window->refreshCommandStates();
    EXPECT_TRUE(window->action("acGroup")->isEnabled());
    EXPECT_FALSE(window->action("acMoveFwd")->isEnabled()); // every shape is selected
    // The action moves from page index 0 to 1, the last page, and so its own state has to change
    // without a call to refreshCommandStates.
    window->action("acPageNext")->trigger();
    EXPECT_EQ(doc.currentPageIndex(), 1);
    EXPECT_FALSE(window->action("acPageNext")->isEnabled());
}

TEST_F(MainWindowFixture, EveryComponentCarriesItsName)
{
    auto window = makeWindow();
    // These names are fixed points: tests look components up by them, and skins style some of them
    // by name. EXPECT in place of ASSERT reports all the missing names in one run.
    for (const char *name : {"mnuMain",
                             "ToolBar1",
                             "sbMain",
                             "pnlMain",
                             "pnlLeft",
                             "pcEdit",
                             "tsLayer",
                             "tsUser",
                             "tcpaper",
                             "Panel5",
                             "pnlDocument",
                             "Document",
                             "rsrTop",
                             "rsrLeft",
                             "Panel3",
                             "Layers",
                             "cbbDefaultPageSize",
                             "sdblselect",
                             "pmShapeAdd",
                             "pmAlignment",
                             "pmZOrder",
                             "poptext",
                             "Popshape",
                             "popback"})
        EXPECT_NE(window->findChild<QObject *>(QString::fromLatin1(name)), nullptr) << name;
    for (QAction *a : window->findChildren<QAction *>()) {
        if (a->objectName().startsWith(QStringLiteral("ac"))) {
            EXPECT_FALSE(a->toolTip().isEmpty()) << a->objectName().toStdString();
        }
    }
}

TEST(SkinShift, HueTurnsAndSaturationFadesEveryColour)
{
    // The hue is turned in degrees: red at 0 plus 120 gives green, and 360 is a full turn.
    // Brightness is kept, so red without any saturation ends as white, not as a middle grey. A
    // saturation below -100 acts like -100, and adding saturation to a grey does not give it a
    // colour.
    struct Case {
        QColor in;
        int hue, saturation;
        QColor out;
    } cases[] = {
        {QColor(255, 0, 0), 0, 0, QColor(255, 0, 0)},           {QColor(255, 0, 0), 120, 0, QColor(0, 255, 0)},
        {QColor(255, 0, 0), 360, 0, QColor(255, 0, 0)},         {QColor(255, 0, 0), 0, -100, QColor(255, 255, 255)},
        {QColor(255, 0, 0), 0, -120, QColor(255, 255, 255)},    // beyond grey stays grey
        {QColor(128, 128, 128), 90, 50, QColor(128, 128, 128)}, // grey has no hue to turn
    };
    // Compares the names in the form #rrggbb, because two QColor values can differ in their colour
    // model and still show the same colour.
    for (const Case &c : cases)
        EXPECT_EQ(Skins::shifted(c.in, c.hue, c.saturation).name(), c.out.name())
            << c.in.name().toStdString() << " " << c.hue << " " << c.saturation;
}

TEST_F(MainWindowFixture, TheSkinIsChosenAndKeptAndUnknownSkinsChangeNothing)
{
    auto window = makeWindow();
    EXPECT_EQ(window->skins().active(), QStringLiteral("Office2007"));
    EXPECT_GE(window->skins().names().size(), 4);
    // Kept to prove at the end that going back to the first skin also brings back its palette.
    const QColor light = QApplication::palette().color(QPalette::Window);
    ASSERT_TRUE(window->setSkin(QStringLiteral("Graphite")));
    EXPECT_LT(QApplication::palette().color(QPalette::Window).lightness(), 80); // the dark one
    EXPECT_GT(QApplication::palette().color(QPalette::WindowText).lightness(), 180);
    // A name that belongs to no skin makes setSkin return false, and the skin chosen before stays
    // active.
    EXPECT_FALSE(window->setSkin(QStringLiteral("../../etc/passwd")));
    EXPECT_EQ(window->skins().active(), QStringLiteral("Graphite"));
    window.reset();
    window = makeWindow();
    EXPECT_EQ(window->skins().active(), QStringLiteral("Graphite"));
    // The palette belongs to the application and outlives the window, so the test leaves the first
    // skin in force for the tests that follow.
    window->setSkin(QStringLiteral("Office2007"));
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), light);
}

TEST(SkinSheet, NamesComeFromTheSelectorsAlone)
{
    // A name follows a # in a selector. Colours such as #c9d9ee inside braces and names in
    // comments do not count, a state or part such as :hover or ::pane ends the name, and a name
    // used twice is listed once. A block that is never closed still yields the name before it.
    const struct {
        const char *sheet;
        QStringList names;
    } cases[] = {
        {"QToolBar#ToolBar1 { background: #c9d9ee; border-bottom: 1px solid #a9bcd6; }", {"ToolBar1"}},
        {"/* #Commented */ QWidget#A, QLabel#B:hover { color: #abcdef }\nQLabel#A { }", {"A", "B"}},
        {"QTabWidget#pcEdit::pane { border: 1px solid #a9bcd6; } QToolButton:hover { background: #f7c85c; }",
         {"pcEdit"}},
        {"QToolButton:hover { background: #f7c85c; }", {}},
        {"#Bare { } QLabel#Unclosed { color: #123456", {"Bare", "Unclosed"}},
        {"", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Skins::namesInSheet(QString::fromUtf8(c.sheet)), c.names) << c.sheet;
}

TEST(SkinSheet, StylesTheNamedComponentsAloneAndFollowsTheActiveSkin)
{
    application();
    test::TempDir dir;
    // Writes a skin as a pair of files: the .skin file with the name and palette, and the .qss
    // sheet it refers to.
    const auto skin = [&](const std::string &name, const std::string &sheet) {
        test::writeFile(dir.path() / (name + ".skin"),
                        "[Skin]\nName=" + name + "\nStyleSheet=" + name + ".qss\n\n[Palette]\nWindow=#dfe8f5\n");
        test::writeFile(dir.path() / (name + ".qss"), sheet);
    };
    skin("Both",
         "QWidget#One { background: #102030; } QLabel#Two { color: #405060; } QLabel:hover { color: #708090; }");
    skin("OneOnly", "QWidget#One { background: #a0b0c0; }");

    QWidget window;
    auto *one = new QWidget(&window);
    one->setObjectName(QStringLiteral("One"));
    auto *two = new QLabel(&window);
    two->setObjectName(QStringLiteral("Two"));
    auto *other = new QLabel(&window);
    Skins skins(dir.path());
    ASSERT_TRUE(skins.activate(QStringLiteral("Both")));
    // The sheet is set on the named components and not on the application. Each gets the whole
    // sheet, not just its own rule, and the label without a name gets none.
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
    EXPECT_TRUE(skins.styleSheet().contains(QStringLiteral("#102030")));
    EXPECT_EQ(one->styleSheet(), skins.styleSheet());
    EXPECT_EQ(two->styleSheet(), skins.styleSheet());
    EXPECT_TRUE(other->styleSheet().isEmpty());

    // A named component of a window built later gets the sheet when it is shown.
    QWidget later;
    // Built after the skin was activated, so that call could not reach it. The sheet arrives with
    // the show, as the check before it proves.
    auto *lateTwo = new QLabel(&later);
    lateTwo->setObjectName(QStringLiteral("Two"));
    EXPECT_TRUE(lateTwo->styleSheet().isEmpty());
    later.show();
    EXPECT_EQ(lateTwo->styleSheet(), skins.styleSheet());

    // The hue shift reaches the sheet; a skin that no longer names a component takes its sheet away.
    skins.setHue(120);
    // The sheet is text, so a shift means that its colours are rewritten: #102030 must be gone,
    // and the components must hold the new text.
    EXPECT_FALSE(skins.styleSheet().contains(QStringLiteral("#102030")));
    EXPECT_EQ(one->styleSheet(), skins.styleSheet());
    ASSERT_TRUE(skins.activate(QStringLiteral("OneOnly")));
    EXPECT_EQ(one->styleSheet(), skins.styleSheet());
    // Both labels called Two must lose the old sheet, including the one in the window that was
    // built later.
    EXPECT_TRUE(two->styleSheet().isEmpty());
    EXPECT_TRUE(lateTwo->styleSheet().isEmpty());
}

// The tool bar and the tool column take the skin's bar colours from the style, the hover
// colour goes to their tool buttons alone, and the hue shift reaches all of them.
TEST(SkinBars, TheBarsAndTheirButtonsUnderTheMouseTakeTheSkinsColours)
{
    application();
    test::TempDir dir;
    test::writeFile(dir.path() / "Barred.skin", "[Skin]\nName=Barred\n\n[Palette]\nWindow=#dfe8f5\n\n[Bars]\n"
                                                "Background=#c9d9ee\nEdge=#204080\nHover=#f7c85c\nHoverText=#15283f\n");
    test::writeFile(dir.path() / "Plain.skin", "[Skin]\nName=Plain\n\n[Palette]\nWindow=#dfe8f5\n");

    QWidget window;
    window.resize(300, 200);
    // The object names ToolBar1 and Panel5 mark the two widgets as bars. One button lies inside
    // the column and the other directly in the window, to show that the hover colour depends on
    // where a button is.
    auto *bar = new QToolBar(&window);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setGeometry(0, 0, 300, 32);
    auto *column = new QWidget(&window);
    column->setObjectName(QStringLiteral("Panel5"));
    column->setGeometry(0, 40, 100, 150);
    auto *inColumn = new QToolButton(column);
    inColumn->setGeometry(10, 10, 80, 24);
    auto *elsewhere = new QToolButton(&window);
    elsewhere->setGeometry(150, 100, 80, 24);
    Skins skins(dir.path());
    ASSERT_TRUE(skins.activate(QStringLiteral("Barred")));
    window.show();

    // What the window shows at a point of one of its widgets.
    const auto pixel = [&window](QWidget *w, QPoint at) {
        // Draws the whole window and maps the point into it, so the pixel includes whatever the
        // widgets below and above contribute.
        return window.grab().toImage().pixel(w->mapTo(&window, at));
    };
    // The column is 100 pixels wide, so x = 99 is its right edge, and the bar has its edge in its
    // bottom row. The point at y = 120 lies below the button, which ends at y = 33.
    EXPECT_EQ(pixel(column, {50, 120}), QColor(0xc9d9ee).rgb());
    EXPECT_EQ(pixel(column, {99, 120}), QColor(0x204080).rgb());
    EXPECT_EQ(pixel(bar, {200, 10}), QColor(0xc9d9ee).rgb());
    EXPECT_EQ(pixel(bar, {200, bar->height() - 1}), QColor(0x204080).rgb());

    // Asks the style to paint the button with the mouse-over state set by hand, so no real pointer
    // is needed. The image is filled with white first, because a new QImage has undefined
    // contents. The sample is taken 2 pixels below the top, at half the width.
    const auto hovered = [](QToolButton *button) {
        QStyleOptionToolButton option;
        option.initFrom(button);
        option.state |= QStyle::State_MouseOver | QStyle::State_Enabled;
        QImage image(button->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        button->style()->drawComplexControl(QStyle::CC_ToolButton, &option, &painter, button);
        painter.end();
        return image.pixelColor(button->width() / 2, 2).rgb();
    };
    EXPECT_EQ(hovered(inColumn), QColor(0xf7c85c).rgb());
    EXPECT_NE(hovered(elsewhere), QColor(0xf7c85c).rgb());

    skins.setHue(120);
    EXPECT_EQ(pixel(column, {50, 120}), Skins::shifted(QColor(0xc9d9ee), 120, 0).rgb());
    EXPECT_EQ(hovered(inColumn), Skins::shifted(QColor(0xf7c85c), 120, 0).rgb());

    // A skin without bar colours leaves the bars to the style's own look.
    skins.setHue(0);
    // The hue goes back to 0 first: a shifted colour would differ from #c9d9ee by itself, and the
    // checks for inequality would prove nothing about the skin.
    ASSERT_TRUE(skins.activate(QStringLiteral("Plain")));
    EXPECT_NE(pixel(column, {50, 120}), QColor(0xc9d9ee).rgb());
    EXPECT_NE(hovered(inColumn), QColor(0xf7c85c).rgb());
}

TEST(ExceptionLog, DescribesWhereAndWhatInTheLogsForm)
{
    application();
    QWidget from;
    from.setObjectName(QStringLiteral("pnlMain"));
    // The active control, the date and the computer name vary from run to run, so the checks cover
    // the fixed pieces around them. The place is named by its class, QWidget.
    const QString line = GuardedApplication::describe(&from, QStringLiteral("Index out of range"));
    EXPECT_TRUE(line.startsWith(QStringLiteral("TExceptionHandler->From:QWidget->Active Control:")))
        << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral("-> with message:Index out of range->Date:"))) << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral("->ComputerName:"))) << line.toStdString();
}

TEST_F(MainWindowFixture, SwitchingLanguageChangesTheCaptionsAndBackRestoresThem)
{
    auto window = makeWindow();
    Languages &languages = window->languages();
    ASSERT_GE(languages.entries().size(), 3u);
    const int german = languages.indexOfId(1031);
    // Entry 0 is English, to which setLanguage(0) returns below, so a valid index for German has
    // to be above 0.
    ASSERT_GT(german, 0);
    auto *pages = window->findChild<QTabWidget *>(QStringLiteral("pcEdit"));
    QMenu *file = window->findChild<QMenu *>(QStringLiteral("File1"));
    ASSERT_TRUE(window->setLanguage(german));
    EXPECT_EQ(window->action("acFileNew")->text(), QStringLiteral("Neu"));
    EXPECT_EQ(window->action("acExit")->toolTip(), QStringLiteral("Beenden"));
    EXPECT_EQ(file->title(), QStringLiteral("&Datei"));
    // The tabs are found through their page widgets, so the test does not depend on their order.
    // The spaces around " Settings " survive the translation.
    const int layersTab = pages->indexOf(window->findChild<QWidget *>(QStringLiteral("tsLayer")));
    const int settingsTab = pages->indexOf(window->findChild<QWidget *>(QStringLiteral("tsUser")));
    EXPECT_EQ(pages->tabText(layersTab), QStringLiteral("Ebenen"));
    EXPECT_EQ(pages->tabText(settingsTab), QStringLiteral(" Einstellungen "));
    EXPECT_EQ(window->settings().language2, 1031);
    EXPECT_EQ(window->settings().language, "Deutsch");
    // Texts made after the switch are translated too, and the card's own texts are not.
    EXPECT_EQ(QApplication::translate("vellora", "Save changes to the card?"),
              QStringLiteral("Änderungen an der Karte speichern?"));
    // The language file also has texts under fixed keys, here with %s in place of the name. The
    // second argument is the fallback, left empty so that a missing key would fail the check.
    EXPECT_EQ(languages.constant("SAVE", QString()), QStringLiteral("Änderungen an %s speichern?"));
    auto *vendors = window->findChild<QComboBox *>(QStringLiteral("cbbDefaultPageSize"));
    EXPECT_EQ(vendors->currentText(), QStringLiteral("Standard"));
    // A page first shown now speaks German, and English again after the switch back.
    window->findChild<QTabWidget *>(QStringLiteral("tcpaper"))
        ->setCurrentWidget(window->findChild<QWidget *>(QStringLiteral("tsProgram")));
    // The button exists only after its page has been shown, so it is looked up after the switch to
    // tsProgram.
    auto *saveSettings = window->findChild<QPushButton *>(QStringLiteral("btnSaveSettings"));
    ASSERT_NE(saveSettings, nullptr);
    EXPECT_EQ(saveSettings->text(), QStringLiteral("Einstellungen speichern"));
    EXPECT_EQ(window->findChild<QComboBox *>(QStringLiteral("cbLanguage"))->currentIndex(), german);
    // The Effect tab, first shown now, is built in the language in force and follows it after.
    auto *effects = window->findChild<QWidget *>(QStringLiteral("tsEffect"));
    pages->setCurrentWidget(effects);
    // Searches the labels anew at each call, so the same lambda serves before and after the
    // language changes.
    const auto effectLabel = [effects](const char *text) {
        const auto labels = effects->findChildren<QLabel *>();
        return std::any_of(labels.begin(), labels.end(),
                           [text](const QLabel *l) { return l->text() == QString::fromUtf8(text); });
    };
    EXPECT_TRUE(effectLabel("Verfügbare Effekte:"));

    // The settings page and the Effect tab were built in German and have never shown English, so
    // going back must work from the source texts and not from captions remembered at the switch.
    ASSERT_TRUE(window->setLanguage(0));
    EXPECT_EQ(window->action("acFileNew")->text(), QStringLiteral("New"));
    EXPECT_EQ(file->title(), QStringLiteral("&File"));
    EXPECT_EQ(pages->tabText(settingsTab), QStringLiteral(" Settings "));
    EXPECT_EQ(saveSettings->text(), QStringLiteral("Save settings"));
    EXPECT_TRUE(effectLabel("Available Effects:"));

    // The choice is kept for the next start.
    ASSERT_TRUE(window->setLanguage(languages.indexOfId(1036)));
    window.reset();
    window = makeWindow();
    EXPECT_EQ(window->action("acFileOpen")->text(), QStringLiteral("Ouvrir"));
    // Translations are in force for the whole application, so English is restored for the tests
    // that follow.
    window->setLanguage(0);
}

TEST_F(MainWindowFixture, EveryShippedLanguageTranslatesEveryCaptionAndHint)
{
    auto window = makeWindow();
    // The settings pages out of sight are built when first shown.
    auto *settingsPages = window->findChild<QTabWidget *>(QStringLiteral("tcpaper"));
    // Steps through all the settings pages once, so that their widgets exist before the texts are
    // collected.
    for (int i = 0; i < settingsPages->count(); ++i)
        settingsPages->setCurrentIndex(i);
    window->findChild<QTabWidget *>(QStringLiteral("pcEdit"))->setCurrentIndex(0);
    std::vector<QString> texts;
    // Collects the source texts while English is active. Separators are left out, and so are the
    // history items, whose texts are file names.
    for (QObject *o : window->findChildren<QObject *>()) {
        if (auto *a = qobject_cast<QAction *>(o);
            a && !a->isSeparator() && !a->objectName().startsWith(QStringLiteral("Hist"))) {
            texts.push_back(a->text());
            texts.push_back(a->toolTip());
        } else if (auto *m = qobject_cast<QMenu *>(o)) {
            texts.push_back(m->title());
        } else if (auto *w = qobject_cast<QWidget *>(o); w && !qobject_cast<QTabBar *>(w->parent())) {
            // Widgets directly inside a tab bar are skipped above, since they belong to Qt and not
            // to the program.
            texts.push_back(w->toolTip());
            texts.push_back(w->accessibleName());
        }
    }
    const Languages &languages = window->languages();
    // Starts at 1, because entry 0 is the source language and needs no translation.
    for (std::size_t i = 1; i < languages.entries().size(); ++i) {
        const LanguageFile lang = LanguageFile::load(languages.entries()[i].file);
        for (const QString &text : texts) {
            // The language files are keyed by the text without surrounding spaces, so " Settings "
            // is looked up as "Settings". Empty texts, the program's name and web addresses have
            // no translation and are passed over.
            const std::string key = text.trimmed().toStdString();
            if (key.empty() || key == "Vellora" || text.startsWith(QStringLiteral("http")))
                continue;
            EXPECT_TRUE(lang.texts.count(key)) << lang.name << ": " << key;
        }
    }
}

} // namespace
} // namespace vellora
