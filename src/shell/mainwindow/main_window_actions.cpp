// The main window's commands: the actions, where they are placed, and what they do.
#include "edit/arrange.h"
#include "edit/command_state.h"
#include "edit/document_commands.h"
#include "edit/edit_controller.h"
#include "edit/picture_commands.h"
#include "edit/shape_defaults.h"
#include "effects/color_effects.h"
#include "model/document.h"
#include "model/effect_shape.h"
#include "model/page.h"
#include "shell/contacts/contact_panel.h"
#include "shell/document_view.h"
#include "shell/export/export_cmyk_dialog.h"
#include "shell/mainwindow/about_dialog.h"
#include "shell/mainwindow/action_icons.h"
#include "shell/mainwindow/histogram_dialog.h"
#include "shell/mainwindow/languages.h"
#include "shell/mainwindow/layers_panel.h"
#include "shell/mainwindow/main_window.h"
#include "shell/mainwindow/recent_files_menu.h"
#include "shell/print/print_commands.h"
#include "shell/ruler.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <filesystem>
#include <vector>

namespace vellora {

// Creates a command and files it in m_actions under its object name, the key by which action(),
// the menus, the toolbar and paintActionIcons() find it. Names must therefore be unique: a second
// action with the same name would take over the entry. An empty shortcut means the command has
// none. The slot is stored in the action's connection and runs again at each trigger, so it may
// capture only things that live as long as the window.
QAction *MainWindow::makeAction(const char *objectName, const QString &text, const QKeySequence &shortcut,
                                std::function<void()> slot)
{
    auto *a = new QAction(text, this);
    a->setObjectName(QString::fromLatin1(objectName));
    QString tip = text;
    // An "&" marks the mnemonic letter in a menu, but a tip is plain text, so "&Exit" gets the tip
    // "Exit".
    tip.remove(QLatin1Char('&'));
    a->setToolTip(tip);
    a->setStatusTip(tip);
    if (!shortcut.isEmpty())
        a->setShortcut(shortcut);
    connect(a, &QAction::triggered, this, [this, slot = std::move(slot)] {
        // The view is tested when the command is triggered, not when it is made, so the actions
        // can be built before the view. With a view the slot runs inside its guarded(); without
        // one it runs directly.
        if (m_view)
            m_view->guarded(slot);
        else
            slot();
        // Any command may change what is possible next, such as undo, delete or a new selection,
        // so the states are refreshed after each one, also when the slot left early without doing
        // anything.
        refreshCommandStates();
    });
    m_actions[a->objectName()] = a;
    return a;
}

// Makes the window's named commands. It has to run before buildMenus(), buildToolBar() and
// buildToolColumn(), which look the commands up by name. The slots read m_doc, m_view and
// m_controller through the window at the moment they run, so a document that is replaced later is
// the one they act on.
void MainWindow::buildActions()
{
    const auto ctrl = [](int key) { return QKeySequence(Qt::CTRL | key); };
    const auto ctrlShift = [](int key) { return QKeySequence(Qt::CTRL | Qt::SHIFT | key); };

    // The creator opens only after querySave() returns true; a refusal there leaves the current
    // card as it is.
    makeAction("acFileNew", tr("New"), ctrl(Qt::Key_N), [this] {
        if (querySave())
            showCardCreator();
    });
    makeAction("acFileOpen", tr("Open"), ctrl(Qt::Key_O), [this] { open(); });
    makeAction("acfilenew2", tr("New from Template..."), {}, [this] { newFromTemplate(); });
    makeAction("acFileSave", tr("Save"), ctrl(Qt::Key_S), [this] { (void)save(); });
    makeAction("acFileSaveAs", tr("Save As..."), ctrlShift(Qt::Key_S), [this] { (void)saveAs(); });
    makeAction("acExit", tr("&Exit"), ctrl(Qt::Key_Q), [this] { close(); });
    makeAction("acPrintPreview", tr("Print preview"), ctrl(Qt::Key_P), [this] { showPrintPreview(*this); });
    makeAction("acPrintPage", tr("Print current page"), {}, [this] { printCurrentPage(*this); });

    makeAction("acUndo", tr("&Undo"), ctrl(Qt::Key_Z), [this] {
        // The interaction in progress is ended before the history moves, here and in Redo, so that
        // undo does not change shapes the controller is still working on.
        m_controller->endInteraction();
        m_doc->undo();
    });
    makeAction("acRedo", tr("Redo"), ctrlShift(Qt::Key_Z), [this] {
        m_controller->endInteraction();
        m_doc->redo();
    });
    makeAction("acCut", tr("Cut"), ctrl(Qt::Key_X), [this] { m_doc->cut(); });
    makeAction("acCopy", tr("Copy"), {}, [this] { m_doc->copy(); });
    makeAction("acPaste", tr("Paste"), {}, [this] { pasteFromClipboard(); });
    makeAction("acDelete", tr("Delete"), {}, [this] { deleteShapes(); });
    makeAction("acShapeDelete", tr("Delete Shape(s)"), {}, [this] { deleteShapes(); });
    // The Layers list is rebuilt only while its tab is in front; on another tab the work is
    // skipped. The commands below capture this lambda by value, because the local one is gone once
    // buildActions() has returned.
    const auto rebuildLayers = [this] {
        if (m_sidePages->currentWidget() == m_layersTab)
            m_layers->rebuild(*m_doc);
    };
    makeAction("acMoveBack", tr("Move Back"), ctrl(Qt::Key_BracketLeft), [this, rebuildLayers] {
        moveBack(*m_doc);
        rebuildLayers();
    });
    makeAction("acMoveFwd", tr("Move Fwd"), ctrl(Qt::Key_BracketRight), [this, rebuildLayers] {
        moveForward(*m_doc);
        rebuildLayers();
    });
    makeAction("acMoveToBg", tr("To Bkgnd"), ctrlShift(Qt::Key_BracketLeft), [this] { moveToEnd(false); });
    makeAction("acMoveToFg", tr("To Fgnd"), ctrlShift(Qt::Key_BracketRight), [this] { moveToEnd(true); });
    makeAction("acGroup", tr("Group"), ctrl(Qt::Key_G), [this, rebuildLayers] {
        (void)groupSelection(*m_doc);
        rebuildLayers();
    });
    makeAction("acUngroup", tr("Ungroup"), ctrlShift(Qt::Key_G), [this, rebuildLayers] {
        (void)ungroupSelection(*m_doc);
        rebuildLayers();
    });
    makeAction("acAlignLft", tr("Align Left"), {}, [this] { align("acAlignLft"); });
    makeAction("acAlignCtr", tr("Align Center"), {}, [this] { align("acAlignCtr"); });
    makeAction("acAlignRgt", tr("Align Right"), {}, [this] { align("acAlignRgt"); });
    makeAction("acAlignTop", tr("Align Top"), {}, [this] { align("acAlignTop"); });
    makeAction("acAlignMid", tr("Align Middle"), {}, [this] { align("acAlignMid"); });
    makeAction("acAlignBtm", tr("Align Bottom"), {}, [this] { align("acAlignBtm"); });
    // Repeats the last alignment, which is Left until another one has been used. The temporary
    // byte array lives until align() returns, so the name stays readable even though align()
    // assigns m_lastAlign meanwhile.
    makeAction("acAlign", tr("Align"), {}, [this] { align(m_lastAlign.toLatin1().constData()); });
    // The side commands are steps, not fixed targets: from page 0, Front asks for page -1, which
    // changeSide() ignores, and Back asks for page 1.
    makeAction("acPagePrev", tr("Front"), {}, [this] { changeSide(-1); });
    makeAction("acPageNext", tr("Back"), {}, [this] { changeSide(+1); });
    makeAction("acZoomWidth", tr("Zoom Width"), {}, [this] { m_view->zoomToWidth(); });
    makeAction("acZoomPage", tr("Zoom Page"), ctrl(Qt::Key_0), [this] { m_view->zoomToPage(); });
    makeAction("acZoomPlus", tr("Zoom In"), ctrl(Qt::Key_Plus), [this] { m_view->zoomIn(); });
    makeAction("acZoomMinus", tr("Zoom out"), ctrl(Qt::Key_Minus), [this] { m_view->zoomOut(); });
    // Qt flips the check mark of a checkable action before it emits triggered, so isChecked() in
    // these slots already gives the new state.
    QAction *rulers =
        makeAction("acRulers", tr("Rulers"), {}, [this] { m_view->setRulersVisible(action("acRulers")->isChecked()); });
    rulers->setCheckable(true);
    // setChecked() emits toggled but not triggered, so setting the initial mark here does not run
    // the slot, which would need the view.
    rulers->setChecked(true);
    QAction *handles = makeAction("acHandlesW2K3", tr("Word2003 Handles"), {}, [this] {
        m_doc->setHandlePainterType(action("acHandlesW2K3")->isChecked() ? hpW2K3Handle : hpStippleHandle);
        m_view->syncFromModel();
    });
    handles->setCheckable(true);
    handles->setChecked(true);
    // The grid choice goes to two places: the document, which draws by it, and m_settings, which
    // keeps it for the settings file.
    QAction *grid = makeAction("acHelpersGrid", tr("Show Grid"), {}, [this] {
        const bool on = action("acHelpersGrid")->isChecked();
        m_doc->setHelperMethod(on ? hmGrid : hmNone);
        m_settings.showGrid = on;
        m_view->syncFromModel();
    });
    grid->setCheckable(true);
    QAction *snap = makeAction("acSnapToGrid", tr("Snap To Grid"), {}, [this] {
        // Flips the document's own flag rather than reading the check mark, so the document stays
        // the reference even if the mark were out of step. The setting is then copied from the
        // document.
        m_doc->setSnapToGrid(!m_doc->snapToGrid());
        m_settings.snapGrid = m_doc->snapToGrid();
    });
    snap->setCheckable(true);
    makeAction("acToolHistogram", tr("Histogram"), {}, [this] {
        Shape *shape = m_doc->focusShape();
        if (!shape)
            return;
        // The dialog holds references to the document and the shape, so no interaction may be left
        // open on them. It is modal and local: both references have to stay valid until exec()
        // returns, and the view is brought up to date afterwards.
        m_controller->endInteraction();
        HistogramDialog histogram(*m_doc, *shape, this);
        histogram.exec();
        m_view->syncFromModel();
    });
    makeAction("acToolAutoLevels", tr("AutoLevels"), {}, [this] {
        // The cast gives null both when no shape has the focus and when the focused one is not an
        // EffectShape; either way the command does nothing.
        auto *shape = dynamic_cast<EffectShape *>(m_doc->focusShape());
        if (!shape)
            return;
        // The guard lasts to the end of the lambda, so the levels and the refresh both fall within
        // it. Its name hides the member function action(), which cannot be called by that name in
        // this slot.
        Document::UndoGuard action(*m_doc);
        if (!autoLevels(*shape))
            showStatusText(tr("The shape has one colour level only: nothing to stretch"));
        shape->refresh();
        m_view->syncFromModel();
    });
    makeAction("acHelpContents", tr("Contents"), {}, [this] {
        // Our own help page only, opened as a file of the installation.
        const std::filesystem::path page = m_folders.program / "help" / "vellora.html";
        // With an error code, is_regular_file() reports an unreadable or missing path as false
        // instead of throwing. A missing page and a failed launch then end in the same message.
        std::error_code ec;
        if (!std::filesystem::is_regular_file(page, ec) ||
            !QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(page.string()))))
            showCommandError(tr("The help could not be opened."));
    });
    makeAction("acAbout", tr("About..."), {}, [this] {
        AboutDialog about(this);
        about.exec();
    });

    // These commands differ only in name and caption, and the name also tells makeNewShape() what
    // to build. A name added here therefore has to be one that function knows. The slot keeps just
    // the pointer, which is fine for string literals but would dangle for a temporary string.
    for (const auto &[name, caption] : std::initializer_list<std::pair<const char *, QString>>{
             {"acShapeAddPolygonText", tr("Add Text")},
             {"acShapeAddCurvedText", tr("Add Curved Text")},
             {"acShapeAddWavyText", tr("Add Wavy Text")},
             {"acShapeAddProjectiveText", tr("Add Projective Text")},
             {"acShapeAddMemo", tr("Add Memo Shape")},
             {"acShapeAddLine", tr("Add Line Shape")},
             {"acShapeAddEllipse", tr("Add Ellipse")},
             {"acShapeAddRectangle", tr("Add Rectangle")},
             {"acShapeAddRoundRect", tr("Add Rounded Rectangle")},
             {"acShapeAddTriangle", tr("Add Triangle")},
             {"acShapeAddStar", tr("Add Star")},
             {"acShapeAddCode", tr("Add Code")}})
        makeAction(name, caption, {}, [this, name = name] { addNewShape(name); });
    makeAction("acShapeAddBitmap", tr("Add Image"), {}, [this] { addPictureCommand(); });
    makeAction("acShapeAddMeta", tr("Add Metafile"), {}, [this] { addMetafileCommand(); });
    makeAction("acshapeaddbackground", tr("Back ground"), {}, [this] { backgroundPictureCommand(); });
    makeAction("addcolorbackground", tr("Color"), {}, [this] { addColorBackground(); });

    makeAction("acCmykExport", tr("CMYK Export"), {}, [this] { exportCmyk(); });
}

// Runs the export with the bleed display switched off and puts the user's choice back once the
// modal dialog has closed. An early return added between the two setShowBleed() calls would leave
// the bleed hidden.
void MainWindow::exportCmyk()
{
    const bool bleed = m_card.showBleeds;
    setShowBleed(false);
    // The dialog is made on first use and kept, so the profile scan handed to it is also done just
    // once.
    if (!m_exportCmyk)
        m_exportCmyk = new ExportCmykDialog(m_folders.documents, scanProfiles(), this);
    // The source is set at each use, not only at creation, because m_doc may have been replaced by
    // another card since the last export.
    m_exportCmyk->setSource(ExportSource::CardPage, m_doc.get());
    m_exportCmyk->exec();
    setShowBleed(bleed);
}

// Builds the menu bar and the pop-up menus. It needs the actions to exist and must itself run
// before buildToolBar(), which looks for the pop-ups while it is being built.
void MainWindow::buildMenus()
{
    menuBar()->setObjectName(QStringLiteral("mnuMain"));
    const auto menu = [this](const char *name, const QString &title) {
        QMenu *m = menuBar()->addMenu(title);
        m->setObjectName(QString::fromLatin1(name));
        return m;
    };
    const auto add = [this](QMenu *m, std::initializer_list<const char *> names) {
        for (const char *name : names) {
            // An empty name stands for a separator, so {"acUndo", "acRedo", "", "acCut"} gives two
            // entries, a line and a third entry.
            if (!*name)
                m->addSeparator();
            else
                m->addAction(action(name));
        }
    };
    const auto subMenu = [](QMenu *parent, const char *name, const QString &title) {
        QMenu *m = parent->addMenu(title);
        m->setObjectName(QString::fromLatin1(name));
        return m;
    };
    m_fileMenu = menu("File1", tr("&File"));
    add(m_fileMenu, {"acFileNew", "acfilenew2", "acFileOpen", "acFileSave", "acFileSaveAs", ""});
    buildExportMenu(subMenu(m_fileMenu, "ExportasImage1", tr("Export as Image...")), true);
    add(m_fileMenu, {"acPrintPreview", "acPrintPage", "", "acExit"});
    m_recent = new RecentFilesMenu(m_fileMenu, m_folders.historyFile, this);
    m_recent->onOpen = [this](const QString &path) {
        // Unsaved work is asked about before the file is read. After a successful load the
        // modified flag is cleared, so that merely opening a card does not count as a change;
        // after a failure the old card keeps its flag.
        if (!querySave())
            return;
        if (openDocumentFile(path)) {
            m_doc->setModified(false);
            refreshAll();
        }
    };
    add(menu("Edit1", tr("&Edit")), {"acUndo", "acRedo", "", "acCut", "acCopy", "acPaste", "acDelete"});
    QMenu *shape = menu("Shape1", tr("&Shape"));
    add(shape,
        {"acShapeDelete", "", "acMoveBack", "acMoveFwd", "acMoveToBg", "acMoveToFg", "", "acGroup", "acUngroup", ""});
    // Named because the same list fills two submenus, this one under Shape and the one at the end
    // of the context menu. The empty entry separates the horizontal alignments from the vertical
    // ones.
    const std::initializer_list<const char *> alignments = {"acAlignLft", "acAlignCtr", "acAlignRgt", "",
                                                            "acAlignTop", "acAlignMid", "acAlignBtm"};
    add(subMenu(shape, "Align1", tr("Align...")), alignments);
    add(menu("Side1", tr("Side")), {"acPageNext", "acPagePrev"});
    QMenu *tools = menu("Tools1", tr("Tools"));
    add(tools, {"acToolHistogram", "acToolAutoLevels", ""});
    buildExportMenu(subMenu(tools, "ExportasImage2", tr("Export as Image...")), false);
    QAction *cmyk = tools->addAction(tr("CMYK Export"));
    cmyk->setObjectName(QStringLiteral("CMYKExport2"));
    cmyk->setToolTip(tr("Export the side as a CMYK JPEG"));
    cmyk->setEnabled(false); // the CMYK export window is not part of this editor yet
    add(menu("View1", tr("&View")), {"acRulers", "acHandlesW2K3", "", "acZoomWidth", "acZoomPage", "acZoomPlus",
                                     "acZoomMinus", "", "acHelpersGrid", "acSnapToGrid"});
    QMenu *info = menu("Info1", tr("Info"));
    // These entries are not made by makeAction(), so action() does not find them,
    // paintActionIcons() gives them no picture, and their slots run outside the view's guarded().
    // Both pointers are captured as they are and must be string literals.
    const auto webItem = [this, info](const char *name, const QString &caption, const QString &tip,
                                      const char *constant, const char *page) {
        QAction *a = info->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(tip);
        connect(a, &QAction::triggered, this, [this, constant, page] { openLanguageLink(constant, page); });
    };
    webItem("miTemplates", tr("Templates"), tr("More card templates on the web"), "template", "templates");
    webItem("miUpdates", tr("Check for updates"), tr("Look for a newer Vellora on the web"), "update", "updates");
    info->addSeparator();
    add(info, {"acAbout"});
    // Contents goes in front of the entries already added, and the separator then goes before
    // index 1, which is now Templates. The result is Contents, line, Templates, Check for updates,
    // line, About.
    info->insertAction(info->actions().constFirst(), action("acHelpContents"));
    info->insertSeparator(info->actions().at(1));

    // The drop-down menus of the toolbar, the tool column and the document.
    const auto popup = [this, add](const char *name, std::initializer_list<const char *> names) {
        // The window is the parent so that findChild() can find the menu by its object name. The
        // names below must match those used in buildToolBar(), buildToolColumn() and
        // showShapeContextMenu().
        auto *m = new QMenu(this);
        m->setObjectName(QString::fromLatin1(name));
        add(m, names);
        return m;
    };
    popup("pmShapeAdd",
          {"acShapeAddPolygonText", "acShapeAddCurvedText", "acShapeAddWavyText", "acShapeAddProjectiveText",
           "acShapeAddMemo", "", "acShapeAddMeta", "acShapeAddBitmap", "", "acShapeAddLine", "acShapeAddEllipse",
           "acShapeAddRectangle", "acShapeAddRoundRect", "acShapeAddTriangle", "acShapeAddStar", "", "acShapeAddCode"});
    popup("pmAlignment", {"acAlignLft", "acAlignCtr", "acAlignRgt", "acAlignTop", "acAlignMid", "acAlignBtm"});
    popup("pmZOrder", {"acMoveBack", "acMoveFwd", "acMoveToBg", "acMoveToFg"});
    popup("poptext",
          {"acShapeAddPolygonText", "acShapeAddCurvedText", "acShapeAddWavyText", "acShapeAddProjectiveText"});
    popup("Popimage", {"acShapeAddMeta", "acShapeAddBitmap"});
    popup("Popshape",
          {"acShapeAddEllipse", "acShapeAddRectangle", "acShapeAddRoundRect", "acShapeAddTriangle", "acShapeAddStar"});
    popup("popback", {"acshapeaddbackground", "addcolorbackground"});
    QMenu *edit =
        popup("PopupEdit", {"acUndo", "acRedo", "", "acCopy", "acCut", "acPaste", "", "acDelete", "", "acMoveBack",
                            "acMoveFwd", "acMoveToBg", "acMoveToFg", "", "acGroup", "acUngroup", ""});
    add(subMenu(edit, "Align2", tr("Align...")), alignments);
}

// Draws each icon from the palette in force at the time of the call. Finished pictures do not
// follow later palette changes, so this has to be called again after a change of skin.
void MainWindow::paintActionIcons()
{
    const QPalette pal = QApplication::palette();
    const QColor ink = pal.color(QPalette::ButtonText);
    const QColor accent = pal.color(QPalette::Highlight);
    // The loop also sets the icon of acAlign itself, which is why the copy from the last alignment
    // has to come after it.
    for (const auto &[name, a] : m_actions)
        a->setIcon(actionIcon(name, ink, accent));
    // The Align button shows the picture of the alignment it repeats.
    if (QAction *last = action(m_lastAlign.toLatin1().constData()); last && !last->icon().isNull())
        action("acAlign")->setIcon(last->icon());
}

// Fills the toolbar from existing actions and pop-up menus, so both buildActions() and
// buildMenus() must have run.
void MainWindow::buildToolBar()
{
    QToolBar *bar = addToolBar(tr("Toolbar"));
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setAccessibleName(tr("Toolbar"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bar->setIconSize(QSize(24, 24));
    // The face of the button runs the default action and the arrow beside it opens the menu. For
    // example, tbAdd adds a rectangle directly and offers the other shapes in its menu.
    const auto dropDown = [this, bar](const char *actionName, const char *menuName, const char *buttonName) {
        auto *button = new QToolButton(bar);
        button->setObjectName(QString::fromLatin1(buttonName));
        button->setDefaultAction(action(actionName));
        button->setMenu(findChild<QMenu *>(QString::fromLatin1(menuName)));
        button->setPopupMode(QToolButton::MenuButtonPopup);
        bar->addWidget(button);
    };
    for (const char *name : {"acFileNew", "acFileOpen", "acFileSave"})
        bar->addAction(action(name));
    bar->addSeparator();
    dropDown("acShapeAddRectangle", "pmShapeAdd", "tbAdd");
    bar->addAction(action("acShapeDelete"));
    bar->addSeparator();
    for (const char *name : {"acMoveToBg", "acMoveBack", "acMoveFwd", "acMoveToFg"})
        bar->addAction(action(name));
    bar->addSeparator();
    bar->addAction(action("acUndo"));
    bar->addAction(action("acRedo"));
    bar->addSeparator();
    bar->addAction(action("acGroup"));
    bar->addAction(action("acUngroup"));
    dropDown("acAlign", "pmAlignment", "tbAlign");
    bar->addSeparator();
    for (const char *name : {"acZoomWidth", "acZoomPage", "acZoomMinus", "acZoomPlus"})
        bar->addAction(action(name));
}

// Builds the column on the left. The actions must already exist, since they are looked up at once;
// only the menus may come later.
QWidget *MainWindow::buildToolColumn()
{
    auto *column = new QWidget(this);
    column->setObjectName(QStringLiteral("Panel5"));
    column->setAccessibleName(tr("Tools"));
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(4, 6, 4, 6);
    auto *addLabel = new QLabel(tr("Add :"), column);
    addLabel->setObjectName(QStringLiteral("lblAdd"));
    layout->addWidget(addLabel);
    // A null menu name gives a plain button with no arrow.
    const auto button = [this, column, layout](const char *actionName, const char *menuName, const char *name) {
        auto *b = new QToolButton(column);
        b->setObjectName(QString::fromLatin1(name));
        b->setDefaultAction(action(actionName));
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        if (menuName) {
            // The menus are built later; the button finds its menu when first shown.
            QTimer::singleShot(0, b, [this, b, menuName] {
                b->setMenu(findChild<QMenu *>(QString::fromLatin1(menuName)));
                b->setPopupMode(QToolButton::MenuButtonPopup);
            });
        }
        // The zero timer above fires only when control is back in the event loop, after the
        // building calls have finished. The button is the timer's context, so nothing runs if it
        // has been destroyed by then.
        layout->addWidget(b);
    };
    button("acShapeAddPolygonText", "poptext", "btnText");
    button("acShapeAddMemo", nullptr, "btnMemo");
    button("acShapeAddBitmap", "Popimage", "btnImage");
    button("acShapeAddRectangle", "Popshape", "btnShape");
    button("acShapeAddLine", nullptr, "btnLine");
    button("acShapeAddCode", nullptr, "btnCode");
    button("acshapeaddbackground", "popback", "btnBackground");
    layout->addSpacing(12);
    auto *sideLabel = new QLabel(tr("Select side :"), column);
    sideLabel->setObjectName(QStringLiteral("lblSide"));
    layout->addWidget(sideLabel);
    button("acPagePrev", nullptr, "btnFront");
    button("acPageNext", nullptr, "btnBack");
    layout->addStretch(1);
    return column;
}

// Hands the shape to the controller, which takes ownership; it is placed by the user rather than
// here. With byFrame the user drags out its frame.
void MainWindow::addShape(std::unique_ptr<Shape> shape, bool byFrame)
{
    // Raised before beginInsert(), so that code running as part of the insertion already sees it.
    m_shapeJustAdded = true;
    // Only the plain cross is replaced; a shape that brings its own insert cursor keeps it. This
    // has to come before the move, after which the pointer is empty.
    if (shape->insertCursor() == CursorId::Cross)
        shape->setInsertCursor(CursorId::InsertShape);
    m_controller->beginInsert(std::move(shape), byFrame);
    // Without this the keyboard would stay with the button or panel the command came from.
    m_view->setFocus();
}

// Turns a command name into a shape, polygons starting with the remembered style. When no shape is
// made for the name, nothing happens.
void MainWindow::addNewShape(const char *action)
{
    NewShape made = makeNewShape(action, m_polygonStyle);
    if (made.shape)
        addShape(std::move(made.shape), made.mode == InsertMode::ByDragging);
}

void MainWindow::rememberPolygonStyle(const PolygonShape &shape, std::string_view property)
{
    (void)m_polygonStyle.remember(shape, property);
}

// Moves the selection to one end of the stacking order: true for the front, false for the back.
void MainWindow::moveToEnd(bool front)
{
    m_controller->endInteraction();
    (void)(front ? moveToForeground(*m_doc) : moveToBackground(*m_doc));
    if (m_sidePages->currentWidget() == m_layersTab)
        m_layers->rebuild(*m_doc);
}

// Looks the name up in the table, aligns, and remembers the name for the Align button. An unknown
// name changes nothing, m_lastAlign included.
void MainWindow::align(const char *objectName)
{
    static const std::pair<const char *, AlignCommand> commands[] = {
        {"acAlignLft", AlignCommand::Left}, {"acAlignCtr", AlignCommand::Center}, {"acAlignRgt", AlignCommand::Right},
        {"acAlignTop", AlignCommand::Top},  {"acAlignMid", AlignCommand::Middle}, {"acAlignBtm", AlignCommand::Bottom},
    };
    for (const auto &[name, how] : commands) {
        // Comparing through string_view compares the characters. Comparing pointers would fail for
        // the Align button, whose name comes from a QString and not from the literal in the table.
        if (std::string_view(name) != objectName)
            continue;
        m_controller->endInteraction();
        alignSelection(*m_doc, how);
        m_lastAlign = QString::fromLatin1(name);
        m_view->syncFromModel();
        return;
    }
}

// Deletes the selection, asking first only when it holds two or more shapes.
void MainWindow::deleteShapes()
{
    const int count = m_doc->selectionCount();
    if (count >= 2) {
        // The active language supplies the text, with the English one as fallback, and %d is
        // replaced by the count: three shapes give "Delete 3 shapes?". A translation has to keep
        // the %d for the number to appear.
        const auto answer = ask(m_languages->constant("deleter", QStringLiteral("Delete %d shapes?"))
                                    .replace(QStringLiteral("%d"), QString::number(count)),
                                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        // Only Yes deletes; No and Cancel both leave the selection as it was.
        if (answer != QMessageBox::Yes)
            return;
    }
    m_controller->endInteraction();
    m_doc->deleteSelection();
    if (m_sidePages->currentWidget() == m_layersTab)
        m_layers->rebuild(*m_doc);
    refreshAll();
}

// Shows the page that many steps away. A step past either end is ignored, so with two pages Back
// does nothing on page 1.
void MainWindow::changeSide(int step)
{
    const int target = m_doc->currentPageIndex() + step;
    if (target < 0 || target >= m_doc->pageCount())
        return;
    // The interaction and the selection belong to the side being left, so both are ended before
    // the page index changes.
    m_controller->endInteraction();
    m_doc->clearSelection();
    m_doc->setCurrentPageIndex(target);
    // The page turned to takes over the document's grid size; a default page keeps its own.
    if (Page *p = m_doc->currentPage(); p && !p->isDefaultPage())
        p->setGridSize(m_doc->defaultGridSize());
    // Turning the card over is no change to it, unless the rebuild removed a card outline.
    const bool wasModified = m_doc->isModified();
    // Both values are taken before the rebuild, which can alter them. With 5 shapes before and
    // after on an unmodified card, the flags are cleared again; with 5 before and 4 after, the
    // card stays modified. A card that was already modified is never marked clean here.
    const int shapes = m_doc->shapeCount();
    rebuildPageSize();
    if (m_doc->shapeCount() == shapes && !wasModified) {
        m_doc->setModified(false);
        m_doc->setDocumentModified(false);
    }
    // The side now shown follows the current record, as the shown side does when the record moves.
    m_contacts->refreshLinkedShapes();
    refreshAll();
}

// Opens the PopupEdit menu at a screen position and waits until it closes. Without that menu
// nothing is shown.
void MainWindow::showShapeContextMenu(const QPoint &globalPos)
{
    auto *menu = findChild<QMenu *>(QStringLiteral("PopupEdit"));
    if (!menu)
        return;
    // The general states come first, because they would otherwise overwrite the two exceptions
    // made below.
    refreshCommandStates();
    // The background is cut or copied by nobody: it belongs to the side.
    if (!contextMenuAllowsCutAndCopy(*m_doc)) {
        action("acCut")->setEnabled(false);
        action("acCopy")->setEnabled(false);
    }
    menu->exec(globalPos);
    // The menu bar and toolbar share these same action objects, so Cut and Copy would stay grey
    // there too if the states were not worked out again after the menu closes.
    refreshCommandStates();
}

// Opens a web page for an Info entry. A link given by the active language comes first; otherwise
// the page name is appended to the site built into the program.
void MainWindow::openLanguageLink(const char *constant, const char *page)
{
    QString link = m_languages->constant(constant, QString()).trimmed();
    if (link.isEmpty()) {
        const QString site = QStringLiteral(VELLORA_WEBSITE);
        // The slash is added only when the site does not already end in one, so both forms lead to
        // the same address. Without a site the link stays empty.
        if (!site.isEmpty())
            link = (site.endsWith(QLatin1Char('/')) ? site : site + QLatin1Char('/')) + QString::fromLatin1(page);
    }
    // A link that openWebLink() does not open, for whatever reason, ends in this message instead
    // of a silent click.
    if (!openWebLink(link))
        showCommandError(tr("No web page is known for this command."));
}

} // namespace vellora
