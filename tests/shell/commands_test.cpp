// The editor's commands in the real main window on the offscreen platform: what they add,
// where they put it, what they write, and when they are enabled.
#include "edit/edit_controller.h"
#include "effects/color_effects.h"
#include "model/document.h"
#include "model/page.h"
#include "raster/image_filer.h"
#include "shapes/code/code_shape.h"
#include "shapes/picture/crop_bitmap.h"
#include "shapes/polygon_shape_kinds.h"
#include "shell/document_view.h"
#include "shell/mainwindow/histogram_dialog.h"
#include "shell/mainwindow/main_window.h"
#include "shell/panels/panel_host.h"
#include "shell/panels/property_panel.h"
#include "shell/qt_environment.h"
#include "support/raster_pictures.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QImage>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace vellora {
namespace {

// Runs each test against a real MainWindow whose home, config and documents paths all lie in a
// temporary folder. A test triggers actions by name, puts a path in chosenFile for the dialogs to
// answer, sends mouse events to the view's viewport, and then reads the result back from the
// document. Member order matters: config and home are initialised from dir.path(), so dir has to
// be declared before them, and window comes after all three.
struct CommandsFixture : ::testing::Test {
    test::TempDir dir;
    test::ScopedEnv config{"XDG_CONFIG_HOME", (dir.path() / "config").string()};
    test::ScopedEnv home{"HOME", dir.path().string()};
    std::unique_ptr<MainWindow> window;
    // Read at the moment a dialog is asked for, so a test can change it between two triggers.
    // Empty stands for a cancelled dialog.
    QString chosenFile; // what the file dialogs answer
    // Filled by the timer that answerBoxes() starts, one entry per closed box in the order they
    // appeared.
    QStringList messages;

    CommandsFixture()
    {
        // Qt needs its application object before the first widget is made, so this call comes
        // before the window.
        application();
        MainWindow::Options options;
        options.programFolder = VELLORA_RESOURCES_DIR;
        options.documentsFolder = dir.path() / "Documents";
        window = std::make_unique<MainWindow>(options);
        window->fileDialog = [this](const QString &, const QString &, const QString &, bool) { return chosenFile; };
        window->show();
        // Lets the show and layout events be delivered first, so that onPage() maps through a view
        // that has its size.
        QApplication::processEvents();
    }
    ~CommandsFixture() override
    {
        // The modified flag is cleared first so that the window goes down without a document that
        // counts as having unsaved changes.
        window->document().setModified(false);
        // Members are destroyed in reverse order, which would take messages and chosenFile away
        // before the window. Resetting it here keeps both alive for the dialog callback and the
        // timer that refer to them.
        window.reset();
    }

    Document &doc() { return window->document(); }
    // Asks the window's own lookup first and then searches its children by object name. The ASSERT
    // leaves this helper and not the calling test, which runs on after the failure is recorded. Qt
    // ignores trigger() on an action that has been disabled, so a test may trigger one to show
    // that nothing happens.
    void trigger(const char *name)
    {
        QAction *a = window->action(name);
        if (!a)
            a = window->findChild<QAction *>(QString::fromLatin1(name));
        ASSERT_NE(a, nullptr) << name;
        a->trigger();
    }
    // Refreshes the states before reading, so the answer fits the present selection and clipboard.
    // The name must be one that action() knows, as there is no search of the children here.
    bool enabled(const char *name)
    {
        window->refreshCommandStates();
        return window->action(name)->isEnabled();
    }
    // Puts a rectangle straight into the document, without the controller's insert step, so
    // whatever hangs on that step does not run. The reference is taken before the pointer is
    // moved; it stays good as long as the document keeps the shape.
    RectangleShape &addRect(const char *name, float left, float top, float w, float h)
    {
        auto r = std::make_unique<RectangleShape>();
        r->setName(name);
        r->setBounds(left, top, w, h);
        RectangleShape &ref = *r;
        doc().addShape(std::move(r));
        return ref;
    }
    // Names from the bottom of the stack to the top, separated by spaces: index 0, where the
    // background lies, comes first.
    std::string order()
    {
        std::string out;
        for (int i = 0; i < doc().shapeCount(); ++i)
            out += (i ? " " : "") + doc().shape(i)->name();
        return out;
    }
    // Collects the text of message boxes as they show and closes them.
    void answerBoxes()
    {
        // The window owns the timer, so polling ends with it. Start it before the command that
        // raises a box: a modal box runs its own event loop, in which the timer still fires while
        // the test code is held up.
        auto *timer = new QTimer(window.get());
        QObject::connect(timer, &QTimer::timeout, [this] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                messages << box->text();
                box->close();
            }
        });
        timer->start(10);
    }
    // Goes from page to document to view coordinates with the zoom of the moment and rounds to
    // whole pixels. A dragged shape can therefore miss its nominal size slightly, which is why the
    // size checks after a drag allow a tolerance.
    QPoint onPage(float x, float y)
    {
        const WindowPoint p = doc().docToScreen(doc().currentPage()->localToParent({x, y}));
        return QPoint(qRound(p.x), qRound(p.y));
    }
    // Plays a left-button drag as a press, four moves and a release, with both ends given in page
    // coordinates. The events go straight to the viewport, so no real pointer is involved.
    void dragOnPage(QPointF from, QPointF to)
    {
        QWidget *vp = window->view()->viewport();
        const QPoint a = onPage(float(from.x()), float(from.y())), b = onPage(float(to.x()), float(to.y()));
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(a), vp->mapToGlobal(QPointF(a)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &press);
        for (int i = 1; i <= 4; ++i) {
            // Quarter steps from start to end: from pixel (100, 100) to (180, 140) the moves land
            // on (120, 110), (140, 120), (160, 130) and (180, 140), so the last move already
            // reaches the release point.
            const QPointF m = QPointF(a) + (QPointF(b) - QPointF(a)) * (i / 4.0);
            // A move reports no button as its cause but the left one as held down, which is how Qt
            // describes a drag.
            QMouseEvent move(QEvent::MouseMove, m, vp->mapToGlobal(m), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(vp, &move);
        }
        // On release the left button is the cause and is no longer among the held ones.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(b), vp->mapToGlobal(QPointF(b)), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &release);
        QApplication::processEvents();
    }
    // The topmost shape of the current side, or null when the side is empty.
    Shape *lastShape() { return doc().shapeCount() ? doc().shape(doc().shapeCount() - 1) : nullptr; }
};

TEST_F(CommandsFixture, EveryCommandSitsInItsMenusInOrder)
{
    struct Case {
        const char *menu;
        std::vector<const char *> items; // "" is a separator, "*" a submenu
    } cases[] = {
        {"File1",
         {"acFileNew", "acfilenew2", "acFileOpen", "acFileSave", "acFileSaveAs", "", "*", "acPrintPreview",
          "acPrintPage", "", "acExit"}},
        {"ExportasImage1", {"N300DPI1", "N600DPI1", "N1200DPI1", "CMYKExport1"}},
        {"Edit1", {"acUndo", "acRedo", "", "acCut", "acCopy", "acPaste", "acDelete"}},
        {"Shape1",
         {"acShapeDelete", "", "acMoveBack", "acMoveFwd", "acMoveToBg", "acMoveToFg", "", "acGroup", "acUngroup", "",
          "*"}},
        {"Align1", {"acAlignLft", "acAlignCtr", "acAlignRgt", "", "acAlignTop", "acAlignMid", "acAlignBtm"}},
        {"Side1", {"acPageNext", "acPagePrev"}},
        {"Tools1", {"acToolHistogram", "acToolAutoLevels", "", "*", "CMYKExport2"}},
        {"ExportasImage2", {"N300DPI2", "N600DPI2", "N1200DPI2"}},
        {"View1",
         {"acRulers", "acHandlesW2K3", "", "acZoomWidth", "acZoomPage", "acZoomPlus", "acZoomMinus", "",
          "acHelpersGrid", "acSnapToGrid"}},
        {"Info1", {"acHelpContents", "", "miTemplates", "miUpdates", "", "acAbout"}},
        {"pmShapeAdd",
         {"acShapeAddPolygonText", "acShapeAddCurvedText", "acShapeAddWavyText", "acShapeAddProjectiveText",
          "acShapeAddMemo", "", "acShapeAddMeta", "acShapeAddBitmap", "", "acShapeAddLine", "acShapeAddEllipse",
          "acShapeAddRectangle", "acShapeAddRoundRect", "acShapeAddTriangle", "acShapeAddStar", "", "acShapeAddCode"}},
        {"poptext",
         {"acShapeAddPolygonText", "acShapeAddCurvedText", "acShapeAddWavyText", "acShapeAddProjectiveText"}},
        {"Popimage", {"acShapeAddMeta", "acShapeAddBitmap"}},
        {"Popshape",
         {"acShapeAddEllipse", "acShapeAddRectangle", "acShapeAddRoundRect", "acShapeAddTriangle", "acShapeAddStar"}},
        {"popback", {"acshapeaddbackground", "addcolorbackground"}},
        {"pmZOrder", {"acMoveBack", "acMoveFwd", "acMoveToBg", "acMoveToFg"}},
        {"pmAlignment", {"acAlignLft", "acAlignCtr", "acAlignRgt", "acAlignTop", "acAlignMid", "acAlignBtm"}},
        {"PopupEdit",
         {"acUndo", "acRedo", "", "acCopy", "acCut", "acPaste", "", "acDelete", "", "acMoveBack", "acMoveFwd",
          "acMoveToBg", "acMoveToFg", "", "acGroup", "acUngroup", "", "*"}},
    };
    // Menus are found by object name and may sit anywhere below the window, popups included.
    for (const Case &c : cases) {
        auto *menu = window->findChild<QMenu *>(QString::fromLatin1(c.menu));
        ASSERT_NE(menu, nullptr) << c.menu;
        std::vector<std::string> got;
        for (QAction *a : menu->actions()) {
            if (a->objectName().startsWith(QStringLiteral("HistoryItem")))
                continue;
            // Separators and submenus are reduced to the marks used in the table, so only plain
            // commands are compared by name.
            got.push_back(a->isSeparator() ? "" : a->menu() ? "*" : a->objectName().toStdString());
        }
        // The recent files follow the File menu's own items.
        while (std::string(c.menu) == "File1" && got.size() > c.items.size() && got.back().empty())
            got.pop_back();
        // The whole sequence is compared, so a missing, an additional or a swapped item fails
        // alike.
        EXPECT_EQ(got, std::vector<std::string>(c.items.begin(), c.items.end())) << c.menu;
    }
    // The help page the Contents command opens ships with the program.
    EXPECT_TRUE(std::filesystem::is_regular_file(window->folders().program / "help" / "vellora.html"));
    EXPECT_TRUE(window->action("acHelpContents")->isVisible());
    struct Shortcut {
        const char *action, *keys;
    } shortcuts[] = {{"acMoveBack", "Ctrl+["},       {"acMoveFwd", "Ctrl+]"},   {"acMoveToBg", "Ctrl+Shift+["},
                     {"acMoveToFg", "Ctrl+Shift+]"}, {"acGroup", "Ctrl+G"},     {"acUngroup", "Ctrl+Shift+G"},
                     {"acZoomPage", "Ctrl+0"},       {"acRedo", "Ctrl+Shift+Z"}};
    // toString() gives the portable text of a key sequence, so the comparison does not depend on
    // the platform's spelling or the language.
    for (const Shortcut &s : shortcuts)
        EXPECT_EQ(window->action(s.action)->shortcut().toString().toStdString(), s.keys) << s.action;
    for (QAction *a : window->findChildren<QAction *>()) {
        // Qt's own actions (a line edit's clear button) are named "_q_..." and are not ours.
        if (!a->isSeparator() && !a->menu() && !a->objectName().startsWith(QStringLiteral("HistoryItem")) &&
            !a->objectName().isEmpty() && !a->objectName().startsWith(QStringLiteral("_q_"))) {
            // QAction falls back to its text when no tooltip was set, so an empty result means
            // that it has neither.
            EXPECT_FALSE(a->toolTip().isEmpty()) << a->objectName().toStdString();
        }
    }
}

// Follows a new shape through its two stages. Triggering the command leaves the shape waiting in
// the controller as insertedShape(); the drag then gives it its frame and puts it into the
// document, selected and focused.
TEST_F(CommandsFixture, NewPolygonShapesTakeTheLastUsedStyleAndTheStarKeepsItsAspect)
{
    trigger("acShapeAddRoundRect");
    // The drag spans 30 by 20 units, which the size checks below expect within 1 because of the
    // rounding to pixels.
    dragOnPage({10, 10}, {40, 30});
    auto *round = dynamic_cast<RoundRectShape *>(lastShape());
    ASSERT_NE(round, nullptr);
    EXPECT_FLOAT_EQ(round->cornerWidth(), 3);
    EXPECT_FLOAT_EQ(round->cornerHeight(), 3);
    EXPECT_EQ(colorValue(round->fillColor()), 0xFF0000u);
    EXPECT_NEAR(round->docWidth(), 30, 1);
    EXPECT_NEAR(round->docHeight(), 20, 1);
    EXPECT_TRUE(round->isSelected());
    EXPECT_EQ(doc().focusShape(), round);

    // The polygon panel reports a new fill on some polygon: the next rectangle has it.
    round->setFillColor(colorFromValue(0x00AA00));
    window->rememberPolygonStyle(*round, "FillColor");
    trigger("acShapeAddRectangle");
    dragOnPage({50, 10}, {70, 20});
    auto *rect = dynamic_cast<RectangleShape *>(lastShape());
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(colorValue(rect->fillColor()), 0x00AA00u);

    trigger("acShapeAddStar");
    // The star is still held by the controller here and not yet in the document. Its size of 1 by
    // 1 is the starting value that the drag replaces.
    auto *star = dynamic_cast<StarShape *>(window->view()->controller().insertedShape());
    ASSERT_NE(star, nullptr);
    EXPECT_FLOAT_EQ(star->docWidth(), 1);
    EXPECT_FLOAT_EQ(star->docHeight(), 1);
    EXPECT_TRUE(star->preserveAspect());
    EXPECT_FALSE(star->useOutline());
    EXPECT_EQ(colorValue(star->fillColor()), 0x00AA00u);
    dragOnPage({10, 20}, {40, 40}); // a frame wider than high: the star stays round
    // Comparing the pointers shows that the document now holds the very object the controller had
    // waiting, not a copy of it.
    ASSERT_EQ(lastShape(), star);
    // Rules out that the star merely kept its starting size of 1, which would satisfy the
    // equal-sides check as well.
    EXPECT_GT(star->docWidth(), 10);
    EXPECT_NEAR(star->docWidth(), star->docHeight(), 0.01);

    // A code is dragged out too, stays square and brings its own panel.
    trigger("acShapeAddCode");
    auto *code = dynamic_cast<CodeShape *>(window->view()->controller().insertedShape());
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->contentMode(), CodeContentMode::VCard);
    dragOnPage({45, 25}, {75, 40});
    ASSERT_EQ(lastShape(), code);
    // The drag was 30 wide and 15 high. Equal sides above 10 show that the frame was used but the
    // code stayed square.
    EXPECT_GT(code->docWidth(), 10);
    EXPECT_NEAR(code->docWidth(), code->docHeight(), 0.01);
    ASSERT_NE(window->shapePanels()->panel(), nullptr);
    EXPECT_EQ(window->shapePanels()->panel()->objectName(), QStringLiteral("frCodeShape"));
    EXPECT_NE(window->findChild<QToolButton *>(QStringLiteral("btnCode")), nullptr);

    // The text kinds are placed by a click, with their own size.
    trigger("acShapeAddCurvedText");
    // No drag follows, so the shape is looked up where it waits for its click.
    Shape *waiting = window->view()->controller().insertedShape();
    ASSERT_NE(waiting, nullptr);
    EXPECT_EQ(waiting->className(), "TdtpCurvedText");
}

// Traces the stacking order through the commands. The background named tlo holds index 0
// throughout, and the other shapes move only above it.
TEST_F(CommandsFixture, ToBackgroundKeepsTheBackgroundAtTheBottom)
{
    trigger("addcolorbackground");
    ASSERT_EQ(doc().shapeCount(), 1);
    EXPECT_EQ(doc().shape(0)->name(), "tlo");
    EXPECT_EQ(doc().focusShape(), doc().shape(0)); // treated as a newly inserted shape
    addRect("A", 5, 5, 10, 10);
    addRect("B", 20, 5, 10, 10);
    addRect("C", 35, 5, 10, 10);
    doc().clearSelection();
    // With tlo at 0, indices 2 and 3 are B and C, the two topmost shapes. That is why moving them
    // to the front is disabled below while moving them back is allowed.
    doc().shape(2)->select(true);
    doc().shape(3)->select(true);
    EXPECT_TRUE(enabled("acMoveToBg"));
    EXPECT_FALSE(enabled("acMoveToFg"));
    trigger("acMoveToBg");
    // The selected shapes end up in reverse, as they do when taken one by one: B goes just above
    // tlo and gives tlo B A C, then C does the same and gives tlo C B A.
    EXPECT_EQ(order(), "tlo C B A");
    trigger("acMoveToFg"); // C alone is selected now
    EXPECT_EQ(order(), "tlo B A C");
    // A second background replaces the first.
    trigger("addcolorbackground");
    // The count stays at four and the new background takes index 0, so the order reads the same as
    // before.
    EXPECT_EQ(order(), "tlo B A C");
    // The background alone cannot move.
    doc().clearSelection();
    doc().shape(0)->select(true);
    EXPECT_FALSE(enabled("acMoveFwd"));
    EXPECT_FALSE(enabled("acMoveToFg"));
}

// The side is 90 by 50.8. A shape of 20 by 10 is thus centred at left (90 - 20) / 2 = 35 and top
// (50.8 - 10) / 2 = 20.4.
TEST_F(CommandsFixture, AlignCenterCentresOneShapeAndTheAlignButtonRepeatsIt)
{
    RectangleShape &a = addRect("A", 3, 4, 20, 10);
    doc().clearSelection();
    a.select(true);
    // With a single shape selected there is nothing to line its left edge up with, whereas
    // centring can use the side itself.
    EXPECT_FALSE(enabled("acAlignLft"));
    EXPECT_TRUE(enabled("acAlignCtr"));
    trigger("acAlignCtr");
    EXPECT_FLOAT_EQ(a.boundingBox().left, 35);
    EXPECT_EQ(window->lastAlignment(), QStringLiteral("acAlignCtr"));
    // The tooltip of the align button is brought up to date by the refresh, so that has to come
    // before the check.
    window->refreshCommandStates();
    EXPECT_EQ(window->action("acAlign")->toolTip(), QStringLiteral("Align Center"));
    trigger("acAlignMid");
    EXPECT_FLOAT_EQ(a.boundingBox().top, 20.4f);
    // Moves the shape back to the corner, so the repeated command has a visible effect.
    a.setBounds(0, 0, 20, 10);
    trigger("acAlign"); // Align Middle again
    EXPECT_FLOAT_EQ(a.boundingBox().top, 20.4f);
    // The repeated command works on the vertical axis alone; the left edge stays where setBounds()
    // put it.
    EXPECT_FLOAT_EQ(a.boundingBox().left, 0);
    trigger("acUndo");
    // Undo takes back the repeated alignment and returns to the bounds set just before it.
    EXPECT_FLOAT_EQ(a.boundingBox().top, 0);
}

// Pixels are millimetres / 25.4 * dpi, rounded. At 300 dpi the 90 mm width gives 1062.99, so 1063,
// and the 50.8 mm height gives exactly 600; at 600 dpi the result is 2126 by 1200.
TEST_F(CommandsFixture, ExportingTheSideWritesAPictureOfItsSizeAtTheResolution)
{
    addRect("A", 0, 0, 45, 50.8f);
    // Without a bleed the expected sizes follow from the side alone.
    window->setBleed(0);
    struct Case {
        const char *action, *file;
        int width, height;
    } cases[] = {
        {"N300DPI1", "card.jpg", 1063, 600},
        {"N600DPI2", "card.png", 2126, 1200},
        {"N300DPI2", "card.ppm", 1063, 600}, // written through Qt's plugins
        {"N300DPI1", "noext", 1063, 600},    // ".jpg" is added
    };
    for (const Case &c : cases) {
        chosenFile = QString::fromStdString(dir.file(c.file));
        trigger(c.action);
        // Works out the name the export should have used: "noext" has no suffix and is looked for
        // as "noext.jpg", the others under the chosen name.
        const QString written = QFileInfo(chosenFile).suffix().isEmpty() ? chosenFile + ".jpg" : chosenFile;
        // A file that is missing or unreadable gives a null image of size 0 by 0, so the size
        // check covers that case too.
        const QImage image(written);
        EXPECT_EQ(image.size(), QSize(c.width, c.height)) << c.file;
    }
    // The folder of the exported file has become the documents folder, replacing the one given in
    // the options.
    EXPECT_EQ(window->folders().documents, dir.path());
    // A format nobody writes says so and leaves no file.
    answerBoxes();
    chosenFile = QString::fromStdString(dir.file("card.pcx"));
    // The message is checked right after this call without a wait, so the box has to run its event
    // loop inside the command, where the timer from answerBoxes() closes it.
    trigger("N300DPI1");
    EXPECT_FALSE(QFileInfo::exists(chosenFile));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.front().contains(QStringLiteral(".pcx"))) << messages.front().toStdString();
    // A cancelled dialog writes nothing.
    chosenFile.clear();
    trigger("N600DPI1");
    // Still the one message from the unknown format: cancelling raises no box of its own.
    EXPECT_EQ(messages.size(), 1);
}

// An uncompressed 24-bit Targa file, written byte by byte.
void writeTarga(const std::string &path, int w, int h)
{
    // The header is 18 bytes long, and fields left at zero mean no identification text, no colour
    // map and an origin of 0, 0.
    std::string bytes(18, '\0');
    bytes[2] = 2; // true colour
    // Width and height are stored low byte first: 40 becomes 40 and 0, while 300 would become 0x2C
    // and 0x01.
    bytes[12] = char(w & 0xFF);
    bytes[13] = char(w >> 8);
    bytes[14] = char(h & 0xFF);
    bytes[15] = char(h >> 8);
    bytes[16] = 24;
    // The same three bytes for each pixel, without row padding: 40 by 30 pixels take 3600 bytes.
    for (int i = 0; i < w * h; ++i)
        bytes += std::string{'\x20', '\x80', '\xE0'};
    // The footer is 26 bytes: 8 zero bytes for two offsets that are not used, then an 18-byte
    // signature with its dot and final zero. That zero is appended by hand because joining a
    // literal drops its terminator.
    bytes += std::string(8, '\0') + "TRUEVISION-XFILE." + std::string(1, '\0'); // the version 2 footer
    // Binary mode keeps bytes that look like line ends unchanged. The temporary stream closes at
    // the end of the statement, so the file is complete when the function returns.
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST_F(CommandsFixture, AddImageReadsTheRegistrysFormatsAndThoseOfQtsPlugins)
{
    // Started before the first picture, so an unexpected box is recorded and closed instead of
    // holding up the test.
    answerBoxes();
    const Bitmap32 picture = test::photoLike(40, 30);
    for (const char *name : {"p.png", "p.jpg", "p.bmp", "p.hck", "p.gif"})
        saveBitmapToFile(dir.file(name), picture);
    QImage qt(40, 30, QImage::Format_RGB32);
    qt.fill(Qt::darkCyan);
    for (const char *name : {"p.pbm", "p.pgm", "p.ppm", "p.ico"})
        ASSERT_TRUE(qt.save(QString::fromStdString(dir.file(name))));
    writeTarga(dir.file("p.tga"), 40, 30);
    ASSERT_TRUE(qt.save(QString::fromStdString(dir.file("p.tif")))); // read back by the registry
    // Each round begins a new insertion while the previous frame is still waiting, and the
    // controller must then offer the new one. No frame is placed inside the loop.
    for (const char *name :
         {"p.png", "p.jpg", "p.bmp", "p.hck", "p.gif", "p.tif", "p.pbm", "p.pgm", "p.ppm", "p.ico", "p.tga"}) {
        chosenFile = QString::fromStdString(dir.file(name));
        trigger("acShapeAddBitmap");
        auto *frame = dynamic_cast<CropBitmap *>(window->view()->controller().insertedShape());
        ASSERT_NE(frame, nullptr) << name;
        int w = 0, h = 0;
        EXPECT_TRUE(frame->pictureSize(w, h)) << name;
        EXPECT_EQ(w, 40) << name;
        EXPECT_EQ(h, 30) << name;
        // A fresh frame shows the whole picture, so the crop reaches its right edge at 40.
        EXPECT_EQ(frame->cropRect().right, 40) << name;
    }
    // Places the frame still waiting from the last round, the one for p.tga.
    dragOnPage({10, 10}, {50, 40});
    ASSERT_NE(dynamic_cast<CropBitmap *>(lastShape()), nullptr);
    EXPECT_EQ(window->folders().cliparts, dir.path());

    // None of the eleven files raised a box.
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
    // A file no reader knows says so and adds nothing.
    std::ofstream(dir.file("p.pcx"), std::ios::binary) << "\x0a\x05\x01\x08 not really";
    const int shapes = doc().shapeCount();
    // Called directly instead of through the action, because the return value is part of what is
    // checked.
    EXPECT_FALSE(window->beginAddPicture(QString::fromStdString(dir.file("p.pcx"))));
    EXPECT_EQ(window->view()->controller().insertedShape(), nullptr);
    EXPECT_EQ(doc().shapeCount(), shapes);
    // Gives the 10 ms timer several turns to find the box and store its text.
    QTest::qWait(50);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.front().contains(QStringLiteral("p.pcx"))) << messages.front().toStdString();
}

TEST_F(CommandsFixture, AddMetafilePlacesClipArtAndRefusesWhatIsNone)
{
    answerBoxes();
    const std::filesystem::path folder = std::filesystem::path(VELLORA_RESOURCES_DIR) / "cliparts" / "logos";
    // Directory order is unspecified and the last match wins, so any metafile in the folder may be
    // the one used. The checks below must hold for each of them.
    std::filesystem::path clip;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".wmf" || entry.path().extension() == ".emf")
            clip = entry.path();
    ASSERT_FALSE(clip.empty());
    chosenFile = QString::fromStdString(clip.string());
    trigger("acShapeAddMeta");
    Shape *waiting = window->view()->controller().insertedShape();
    ASSERT_NE(waiting, nullptr);
    EXPECT_EQ(waiting->className(), "TdtpExposedMetafile");
    // The clip art folder now points to where the chosen file came from.
    EXPECT_EQ(window->folders().cliparts, folder);
    dragOnPage({10, 10}, {30, 30});
    EXPECT_EQ(lastShape()->className(), "TdtpExposedMetafile");
    EXPECT_TRUE(messages.isEmpty());

    // The extension fits but the content does not, so the refusal has to come from reading the
    // file.
    std::ofstream(dir.file("fake.wmf"), std::ios::binary) << "no metafile here";
    const int shapes = doc().shapeCount();
    EXPECT_FALSE(window->beginAddMetafile(QString::fromStdString(dir.file("fake.wmf"))));
    EXPECT_EQ(window->view()->controller().insertedShape(), nullptr);
    EXPECT_EQ(doc().shapeCount(), shapes);
    QTest::qWait(50);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.front().contains(QStringLiteral("fake.wmf"))) << messages.front().toStdString();
}

// Sends the enter and drop events to the viewport by hand. Unlike the add command, the drop puts
// the frame into the document at once, with no drag to follow.
TEST_F(CommandsFixture, APictureFileDroppedOnTheCardIsAddedAsAFrame)
{
    saveBitmapToFile(dir.file("drop.png"), test::photoLike(60, 40));
    // The events keep just a pointer to the data, so it must outlive both of them.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(dir.file("drop.png")))});
    const QPoint at = onPage(20, 10);
    QWidget *vp = window->view()->viewport();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &drop);
    ASSERT_EQ(doc().shapeCount(), 1);
    EXPECT_EQ(lastShape()->className(), "TdtpCropBitmap");
    EXPECT_TRUE(lastShape()->isSelected());
    EXPECT_EQ(doc().focusShape(), lastShape());
}

TEST_F(CommandsFixture, BackgroundPicturesCoverTheSideAndReplaceEachOther)
{
    saveBitmapToFile(dir.file("bg.png"), test::photoLike(90, 51));
    addRect("A", 5, 5, 10, 10);
    chosenFile = QString::fromStdString(dir.file("bg.png"));
    trigger("acshapeaddbackground");
    ASSERT_EQ(doc().shapeCount(), 2);
    // Although A was there first, the background goes in below it. This reference ends with the
    // next background command, which replaces the shape, so the later checks ask the document
    // again.
    Shape &tlo = *doc().shape(0);
    EXPECT_EQ(tlo.name(), "tlo");
    EXPECT_EQ(tlo.className(), "TdtpCropBitmap");
    // The background is 0.2 larger than the side in both directions: 90.2 against 90 and 51.0
    // against 50.8.
    EXPECT_FLOAT_EQ(tlo.docWidth(), 90.2f);
    EXPECT_FLOAT_EQ(tlo.docHeight(), 51.0f);
    EXPECT_FALSE(tlo.allowMove());
    EXPECT_EQ(window->folders().backgrounds, dir.path());
    trigger("addcolorbackground");
    // One background took the place of the other, so the count is still A plus one.
    EXPECT_EQ(doc().shapeCount(), 2);
    EXPECT_EQ(doc().shape(0)->className(), "TdtpRectangleShape");
    chosenFile.clear(); // cancelled: nothing changes
    trigger("acshapeaddbackground");
    EXPECT_EQ(doc().shape(0)->className(), "TdtpRectangleShape");
}

// The 2000 by 500 picture is brought down to the side's width of 90 with its proportions kept, so
// its height is 90 * 500 / 2000 = 22.5. It is placed at 5, 5.
TEST_F(CommandsFixture, APictureOnTheClipboardIsPastedShrunkToTheCard)
{
    QImage big(2000, 500, QImage::Format_RGB32);
    big.fill(Qt::darkRed);
    QGuiApplication::clipboard()->setImage(big);
    EXPECT_TRUE(enabled("acPaste"));
    trigger("acPaste");
    auto *pasted = dynamic_cast<CropBitmap *>(lastShape());
    ASSERT_NE(pasted, nullptr);
    EXPECT_NEAR(pasted->boundingBox().left, 5, 1e-3);
    EXPECT_NEAR(pasted->boundingBox().top, 5, 1e-3);
    EXPECT_NEAR(pasted->docWidth(), 90, 1e-3);
    EXPECT_NEAR(pasted->docHeight(), 22.5, 1e-2);
    EXPECT_EQ(doc().focusShape(), pasted);
    // Shapes copied in the editor come back through the document's own paste.
    QGuiApplication::clipboard()->clear();
    EXPECT_FALSE(enabled("acPaste"));
    // The shape pasted above is still selected, so there is something to copy without selecting
    // again.
    trigger("acCopy");
    EXPECT_TRUE(enabled("acPaste"));
    trigger("acPaste");
    EXPECT_EQ(doc().shapeCount(), 2);
    EXPECT_TRUE(lastShape()->isSelected());
}

TEST_F(CommandsFixture, PasteFollowsTheClipboardAsOtherProgramsChangeIt)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    window->refreshCommandStates();
    QAction *paste = window->action("acPaste");
    // Read from the action itself and not through enabled(), which would refresh the states and
    // hide whether a clipboard change reaches the command unaided. The same holds for the checks
    // that follow.
    EXPECT_FALSE(paste->isEnabled());
    // Changes made outside the editor reach the command without any command being run.
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::darkBlue);
    clipboard->setImage(picture);
    EXPECT_TRUE(paste->isEnabled());
    clipboard->setText(QStringLiteral("plain words"));
    EXPECT_FALSE(paste->isEnabled());
    // Copied shapes travel as XML text: the answer kept for the plain text is not reused.
    addRect("R", 10, 10, 20, 10).select(true);
    trigger("acCopy");
    EXPECT_TRUE(paste->isEnabled());
    EXPECT_TRUE(clipboard->text().startsWith(QStringLiteral("<?xml")));
    clipboard->clear();
    EXPECT_FALSE(paste->isEnabled());
}

TEST_F(CommandsFixture, SidesChangeOnlyWhereThereIsASide)
{
    EXPECT_FALSE(enabled("acPagePrev"));
    // The command is disabled on the first side, so the trigger must leave the index at 0.
    trigger("acPagePrev");
    EXPECT_EQ(doc().currentPageIndex(), 0);
    trigger("acPageNext");
    EXPECT_EQ(doc().currentPageIndex(), 1);
    EXPECT_FALSE(enabled("acPageNext"));
    trigger("acPageNext");
    EXPECT_EQ(doc().currentPageIndex(), 1);
    // Turning to another side is a matter of the view and does not count as a change to the
    // document.
    EXPECT_FALSE(doc().isModified());
}

TEST_F(CommandsFixture, SettingsControlsChangeTheDocumentAndIgnoreWhatIsOutOfRange)
{
    // The page is built when first shown, with what the document holds.
    EXPECT_EQ(window->findChild<QComboBox *>(QStringLiteral("cbMultiSelect")), nullptr);
    // Making the page current is what builds its controls, so they are looked up after this.
    window->findChild<QTabWidget *>(QStringLiteral("tcpaper"))
        ->setCurrentWidget(window->findChild<QWidget *>(QStringLiteral("tsProgram")));
    auto *multi = window->findChild<QComboBox *>(QStringLiteral("cbMultiSelect"));
    auto *performance = window->findChild<QComboBox *>(QStringLiteral("cbPerformance"));
    auto *resample = window->findChild<QComboBox *>(QStringLiteral("cbResample"));
    auto *grid = window->findChild<QDoubleSpinBox *>(QStringLiteral("edtGridSize"));
    ASSERT_TRUE(multi && performance && resample && grid);
    // The rows build on one another: a row with index -1 expects the value the row before it left,
    // so reordering them changes what is right. The lambdas capture nothing and can therefore be
    // stored as plain function pointers.
    struct Case {
        QComboBox *box;
        int index;
        int (*value)(const Document &);
        int expected;
    } cases[] = {
        {multi, 0, [](const Document &d) { return int(d.multiSelectMethod()); }, 0},
        {multi, 1, [](const Document &d) { return int(d.multiSelectMethod()); }, 1},
        {multi, -1, [](const Document &d) { return int(d.multiSelectMethod()); }, 1}, // nothing chosen: kept
        {performance, 1, [](const Document &d) { return int(d.performance()); }, 1},
        {performance, -1, [](const Document &d) { return int(d.performance()); }, 1},
        {resample, 3, [](const Document &d) { return int(d.quality()); }, 3},
        {resample, 0, [](const Document &d) { return int(d.quality()); }, 0},
        {resample, -1, [](const Document &d) { return int(d.quality()); }, 0},
        {resample, 7, [](const Document &d) { return int(d.quality()); }, 0}, // no such entry
    };
    for (const Case &c : cases) {
        c.box->setCurrentIndex(c.index);
        EXPECT_EQ(c.value(doc()), c.expected) << c.box->objectName().toStdString() << " " << c.index;
    }
    struct Grid {
        double typed;
        float expected;
    } grids[] = {{2.5, 2.5f}, {250, 100}, {-4, 0}, {0.5, 0.5f}};
    // The spin box limits what is set to its range of 0 to 100, so 250 arrives as 100 and -4 as 0.
    // The result has to reach both the document and the window's settings.
    for (const Grid &g : grids) {
        grid->setValue(g.typed);
        EXPECT_FLOAT_EQ(doc().defaultGridSize(), g.expected) << g.typed;
        EXPECT_FLOAT_EQ(window->settings().gridSize, g.expected) << g.typed;
    }
}

TEST_F(CommandsFixture, ACardOpenedWithProofsListsTheProfilesForThem)
{
    // Returns the first proof found from the bottom shape upwards, or null. Shapes that cannot
    // carry effects are passed over.
    const auto proofOf = [](Document &d) -> CMYKEffect * {
        for (int i = 0; i < d.shapeCount(); ++i)
            if (auto *s = dynamic_cast<EffectShape *>(d.shape(i)))
                for (int e = 0; e < s->effectCount(); ++e)
                    if (auto *p = dynamic_cast<CMYKEffect *>(s->effect(e)))
                        return p;
        return nullptr;
    };
    window->findChild<QTabWidget *>(QStringLiteral("tcpaper"))
        ->setCurrentWidget(window->findChild<QWidget *>(QStringLiteral("tsCMYK")));
    auto *rgb = window->findChild<QComboBox *>(QStringLiteral("srgbprofilnew"));
    auto *cmyk = window->findChild<QComboBox *>(QStringLiteral("scmykprofilnew"));
    ASSERT_TRUE(rgb && cmyk);
    // The lists depend on the colour profiles present on the machine; without them there is
    // nothing to compare.
    if (rgb->count() == 0 || cmyk->count() == 0)
        GTEST_SKIP() << "no RGB or CMYK profiles installed";
    addRect("A", 5, 5, 10, 10);
    auto *preview = window->findChild<QCheckBox *>(QStringLiteral("chkCMYK"));
    // Switching the preview on gives A its proof and switching it off leaves that proof in place
    // but disabled. The card is thus saved with a proof that is not showing.
    preview->setChecked(true);
    preview->setChecked(false);
    const QString card = QString::fromStdString((dir.path() / "proofs.vlx").string());
    ASSERT_TRUE(window->saveDocumentFile(card));

    // A new window has neither built the CMYK page nor scanned a profile folder yet: opening
    // the card gives its proof the listed profiles, as the preview would.
    window.reset();
    MainWindow::Options options;
    options.programFolder = VELLORA_RESOURCES_DIR;
    options.documentsFolder = dir.path() / "Documents";
    // The fixture's dialog answer is not attached to this window, so the test opens the card by
    // path.
    window = std::make_unique<MainWindow>(options);
    EXPECT_EQ(window->findChild<QComboBox *>(QStringLiteral("srgbprofilnew")), nullptr);
    ASSERT_TRUE(window->openDocumentFile(card));
    // The old pointers died with the first window. Finding the boxes now shows that opening the
    // card built the page.
    rgb = window->findChild<QComboBox *>(QStringLiteral("srgbprofilnew"));
    cmyk = window->findChild<QComboBox *>(QStringLiteral("scmykprofilnew"));
    ASSERT_TRUE(rgb && cmyk);
    CMYKEffect *proof = proofOf(doc());
    ASSERT_NE(proof, nullptr);
    // Giving the proof its profiles must not switch it on.
    EXPECT_FALSE(proof->isEnabled());
    EXPECT_FALSE(proof->sourceProfile().empty());
    EXPECT_EQ(proof->sourceProfile(), rgb->currentData().toString().toStdString());
    EXPECT_EQ(proof->destinationProfile(), cmyk->currentData().toString().toStdString());
}

TEST_F(CommandsFixture, TheCmykPreviewGivesEveryShapeAProofAndTakesItAway)
{
    // The page and its profile lists are made when first needed: showing the tab.
    EXPECT_EQ(window->findChild<QCheckBox *>(QStringLiteral("chkCMYK")), nullptr);
    auto *pages = window->findChild<QTabWidget *>(QStringLiteral("tcpaper"));
    ASSERT_NE(pages, nullptr);
    pages->setCurrentWidget(window->findChild<QWidget *>(QStringLiteral("tsCMYK")));
    auto *preview = window->findChild<QCheckBox *>(QStringLiteral("chkCMYK"));
    auto *rgb = window->findChild<QComboBox *>(QStringLiteral("srgbprofilnew"));
    auto *cmyk = window->findChild<QComboBox *>(QStringLiteral("scmykprofilnew"));
    auto *intent = window->findChild<QComboBox *>(QStringLiteral("sintentnew"));
    ASSERT_TRUE(preview && rgb && cmyk && intent);
    if (rgb->count() == 0 || cmyk->count() == 0)
        GTEST_SKIP() << "no RGB or CMYK profiles installed";
    RectangleShape &a = addRect("A", 5, 5, 10, 10);
    // The name is what marks this shape as the bleed frame.
    RectangleShape &b = addRect("obwdnow", 20, 5, 10, 10);
    const auto proofOf = [](EffectShape &s) -> CMYKEffect * {
        for (int i = 0; i < s.effectCount(); ++i)
            if (auto *p = dynamic_cast<CMYKEffect *>(s.effect(i)))
                return p;
        return nullptr;
    };
    // Gives the existing shapes their proofs at once; no new insertion is needed.
    preview->setChecked(true);
    CMYKEffect *proof = proofOf(a);
    ASSERT_NE(proof, nullptr);
    EXPECT_TRUE(proof->isEnabled());
    EXPECT_EQ(proof->sourceProfile(), rgb->currentData().toString().toStdString());
    EXPECT_EQ(proof->destinationProfile(), cmyk->currentData().toString().toStdString());
    // The intent is kept as text holding the index chosen in the list, so index 2 below becomes
    // "2".
    EXPECT_EQ(proof->intent(), "0");
    EXPECT_EQ(proofOf(b), nullptr); // the bleed frame is left alone
    intent->setCurrentIndex(2);
    EXPECT_EQ(proof->intent(), "2");
    // New shapes are previewed too.
    addRect("C", 40, 5, 10, 10);
    // addRect() goes around the controller, so the signal that ends an insertion is sent by hand;
    // the preview reacts to it.
    doc().onShapeInsertClosed.emit(lastShape());
    EXPECT_NE(proofOf(static_cast<RectangleShape &>(*lastShape())), nullptr);
    preview->setChecked(false);
    // The proof is disabled but stays on the shape, which is why the pointer is still good and the
    // effect count is 1.
    EXPECT_FALSE(proof->isEnabled());
    EXPECT_EQ(a.effectCount(), 1);
}

TEST_F(CommandsFixture, TheContextMenuOffersNoCutOrCopyOfTheBackground)
{
    trigger("addcolorbackground");
    addRect("A", 5, 5, 10, 10);
    doc().setFocusShape(doc().shape(0));
    doc().shape(0)->select(true);
    // These start at the values that would fail, so the test cannot pass when the menu did not
    // open.
    bool cut = true, copy = true, shown = false;
    // Set up before the event is sent, because the open menu holds up sendEvent() in its own loop.
    // The states are read while the menu is showing, as they differ from those of the menu bar.
    QTimer::singleShot(50, [&] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            shown = menu->objectName() == QStringLiteral("PopupEdit");
            cut = window->action("acCut")->isEnabled();
            copy = window->action("acCopy")->isEnabled();
            // Closing the menu lets sendEvent() return.
            menu->close();
        }
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(50, 50), window->view()->mapToGlobal(QPoint(50, 50)));
    QApplication::sendEvent(window->view()->viewport(), &event);
    EXPECT_TRUE(shown);
    EXPECT_FALSE(cut);
    EXPECT_FALSE(copy);
    EXPECT_TRUE(enabled("acCopy")); // the menu bar's Copy still copies the selection
}

TEST_F(CommandsFixture, DeletingSeveralShapesAsksFirst)
{
    addRect("A", 5, 5, 10, 10);
    addRect("B", 20, 5, 10, 10);
    doc().shape(0)->select(true);
    doc().shape(1)->select(true);
    // Yes has to come last because it empties the side; No and Cancel each leave both shapes for
    // the next round.
    for (auto [answer, left] :
         {std::pair{QMessageBox::No, 2}, std::pair{QMessageBox::Cancel, 2}, std::pair{QMessageBox::Yes, 0}}) {
        // Armed before the trigger and run once the box's event loop starts. The answer is copied
        // in by an init capture, since capturing a structured binding directly is not allowed
        // before C++20.
        QTimer::singleShot(0, [answer = answer] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                box->button(answer)->click();
        });
        trigger("acShapeDelete");
        EXPECT_EQ(doc().shapeCount(), left);
    }
}

TEST_F(CommandsFixture, ShapesDroppedOnASideTabGoToThatSide)
{
    auto *tabs = window->findChild<QTabBar *>(QStringLiteral("tbSides"));
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Front"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Back"));
    EXPECT_TRUE(tabs->usesScrollButtons());
    addRect("A", 5, 5, 10, 10);
    addRect("B", 20, 5, 10, 10);
    doc().clearSelection();
    doc().shape(1)->select(true);
    const QPoint back = tabs->tabRect(1).center();
    // Plays a drop of copied shapes on the Back tab. The proposed action is a copy in both uses,
    // so the modifier alone decides between moving and copying.
    const auto dropOnBack = [&](const std::string &text, Qt::KeyboardModifiers mods) {
        QMimeData data;
        data.setData(QString::fromLatin1(kSelectionMime), QByteArray::fromStdString(text));
        QDragEnterEvent enter(back, Qt::CopyAction, &data, Qt::LeftButton, mods);
        QApplication::sendEvent(tabs, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(back), Qt::CopyAction, &data, Qt::LeftButton, mods);
        QApplication::sendEvent(tabs, &drop);
    };
    // The selection dragged out of the card moves; the Back side is shown with it.
    dropOnBack(doc().copySelectionToText(), Qt::NoModifier);
    // Only B was selected, so Back now holds B, and Front, visited next, is left with A.
    EXPECT_EQ(doc().currentPageIndex(), 1);
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_EQ(order(), "B");
    trigger("acPagePrev");
    EXPECT_EQ(order(), "A");
    // With Ctrl it is copied.
    doc().shape(0)->select(true);
    dropOnBack(doc().copySelectionToText(), Qt::ControlModifier);
    // The copy lands above B, while the check after the click finds A still on Front.
    EXPECT_EQ(order(), "B A");
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(0).center());
    EXPECT_EQ(doc().currentPageIndex(), 0);
    EXPECT_EQ(order(), "A");
    // A drop of something else is refused.
    QMimeData words;
    words.setText(QStringLiteral("hello"));
    QDragEnterEvent enter(back, Qt::CopyAction, &words, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tabs, &enter);
    EXPECT_FALSE(enter.isAccepted());
}

TEST_F(CommandsFixture, TheHistogramCountsTheShapesLevelsAndAutoLevelsComesAndGoes)
{
    RectangleShape &a = addRect("A", 5, 5, 20, 10);
    // Equal channels put the whole fill on level 0x40 in each table, and without an outline no
    // other colour is drawn on the shape.
    a.setFillColor(colorFromValue(0x404040));
    a.setUseOutline(false);
    doc().setFocusShape(&a);
    a.select(true);
    {
        HistogramDialog histogram(doc(), a, window.get());
        const auto &t = histogram.tables();
        // A 20 x 10 mm shape at one pixel per millimetre with a 2-pixel border.
        const int pixels = 24 * 14;
        int red = 0;
        for (int v : t[HistogramDialog::Red])
            red += v;
        // Every pixel falls on exactly one level, so the levels of a channel add up to the pixel
        // count.
        EXPECT_EQ(red, pixels);
        EXPECT_EQ(t[HistogramDialog::Red][0x40], 200); // the fill, whatever the border holds
        EXPECT_EQ(t[HistogramDialog::Grey][0x40], 200 * 256 / 256);
        auto *autoLevels = histogram.findChild<QCheckBox *>(QStringLiteral("chkAutoLevels"));
        ASSERT_TRUE(autoLevels && autoLevels->isEnabled());
        // The box acts on the shape at once, before the dialog is closed, so its effect can be
        // checked while the dialog is open.
        autoLevels->setChecked(true);
        EXPECT_EQ(a.effectCount(), 1);
        autoLevels->setChecked(false);
        EXPECT_EQ(a.effectCount(), 0); // as it was
        autoLevels->setChecked(true);
        histogram.accept(); // OK keeps it
    }
    // Checked after the dialog is gone: the accepted effect belongs to the shape and outlives it.
    EXPECT_EQ(a.effectCount(), 1);
    {
        HistogramDialog histogram(doc(), a, window.get());
        histogram.findChild<QCheckBox *>(QStringLiteral("chkRed"))->setChecked(false);
        EXPECT_FALSE(histogram.isShown(HistogramDialog::Red));
        EXPECT_TRUE(histogram.isShown(HistogramDialog::Grey));
        histogram.findChild<QCheckBox *>(QStringLiteral("chkAutoLevels"))->setChecked(true);
        // Cancel returns to the state at opening, when the shape already had the effect from the
        // first dialog, so the count stays at 1 and does not drop to 0.
        histogram.reject(); // Cancel takes it back
    }
    EXPECT_EQ(a.effectCount(), 1);
}

TEST_F(CommandsFixture, EveryControlHasANameForScreenReadersAndATooltip)
{
    for (QWidget *w : window->findChildren<QWidget *>()) {
        const bool control =
            qobject_cast<QAbstractButton *>(w) || qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractSpinBox *>(w);
        // Buttons carrying an action take both from it; Qt's own parts of dialogs are not ours.
        if (!control || w->objectName().isEmpty() || w->objectName().startsWith(QStringLiteral("qt_")) ||
            qobject_cast<QTabBar *>(w->parentWidget()))
            continue;
        // Such a button shows the texts of its action, whose tooltip is checked with the menus.
        if (auto *tool = qobject_cast<QToolButton *>(w); tool && tool->defaultAction())
            continue;
        EXPECT_FALSE(w->toolTip().isEmpty()) << w->objectName().toStdString();
        // Either an accessible name or a text of its own is enough. A combo box has no text
        // property, which reads as empty here, so it needs the accessible name.
        EXPECT_FALSE(w->accessibleName().isEmpty() && w->property("text").toString().isEmpty())
            << w->objectName().toStdString();
    }
}

} // namespace
} // namespace vellora
