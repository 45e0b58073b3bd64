/*
 * Drives the template browser and the card creator dialog as a user would, with clicks, keys and
 * step changes, then checks what they hand back, show, delete from disk or put into the document.
 * The fixture keeps the configuration, home and documents folders inside a temporary directory.
 * Browser tests go through openBrowser and categoryRow; the creator tests build their own window
 * or dialog and walk its steps upwards from 0. Events are processed after showing a window, and
 * after several of the actions, so that the checks see the settled widgets.
 */
#include "base/utf16.h"
#include "model/document.h"
#include "model/page.h"
#include "model/vlx_file.h"
#include "shapes/text/polygon_text.h"
#include "shell/mainwindow/languages.h"
#include "shell/mainwindow/main_window.h"
#include "shell/qt_environment.h"
#include "shell/templates/card_creator_dialog.h"
#include "shell/templates/template_browser.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>

namespace vellora {
namespace {

namespace fs = std::filesystem;

struct TemplateBrowserTest : ::testing::Test {
    // Declared first because the members below build their paths from it. Members are destroyed in
    // reverse order, so the directory also outlives both variable overrides.
    test::TempDir dir;
    test::ScopedEnv config{"XDG_CONFIG_HOME", (dir.path() / "config").string()};
    test::ScopedEnv home{"HOME", dir.path().string()};
    // Initialised after both overrides, so the folders are worked out with the changed environment
    // in place.
    AppFolders folders = AppFolders::build(VELLORA_RESOURCES_DIR, dir.path() / "Documents");

    // Qt needs an application object before a widget is constructed. Creating it here puts it
    // ahead of the test bodies, which create the widgets.
    TemplateBrowserTest() { application(); }

    // The mode has to be prepared before the window shows. Processing events afterwards delivers
    // the pending show and layout work, so that visibility and sizes can be checked straight away.
    std::unique_ptr<TemplateBrowser> openBrowser(BrowserMode mode)
    {
        auto browser = std::make_unique<TemplateBrowser>(folders);
        browser->prepare(mode);
        browser->show();
        QApplication::processEvents();
        return browser;
    }
    // The row of the folder with exactly this name, or -1 when the list has none; the first one
    // counts if a name occurs twice.
    int categoryRow(TemplateBrowser &b, const QString &name)
    {
        const auto found = b.folderList()->findItems(name, Qt::MatchExactly);
        return found.isEmpty() ? -1 : b.folderList()->row(found.front());
    }
};

TEST_F(TemplateBrowserTest, OpeningListsTheShippedCategoriesWithTheirPictures)
{
    auto browser = openBrowser(BrowserMode::LoadNew);
    // The user's templates folder was filled from the shipped templates.
    EXPECT_TRUE(fs::is_directory(folders.templates / "Corporate"));
    QStringList categories;
    for (int i = 0; i < browser->folderList()->count(); ++i)
        categories << browser->folderList()->item(i)->text();
    // Checks that these names are present rather than comparing the whole list, so an additional
    // category does not fail the test.
    for (const char *c : {"Classic", "Corporate", "Creative", "Elegant", "Minimal", "Nature"})
        EXPECT_TRUE(categories.contains(QString::fromLatin1(c))) << c;

    browser->selectCategory(categoryRow(*browser, QStringLiteral("Corporate")));
    QApplication::processEvents();
    // An assertion rather than an expectation: the code below reads thumbnail 0 without another
    // check.
    ASSERT_GE(browser->thumbnailCount(), 3);
    for (int i = 0; i < browser->thumbnailCount(); ++i) {
        const TemplateEntry &e = browser->entries()[std::size_t(i)];
        EXPECT_TRUE(e.hasThumbnail) << e.displayName;
        // Object names follow the position, at0, at1 and so on, and the caption has to match the
        // entry at the same index. Together they tie each widget to its entry.
        EXPECT_EQ(browser->thumbnail(i)->objectName(), QStringLiteral("at%1").arg(i));
        EXPECT_EQ(browser->thumbnail(i)->size(), QSize(136, 76));
        EXPECT_EQ(browser->caption(i)->text().toStdString(), e.displayName);
        EXPECT_TRUE(browser->caption(i)->isVisible());
    }
    // Small pictures: half the size, no captions.
    browser->setSizeStep(2);
    EXPECT_EQ(browser->thumbnail(0)->size(), QSize(68, 38));
    EXPECT_FALSE(browser->caption(0)->isVisible());
}

TEST_F(TemplateBrowserTest, AClickHandsBackWhatTheModeWants)
{
    {
        auto browser = openBrowser(BrowserMode::LoadNew);
        // The second thumbnail is clicked below, so two are needed. A browser that handed back its
        // first entry whatever was clicked would fail here.
        ASSERT_GT(browser->thumbnailCount(), 1);
        QTest::mouseClick(browser->thumbnail(1), Qt::LeftButton);
        EXPECT_EQ(browser->result().toStdString(), browser->entries()[1].document.string());
        EXPECT_FALSE(browser->isVisible());
    }
    {
        auto browser = openBrowser(BrowserMode::New);
        ASSERT_GT(browser->thumbnailCount(), 0);
        // Copied before the key press, so the comparison does not depend on the entries staying as
        // they are once a choice is made.
        const fs::path expected = browser->entries()[0].document;
        EXPECT_EQ(browser->entries()[0].file.extension(), ".jpg"); // this mode lists the pictures
        QTest::keyClick(browser->thumbnail(0), Qt::Key_Return);
        EXPECT_EQ(browser->result().toStdString(), expected.string());
        // The entry's own file is the picture, but the path handed back is its document, which has
        // to exist on disk.
        EXPECT_TRUE(fs::is_regular_file(expected));
    }
}

TEST_F(TemplateBrowserTest, ATemplateWithoutItsPictureShowsTheNoImagePictureAndDeletesWhole)
{
    const fs::path mine = folders.templates / "Mine";
    fs::create_directories(mine);
    // bare.vlx gets no picture beside it. full.vlx gets a .jpg and a .vls with the same stem, the
    // companions that deleting it must take along.
    fs::copy_file(fs::path(VELLORA_RESOURCES_DIR) / "newblank" / "Plain" / "Centred.vlx", mine / "bare.vlx");
    fs::copy_file(fs::path(VELLORA_RESOURCES_DIR) / "newblank" / "Plain" / "Centred.vlx", mine / "full.vlx");
    fs::copy_file(fs::path(VELLORA_RESOURCES_DIR) / "newblank" / "Plain" / "Centred.jpg", mine / "full.jpg");
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // browser looks at the folder.
    std::ofstream(mine / "full.vls") << "style";
    auto browser = openBrowser(BrowserMode::Creator);
    browser->selectCategory(categoryRow(*browser, QStringLiteral("Mine")));
    QApplication::processEvents();
    // Four files make two entries: the picture and the style file belong to full and do not count
    // by themselves.
    ASSERT_EQ(browser->thumbnailCount(), 2);
    EXPECT_EQ(browser->entries()[0].displayName, "bare");
    EXPECT_EQ(browser->entries()[0].thumbnail, noImagePicture(folders));
    // Grabbing renders the widget into a picture, which runs its painting even for an entry
    // without a thumbnail of its own.
    EXPECT_FALSE(browser->thumbnail(0)->grab().toImage().isNull());

    // Entry 0 was checked to be bare, so entry 1 is full. Its three files must go, bare.vlx must
    // stay, and the count drops from 2 to 1.
    browser->deleteEntry(1, false);
    EXPECT_FALSE(fs::exists(mine / "full.vlx"));
    EXPECT_FALSE(fs::exists(mine / "full.jpg"));
    EXPECT_FALSE(fs::exists(mine / "full.vls"));
    EXPECT_TRUE(fs::exists(mine / "bare.vlx"));
    EXPECT_EQ(browser->thumbnailCount(), 1);
}

TEST_F(TemplateBrowserTest, FinishingTheCreatorLeavesAnUnnamedCardOfTheChosenSizeWithTheTypedTexts)
{
    MainWindow::Options options;
    options.programFolder = VELLORA_RESOURCES_DIR;
    options.documentsFolder = dir.path() / "Documents";
    auto window = std::make_unique<MainWindow>(options);
    window->show();
    QApplication::processEvents();
    // The window's own dialog is used, not a separate one, because finishing has to change this
    // window's document and card.
    CardCreatorDialog &creator = window->cardCreator();
    creator.start(window->card());
    creator.show();
    QApplication::processEvents();

    // Next without a template says so and stays.
    int told = 0;
    creator.onNoTemplate = [&told] { ++told; };
    // Buttons are found by object name, so renaming one in the dialog breaks this lookup.
    creator.findChild<QPushButton *>(QStringLiteral("btnNext"))->click();
    EXPECT_EQ(told, 1);
    EXPECT_EQ(creator.steps().current(), 0);

    const QString path = QStringLiteral(VELLORA_RESOURCES_DIR "/templates/Corporate/Navy Band.vlx");
    ASSERT_TRUE(creator.loadTemplate(path));
    creator.next();
    ASSERT_EQ(creator.steps().current(), 1);
    EXPECT_TRUE(creator.preview()->isVisible());
    // The paper chosen by name here comes back three times at the end: as the page width 85, the
    // page height 55 and the card's paperModel.
    ASSERT_TRUE(creator.choosePaper(QStringLiteral("Standard 85x55")));
    creator.next();
    ASSERT_EQ(creator.steps().current(), 2);
    // The template links the name, so its edit shows; the free-text edits it does not use hide.
    ASSERT_TRUE(creator.edit(6)->isVisible());
    EXPECT_FALSE(creator.edit(14)->isVisible());
    // Typed keys add to what the edit already holds, so the text from the template has to be
    // cleared first.
    creator.edit(6)->clear();
    QTest::keyClicks(creator.edit(6), QStringLiteral("Ada Lovelace"));
    creator.next();
    ASSERT_EQ(creator.steps().current(), 3);
    auto *finish = creator.findChild<QPushButton *>(QStringLiteral("btnFinish"));
    ASSERT_TRUE(finish->isEnabled());
    finish->click();
    QApplication::processEvents();

    EXPECT_FALSE(creator.isVisible());
    Document &doc = window->document();
    // No file name and a set modified flag mark the result as a new, unsaved card rather than the
    // template opened for editing.
    EXPECT_TRUE(window->fileName().isEmpty());
    EXPECT_TRUE(doc.isModified());
    // Width is read from the first page and height from the second, so a size applied to one page
    // alone could fail. The tolerance leaves room for floating-point rounding.
    EXPECT_NEAR(doc.page(0)->docWidth(), 85, 1e-4);
    EXPECT_NEAR(doc.page(1)->docHeight(), 55, 1e-4);
    int names = 0;
    for (int p = 0; p < 2; ++p) {
        Page &page = *doc.page(p);
        // Comes before the children are counted, so the walk does not rely on the page having been
        // loaded earlier.
        page.ensureLoaded();
        for (int i = 0; i < page.childCount(); ++i)
            if (auto *t = dynamic_cast<PolygonText *>(page.child(i)); t && t->name() == "sDBEdit6") {
                EXPECT_EQ(utf16ToUtf8(t->text()), "Ada Lovelace");
                ++names;
            }
    }
    // Without this count the test would pass on a card that has no text named sDBEdit6, since the
    // loop would then compare nothing.
    EXPECT_GE(names, 1);
    EXPECT_EQ(window->card().paperModel, "Standard 85x55");
}

TEST_F(TemplateBrowserTest, ThePersonalDataPageShowsOnlyTheFieldsTheTemplateLinks)
{
    // A card that links a name and a position and nothing else.
    Document doc;
    doc.setDefaultPageWidth(90);
    doc.setDefaultPageHeight(50.8f);
    doc.setPageCount(2);
    doc.setCurrentPageIndex(0);
    for (const char *edit : {"sDBEdit6", "sDBEdit7"}) {
        auto text = std::make_unique<PolygonText>();
        // The reference stays usable after the move below: moving the unique_ptr hands over the
        // pointer and leaves the object where it is.
        PolygonText &t = *text;
        t.setName(edit);
        t.setTag(1);
        t.setBounds(5, 5, 10, 10);
        doc.addShape(std::move(text));
        t.setText(u"Sample");
    }
    const fs::path file = dir.path() / "name-and-position.vlx";
    // loadTemplate takes a path, so the card built in memory has to go through a file first.
    saveVlxFile(doc, file);

    // The browser and the languages are declared before the dialog that is given them, so they are
    // destroyed after it.
    TemplateBrowser browser(folders);
    Languages languages(folders.languages);
    CardCreatorDialog creator(folders, languages, browser);
    creator.start(CardSetup());
    creator.show();
    ASSERT_TRUE(creator.loadTemplate(QString::fromStdString(file.string())));
    creator.next();
    creator.next();
    ASSERT_EQ(creator.steps().current(), 2);
    // Edit numbers match the digits in the text names: sDBEdit6 and sDBEdit7 show edits 6 and 7,
    // and the other twelve stay hidden.
    for (int number = 1; number <= 14; ++number)
        EXPECT_EQ(creator.edit(number)->isVisible(), number == 6 || number == 7) << number;
    EXPECT_EQ(creator.edit(7)->text(), QStringLiteral("Sample"));
}

} // namespace
} // namespace vellora
