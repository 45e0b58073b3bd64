#pragma once

#include "config/app_folders.h"
#include "config/app_settings.h"
#include "config/page_setup.h"
#include "config/printer_file.h"
#include "edit/arrange.h"
#include "edit/shape_defaults.h"

#include <QMainWindow>
#include <QMessageBox>

#include <functional>
#include <map>
#include <memory>
#include <string_view>

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QMenu;
class QProgressBar;
class QTabBar;
class QTabWidget;
class QTimer;
class QWidget;

namespace vellora {

class CardPreload;
class Document;
class DocumentView;
class EditController;
class LayersPanel;
class Languages;
class PaperDatabase;
class Skins;
class PanelHost;
class EffectPanel;
class ExportCmykDialog;
class QtClipboard;
class RecentFilesMenu;
class Shape;
class TemplateBrowser;
class CardCreatorDialog;
class ContactPanel;
class AutoNumberDialog;
class PolygonShape;
class CropBitmap;
class Bitmap32;

// The editor's main window: menus, toolbar, the tool column on the left, the document with
// its rulers, the side panel with the Shape, Effect, Layers and Settings tabs, the status bar.
// It owns the document and keeps the card's size, bleed, paper and display unit beside it.
class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    struct Options {
        std::filesystem::path programFolder; // shipped data
        std::filesystem::path documentsFolder;
        // Told how far start-up has got, 0 to 100, as each phase of building the window ends.
        std::function<void(int)> onProgress;
        // Called once, when the parts of the window that need no font are made and before the
        // first widget that lays out text (start-up reads the font configuration meanwhile).
        std::function<void()> beforeText;
    };
    // The resolution shapes are rendered at on screen (600 dots per inch).
    static constexpr float kRenderDpm = 23.622047f;
    explicit MainWindow(const Options &options, QWidget *parent = nullptr);
    // Writes "printer.ini" and the settings.
    ~MainWindow() override;

    // Reads a document file; a file that fails leaves the current card and returns false.
    // As a new card it keeps no file name and stays out of the recent files. When `readAhead`
    // holds this very file, the card comes from there.
    bool openDocumentFile(const QString &path, bool asNewCard = false, CardPreload *readAhead = nullptr);
    // Makes a card built elsewhere (the card creator's) the unnamed, unsaved card, with the
    // contact records disconnected so its typed texts stay.
    void adoptCard(std::unique_ptr<Document> document, const CardSetup &card);
    // The template browser and the card creator, made on first use and kept.
    TemplateBrowser &templateBrowser();
    CardCreatorDialog &cardCreator();
    void showCardCreator();
    // Starts a card from one of the shipped designs.
    void newFromTemplate();
    // Writes the document file and its picture; false (with a message shown) on failure.
    bool saveDocumentFile(const QString &path);
    // Replaces the card with a blank one of the current card size.
    void newBlankCard();

    Document &document() const { return *m_doc; }
    // The Shape tab with the property panel of the focused shape.
    PanelHost *shapePanels() const { return m_shapeTab; }
    DocumentView *view() const { return m_view; }
    QString fileName() const { return m_fileName; }
    const AppFolders &folders() const { return m_folders; }
    AppSettings &settings() { return m_settings; }
    const CardSetup &card() const { return m_card; }
    PrinterSettings &printer() { return m_printer; }
    // Writes "printer.ini" now; a failure is reported on the error output and otherwise ignored.
    void writePrinterFile();
    DisplayUnit displayUnit() const { return m_unit; }
    void setDisplayUnit(DisplayUnit unit);
    void setBleed(float millimetres);
    void setShowBleed(bool show);
    QAction *action(const char *objectName) const;
    Languages &languages() const { return *m_languages; }
    // Makes the language of that index active (0 is English) and keeps it in the settings.
    bool setLanguage(int index);
    Skins &skins() const { return *m_skins; }
    // Activates the skin and keeps it in the settings; false for an unknown skin.
    bool setSkin(const QString &name);

    void refreshCaption();
    // All commands, or the one named by `only`.
    void refreshCommandStates(std::string_view only = {});
    void refreshPanels();
    void refreshAll();
    void applySettings();
    void gatherSettings();
    // Gathers and writes "Vellora3.ini"; a failure shows a message and returns false.
    bool writeSettings();
    void showStatusText(const QString &text);

    // Asks whether to save a changed card: true when the work may go on.
    bool querySave();
    // Asked by the session's end: closes without questions, keeping unsaved work as a
    // recovery copy.
    void closeForSessionEnd();
    // Writes the recovery copy of unsaved work; removes it when there is nothing unsaved.
    void updateRecoveryCopy();
    std::filesystem::path recoveryFile() const { return m_folders.appData / "recovery.vlx"; }
    // When a recovery copy is there, asks whether to restore it (`ask` answers in tests).
    void offerRecovery(const std::function<bool()> &ask = {});

    // The welcome dialog, application-modal: design a new card or go on to the editor.
    void showWelcome();

    // The "Current size :" text shown on the Project settings tab.
    QString sizeLabelText() const;

    // The contact records along the bottom of the window.
    ContactPanel *contacts() const { return m_contacts; }
    // Asks for the first number of an auto-numbering field; made once, shown by the print preview.
    AutoNumberDialog *autoNumberDialog() const { return m_autoNumber; }
    // ---- Commands (main_window_commands.cpp) ------------------------------------------------
    // The look new polygon shapes start with. The polygon panel tells it each value the user
    // changes on any polygon shape (its name in files: "FillColor", "OutlineWidth", ...).
    PolygonStyle &polygonStyle() { return m_polygonStyle; }
    void rememberPolygonStyle(const PolygonShape &shape, std::string_view property);
    // The file dialogs of the commands: (title, start folder, filter, saving) → the chosen
    // path, empty when cancelled. Tests answer in its place.
    std::function<QString(const QString &title, const QString &folder, const QString &filter, bool save)> fileDialog;
    // The picture filter of the open and save dialogs (Qt's form).
    static QString pictureFilter();
    // Add Image with a file: a new picture frame waits to be dragged out. False, with the
    // reason shown, when the file cannot be read (nothing is added).
    bool beginAddPicture(const QString &path);
    bool beginAddMetafile(const QString &path);
    // The background picture of the current side; false when the file cannot be read.
    bool setBackgroundPicture(const QString &path);
    void addColorBackground();
    // Edit > Paste: a picture on the system clipboard becomes a picture shape, anything else
    // goes to the document's own paste.
    void pasteFromClipboard();
    // The current side as a picture file at dpi dots per inch (the bleed frame left out).
    // False, with the reason shown, when it cannot be written.
    bool exportPageImage(int dpi, const QString &path);
    // The soft-proof of the CMYK tab on the current side's shapes: every CMYK proof effect
    // takes the tab's settings; `addMissing` gives one to shapes that have none.
    void applyCmykPreview(bool addMissing);
    QString lastAlignment() const { return m_lastAlign; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // main_window_actions.cpp
    void buildActions();
    void buildMenus();
    void buildToolBar();
    // Draws the commands' pictures in the colours of the active skin.
    void paintActionIcons();
    QWidget *buildToolColumn();
    QAction *makeAction(const char *objectName, const QString &text, const QKeySequence &shortcut,
                        std::function<void()> slot);
    void addShape(std::unique_ptr<Shape> shape, bool byFrame);
    void addNewShape(const char *action);
    void moveToEnd(bool front);
    void align(const char *objectName);
    void deleteShapes();
    void changeSide(int step);
    // The "Export CMYK" window (made on first use) on the current page.
    void exportCmyk();
    void showShapeContextMenu(const QPoint &globalPos);
    // A question in a box whose title and buttons speak the active language.
    QMessageBox::StandardButton ask(const QString &text, QMessageBox::StandardButtons buttons);
    void refreshSideTabs();
    bool sideTabsEvent(QEvent *event);
    void openLanguageLink(const char *constant, const char *page);

    // main_window_commands.cpp
    void buildExportMenu(QMenu *menu, bool withCmyk);
    void buildCmykPage(QWidget *tab);
    void ensureCmykPage();
    void fillProfileLists();
    void ensureProfileLists();
    QString chooseFile(const QString &title, const QString &folder, const QString &filter, bool save);
    bool readPictureInto(CropBitmap &frame, const QString &path);
    void addPictureCommand();
    void addMetafileCommand();
    void backgroundPictureCommand();
    void exportPageCommand(int dpi);
    void addCmykProofEffect(Shape &shape);
    void showCommandError(const QString &message);

    // main_window_settings.cpp
    QWidget *buildSettingsTab();
    // The Program settings and CMYK pages are out of sight at start-up: they are built when
    // first shown or needed.
    void buildProgramPage(QWidget *program);
    void ensureProgramPage();
    void syncProgramPage();
    // From `open`, or from the database opened for it.
    void fillVendors(PaperDatabase *open = nullptr);
    // With the database already open, it is used rather than opened again.
    void fillPapers(const QString &vendor, PaperDatabase *open = nullptr);
    void applyPaper(const QString &format);
    void updateSizeLabel();
    void registerAndReadSettings();

    // main_window_contacts.cpp
    void setupContacts();
    void buildDatabaseMenu();
    void refreshContactCaptions();
    void showContactFrameFor(Shape *shape);

    // main_window.cpp
    void buildLayout();
    void install(std::unique_ptr<Document> document);
    void releaseDocument();
    void connectDocument();
    void setupNewDocument(Document &document);
    void afterLoad();
    void open();
    bool save();
    bool saveAs();
    void rebuildPageSize();
    void fitPage();
    void paintBleedFrame(class Bitmap32 &bitmap, const struct PixelRect &page);
    void showMousePosition(const QPoint &at);
    void snapSelection();
    void giveCacheColors();
    void readPrinterFile();

    AppFolders m_folders;
    AppSettings m_settings;
    PrinterSettings m_printer;
    CardSetup m_card;
    DisplayUnit m_unit = DisplayUnit::Millimetre;
    QString m_fileName;
    bool m_applyingSettings = false;
    bool m_rebuildingPage = false;
    bool m_shapeJustAdded = false;
    bool m_closing = false;
    bool m_profilesListed = false;
    QString m_lastAlign = QStringLiteral("acAlignLft");
    PolygonStyle m_polygonStyle;

    std::unique_ptr<QtClipboard> m_clipboard;
    std::unique_ptr<Document> m_doc;
    std::unique_ptr<EditController> m_controller;
    std::vector<std::uint64_t> m_docConnections;
    DocumentView *m_view = nullptr;
    QWidget *m_documentArea = nullptr;
    QTabBar *m_sideTabs = nullptr;
    std::map<QString, QAction *> m_actions;
    QMenu *m_fileMenu = nullptr;
    QLabel *m_status0 = nullptr;
    QLabel *m_status1 = nullptr;
    QTabWidget *m_sidePages = nullptr;
    QWidget *m_layersTab = nullptr;
    PanelHost *m_shapeTab = nullptr;
    EffectPanel *m_effectTab = nullptr;
    QWidget *m_settingsTab = nullptr;
    QTabWidget *m_settingsPages = nullptr;
    LayersPanel *m_layers = nullptr;
    RecentFilesMenu *m_recent = nullptr;
    QTimer *m_recoveryTimer = nullptr;
    TemplateBrowser *m_browser = nullptr;
    CardCreatorDialog *m_creator = nullptr;
    std::unique_ptr<Languages> m_languages;
    QComboBox *m_languageList = nullptr;
    std::unique_ptr<Skins> m_skins;
    QComboBox *m_themeList = nullptr;
    ExportCmykDialog *m_exportCmyk = nullptr;

    // Contacts
    ContactPanel *m_contacts = nullptr;
    QCheckBox *m_connectAtStart = nullptr;
    QMenu *m_databaseMenu = nullptr;
    AutoNumberDialog *m_autoNumber = nullptr;

    // Settings tab
    QButtonGroup *m_units = nullptr;
    QComboBox *m_vendors = nullptr;
    QComboBox *m_papers = nullptr;
    QString m_listedVendor; // whose papers m_papers lists
    QDoubleSpinBox *m_bleedBox = nullptr;
    QCheckBox *m_showBleed = nullptr;
    QLabel *m_sizeLabel = nullptr;
    QLabel *m_vendorLabel = nullptr;
    QLabel *m_paperLabel = nullptr;
    QComboBox *m_multiSelect = nullptr;
    QComboBox *m_performance = nullptr;
    QComboBox *m_resample = nullptr;
    QWidget *m_programPage = nullptr;
    QDoubleSpinBox *m_gridSize = nullptr;

    // CMYK tab
    QWidget *m_cmykTab = nullptr;
    QCheckBox *m_cmykPreview = nullptr;
    QComboBox *m_rgbProfiles = nullptr;
    QComboBox *m_cmykProfiles = nullptr;
    QComboBox *m_intent = nullptr;
    QCheckBox *m_blackPoint = nullptr;
    QProgressBar *m_cmykProgress = nullptr;
};

} // namespace vellora
