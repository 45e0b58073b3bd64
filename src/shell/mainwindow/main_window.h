#pragma once

#include "config/app_folders.h"
#include "config/app_settings.h"
#include "config/page_setup.h"
#include "config/printer_file.h"

#include <QMainWindow>

#include <functional>
#include <map>
#include <memory>

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QMenu;
class QTabWidget;
class QTimer;
class QWidget;

namespace vellora {

class Document;
class DocumentView;
class EditController;
class LayersPanel;
class Languages;
class Skins;
class PanelHost;
class EffectTab;
class QtClipboard;
class RecentFilesMenu;
class Shape;

// The editor's main window: menus, toolbar, the tool column on the left, the document with
// its rulers, the side panel with the Shape, Effect, Layers and Settings tabs, the status bar.
// It owns the document and keeps the card's size, bleed, paper and display unit beside it.
class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    struct Options {
        std::filesystem::path programFolder; // shipped data
        std::filesystem::path documentsFolder;
    };
    explicit MainWindow(const Options &options, QWidget *parent = nullptr);
    // Writes "printer.ini" and the settings.
    ~MainWindow() override;

    // Reads a document file; a file that fails leaves the current card and returns false.
    bool openDocumentFile(const QString &path);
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
    void refreshCommandStates();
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
    void addColorBackground();
    void moveToBackground();
    void moveToForeground();
    void moveSelectionToEnd(bool front);
    void align(const char *objectName);
    void deleteShapes();
    void changeSide(int step);

    // main_window_settings.cpp
    QWidget *buildSettingsTab();
    void fillVendors();
    void fillPapers(const QString &vendor);
    void applyPaper(const QString &format);
    void updateSizeLabel();
    void registerAndReadSettings();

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
    void writePrinterFile();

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
    QString m_lastAlign = QStringLiteral("acAlignLft");

    std::unique_ptr<QtClipboard> m_clipboard;
    std::unique_ptr<Document> m_doc;
    std::unique_ptr<EditController> m_controller;
    std::vector<std::uint64_t> m_docConnections;
    DocumentView *m_view = nullptr;
    QWidget *m_documentArea = nullptr;
    std::map<QString, QAction *> m_actions;
    QMenu *m_fileMenu = nullptr;
    QLabel *m_status0 = nullptr;
    QLabel *m_status1 = nullptr;
    QTabWidget *m_sidePages = nullptr;
    QWidget *m_layersTab = nullptr;
    PanelHost *m_shapeTab = nullptr;
    EffectTab *m_effectTab = nullptr;
    QWidget *m_settingsTab = nullptr;
    QTabWidget *m_settingsPages = nullptr;
    LayersPanel *m_layers = nullptr;
    RecentFilesMenu *m_recent = nullptr;
    QTimer *m_recoveryTimer = nullptr;
    std::unique_ptr<Languages> m_languages;
    QComboBox *m_languageList = nullptr;
    std::unique_ptr<Skins> m_skins;
    QComboBox *m_themeList = nullptr;

    // Settings tab
    QButtonGroup *m_units = nullptr;
    QComboBox *m_vendors = nullptr;
    QComboBox *m_papers = nullptr;
    QDoubleSpinBox *m_bleedBox = nullptr;
    QCheckBox *m_showBleed = nullptr;
    QLabel *m_sizeLabel = nullptr;
    QLabel *m_vendorLabel = nullptr;
    QLabel *m_paperLabel = nullptr;
    QComboBox *m_multiSelect = nullptr;
    QComboBox *m_performance = nullptr;
    QComboBox *m_resample = nullptr;
    QDoubleSpinBox *m_gridSize = nullptr;
};

} // namespace vellora
