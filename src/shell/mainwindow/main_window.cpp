/*
 * Runs the main window: it builds the controls, owns the card being edited and ties both together
 * through callbacks and document events. A new, opened or created card enters through install(),
 * which takes the former view, controller and document apart and then hooks up the new ones;
 * loaded cards go on through afterLoad(), which brings page, controls and flags into line. Card
 * data that is kept outside the document, such as bleed and paper, lives in m_card and is stored
 * into the document just before saving. Preparation steps mark the document as modified, so the
 * modified flags and the undo stack are reset after them.
 */
#include "shell/mainwindow/main_window.h"

#include "config/card_preload.h"
#include "edit/arrange.h"
#include "edit/command_state.h"
#include "edit/edit_controller.h"
#include "edit/picture_commands.h"
#include "gfx/bitmap32.h"
#include "model/document.h"
#include "model/effect_shape.h"
#include "model/page.h"
#include "model/shape.h"
#include "model/vlx_file.h"
#include "model/xml.h"
#include "raster/raster_registry.h"
#include "shapes/picture/crop_bitmap.h"
#include "shapes/polygon_shape.h"
#include "shapes/text/text_base_shape.h"
#include "shell/color/color_dialog.h"
#include "shell/contacts/contact_panel.h"
#include "shell/document_view.h"
#include "shell/effects/effect_panel.h"
#include "shell/first_paint.h"
#include "shell/mainwindow/about_dialog.h"
#include "shell/mainwindow/languages.h"
#include "shell/mainwindow/layers_panel.h"
#include "shell/mainwindow/recent_files_menu.h"
#include "shell/mainwindow/skins.h"
#include "shell/message_box.h"
#include "shell/panels/panel_host.h"
#include "shell/panels/property_panel.h"
#include "shell/paper_access.h"
#include "shell/qt_clipboard.h"
#include "shell/qt_pictures.h"
#include "shell/ruler.h"
#include "shell/templates/card_creator_dialog.h"
#include "shell/templates/template_browser.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QDoubleSpinBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace vellora {

namespace {

constexpr const char *kVersion = "3.91 ";
// A recovery copy is written this often while the card has unsaved changes.
constexpr int kRecoveryIntervalMs = 2 * 60 * 1000;

QString fromStd(const std::string &s) { return QString::fromStdString(s); }

} // namespace

MainWindow::MainWindow(const Options &options, QWidget *parent)
    : QMainWindow(parent), m_clipboard(std::make_unique<QtClipboard>())
{
    // Keeps the clipboard from being asked during start-up; the first-paint handler at the end of
    // this constructor lifts it.
    m_clipboard->holdBack(true);
    setObjectName(QStringLiteral("frmMain"));
    setAccessibleName(tr("Vellora card designer"));
    // Start-up runs in five phases of 20 each: folders and managers, the widgets, the
    // recent files, papers and settings, the contacts, and the start-up state.
    const auto progress = [&options](int value) {
        if (options.onProgress)
            options.onProgress(value);
    };
    progress(0);
    m_folders = AppFolders::build(options.programFolder, options.documentsFolder);
    m_languages = std::make_unique<Languages>(m_folders.languages);
    // The settings start from what the managers hold now, so that a key missing in the settings
    // file keeps a sensible value when the file is read further down.
    m_settings.language = m_languages->entries().front().name.toStdString();
    m_settings.language2 = LanguageFile::kEnglishId;
    m_skins = std::make_unique<Skins>(m_folders.skins);
    Skins::installStyle();
    m_settings.themes = "Office2007";
    m_settings.hue = m_skins->hue();
    m_settings.saturation = m_skins->saturation();
    readPrinterFile();
    std::optional<PaperDatabase> papers = openUserPapers(m_folders);
    auto doc = std::make_unique<Document>();
    setupNewDocument(*doc);
    m_doc = std::move(doc);
    buildActions();
    buildMenus();
    progress(20);
    // Everything so far needs no font (menus lay out their items when they open); the
    // widgets that follow lay out text.
    if (options.beforeText)
        options.beforeText();
    buildLayout();
    // Every colour button's dialog reads the CMYK tab at each conversion; a window that is
    // gone has no settings to give.
    ColorDialog::setSetup({m_folders.program / "palettes", [self = QPointer<MainWindow>(this)] {
                               std::optional<ProofSettings> settings;
                               if (!self)
                                   return settings;
                               self->ensureProfileLists();
                               const QString rgb = self->m_rgbProfiles->currentData().toString();
                               const QString cmyk = self->m_cmykProfiles->currentData().toString();
                               if (rgb.isEmpty() || cmyk.isEmpty())
                                   return settings;
                               // With nothing chosen the index is -1, and the first intent is
                               // taken.
                               settings = ProofSettings{rgb.toStdString(), cmyk.toStdString(),
                                                        std::max(self->m_intent->currentIndex(), 0),
                                                        self->m_blackPoint->isChecked()};
                               return settings;
                           }});
    buildToolBar();
    // The parameter is taken by value, so m_doc is already empty when install() releases the old
    // document, and the new one is not destroyed there. The layout must exist by now, because the
    // view goes into m_documentArea.
    install(std::move(m_doc));
    progress(40);

    m_recent->load();
    fillVendors(papers ? &*papers : nullptr);
    registerAndReadSettings();
    progress(60);
    setupContacts();
    progress(80);

    // Start-up state: no bleed and no bleed frame, the unit from the settings, the standard card.
    m_applyingSettings = true;
    m_card = CardSetup();
    m_card.paperVendor = "Standard";
    m_card.paperModel = m_card.standardPaperLabel(DisplayUnit::Millimetre);
    setShowBleed(false);
    setDisplayUnit(m_settings.cmOrInch ? DisplayUnit::Inch : DisplayUnit::Millimetre);
    // The standard card is already in place: its entry is only selected, so the unit the
    // settings chose stays.
    m_vendorLabel->setText(fromStd(m_card.paperVendor));
    m_paperLabel->setText(fromStd(m_card.paperModel));
    m_papers->setCurrentIndex(m_papers->findText(fromStd(m_card.paperModel)));
    m_applyingSettings = false;
    m_doc->setRenderDpm(kRenderDpm);
    // Everything done to the blank card up to here is preparation: the flags are cleared and the
    // undo history emptied, so a card the user has not touched asks no question on closing.
    m_doc->setModified(false);
    m_doc->setDocumentModified(false);
    m_doc->undoStack().clear();
    // The colours come before the skin, because setSkin() sets a saturation of its own for one
    // skin, and this line would otherwise overwrite it.
    m_skins->setSaturation(m_settings.saturation);
    m_skins->setHue(m_settings.hue);
    // A stored skin that cannot be activated is replaced by the default one.
    if (!setSkin(QString::fromStdString(m_settings.themes)))
        (void)setSkin(QStringLiteral("Office2007"));
    // A language whose file is gone leaves English active.
    if (!setLanguage(std::max(m_languages->indexOfId(m_settings.language2), 0)))
        (void)setLanguage(0);

    // The timer runs for the whole life of the window. A tick with an unmodified card does not
    // write but removes any copy left over.
    m_recoveryTimer = new QTimer(this);
    m_recoveryTimer->setInterval(kRecoveryIntervalMs);
    connect(m_recoveryTimer, &QTimer::timeout, this, [this] { updateRecoveryCopy(); });
    m_recoveryTimer->start();

    setAcceptDrops(true);
    setMinimumSize(806, 578);
    resize(1100, 760);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // Paste follows the system clipboard, changed by this program or another.
    // Only Paste: a menu open meanwhile keeps the states it set for its own commands.
    m_clipboard->onChange = [this] { refreshCommandStates("acPaste"); };
    // The clipboard is asked once the window's first frame is up.
    atFirstPaint(this, [this] {
        m_clipboard->holdBack(false);
        // Queued, so that the clipboard is read from the event loop after the paint event has
        // returned and not in the middle of it.
        QMetaObject::invokeMethod(
            this, [this] { refreshCommandStates("acPaste"); }, Qt::QueuedConnection);
    });
    refreshAll();
    progress(100);
}

// The settings are written first, because gatherSettings() reads check boxes and the document, and
// both must still exist. Releasing the document here, rather than leaving it to the members'
// destructors, keeps the order view, controller, document.
MainWindow::~MainWindow()
{
    writePrinterFile();
    (void)writeSettings();
    releaseDocument();
}

// Makes a blank card of two sides, each 90 by 50.8 mm, and touches nothing but the document it is
// given. The page count comes first because the lines below reach for page 1, and the update
// bracket spans all the changes.
void MainWindow::setupNewDocument(Document &doc)
{
    doc.beginUpdate();
    doc.setPageCount(2);
    doc.setCurrentPageIndex(0);
    doc.setDefaultPageWidth(90);
    doc.setDefaultPageHeight(50.8f);
    for (int i = 0; i < 2; ++i)
        doc.page(i)->setSize(90, 50.8f);
    doc.setDefaultMarginLeft(2);
    doc.setDefaultMarginTop(2);
    doc.setDefaultMarginRight(2);
    doc.setDefaultMarginBottom(2);
    doc.setDevice(dtPrinter);
    doc.setShowMargins(false);
    doc.setStoreThumbnails(false);
    doc.page(0)->setName("Front");
    doc.page(1)->setName("Back");
    doc.endUpdate();
}

// Builds the centre with document area, side tabs and contacts, the side panel with its four tabs,
// and the status bar. No document view is made here: install() puts one into m_documentArea for
// each card.
void MainWindow::buildLayout()
{
    auto *main = new QWidget(this);
    main->setObjectName(QStringLiteral("pnlMain"));
    auto *row = new QHBoxLayout(main);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(buildToolColumn());

    auto *centre = new QWidget(main);
    auto *column = new QVBoxLayout(centre);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_documentArea = new QWidget(centre);
    m_documentArea->setObjectName(QStringLiteral("pnlDocument"));
    auto *docLayout = new QVBoxLayout(m_documentArea);
    docLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_documentArea, 1);
    // The card's sides as tabs: a click shows one, shapes dropped on one go to that side.
    m_sideTabs = new QTabBar(centre);
    m_sideTabs->setObjectName(QStringLiteral("tbSides"));
    m_sideTabs->setAccessibleName(tr("Card sides"));
    m_sideTabs->setToolTip(tr("Click a side to show it; drop shapes on a side to move them there (Ctrl: copy)"));
    m_sideTabs->setShape(QTabBar::RoundedSouth);
    m_sideTabs->setUsesScrollButtons(true);
    m_sideTabs->setExpanding(false);
    m_sideTabs->setDrawBase(false);
    m_sideTabs->setAcceptDrops(true);
    m_sideTabs->setProperty("vellora_data", true);
    // Drops on the tabs are handled by sideTabsEvent(), which eventFilter() calls for this widget.
    m_sideTabs->installEventFilter(this);
    // A click beside the tabs arrives as -1 and is ignored. changeSide() takes a distance: from
    // side 0, a click on tab 1 passes 1, and the way back passes -1.
    connect(m_sideTabs, &QTabBar::tabBarClicked, this, [this](int index) {
        if (index >= 0 && m_doc && index != m_doc->currentPageIndex())
            changeSide(index - m_doc->currentPageIndex());
    });
    column->addWidget(m_sideTabs);
    m_contacts = new ContactPanel(centre);
    column->addWidget(m_contacts);
    row->addWidget(centre, 1);

    auto *side = new QWidget(main);
    side->setObjectName(QStringLiteral("pnlLeft"));
    side->setFixedWidth(255);
    auto *sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    m_sidePages = new QTabWidget(side);
    m_sidePages->setObjectName(QStringLiteral("pcEdit"));
    m_sidePages->setAccessibleName(tr("Side panel"));
    m_shapeTab = new PanelHost(m_sidePages);
    m_shapeTab->onApplied = [this] {
        m_view->syncFromModel();
        refreshCommandStates();
        refreshPanels();
    };
    // The language is asked at each call, so the panel follows a later switch without being told.
    m_shapeTab->constantText = [this](const char *name, const QString &fallback) {
        return m_languages ? m_languages->constant(name, fallback) : fallback;
    };
    m_shapeTab->pictureFolder = [this](bool background) {
        return QString::fromStdString((background ? m_folders.backgrounds : m_folders.cliparts).string());
    };
    m_shapeTab->onPropertyApplied = [this](const std::vector<Shape *> &shapes, std::string_view property) {
        // Only the first polygon among the changed shapes has its style remembered, since they all
        // received the same property.
        for (const Shape *shape : shapes)
            if (const auto *polygon = dynamic_cast<const PolygonShape *>(shape)) {
                rememberPolygonStyle(*polygon, property);
                return;
            }
    };
    m_sidePages->addTab(m_shapeTab, tr(" Shape      "));
    m_effectTab = new EffectPanel(m_sidePages);
    // Built when the tab is first shown, perhaps in another language than English.
    m_effectTab->buildHook = [this](const std::function<void()> &build) {
        m_languages->buildInEnglish(m_effectTab, build);
    };
    m_effectTab->onChanged = [this] {
        m_view->syncFromModel();
        refreshCommandStates();
    };
    m_effectTab->constantText = [this](const char *name, const QString &fallback) {
        return m_languages ? m_languages->constant(name, fallback) : fallback;
    };
    m_effectTab->chooseStyle = [this] { return templateBrowser().choose(BrowserMode::Styles); };
    m_effectTab->chooseTexture = [this] { return templateBrowser().choose(BrowserMode::Textures); };
    m_effectTab->choosePicture = [this] {
        // The registry's filter pairs captions and patterns with '|'; the dialog wants
        // "caption (patterns)" entries joined by ";;".
        const QStringList parts = QString::fromStdString(RasterRegistry::global().openFilter()).split(u'|');
        QStringList filters;
        // "JPEG (*.jpg;*.jpeg)|*.jpg;*.jpeg" splits into two parts and becomes "JPEG (*.jpg
        // *.jpeg)": the caption is cut at its bracket and the semicolons turn into blanks. A last
        // part without a partner is left out.
        for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
            filters << parts[i].section(u'(', 0, 0).trimmed() + QStringLiteral(" (") +
                           QString(parts[i + 1]).replace(u';', u' ') + u')';
        return QFileDialog::getOpenFileName(this, tr("Open picture"), QString(), filters.join(QStringLiteral(";;")));
    };
    m_effectTab->chooseStyleTarget = [this] {
        return QFileDialog::getSaveFileName(this, tr("Save style..."), QString(), tr("Effect styles (*.vls)"));
    };
    m_sidePages->addTab(m_effectTab, tr("  Effect       "));
    m_layersTab = new QWidget(m_sidePages);
    m_layersTab->setObjectName(QStringLiteral("tsLayer"));
    auto *layersLayout = new QVBoxLayout(m_layersTab);
    layersLayout->setContentsMargins(0, 0, 0, 0);
    m_layers = new LayersPanel(m_layersTab);
    layersLayout->addWidget(m_layers);
    m_sidePages->addTab(m_layersTab, tr("Layers"));
    m_settingsTab = buildSettingsTab();
    m_sidePages->addTab(m_settingsTab, tr(" Settings "));
    sideLayout->addWidget(m_sidePages);
    row->addWidget(side);
    setCentralWidget(main);
    connect(m_sidePages, &QTabWidget::currentChanged, this, [this] {
        // The rows are made only when their tab comes up, because each one renders its shape. The
        // document handlers therefore check for this tab before they touch the list, and whatever
        // was missed meanwhile is caught up here.
        if (m_sidePages->currentWidget() == m_layersTab && m_doc)
            m_layers->rebuild(*m_doc);
    });
    connect(m_layers, &LayersPanel::changed, this, [this] { refreshCommandStates(); });

    statusBar()->setObjectName(QStringLiteral("sbMain"));
    m_status0 = new QLabel(statusBar());
    m_status0->setObjectName(QStringLiteral("sbMainPanel0"));
    m_status0->setMinimumWidth(150);
    m_status0->setAccessibleName(tr("Mouse position"));
    m_status0->setToolTip(tr("The mouse position on the card"));
    m_status1 = new QLabel(statusBar());
    m_status1->setObjectName(QStringLiteral("sbMainPanel1"));
    m_status1->setMinimumWidth(50);
    m_status1->setAccessibleName(tr("Messages"));
    // Both panels show changing texts, which a language switch must not replace by the first text
    // they held.
    m_status0->setProperty("vellora_dynamic", true);
    m_status1->setProperty("vellora_dynamic", true);
    statusBar()->addWidget(m_status0);
    statusBar()->addWidget(m_status1, 1);
}

QMessageBox::StandardButton MainWindow::ask(const QString &text, QMessageBox::StandardButtons buttons)
{
    // The language file's "warning" number picks the title and the button captions.
    const QString set = m_languages ? m_languages->constant("warning", QStringLiteral("1")) : QStringLiteral("1");
    return showMessage(this, text, MessageKind::Warning, buttons, messageSetFromConstant(set.toStdString()));
}

// Takes the current card down and leaves the window without view, controller and document. It can
// run when some or all of these are missing, as in the first install() during start-up.
void MainWindow::releaseDocument()
{
    // The view goes before the controller and the document it shows, and the document tells
    // this window nothing more while it is taken apart.
    if (m_view) {
        // The filters come off first, so that events sent while the view is being deleted no
        // longer reach eventFilter().
        m_view->removeEventFilter(this);
        m_view->viewport()->removeEventFilter(this);
    }
    delete m_view;
    m_view = nullptr;
    m_controller.reset();
    if (m_doc) {
        m_doc->onDocumentChanged.disconnectAll();
        m_doc->onSelectionChanged.disconnectAll();
        m_doc->onFocusShape.disconnectAll();
        m_doc->onShapeChanged.disconnectAll();
        m_doc->onShapeInsertClosed.disconnectAll();
        m_doc->onShapeEditClosed.disconnectAll();
        m_doc->onPaintForeground.disconnectAll();
        m_doc->onProgress.disconnectAll();
        m_doc->onSaveAdditionalInfo.disconnectAll();
        m_doc->onLoadAdditionalInfo.disconnectAll();
    }
    // Rows and panels refer to the document or its shapes, so they are emptied before the document
    // is destroyed at the end.
    if (m_layers)
        m_layers->clear();
    if (m_shapeTab)
        m_shapeTab->refresh(nullptr, m_unit);
    if (m_effectTab)
        m_effectTab->show(nullptr);
    m_doc.reset();
}

// Makes `document` the current card and takes ownership of it. The order matters: release the old
// card, hook up callbacks, create the controller and then the view that refers to it, connect the
// events, and fill the view last. The file name, m_card and the modified flags are left to the
// callers.
void MainWindow::install(std::unique_ptr<Document> document)
{
    releaseDocument();
    m_doc = std::move(document);
    m_doc->setClipboard(m_clipboard.get());
    m_doc->setHandleColor(Color(0x0000FF)); // red in the file's blue-green-red order
    m_doc->askYesNo = [this](const std::string &question) {
        return ask(fromStd(question), QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    // `name` serves both ways: it is the file the dialog starts from and takes the chosen one, and
    // it stays unchanged when the user cancels.
    m_doc->choosePictureFile = [this](std::string &name) {
        const QString chosen = QFileDialog::getOpenFileName(
            this, tr("Open picture"), fromStd(name),
            tr("Pictures (*.bmp *.png *.jpg *.jpeg *.gif *.tif *.tiff *.jp2 *.hck);;All files (*)"));
        if (chosen.isEmpty())
            return false;
        name = chosen.toStdString();
        return true;
    };
    m_controller = std::make_unique<EditController>(*m_doc);
    m_view = new DocumentView(*m_doc, *m_controller, m_documentArea);
    m_view->setObjectName(QStringLiteral("Document"));
    m_view->setAccessibleName(tr("Card"));
    m_view->topRuler()->setObjectName(QStringLiteral("rsrTop"));
    m_view->leftRuler()->setObjectName(QStringLiteral("rsrLeft"));
    // Each card gets a new view, so the ruler visibility and unit the window holds have to be
    // handed over again.
    m_view->setRulersVisible(action("acRulers")->isChecked());
    m_view->setRulerUnit(unitInfo(m_unit).factor);
    // The corner cycles millimetres, centimetres, inches.
    connect(m_view, &DocumentView::rulerCornerClicked, this, [this] {
        setDisplayUnit(m_unit == DisplayUnit::Millimetre   ? DisplayUnit::Centimetre
                       : m_unit == DisplayUnit::Centimetre ? DisplayUnit::Inch
                                                           : DisplayUnit::Millimetre);
    });
    m_documentArea->layout()->addWidget(m_view);
    // The viewport delivers the mouse moves for the position display, the view itself the arrow
    // keys.
    m_view->viewport()->installEventFilter(this);
    m_view->installEventFilter(this);
    // A dropped card is opened; a dropped picture of any registered format becomes a picture
    // shape where it lands (or fills the picture frame under it).
    m_view->acceptsFile = [](const QString &path) {
        return path.endsWith(QStringLiteral(".vlx"), Qt::CaseInsensitive) ||
               RasterRegistry::global().classForFile(path.toStdString()) != nullptr;
    };
    m_view->onFileDropped = [this](const QString &path, WindowPoint at) {
        if (!path.endsWith(QStringLiteral(".vlx"), Qt::CaseInsensitive)) {
            // A new picture is framed as every added picture is, and then treated as added.
            // (A picture dropped on a picture only replaces that one's picture.)
            const int before = m_doc->shapeCount();
            // A grown shape count tells a new picture from one that only filled an existing frame.
            // The new one is framed and sent through onShapeInsertClosed, so it gets focus,
            // selection and cache colour like a shape inserted by hand.
            Shape *shape = m_doc->dropImageFile(path.toStdString(), at);
            if (shape && m_doc->shapeCount() > before)
                m_doc->onShapeInsertClosed.emit(framePlainPicture(*m_doc, shape));
            return;
        }
        // Opening deletes the view whose callback is running here, so it waits until control is
        // back in the event loop.
        if (querySave())
            QTimer::singleShot(0, this, [this, path] { openDocumentFile(path); });
    };
    m_view->onShapeContextMenu = [this](const QPoint &at) { showShapeContextMenu(at); };
    connectDocument();
    m_view->setFocus();
    m_view->syncFromModel();
}

// Binds the document's events to the window. releaseDocument() disconnects the same events by
// name, so an event added here needs its line there as well.
void MainWindow::connectDocument()
{
    Document &d = *m_doc;
    d.onDocumentChanged.connect([this] {
        refreshPanels();
        refreshCommandStates();
    });
    d.onSelectionChanged.connect([this] {
        // While the layers tab is up, a changed number of shapes calls for new rows; otherwise
        // copying the states is enough and saves rendering the pictures.
        if (m_sidePages->currentWidget() == m_layersTab && m_layers->count() != m_doc->shapeCount())
            m_layers->rebuild(*m_doc);
        else if (m_sidePages->currentWidget() == m_layersTab)
            m_layers->syncFromShapes(*m_doc);
        m_shapeTab->selectionChanged();
        refreshPanels();
        refreshCommandStates();
    });
    d.onFocusShape.connect([this](Shape *shape) {
        // Rebuilding the page can move the focus without the user having chosen a shape, so no
        // contact frame is shown then.
        showContactFrameFor(m_rebuildingPage ? nullptr : shape);
        // A shape that gets the focus brings up the Shape tab, with two exceptions: the Effect tab
        // stays, and the layers tab stays as long as the shape was not just added and the page is
        // not being rebuilt. The "just added" mark counts for one focus change only.
        if (m_sidePages->currentWidget() == m_layersTab && !m_shapeJustAdded && !m_rebuildingPage)
            m_layers->syncFromShapes(*m_doc);
        else if (m_sidePages->currentWidget() != m_effectTab)
            m_sidePages->setCurrentWidget(m_shapeTab);
        m_shapeJustAdded = false;
        refreshPanels();
        refreshCommandStates();
    });
    d.onShapeChanged.connect([this](Shape *) {
        // Snapping comes first, so that the panel refreshed below shows the final position and
        // size.
        if (m_doc->snapToGrid())
            snapSelection();
        giveCacheColors();
        refreshCommandStates();
        m_shapeTab->refresh(m_doc.get(), m_unit);
    });
    d.onShapeInsertClosed.connect([this](Shape *shape) {
        // Without a shape nothing was inserted, and only the hint in the status bar is cleared.
        if (!shape) {
            showStatusText(QString());
            return;
        }
        m_doc->setFocusShape(shape);
        if (!shape->isSelected())
            shape->select(true);
        // With the CMYK preview on, a new shape is previewed too; a new background hands its
        // proof to the side's first shape.
        if (m_cmykPreview && m_cmykPreview->isChecked() && m_doc->shapeCount() > 0)
            addCmykProofEffect(isBackground(*shape) ? *m_doc->shape(0) : *shape);
        giveCacheColors();
        if (m_sidePages->currentWidget() == m_layersTab)
            m_layers->rebuild(*m_doc);
        refreshAll();
    });
    d.onShapeEditClosed.connect([this](Shape *) { showStatusText(QString()); });
    // A crop frame has no edit session of its own: asking to edit it opens the crop dialog,
    // once the document has left its edit state.
    d.onShapeEditClosed.connect([this](Shape *shape) {
        // The delayed call asks for the panel again, as it may have none by then.
        if (dynamic_cast<CropBitmap *>(shape))
            QTimer::singleShot(0, this, [this] {
                if (PropertyPanel *panel = m_shapeTab->panel())
                    panel->editCrop();
            });
    });
    d.onPaintForeground.connect([this](Bitmap32 &bitmap, const PixelRect &page) { paintBleedFrame(bitmap, page); });
    d.onProgress.connect([this](ProgressType type, int count, int total, float fraction) {
        const QString word = type == ptLoad ? tr("Loading") : type == ptWizard ? tr("Creating") : tr("Saving");
        // For page 1 of 2 at a fraction of 0.5 while saving, the text reads "Saving page 1 of 2
        // (50%)...". At 1 or more it becomes "Saving complete".
        if (fraction >= 1)
            showStatusText(tr("%1 complete").arg(word));
        else
            showStatusText(tr("%1 page %2 of %3 (%4%)...").arg(word).arg(count).arg(total).arg(qRound(fraction * 100)));
    });
    // The card's index items are not part of the document model: m_card writes them into the
    // file's root element on saving and reads them from there on loading.
    d.onSaveAdditionalInfo.connect([this](XmlElement &root) { m_card.writeIndexItems(root); });
    d.onLoadAdditionalInfo.connect([this](XmlElement &root) { m_card.readIndexItems(root); });
}

// Returns null for an unknown name. Callers that use a fixed name work with the result directly,
// so such an action must have been made in buildActions().
QAction *MainWindow::action(const char *objectName) const
{
    const auto it = m_actions.find(QString::fromLatin1(objectName));
    return it == m_actions.end() ? nullptr : it->second;
}

// ---- refreshing ---------------------------------------------------------------------------

void MainWindow::refreshCaption()
{
    const QString name =
        m_fileName.isEmpty() ? QString() : QStringLiteral(" %1 ").arg(QFileInfo(m_fileName).fileName());
    // For card.vlx this gives "Vellora 3.91  [ card.vlx ]"; the version text brings a blank of its
    // own. Without a file name the brackets are empty.
    setWindowTitle(QStringLiteral("%1 %2 [%3]").arg(QStringLiteral("Vellora"), QString::fromLatin1(kVersion), name));
}

// Brings the actions into line with the document and the clipboard. With `only` given, every other
// command is skipped.
void MainWindow::refreshCommandStates(std::string_view only)
{
    if (!m_doc || !m_view)
        return;
    for (const CommandState &state : commandStates(*m_doc, m_clipboard->hasPicture())) {
        if (!only.empty() && state.action != only)
            continue;
        QAction *a = action(std::string(state.action).c_str());
        if (!a)
            continue;
        // Both values are optional: an unset one means that the command has no say in it, and the
        // action keeps what it has.
        if (state.enabled)
            a->setEnabled(*state.enabled);
        if (state.checked && a->isCheckable())
            a->setChecked(*state.checked);
    }
    // The Align button repeats the alignment used last and shows what it is.
    if (QAction *last = action(m_lastAlign.toLatin1().constData())) {
        QAction *repeat = action("acAlign");
        if (!last->icon().isNull())
            repeat->setIcon(last->icon());
        repeat->setToolTip(last->toolTip());
        repeat->setStatusTip(last->toolTip());
    }
}

void MainWindow::refreshPanels()
{
    if (!m_doc)
        return;
    m_shapeTab->refresh(m_doc.get(), m_unit);
    m_effectTab->show(m_doc.get());
    syncProgramPage();
}

void MainWindow::refreshAll()
{
    refreshSideTabs();
    refreshCaption();
    refreshCommandStates();
    refreshPanels();
}

void MainWindow::showStatusText(const QString &text)
{
    m_status1->setText(text);
    // repaint() draws at once, where an ordinary update would wait for the event loop, which does
    // not run while a card is being loaded or saved.
    m_status1->repaint();
}

// ---- settings -----------------------------------------------------------------------------

void MainWindow::applySettings()
{
    Document &d = *m_doc;
    const AppSettings &s = m_settings;
    // The document counts dots per millimetre: 300 dpi become 300 / 25.4 = 11.8. The constructor,
    // newBlankCard() and afterLoad() set kRenderDpm after this call, so that value is the one in
    // force for the card on screen.
    d.setRenderDpm(s.renderDpi / 25.4f);
    d.setQuality(StretchFilter(s.resampleMethod));
    d.setAutoPageUpdate(s.autoPageUpdate);
    d.setMultiSelectMethod(MultiSelectMethodType(s.multiSelectMethod));
    d.setHotzoneScrolling(HZScrollingType(s.hotzoneScrolling));
    d.setRenderAtScreenRes(s.renderAtScreenRes);
    d.setPerformance(DocPerformanceType(s.performance));
    d.setHelperMethod(s.showGrid ? hmGrid : hmNone);
    d.setSnapToGrid(s.snapGrid);
    d.setDefaultGridSize(s.gridSize);
}

// Collects into m_settings what is held by controls, skin and document. Values that are stored as
// soon as they change, such as language and skin name, are not fetched again.
void MainWindow::gatherSettings()
{
    m_settings.hue = m_skins->hue();
    m_settings.saturation = std::clamp(m_skins->saturation(), -100, 100);
    m_settings.showBleeds = m_showBleed->isChecked();
    m_settings.cmOrInch = m_unit == DisplayUnit::Inch;
    m_settings.showGrid = m_doc->helperMethod() == hmGrid;
    m_settings.snapGrid = m_doc->snapToGrid();
    m_settings.gridSize = m_doc->defaultGridSize();
    if (m_connectAtStart)
        m_settings.connectDb = m_connectAtStart->isChecked();
}

bool MainWindow::writeSettings()
{
    gatherSettings();
    try {
        // Thrown inside the try block, so a folder that cannot be made is reported in the same way
        // as a file that cannot be written.
        if (!m_folders.ensureAppData())
            throw Error("Cannot create the folder " + m_folders.appData.string());
        m_settings.save(m_folders.settingsFile);
    } catch (const std::exception &e) {
        // While the window closes no message box may hold up the end of the program, so the reason
        // goes to the error output instead.
        if (!m_closing)
            QMessageBox::warning(this, tr("Vellora"), tr("The settings could not be saved: %1").arg(e.what()));
        else
            std::fprintf(stderr, "vellora: the settings could not be saved: %s\n", e.what());
        return false;
    }
    return true;
}

void MainWindow::registerAndReadSettings()
{
    // What the controls and the skin and language managers hold now is the default of a
    // missing key.
    std::string why;
    // This runs inside the constructor: the message waits for the event loop, and `why` is
    // captured by value because the local is gone by then.
    if (!m_settings.load(m_folders.settingsFile, &why))
        QTimer::singleShot(0, this, [this, why] {
            QMessageBox::warning(this, tr("Vellora"),
                                 tr("The settings file could not be read and the defaults are used: %1")
                                     .arg(QString::fromStdString(why)));
        });
    applySettings();
}

// Activates a skin and records its name; when that fails it returns before anything has changed.
// The icons are painted again because the skin has changed.
bool MainWindow::setSkin(const QString &name)
{
    if (!m_skins->activate(name))
        return false;
    // That skin takes its colour out; the settings keep the saturation the user chose.
    if (name == QLatin1String("Office 2007"))
        m_skins->setSaturation(-120);
    m_settings.themes = name.toStdString();
    paintActionIcons();
    // The former value is put back rather than plain false, so a caller that had already raised
    // the flag keeps it raised.
    const bool was = m_applyingSettings;
    m_applyingSettings = true;
    if (m_themeList)
        m_themeList->setCurrentIndex(m_themeList->findText(name));
    m_applyingSettings = was;
    return true;
}

// Stores the language by name and id only after the switch has succeeded, so a failed one leaves
// the settings with the language still in use.
bool MainWindow::setLanguage(int index)
{
    if (!m_languages->activate(index))
        return false;
    const Languages::Entry &e = m_languages->entries()[std::size_t(index)];
    m_settings.language = e.name.toStdString();
    m_settings.language2 = e.id;
    const bool was = m_applyingSettings;
    m_applyingSettings = true;
    if (m_languageList)
        m_languageList->setCurrentIndex(index);
    m_applyingSettings = was;
    // The help is in English; the Polish edition has none to offer.
    action("acHelpContents")->setVisible(e.id != 1045);
    // Translation replaced the captions: what the window shows from its state comes back.
    updateSizeLabel();
    refreshContactCaptions();
    showStatusText(QString());
    if (m_sidePages->currentWidget() == m_layersTab && m_doc)
        m_layers->rebuild(*m_doc);
    refreshAll();
    return true;
}

// ---- files --------------------------------------------------------------------------------

bool MainWindow::querySave()
{
    if (!m_doc || !m_doc->isModified())
        return true;
    const QString name = QFileInfo(m_fileName).fileName();
    // The language's "save" text takes the file name; a card without one gets a plain question.
    const QString text =
        name.isEmpty()
            ? tr("Save changes to the card?")
            : m_languages->constant("save", QStringLiteral("Save changes to %s?")).replace(QStringLiteral("%s"), name);
    const auto answer = ask(text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // "Yes" counts only if the save succeeds: a write error or a cancelled file dialog returns
    // false, and the caller stops as it does after "Cancel".
    if (answer == QMessageBox::Yes)
        return save();
    return answer == QMessageBox::No;
}

// Replaces the card by a blank one without asking; calling querySave() is up to the caller. m_card
// is kept, so the page is rebuilt from the card setup in use. The flags are cleared last because
// rebuildPageSize() marks the document as modified.
void MainWindow::newBlankCard()
{
    auto fresh = std::make_unique<Document>();
    setupNewDocument(*fresh);
    install(std::move(fresh));
    m_fileName.clear();
    applySettings();
    m_doc->setRenderDpm(kRenderDpm);
    rebuildPageSize();
    m_doc->setModified(false);
    m_doc->setDocumentModified(false);
    m_doc->undoStack().clear();
    refreshAll();
}

// Opens a card from disk, or takes the one in `readAhead` if it holds this very file. With
// `asNewCard` the file serves as a pattern only: the card stays without a name and is not added to
// the recent files, so saving asks where to put it.
bool MainWindow::openDocumentFile(const QString &path, bool asNewCard, CardPreload *readAhead)
{
    CardDocument loaded;
    std::optional<RenderInfo> prepared;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // The file goes into a fresh document: one that fails leaves the current card as it was.
        const std::filesystem::path file = path.toStdString();
        if (readAhead && readAhead->holds(file)) {
            CardPreload::Card card = readAhead->take();
            loaded = std::move(card.card);
            prepared = card.prepared;
        } else {
            loaded = loadCardDocument(file);
        }
    } catch (const std::exception &e) {
        // The wait cursor is taken off before the message, or it would stay over the box. Each way
        // out of this method restores it exactly once.
        QApplication::restoreOverrideCursor();
        QMessageBox::warning(this, tr("Vellora"), tr("Cannot open %1: %2").arg(path, QString::fromUtf8(e.what())));
        return false;
    }
    // The index items are read into a copy of the present setup, so values the file does not
    // mention keep what the window had.
    CardSetup read = m_card;
    read.takeIndexItems(loaded.indexItems);
    m_fileName = asNewCard ? QString() : QFileInfo(path).absoluteFilePath();
    m_card = read;
    // The bleed is taken while `loaded` still owns the document; the next line moves it away.
    m_card.takeBleed(*loaded.document);
    install(std::move(loaded.document));
    if (!asNewCard)
        m_recent->add(m_fileName);
    afterLoad();
    // Rasters made ahead for another kind of view (the settings asked for screen resolution,
    // another filter) are made again as the view paints.
    if (prepared && *prepared != m_doc->screenRenderInfo())
        for (int i = 0; i < m_doc->pageCount(); ++i)
            m_doc->page(i)->freeCaches();
    QApplication::restoreOverrideCursor();
    return true;
}

// Brings page, paper lists, bleed controls and background into line with m_card and the document
// just installed. Both must be set beforehand.
void MainWindow::afterLoad()
{
    Document &d = *m_doc;
    m_view->zoomToWidth();
    applySettings();
    // The changes down to endUpdate() are made as one update of the document.
    d.beginUpdate();
    d.setDefaultPageWidth(d.pageWidth());
    d.setDefaultPageHeight(d.pageHeight());
    m_card.takeCardSize(d);
    d.setThumbnailSize(40, 40);
    d.setStoreThumbnails(false);
    m_contacts->refreshLinkedShapes();
    m_applyingSettings = true;
    // Cards that name no paper are given the standard one, labelled in the unit in use.
    if (m_card.paperVendor.empty())
        m_card.paperVendor = "Standard";
    if (m_card.paperModel.empty())
        m_card.paperModel = m_card.standardPaperLabel(m_unit);
    m_vendorLabel->setText(fromStd(m_card.paperVendor));
    m_paperLabel->setText(fromStd(m_card.paperModel));
    const int vendor = m_vendors->findText(fromStd(m_card.paperVendor));
    if (vendor >= 0)
        m_vendors->setCurrentIndex(vendor);
    // The list in place is kept when it is the vendor's already.
    if (m_vendors->currentText() != m_listedVendor)
        fillPapers(m_vendors->currentText());
    // When the paper is not in the list the index is -1: nothing is selected there, and the label
    // above still shows the card's own name.
    const int paper = m_papers->findText(fromStd(m_card.paperModel));
    m_papers->setCurrentIndex(paper);
    // m_card holds the bleed in millimetres; the division turns it into the unit shown in the box.
    m_bleedBox->setValue(m_card.bleed / unitInfo(m_unit).factor);
    m_showBleed->setChecked(m_card.showBleeds);
    m_applyingSettings = false;
    // The background is laid over the whole page and 0.2 mm beyond its right and lower edges: on a
    // page of 90 by 50.8 it becomes 90.2 by 51.
    const float w = d.pageWidth(), h = d.pageHeight();
    for (int i = 0; i < d.shapeCount(); ++i)
        if (d.shape(i)->name() == "tlo")
            d.shape(i)->setBoundsKeepAngle(0, 0, w + 0.2f, h + 0.2f);
    d.setRenderDpm(kRenderDpm);
    applyCmykPreview(false);
    d.endUpdate();
    // None of the adjustments above is an edit by the user. Callers whose card is not saved yet,
    // such as adoptCard() and offerRecovery(), mark it as modified again afterwards.
    d.setModified(false);
    d.setDocumentModified(false);
    d.undoStack().clear();
    updateSizeLabel();
    fitPage();
    if (m_sidePages->currentWidget() == m_layersTab)
        m_layers->rebuild(d);
    refreshAll();
}

// Writes the card and reports success. The running interaction is ended and the selection cleared
// beforehand, so the document is written in a settled state.
bool MainWindow::saveDocumentFile(const QString &path)
{
    m_controller->endInteraction();
    m_doc->clearSelection();
    m_doc->setFontEmbedding(false);
    // Bleed and bleed frame are put into the document for the file only; the back's left margin is
    // reset to 0 once the file is written, and also when writing failed.
    m_card.showBleeds = m_showBleed->isChecked();
    m_card.storeBleed(*m_doc);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool ok = true;
    try {
        saveVlxFile(*m_doc, path.toStdString());
        m_fileName = QFileInfo(path).absoluteFilePath();
        m_recent->add(m_fileName);
        m_doc->setDocumentModified(false);
        m_doc->setModified(false);
        std::error_code ec;
        // The recovery copy goes only after the card itself is on disk. The error code keeps an
        // absent copy from throwing.
        std::filesystem::remove(recoveryFile(), ec);
        showStatusText(tr("Saved %1").arg(QFileInfo(path).fileName()));
    } catch (const std::exception &e) {
        ok = false;
        // The cursor is restored for the message and set again after it, so that the single
        // restore at the end still matches.
        QApplication::restoreOverrideCursor();
        QMessageBox::critical(this, tr("Vellora"), tr("save file error !!!") + QStringLiteral("\n") + e.what());
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    // The bleed lives in the shell while the card is edited.
    if (Page *back = m_doc->pageCount() > 1 ? m_doc->page(1) : nullptr)
        back->setMarginLeft(0);
    // Set after the margin has been changed, which may mark the document itself. After a failed
    // save the card counts as modified, so closing asks again.
    m_doc->setModified(!ok);
    QApplication::restoreOverrideCursor();
    refreshAll();
    return ok;
}

// The question about unsaved changes comes before the browser, so cancelling it leaves everything
// as it is.
void MainWindow::open()
{
    if (!querySave())
        return;
    const QString path = templateBrowser().choose(BrowserMode::LoadNew);
    if (!path.isEmpty())
        openDocumentFile(path);
}

void MainWindow::newFromTemplate()
{
    if (!querySave())
        return;
    const QString path = templateBrowser().choose(BrowserMode::New);
    // `true` opens the file as a pattern, so a later save cannot overwrite the template without
    // asking for a name.
    if (path.isEmpty() || !openDocumentFile(path, true))
        return;
    m_doc->setModified(false);
    m_doc->setDocumentModified(false);
    refreshAll();
}

// Made at first use and then kept, with this window as its parent. The commands that open or
// create cards, the effect panel and the card creator all share it.
TemplateBrowser &MainWindow::templateBrowser()
{
    if (!m_browser) {
        m_browser = new TemplateBrowser(m_folders, this);
        m_browser->setLanguages(m_languages.get());
    }
    return *m_browser;
}

// Also made at first use; it gets the shared template browser and returns its result through
// onFinish, which ends in adoptCard().
CardCreatorDialog &MainWindow::cardCreator()
{
    if (!m_creator) {
        m_creator = new CardCreatorDialog(m_folders, *m_languages, templateBrowser(), this);
        m_creator->setWindowModality(Qt::ApplicationModal);
        m_creator->onFinish = [this](std::unique_ptr<Document> card, const CardSetup &setup) {
            adoptCard(std::move(card), setup);
        };
    }
    return *m_creator;
}

void MainWindow::showCardCreator()
{
    CardCreatorDialog &creator = cardCreator();
    // The creator starts from the paper shown in the labels, so they are copied into m_card first.
    m_card.paperVendor = m_vendorLabel->text().toStdString();
    m_card.paperModel = m_paperLabel->text().toStdString();
    creator.start(m_card);
    creator.show();
    creator.raise();
    creator.activateWindow();
}

// Takes over a card finished in the creator. m_card is set before install() and afterLoad(),
// because the latter fills the paper lists and the bleed controls from it.
void MainWindow::adoptCard(std::unique_ptr<Document> document, const CardSetup &card)
{
    m_controller->endInteraction();
    // The creator's card carries what the user typed for its linked texts: the records are
    // disconnected first, so no record overwrites it (connecting again fills them).
    m_contacts->setConnected(false);
    m_card = card;
    install(std::move(document));
    m_fileName.clear();
    afterLoad();
    // What was typed in the creator is not saved anywhere yet.
    m_doc->setModified(true);
    m_doc->setDocumentModified(true);
    refreshAll();
}

bool MainWindow::save() { return m_fileName.isEmpty() ? saveAs() : saveDocumentFile(m_fileName); }

bool MainWindow::saveAs()
{
    QFileDialog dialog(this, tr("Save Document"),
                       m_fileName.isEmpty() ? QString::fromStdString(m_folders.templates.string()) : m_fileName,
                       tr("Document files (*.vlx);;All files (*)"));
    dialog.setObjectName(QStringLiteral("dlgSave"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an extension gets one: "card" is saved as "card.vlx".
    dialog.setDefaultSuffix(QStringLiteral("vlx"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    return saveDocumentFile(dialog.selectedFiles().constFirst());
}

// ---- page setup ---------------------------------------------------------------------------

void MainWindow::rebuildPageSize()
{
    // The focus handler reads this flag: while it is raised no contact frame is shown. It must be
    // down again before the method returns.
    m_rebuildingPage = true;
    m_controller->endInteraction();
    m_card.rebuildPageSize(*m_doc);
    m_doc->view().setViewStyle(vsPrintLayout);
    fitPage();
    m_doc->setModified(true);
    m_rebuildingPage = false;
    m_sidePages->setCurrentWidget(m_settingsTab);
    m_settingsPages->setCurrentIndex(0);
    if (m_sidePages->currentWidget() == m_layersTab)
        m_layers->rebuild(*m_doc);
    refreshCommandStates();
}

// Values outside 0 to kMaxBleed are pulled to the nearer limit before the page is rebuilt with
// them.
void MainWindow::setBleed(float millimetres)
{
    m_card.bleed = std::clamp(millimetres, 0.0f, CardSetup::kMaxBleed);
    updateSizeLabel();
    rebuildPageSize();
}

void MainWindow::setShowBleed(bool show)
{
    m_card.showBleeds = show;
    if (m_showBleed->isChecked() != show)
        m_showBleed->setChecked(show);
    if (m_view)
        m_view->viewport()->update();
    if (m_doc)
        m_doc->setModified(m_doc->isModified()); // the frame belongs to the page picture
    if (m_view)
        m_view->syncFromModel();
}

// Draws the frame straight into the page picture, so it is no shape of the card. The tests at the
// top also keep a page without width from causing a division by zero.
void MainWindow::paintBleedFrame(Bitmap32 &bitmap, const PixelRect &page)
{
    if (!m_showBleed || !m_showBleed->isChecked() || m_card.bleed <= 0 || m_doc->pageWidth() <= 0)
        return;
    // Pixels for one millimetre. A page 90 mm wide drawn 900 pixels wide gives 10, so a bleed of 2
    // mm is inset by 20 pixels and the 0.1 mm line is 1 pixel thick; in smaller views the line is
    // held at one pixel.
    const double s = double(page.right - page.left) / m_doc->pageWidth();
    const int inset = int(std::lround(s * m_card.bleed));
    const int pen = std::max(1, int(std::lround(s * 0.1)));
    const PixelRect r{page.left + inset, page.top + inset, page.right - inset, page.bottom - inset};
    const Color32 red = 0xFFFF0000;
    bitmap.fillRect({r.left, r.top, r.right, r.top + pen}, red);
    bitmap.fillRect({r.left, r.bottom - pen, r.right, r.bottom}, red);
    bitmap.fillRect({r.left, r.top, r.left + pen, r.bottom}, red);
    bitmap.fillRect({r.right - pen, r.top, r.right, r.bottom}, red);
}

void MainWindow::fitPage()
{
    // The delayed second fit has the view as its context object, so it is dropped if another card
    // replaces the view before it runs.
    m_view->syncFromModel();
    m_view->zoomToPage();
    // Before the window is laid out the view has no size yet; fit again once it has.
    QTimer::singleShot(0, m_view, [view = m_view] {
        view->zoomToPage();
        view->viewport()->update();
    });
}

// ---- document events ----------------------------------------------------------------------

void MainWindow::showMousePosition(const QPoint &at)
{
    // Without a current page there is nothing to convert to, and the old position must not stay on
    // display.
    if (!m_doc->currentPage()) {
        m_status0->clear();
        return;
    }
    const DocPoint p = m_doc->screenToDoc(WindowPoint{float(at.x()), float(at.y())});
    const QChar sep = locale().decimalPoint().at(0);
    m_status0->setText(QStringLiteral("X: %1 Y: %2")
                           .arg(fromStd(unitText(p.x, m_unit, char(sep.toLatin1()))),
                                fromStd(unitText(p.y, m_unit, char(sep.toLatin1())))));
}

// Moves every selected shape to the document's default grid; a grid size of 0 or less turns it
// off.
void MainWindow::snapSelection()
{
    const float g = m_doc->defaultGridSize();
    if (g <= 0)
        return;
    // Rounds to the nearest multiple: with a grid of 5, 12.4 becomes 10 and 12.6 becomes 15.
    const auto snap = [g](float v) { return g * std::round(v / g); };
    for (int n = 0; n < m_doc->selectionCount(); ++n) {
        Shape *s = m_doc->selected(n);
        // A text is moved and never resized, by the edge its alignment holds fast: left or right.
        // With another alignment only its top is snapped.
        if (auto *text = dynamic_cast<TextBaseShape *>(s)) {
            const DocRect box = text->boundingBox();
            if (text->alignment() == taLeft)
                text->setBoxLeft(snap(box.left));
            else if (text->alignment() == taRight)
                text->setBoxRight(snap(box.right));
            // The box is asked again because the horizontal move may have changed it.
            text->setBoxTop(snap(text->boundingBox().top));
        } else {
            s->setDocBounds(snap(s->docLeft()), snap(s->docTop()), snap(s->docWidth()), snap(s->docHeight()),
                            s->docAngle());
        }
    }
}

// Gives each selected shape the colour that fits its look. The page colour is the starting value;
// texts and polygons take their outline colour if they use one, else their font or fill colour,
// and a gradient effect brings the page colour back.
void MainWindow::giveCacheColors()
{
    Page *page = m_doc->currentPage();
    if (!page)
        return;
    // This is bookkeeping and no step for the user to undo, so recording is suspended. The early
    // return lies above, which keeps suspend() and resume() in pairs.
    m_doc->undoStack().suspend();
    for (int n = 0; n < m_doc->selectionCount(); ++n) {
        Shape *s = m_doc->selected(n);
        Color c = page->pageColor();
        if (const auto *text = dynamic_cast<TextBaseShape *>(s))
            c = text->fontUseOutline() ? text->fontOutlineColor() : text->fontColor();
        else if (const auto *poly = dynamic_cast<PolygonShape *>(s))
            c = poly->useOutline() ? poly->outlineColor() : poly->fillColor();
        if (const auto *effects = dynamic_cast<EffectShape *>(s))
            for (int e = 0; e < effects->effectCount(); ++e)
                if (effects->effect(e)->className() == "TdtpGradientEffect")
                    c = page->pageColor();
        s->setCacheColor(c);
    }
    m_doc->undoStack().resume();
}

// Existing tabs are renamed, missing ones added and surplus ones removed from the end, so the
// number of tabs equals the number of pages before the current one is chosen. Signals are blocked
// because these calls would report changes the user did not make.
void MainWindow::refreshSideTabs()
{
    if (!m_sideTabs || !m_doc)
        return;
    const QSignalBlocker quiet(m_sideTabs);
    for (int i = 0; i < m_doc->pageCount(); ++i) {
        const QString name = fromStd(m_doc->page(i)->name());
        // A side not read yet has no name here; the card's two sides are known by their place.
        const QString text = !name.isEmpty() ? name
                             : i == 0        ? tr("Front")
                             : i == 1        ? tr("Back")
                                             : tr("Side %1").arg(i + 1);
        if (i < m_sideTabs->count())
            m_sideTabs->setTabText(i, text);
        else
            m_sideTabs->addTab(text);
    }
    while (m_sideTabs->count() > m_doc->pageCount())
        m_sideTabs->removeTab(m_sideTabs->count() - 1);
    m_sideTabs->setCurrentIndex(m_doc->currentPageIndex());
}

// Shapes dragged out of the card and dropped on a side's tab go to that side: the selection
// moves (with Ctrl it is copied); shapes dragged from another window are pasted there.
bool MainWindow::sideTabsEvent(QEvent *event)
{
    const auto type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return false;
    auto *drop = static_cast<QDropEvent *>(event);
    const QMimeData *data = drop->mimeData();
    const int target = m_sideTabs->tabAt(drop->position().toPoint());
    // Other data is refused, and the event still counts as handled, so it does not go on to the
    // tab bar.
    if (!data || !data->hasFormat(QString::fromLatin1(kSelectionMime)) || !m_doc) {
        drop->ignore();
        return true;
    }
    if (type != QEvent::Drop) {
        drop->acceptProposedAction();
        return true;
    }
    // Only the drop itself looks at the target: beside the tabs the index is -1, and the side
    // already shown has nothing to receive.
    if (target < 0 || target == m_doc->currentPageIndex()) {
        drop->ignore();
        return true;
    }
    const bool copy = (drop->modifiers() & Qt::ControlModifier) != 0;
    const std::string text = data->data(QString::fromLatin1(kSelectionMime)).toStdString();
    const int from = m_doc->currentPageIndex();
    m_view->guarded([&] {
        m_controller->endInteraction();
        // Text equal to what the current selection would copy means that the drag started in this
        // card, and the shapes are moved or copied within it. Other text comes from elsewhere and
        // is pasted on the target side.
        if (text == m_doc->copySelectionToText()) {
            (void)moveSelectionToPage(*m_doc, target, copy);
        } else {
            Document::UndoGuard action(*m_doc);
            m_doc->setCurrentPageIndex(target);
            (void)m_doc->pasteFromText(text);
        }
    });
    // The side the shapes went to is shown as any side is.
    const int arrived = m_doc->currentPageIndex();
    if (arrived != from) {
        // The page index is put back so that changeSide() can make the whole switch itself: from
        // side 0 to side 1 it is called with 1.
        m_doc->setCurrentPageIndex(from);
        changeSide(arrived - from);
        m_doc->setModified(true);
    }
    // The move is done here; the drag itself only ever copies its text.
    drop->acceptProposedAction();
    refreshAll();
    return true;
}

// Watches three objects: the side tabs for drops, the viewport for mouse moves and the view for
// keys. Returning true consumes the event; mouse moves are only read and passed on.
bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (m_sideTabs && watched == m_sideTabs && sideTabsEvent(event))
        return true;
    if (m_view && watched == m_view->viewport() && event->type() == QEvent::MouseMove)
        showMousePosition(static_cast<QMouseEvent *>(event)->position().toPoint());
    if (m_view && watched == m_view && event->type() == QEvent::KeyPress) {
        // Arrow keys nudge the selection: 0.1 mm, the grid size when snapping, 1 mm with Shift.
        auto *key = static_cast<QKeyEvent *>(event);
        const int k = key->key();
        const bool arrow = k == Qt::Key_Left || k == Qt::Key_Right || k == Qt::Key_Up || k == Qt::Key_Down;
        Shape *focus = m_doc->focusShape();
        // Arrows move shapes only when something is selected, no shape is being edited and the
        // background does not have the focus. In the other cases the key goes on to the view.
        if (arrow && m_doc->selectionCount() > 0 && !m_doc->editedShape() && !(focus && focus->name() == "tlo")) {
            // Shift alone overrides the grid: with snapping on a grid of 5 the right arrow gives
            // dx = 5, and with Shift dx = 1. Without snapping the step is 0.1.
            float step = m_doc->snapToGrid() && m_doc->defaultGridSize() > 0 ? m_doc->defaultGridSize() : 0.1f;
            if (key->modifiers() == Qt::ShiftModifier)
                step = 1;
            const float dx = k == Qt::Key_Left ? -step : k == Qt::Key_Right ? step : 0;
            const float dy = k == Qt::Key_Up ? -step : k == Qt::Key_Down ? step : 0;
            m_view->guarded([&] { m_controller->nudgeSelection(dx, dy); });
            refreshCommandStates();
            return true;
        }
        // With the background focused, Ctrl+C and Ctrl+V are swallowed here and do not reach the
        // view.
        if (focus && focus->name() == "tlo" && key->modifiers() == Qt::ControlModifier &&
            (k == Qt::Key_C || k == Qt::Key_V))
            return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- printer -----------------------------------------------------------------------------

void MainWindow::readPrinterFile()
{
    // A missing or damaged file leaves the default printer; the reason goes to the log.
    std::error_code ec;
    if (!std::filesystem::exists(m_folders.printerFile, ec))
        return;
    try {
        m_printer = PrinterSettings::readFile(m_folders.printerFile);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "vellora: %s\n", e.what());
    }
}

void MainWindow::writePrinterFile()
{
    // The destructor calls this method, and an exception that left it would end the program, so a
    // failure is only written to the error output.
    try {
        if (m_folders.ensureAppData())
            m_printer.writeFile(m_folders.printerFile);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "vellora: the printer settings could not be saved: %s\n", e.what());
    }
}

// ---- closing ------------------------------------------------------------------------------

void MainWindow::closeEvent(QCloseEvent *event)
{
    // The flag is already set when the session ends, so the window closes without a question.
    if (m_closing) {
        event->accept();
        return;
    }
    m_controller->endInteraction();
    if (!querySave()) {
        event->ignore();
        return;
    }
    std::error_code ec;
    // By now the card has been saved or its changes given up, so the recovery copy has no use.
    // After "Cancel" this line is not reached and the copy stays.
    std::filesystem::remove(recoveryFile(), ec);
    m_closing = true;
    event->accept();
}

// Closes without asking: unsaved changes go into the recovery copy, which offerRecovery() can
// bring back at a later start.
void MainWindow::closeForSessionEnd()
{
    m_controller->endInteraction();
    updateRecoveryCopy();
    // Must be set before close(): closeEvent() would otherwise ask about the changes and then
    // delete the copy just written.
    m_closing = true;
    // Dialogs that are open go too, so nothing keeps the program from ending.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != this && w->isVisible())
            w->close();
    close();
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

// Writes the recovery copy for a modified card and removes it for an unmodified one, so a copy on
// disk stands for unsaved work. The card's modified flags are not cleared here, because its own
// file has not been written.
void MainWindow::updateRecoveryCopy()
{
    std::error_code ec;
    if (!m_doc || !m_doc->isModified()) {
        std::filesystem::remove(recoveryFile(), ec);
        return;
    }
    try {
        if (!m_folders.ensureAppData())
            return;
        m_card.showBleeds = m_showBleed->isChecked();
        // As in saveDocumentFile(), the bleed goes into the document for writing, and the back's
        // left margin is set to 0 again below.
        m_card.storeBleed(*m_doc);
        saveVlxFile(*m_doc, recoveryFile());
        std::filesystem::remove(vlxThumbnailPath(recoveryFile()), ec); // no picture needed here
        if (Page *back = m_doc->pageCount() > 1 ? m_doc->page(1) : nullptr)
            back->setMarginLeft(0);
        // The name the card had goes beside it, so a restored card saves where it belongs.
        IniFile note;
        note.setValue("Recovery", "FileName", m_fileName.toStdString());
        note.save(m_folders.appData / "recovery.ini");
    } catch (const std::exception &e) {
        std::fprintf(stderr, "vellora: the recovery copy could not be written: %s\n", e.what());
    }
}

// Offers the card of a recovery copy if there is one. A caller can pass its own question in `ask`;
// an empty function brings up the message box. Declining deletes the copy.
void MainWindow::offerRecovery(const std::function<bool()> &ask)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(recoveryFile(), ec))
        return;
    const bool restore = ask ? ask()
                             : QMessageBox::question(this, tr("Vellora"),
                                                     tr("Vellora was closed while a card had unsaved changes. "
                                                        "Do you want to restore that card?")) == QMessageBox::Yes;
    if (!restore) {
        std::filesystem::remove(recoveryFile(), ec);
        return;
    }
    IniFile note;
    (void)note.load(m_folders.appData / "recovery.ini");
    // A note that is missing or cannot be read leaves the name empty, and the restored card then
    // asks for one when it is saved.
    const QString original = fromStd(note.value("Recovery", "FileName"));
    if (!openDocumentFile(QString::fromStdString(recoveryFile().string())))
        return;
    // Opening has set the recovery file as the card's name. The former name takes its place, and
    // the card is marked as modified because its changes exist nowhere else.
    m_fileName = original;
    m_doc->setModified(true);
    m_doc->setDocumentModified(true);
    refreshAll();
}

void MainWindow::showWelcome()
{
    auto *welcome = new WelcomeDialog(action("acFileNew")->toolTip(),
                                      m_languages->constant("strDesignWizard", tr("Design a new card")),
                                      m_languages->constant("strBacktoEditor", tr("Back to the editor")), this);
    welcome->setAttribute(Qt::WA_DeleteOnClose);
    welcome->setWindowModality(Qt::ApplicationModal);
    // finished() comes before the dialog deletes itself, so its choice can still be read here. The
    // creator opens from the event loop, after this dialog has gone.
    connect(welcome, &QDialog::finished, this, [this, welcome] {
        if (welcome->designRequested())
            QTimer::singleShot(0, this, [this] { showCardCreator(); });
    });
    welcome->show();
}

namespace {

// The first local card file among dropped files.
QString droppedCard(const QMimeData *data)
{
    // Returns an empty string when the data holds no local .vlx file; remote addresses are passed
    // over, and of several cards only the first is taken.
    if (!data || !data->hasUrls())
        return {};
    for (const QUrl &url : data->urls())
        if (url.isLocalFile() && url.toLocalFile().endsWith(QStringLiteral(".vlx"), Qt::CaseInsensitive))
            return url.toLocalFile();
    return {};
}

} // namespace

// Cards dropped anywhere on the window open (the document view takes its own drops).
void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    // Only drags that carry such a card are accepted, so other files show the refusing cursor and
    // do not lead to a drop.
    if (!droppedCard(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent *event)
{
    const QString path = droppedCard(event->mimeData());
    if (path.isEmpty())
        return;
    event->acceptProposedAction();
    // Opening replaces the view, so it happens after the drop has returned.
    QTimer::singleShot(0, this, [this, path] {
        if (querySave())
            openDocumentFile(path);
    });
}

void MainWindow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        refreshCommandStates(); // the clipboard may have changed elsewhere
    QMainWindow::changeEvent(event);
}

} // namespace vellora
