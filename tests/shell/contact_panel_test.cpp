// The contact panel in real widgets on the offscreen platform, on a real contact table file.
#include "base/utf16.h"
#include "data/contacts.h"
#include "model/document.h"
#include "model/page.h"
#include "model/vlx_file.h"
#include "shapes/text/polygon_text.h"
#include "shell/contacts/auto_number_dialog.h"
#include "shell/contacts/contact_panel.h"
#include "shell/contacts/import_mapping_dialog.h"
#include "shell/mainwindow/main_window.h"
#include "shell/qt_environment.h"
#include "shell/templates/card_creator_dialog.h"
#include "support/files.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

#include <QAction>
#include <QCheckBox>
#include <QTabWidget>
#include <QTabBar>
#include <QTest>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace vellora {
namespace {

namespace fs = std::filesystem;

// Builds a record from three fields and touches no others. With the position left out, POSI is
// still set, to an empty string, so a linked position text has an empty value to show.
data::ContactRecord contact(const std::string &company, const std::string &name, const std::string &position = {})
{
    data::ContactRecord r;
    r.set("COMPANY", company);
    r.set("NAME", name);
    r.set("POSI", position);
    return r;
}

// A text counts as linked through two things together: its name is the name of one of the panel's
// edits, and its tag is 1. The shape lands on the document's current page, so tests with two sides
// choose the page before calling this. The document owns the shape; the returned pointer is only
// for looking at it and must not outlive the document.
PolygonText *addLinkedText(Document &doc, const char *editName, const char16_t *text)
{
    auto shape = std::make_unique<PolygonText>();
    shape->setName(editName);
    shape->setTag(1);
    shape->setText(text);
    // Taken before the move, which leaves the unique_ptr null.
    PolygonText *raw = shape.get();
    doc.addShape(std::move(shape));
    return raw;
}

// Reads the first column through the grid's own model, so the result is what the user would see:
// the company names in display order, with filtered-out records missing.
std::vector<QString> gridRows(const ContactPanel &panel)
{
    auto *grid = panel.findChild<QTableView *>(QStringLiteral("sDBGrid1"));
    std::vector<QString> rows;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        rows.push_back(grid->model()->index(r, 0).data().toString());
    return rows;
}

// Widgets need the application before they are made, members included.
struct WithApplication {
    WithApplication() { application(); }
};

// Base classes are constructed before members, so the application exists by the time the panel, a
// widget, is made; calling application() in the constructor body would be too late. The panel is
// declared last and so destroyed first, while the document it reaches through its callback and the
// folder holding its table file still exist.
struct ContactPanelTest : ::testing::Test, WithApplication {
    test::TempDir dir;
    Document doc;
    ContactPanel panel;

    ContactPanelTest()
    {
        // The temporary folder is new and nobody creates its "data" subfolder here, so opening has
        // to succeed with neither folder nor file present.
        EXPECT_TRUE(panel.openTable(dir.path() / "data" / "data.EDB"));
        // Import order gives the record positions the tests rely on: 0 Seán, 1 Zoe, 2 Ann, 3 Bob.
        // The companies of 0 and 2 differ only in case, and that of 3 is the same word with one
        // more letter, which separates an exact match from a prefix match.
        panel.table()->importRecords({contact("O'Brien", "Seán O'Brien", "Director"), contact("Acme", "Zoe", "Clerk"),
                                      contact("o'brien", "Ann"), contact("O'Briens", "Bob")});
        // The panel asks for the document through this callback; the main window tests leave that
        // wiring to the window.
        panel.document = [this] { return &doc; };
        panel.first();
    }
};

TEST_F(ContactPanelTest, ALinkedNameFollowsTheRecordOnlyWhileConnected)
{
    PolygonText *name = addLinkedText(doc, "sDBEdit6", u"placeholder");
    // The name is in capitals while the edit is called "sDBEdit7". It is still expected to fill,
    // so links are matched without regard to case.
    PolygonText *position = addLinkedText(doc, "SDBEDIT7", u"placeholder");
    // Empties the history after the shapes are added, so that the canUndo() check below speaks
    // only about the record fills.
    doc.undoStack().clear();
    bool connectedSignal = false;
    QObject::connect(&panel, &ContactPanel::connectedChanged, [&](bool on) { connectedSignal = on; });

    panel.setConnected(true);
    EXPECT_TRUE(connectedSignal);
    EXPECT_EQ(name->text(), u"Seán O'Brien");
    EXPECT_EQ(position->text(), u"Director");
    panel.next();
    EXPECT_EQ(name->text(), u"Zoe");
    EXPECT_EQ(position->text(), u"Clerk");
    // The record's texts are not steps of the undo history.
    EXPECT_FALSE(doc.undoStack().canUndo());

    panel.setConnected(false);
    EXPECT_FALSE(connectedSignal);
    // Moving while disconnected still updates the panel's own edits, here to Bob at position 3,
    // but the card keeps Zoe from the last connected move.
    panel.last();
    EXPECT_EQ(panel.fieldEdit(QStringLiteral("sDBEdit6"))->text(), QStringLiteral("Bob"));
    EXPECT_EQ(name->text(), u"Zoe");

    // Unlinking keeps the text and stops the filling for that shape.
    panel.setConnected(true);
    // Connecting fills the card at once from the current record, without a move.
    EXPECT_EQ(name->text(), u"Bob");
    // The name stays "sDBEdit6" and only the tag changes, so the tag alone is enough to break the
    // link. Going back to Seán then changes the position text but leaves the name at Bob.
    name->setTag(0);
    panel.first();
    EXPECT_EQ(name->text(), u"Bob");
    EXPECT_EQ(position->text(), u"Director");
}

TEST_F(ContactPanelTest, DisconnectedLeavesOnlyTheConnectButtonUsable)
{
    auto *connect = panel.findChild<QPushButton *>(QStringLiteral("ssc1"));
    auto *disconnect = panel.findChild<QPushButton *>(QStringLiteral("ssc2"));
    auto *search = panel.findChild<QLineEdit *>(QStringLiteral("sEdit1"));
    // isVisible() is false for any child of a window that is not shown, so the button checks below
    // need the panel on screen.
    panel.show();
    EXPECT_FALSE(panel.isConnected());
    EXPECT_TRUE(connect->isVisible() && connect->isEnabled());
    EXPECT_FALSE(disconnect->isVisible());
    EXPECT_FALSE(search->isEnabled());
    EXPECT_FALSE(panel.fieldEdit(QStringLiteral("sDBEdit1"))->isEnabled());
    connect->click();
    EXPECT_TRUE(panel.isConnected());
    EXPECT_TRUE(disconnect->isVisible());
    EXPECT_FALSE(connect->isVisible());
    EXPECT_TRUE(search->isEnabled());
    EXPECT_TRUE(panel.fieldEdit(QStringLiteral("sDBEdit1"))->isEnabled());
    // Only the panel's own edit names reach an edit.
    EXPECT_EQ(panel.fieldEdit(QStringLiteral("sEdit1")), nullptr);
    EXPECT_EQ(panel.fieldEdit(QStringLiteral("ssc1")), nullptr);
}

TEST_F(ContactPanelTest, FilterOBrienMatchesExactlyAndClearingShowsAll)
{
    panel.setConnected(true);
    auto *mode = panel.findChild<QComboBox *>(QStringLiteral("sfiltr"));
    auto *search = panel.findChild<QLineEdit *>(QStringLiteral("sEdit1"));
    // Index 1 of this box filters the grid; index 0, used further down, searches by moving the
    // current record.
    mode->setCurrentIndex(1);
    search->setText(QStringLiteral("O'Brien"));
    // The whole value is compared, ignoring case: "O'Brien" and "o'brien" stay, "O'Briens" does
    // not. The apostrophe is ordinary text in the comparison.
    EXPECT_EQ(gridRows(panel), (std::vector<QString>{QStringLiteral("O'Brien"), QStringLiteral("o'brien")}));
    EXPECT_EQ(panel.fieldEdit(QStringLiteral("sDBEdit6"))->text(), QStringLiteral("Seán O'Brien"));
    // Three companies begin with this text but none equals it, so the grid goes empty. A prefix
    // filter would have left three rows.
    search->setText(QStringLiteral("O'"));
    EXPECT_TRUE(gridRows(panel).empty());
    search->clear();
    EXPECT_EQ(gridRows(panel).size(), 4u);

    // Search mode moves to the first record starting with the text, in the Name field too.
    mode->setCurrentIndex(0);
    panel.findChild<QComboBox *>(QStringLiteral("spole"))->setCurrentIndex(1);
    // The field box now stands on Name, so "bo" finds Bob at position 3, again ignoring case. The
    // check reads his company to show that the whole record became current, while all four rows
    // stay in the grid.
    search->setText(QStringLiteral("bo"));
    EXPECT_EQ(gridRows(panel).size(), 4u);
    EXPECT_EQ(panel.fieldEdit(QStringLiteral("sDBEdit1"))->text(), QStringLiteral("O'Briens"));
}

TEST_F(ContactPanelTest, EditsArePostedAndRefillTheCard)
{
    PolygonText *company = addLinkedText(doc, "sDBEdit1", u"placeholder");
    panel.setConnected(true);
    QLineEdit *edit = panel.fieldEdit(QStringLiteral("sDBEdit1"));
    EXPECT_EQ(edit->maxLength(), 200);
    edit->setFocus();
    // Selecting first makes the insert replace the old company instead of adding to it.
    edit->selectAll();
    edit->insert(QStringLiteral("Néw Cö"));
    Q_EMIT edit->textEdited(edit->text());
    // Emitted by hand, since Qt sends it on Return or when the edit loses focus and neither
    // happens here. After it the new value must have reached three places: the linked text, the
    // table's record and the grid.
    Q_EMIT edit->editingFinished();
    EXPECT_EQ(company->text(), u"Néw Cö");
    EXPECT_EQ(panel.table()->records()[0].get("COMPANY"), "Néw Cö");
    EXPECT_EQ(gridRows(panel)[0], QStringLiteral("Néw Cö"));

    // The new record becomes the current one, and as its company is empty the linked text is
    // emptied too.
    panel.insertRecord();
    EXPECT_EQ(panel.table()->records().size(), 5u);
    EXPECT_EQ(company->text(), u"");
    // The callback is the confirmation question. Answering false must leave all five records;
    // answering true removes the current one and brings the count back to four.
    panel.deleteRecord([] { return false; });
    EXPECT_EQ(panel.table()->records().size(), 5u);
    panel.deleteRecord([] { return true; });
    EXPECT_EQ(panel.table()->records().size(), 4u);
}

// Makes its own panel rather than using the fixture, because the panel has to be destroyed inside
// the test before the file is read again.
TEST(ContactPanelClose, AFieldTypedIntoButNeverLeftIsKept)
{
    application();
    test::TempDir dir;
    const fs::path file = dir.path() / "data.EDB";
    {
        ContactPanel panel;
        ASSERT_TRUE(panel.openTable(file));
        panel.table()->importRecords({contact("Acme", "Zoe")});
        panel.first();
        panel.setConnected(true);
        QLineEdit *edit = panel.fieldEdit(QStringLiteral("sDBEdit1"));
        // setText() does not emit textEdited, so the signal is sent by hand to stand for typing.
        // editingFinished is deliberately not sent: the edit is still pending when the scope ends,
        // and destroying the panel has to store it.
        edit->setText(QStringLiteral("Acme Print"));
        Q_EMIT edit->textEdited(edit->text());
    }
    // The table is opened afresh from disk, so the value can only come from the file and not from
    // the panel's memory.
    EXPECT_EQ(data::ContactTable::open(file).records().at(0).get("COMPANY"), "Acme Print");
}

TEST_F(ContactPanelTest, AMalformedFileStopsWithItsLineAndLeavesTheTableAsItWas)
{
    const fs::path fixtures = fs::path(VELLORA_TEST_DATA_DIR) / "contacts";
    for (const char *file : {"unclosed.vcf", "broken-quote.csv"}) {
        SCOPED_TRACE(file);
        QString shown;
        // Must be queued before the import, which blocks in the message box's own event loop; the
        // timer fires inside that loop, notes the text and closes the box. If no box is active,
        // shown stays empty and the check on the message fails.
        QTimer::singleShot(0, [&shown] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                shown = box->text();
                box->accept();
            }
        });
        panel.importContacts(QString::fromStdString((fixtures / file).string()));
        EXPECT_TRUE(shown.contains(QStringLiteral(", line "))) << shown.toStdString();
        // Still the four records of the fixture: nothing read ahead of the malformed line was
        // added.
        EXPECT_EQ(panel.table()->records().size(), 4u);
    }
}

TEST_F(ContactPanelTest, TheFrameMarksTheFieldOfALinkedText)
{
    panel.show();
    panel.setConnected(true);
    panel.showFieldFrame(QStringLiteral("sDBEdit6"));
    EXPECT_TRUE(panel.isFieldFrameShown());
    auto *frame = panel.findChild<QWidget *>(QStringLiteral("rama1"));
    const QRect edit = panel.fieldEdit(QStringLiteral("sDBEdit6"))->geometry();
    // The frame stands two pixels outside the edit on each side. An edit at (10, 10) sized 100 by
    // 20 would give a frame at (8, 8) sized 104 by 24.
    EXPECT_EQ(frame->geometry(), edit.adjusted(-2, -2, 2, 2));
    // A name that is not one of the field edits hides the frame instead of leaving it around the
    // previous field.
    panel.showFieldFrame(QStringLiteral("Panel3"));
    EXPECT_FALSE(panel.isFieldFrameShown());
}

TEST(ImportMapping, TheGuessComesFirstAndEveryColumnCanBeChanged)
{
    application();
    const data::ContactCsv csv =
        data::parseContactCsv("Company,Given Name,Surname,Mobile\r\nAcme,Ada,Lovelace,0700\r\n", "people.csv");
    ImportMappingDialog dialog(csv, {});
    // Field numbers are looked up by name, so the test does not depend on the order of the fields.
    const int company = data::contactFieldIndex("COMPANY"), name = data::contactFieldIndex("NAME"),
              mobile = data::contactFieldIndex("TELEM");
    // The mapping has one entry per CSV column, holding a field index or -1 for a column that is
    // not imported. The guess takes "Given Name" as NAME and leaves "Surname" out.
    EXPECT_EQ(dialog.mapping(), (std::vector<int>{company, name, -1, mobile}));
    // Two columns may share a field. Their values are joined in column order with a space, so
    // "Ada" and "Lovelace" become "Ada Lovelace". Setting the phone column to -1 then leaves TELEM
    // empty in the record, although the file has 0700.
    dialog.setColumnField(2, name);
    dialog.setColumnField(3, -1);
    EXPECT_EQ(dialog.mapping(), (std::vector<int>{company, name, name, -1}));
    const auto records = data::contactsFromCsv(csv, dialog.mapping());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].get("NAME"), "Ada Lovelace");
    EXPECT_EQ(records[0].get("TELEM"), "");
}

TEST(AutoNumber, StartsAtOneAndTakesTheTypedNumber)
{
    application();
    AutoNumberDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Pole autonumeracji"));
    EXPECT_EQ(dialog.findChild<QLabel *>(QStringLiteral("sLabel1"))->text(),
              QStringLiteral("Na projekcie znajduje się pole autonumeracji .\r\nWprowadż wartość początkową :"));
    // Nothing has been typed yet, so this is the dialog's own starting value.
    EXPECT_EQ(dialog.startNumber(), 1);
    dialog.edit()->setText(QStringLiteral("250"));
    EXPECT_EQ(dialog.startNumber(), 250);
    // Queued before exec(), which blocks until the dialog closes; the click arrives from inside
    // its event loop. Passing the dialog as context drops the timer if the dialog is gone first.
    QTimer::singleShot(0, &dialog, [&dialog] { dialog.findChild<QPushButton *>()->click(); });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
}

// Points the configuration and home folders into a temporary folder before any window is made, so
// settings and the contact table are kept apart from the real user's. The folder is declared first
// because the members after it are initialized from its path. No member is a widget, so starting
// the application in the constructor body is early enough here.
struct MainWindowContacts : ::testing::Test {
    test::TempDir dir;
    test::ScopedEnv config{"XDG_CONFIG_HOME", (dir.path() / "config").string()};
    test::ScopedEnv home{"HOME", dir.path().string()};
    fs::path appData = dir.path() / "config" / "Tarnwick" / "Vellora";

    MainWindowContacts() { application(); }
    // Each call makes a new window over the same folders, so a second call within a test acts as a
    // restart of the program and finds what the earlier window stored.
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
};

TEST_F(MainWindowContacts, TheWindowHasTheTableTheDatabaseMenuAndConnectsAtStartWhenSet)
{
    {
        auto window = makeWindow();
        ASSERT_NE(window->contacts(), nullptr);
        EXPECT_EQ(window->contacts()->objectName(), QStringLiteral("Panel3"));
        EXPECT_TRUE(fs::exists(appData / "data" / "data.EDB"));
        EXPECT_FALSE(window->contacts()->isConnected());
        QStringList menus;
        for (QAction *a : window->menuBar()->actions())
            if (a->menu())
                menus << a->menu()->objectName();
        const qsizetype database = menus.indexOf(QStringLiteral("Database1"));
        // indexOf() gives -1 for a missing menu, and the next check would then look at the first
        // menu instead. value() returns an empty string past the end, so a Database menu in last
        // place fails the check without an invalid access.
        ASSERT_GE(database, 0);
        EXPECT_EQ(menus.value(database + 1), QStringLiteral("View1"));
        EXPECT_TRUE(window->findChild<QAction *>(QStringLiteral("acDatabaseExport")));
        EXPECT_TRUE(window->findChild<QAction *>(QStringLiteral("acDatabaseImport")));
        ASSERT_NE(window->autoNumberDialog(), nullptr);
        window->findChild<QTabWidget *>(QStringLiteral("tcpaper"))
            ->setCurrentWidget(window->findChild<QWidget *>(QStringLiteral("tsProgram")));
        auto *box = window->findChild<QCheckBox *>(QStringLiteral("schdb"));
        ASSERT_NE(box, nullptr);
        EXPECT_FALSE(box->isChecked());
        // Ticking the box connects the running window immediately, and the second window below
        // shows that the choice is also remembered.
        box->setChecked(true);
        EXPECT_TRUE(window->contacts()->isConnected());
        window->contacts()->table()->importRecords({contact("Acme", "Zoe", "Clerk")});
    } // the settings are written when the window goes
    auto again = makeWindow();
    EXPECT_TRUE(again->contacts()->isConnected());
    // The record was imported in the first window, so the table has survived the restart along
    // with the setting.
    EXPECT_EQ(again->contacts()->table()->records().size(), 1u);
}

TEST_F(MainWindowContacts, ACardWithLinksOpenedWhileConnectedShowsTheCurrentRecord)
{
    const fs::path card = dir.path() / "linked.vlx";
    {
        Document doc;
        doc.setPageCount(2);
        // Both texts go to the front, which is the page checked after opening.
        doc.setCurrentPageIndex(0);
        addLinkedText(doc, "sDBEdit6", u"Your name");
        addLinkedText(doc, "sDBEdit7", u"Your position");
        saveVlxFile(doc, card);
    }
    auto window = makeWindow();
    window->contacts()->table()->importRecords({contact("Acme", "Zoë Brandt", "Typesetter")});
    window->contacts()->first();
    // Connected before the card is opened, so there is no later move or connect to fill the texts:
    // opening the document has to do it.
    window->contacts()->setConnected(true);
    ASSERT_TRUE(window->openDocumentFile(QString::fromStdString(card.string())));
    Page *front = window->document().page(0);
    ASSERT_EQ(front->childCount(), 2);
    // The cast is unchecked. It holds because the two shapes added above are the front's only
    // children, which the count just confirmed, and both are PolygonText.
    EXPECT_EQ(static_cast<PolygonText *>(front->child(0))->text(), u"Zoë Brandt");
    EXPECT_EQ(static_cast<PolygonText *>(front->child(1))->text(), u"Typesetter");
}

// The texts of the linked shapes of a page naming that edit.
std::vector<std::u16string> linkedTexts(Document &doc, int page, const char *edit)
{
    std::vector<std::u16string> out;
    Page &p = *doc.page(page);
    // The side asked for may not have been shown yet, so its shapes are loaded before they are
    // counted.
    p.ensureLoaded();
    for (int i = 0; i < p.childCount(); ++i)
        if (auto *t = dynamic_cast<PolygonText *>(p.child(i)); t && t->tag() == 1 && t->name() == edit)
            out.push_back(t->text());
    return out;
}

// What the user typed in the creator is the card: finishing leaves the records disconnected
// whatever they were, so no record overwrites it; connecting afterwards fills from the record.
TEST_F(MainWindowContacts, FinishingTheCreatorKeepsTheTypedTextsAndLeavesTheRecordsDisconnected)
{
    for (const bool connectedBefore : {true, false}) {
        SCOPED_TRACE(connectedBefore ? "connected before" : "disconnected before");
        auto window = makeWindow();
        ContactPanel &contacts = *window->contacts();
        // The second round opens a new window on the same table file, where the two records are
        // already stored. Importing again would double them.
        if (contacts.table()->records().empty())
            contacts.table()->importRecords({contact("Acme", "Zoë Brandt", "Typesetter"), contact("Beta", "Ivo")});
        contacts.first();
        contacts.setConnected(connectedBefore);

        CardCreatorDialog &creator = window->cardCreator();
        creator.start(window->card());
        creator.show();
        QApplication::processEvents();
        ASSERT_TRUE(creator.loadTemplate(QStringLiteral(VELLORA_RESOURCES_DIR "/templates/Corporate/Navy Band.vlx")));
        creator.next();
        ASSERT_TRUE(creator.choosePaper(QStringLiteral("Standard 85x55")));
        creator.next();
        // Steps count from zero: template, paper, then the step where the texts are typed.
        // Stopping here if a step was refused keeps the typing below from going to the wrong
        // place.
        ASSERT_EQ(creator.steps().current(), 2);
        // Key clicks add to what the edit holds, so the old text has to go first.
        creator.edit(6)->clear();
        QTest::keyClicks(creator.edit(6), QStringLiteral("Ada Lovelace"));
        creator.next();
        creator.findChild<QPushButton *>(QStringLiteral("btnFinish"))->click();
        QApplication::processEvents();

        Document &doc = window->document();
        const int side = doc.currentPageIndex();
        const std::vector<std::u16string> typed = linkedTexts(doc, side, "sDBEdit6");
        // Without this, a card with no linked name would pass, as the loop below would have
        // nothing to compare.
        ASSERT_FALSE(typed.empty());
        for (const std::u16string &t : typed)
            EXPECT_EQ(t, u"Ada Lovelace");
        EXPECT_FALSE(contacts.isConnected());
        EXPECT_FALSE(contacts.findChild<QLineEdit *>(QStringLiteral("sEdit1"))->isEnabled());
        // Moves to Ivo while disconnected; the typed name must not follow.
        contacts.next();
        for (const std::u16string &t : linkedTexts(doc, side, "sDBEdit6"))
            EXPECT_EQ(t, u"Ada Lovelace");

        contacts.first();
        // Shows that the links themselves survived the creator: the typed name stayed because the
        // panel was disconnected, and connecting replaces it with the first record's.
        contacts.setConnected(true);
        for (const std::u16string &t : linkedTexts(doc, side, "sDBEdit6"))
            EXPECT_EQ(t, u"Zoë Brandt");
    }
}

// Turning the card over, by the side tabs or the Front and Back commands, shows the other
// side's linked texts with the current record.
TEST_F(MainWindowContacts, SwitchingSidesRefillsTheLinkedTextsOfTheSideShown)
{
    const fs::path card = dir.path() / "two-sided.vlx";
    {
        Document doc;
        doc.setPageCount(2);
        // The current page decides which side receives the next shapes, so it is switched before
        // the back's texts are added and returned to the front before saving.
        doc.setCurrentPageIndex(0);
        addLinkedText(doc, "sDBEdit6", u"Front name");
        doc.setCurrentPageIndex(1);
        addLinkedText(doc, "sDBEdit6", u"Back name");
        addLinkedText(doc, "sDBEdit7", u"Back position");
        doc.setCurrentPageIndex(0);
        saveVlxFile(doc, card);
    }
    // One way of turning the card: a label for failure messages and a function that brings up the
    // given side, 0 for the front and 1 for the back.
    struct Way {
        const char *name;
        std::function<void(MainWindow &, int)> toSide;
    };
    const Way ways[] = {
        {"side tabs",
         [](MainWindow &w, int side) {
             auto *tabs = w.findChild<QTabBar *>(QStringLiteral("tbSides"));
             // Leaves only this lambda, not the test; the page index check after each turn is what
             // stops the test itself.
             ASSERT_NE(tabs, nullptr);
             QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(side).center());
         }},
        {"Front and Back",
         [](MainWindow &w, int side) { w.action(side == 1 ? "acPageNext" : "acPagePrev")->trigger(); }},
    };
    for (const Way &way : ways) {
        SCOPED_TRACE(way.name);
        auto window = makeWindow();
        ContactPanel &contacts = *window->contacts();
        if (contacts.table()->records().empty())
            contacts.table()->importRecords({contact("Acme", "Zoë Brandt", "Typesetter"), contact("Beta", "Ivo", "Cook")});
        contacts.first();
        contacts.setConnected(true);
        ASSERT_TRUE(window->openDocumentFile(QString::fromStdString(card.string())));
        Document &doc = window->document();
        // Comparing with a one-element list also checks that the side has exactly one such text.
        EXPECT_EQ(linkedTexts(doc, 0, "sDBEdit6"), std::vector<std::u16string>{u"Zoë Brandt"});

        // The record moves while the front shows; the back follows when it is turned to.
        contacts.next();
        EXPECT_EQ(linkedTexts(doc, 0, "sDBEdit6"), std::vector<std::u16string>{u"Ivo"});
        way.toSide(*window, 1);
        ASSERT_EQ(doc.currentPageIndex(), 1);
        EXPECT_EQ(linkedTexts(doc, 1, "sDBEdit6"), std::vector<std::u16string>{u"Ivo"});
        EXPECT_EQ(linkedTexts(doc, 1, "sDBEdit7"), std::vector<std::u16string>{u"Cook"});

        // Moves back to Zoë while the back is showing. The front last read Ivo, so it must be
        // refilled when it is turned to.
        contacts.first();
        way.toSide(*window, 0);
        ASSERT_EQ(doc.currentPageIndex(), 0);
        EXPECT_EQ(linkedTexts(doc, 0, "sDBEdit6"), std::vector<std::u16string>{u"Zoë Brandt"});

        // Disconnected, turning over changes no text.
        contacts.setConnected(false);
        contacts.next();
        // The back was last filled with Zoë, when the record moved while that side was showing.
        // The current record is now Ivo, so a refill on turning would show up as his name.
        way.toSide(*window, 1);
        EXPECT_EQ(linkedTexts(doc, 1, "sDBEdit6"), std::vector<std::u16string>{u"Zoë Brandt"});
    }
}

} // namespace
} // namespace vellora
