// The main window's commands: the actions, where they are placed, and what they do.
#include "edit/document_commands.h"
#include "edit/edit_controller.h"
#include "model/document.h"
#include "model/page.h"
#include "shapes/polygon_shape_kinds.h"
#include "shapes/text/polygon_memo.h"
#include "shapes/text/text_shape.h"
#include "shell/document_view.h"
#include "shell/export/export_cmyk_dialog.h"
#include "shell/export/page_image_export.h"
#include "shell/mainwindow/about_dialog.h"
#include "shell/mainwindow/action_icons.h"
#include "shell/mainwindow/languages.h"
#include "shell/mainwindow/layers_panel.h"
#include "shell/mainwindow/main_window.h"
#include "shell/mainwindow/recent_files_menu.h"
#include "shell/print/print_commands.h"
#include "shell/ruler.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <vector>

namespace vellora {

namespace {

// The style every new ellipse, rectangle, rounded rectangle, triangle and star starts with.
void giveDefaultPolygonStyle(PolygonShape &shape)
{
    shape.setFillAlpha(255);
    shape.setUseFill(true);
    shape.setUseOutline(true);
    shape.setFillColor(Color(0xFF0000)); // blue, in the file's blue-green-red order
    shape.setOutlineColor(Color(0));
    shape.setOutlineWidth(0.5f);
}

} // namespace

QAction *MainWindow::makeAction(const char *objectName, const QString &text, const QKeySequence &shortcut,
                                std::function<void()> slot)
{
    auto *a = new QAction(text, this);
    a->setObjectName(QString::fromLatin1(objectName));
    QString tip = text;
    tip.remove(QLatin1Char('&'));
    a->setToolTip(tip);
    a->setStatusTip(tip);
    if (!shortcut.isEmpty())
        a->setShortcut(shortcut);
    connect(a, &QAction::triggered, this, [this, slot = std::move(slot)] {
        if (m_view)
            m_view->guarded(slot);
        else
            slot();
        refreshCommandStates();
    });
    m_actions[a->objectName()] = a;
    return a;
}

void MainWindow::buildActions()
{
    const auto ctrl = [](int key) { return QKeySequence(Qt::CTRL | key); };
    const auto ctrlShift = [](int key) { return QKeySequence(Qt::CTRL | Qt::SHIFT | key); };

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
        m_controller->endInteraction();
        m_doc->undo();
    });
    makeAction("acRedo", tr("Redo"), ctrlShift(Qt::Key_Z), [this] {
        m_controller->endInteraction();
        m_doc->redo();
    });
    makeAction("acCut", tr("Cut"), ctrl(Qt::Key_X), [this] { m_doc->cut(); });
    makeAction("acCopy", tr("Copy"), {}, [this] { m_doc->copy(); });
    makeAction("acPaste", tr("Paste"), {}, [this] {
        m_doc->clearSelection();
        m_doc->paste();
        if (m_doc->shapeCount() > 0) {
            Shape *last = m_doc->shape(m_doc->shapeCount() - 1);
            m_doc->setFocusShape(last);
            if (!last->isSelected())
                last->select(true);
        }
    });
    makeAction("acDelete", tr("Delete"), {}, [this] { deleteShapes(); });
    makeAction("acShapeDelete", tr("Delete Shape(s)"), {}, [this] { deleteShapes(); });
    makeAction("acMoveBack", tr("Move Back"), ctrl(Qt::Key_BracketLeft), [this] { m_doc->sendBackward(); });
    makeAction("acMoveFwd", tr("Move Fwd"), ctrl(Qt::Key_BracketRight), [this] { m_doc->bringForward(); });
    makeAction("acMoveToBg", tr("To Bkgnd"), ctrlShift(Qt::Key_BracketLeft), [this] { moveToBackground(); });
    makeAction("acMoveToFg", tr("To Fgnd"), ctrlShift(Qt::Key_BracketRight), [this] { moveToForeground(); });
    makeAction("acGroup", tr("Group"), ctrl(Qt::Key_G), [this] {
        (void)groupSelection(*m_doc);
        if (m_sidePages->currentWidget() == m_layersTab)
            m_layers->rebuild(*m_doc);
    });
    makeAction("acUngroup", tr("Ungroup"), ctrlShift(Qt::Key_G), [this] {
        (void)ungroupSelection(*m_doc);
        if (m_sidePages->currentWidget() == m_layersTab)
            m_layers->rebuild(*m_doc);
    });
    makeAction("acAlignLft", tr("Align Left"), {}, [this] { align("acAlignLft"); });
    makeAction("acAlignCtr", tr("Align Center"), {}, [this] { align("acAlignCtr"); });
    makeAction("acAlignRgt", tr("Align Right"), {}, [this] { align("acAlignRgt"); });
    makeAction("acAlignTop", tr("Align Top"), {}, [this] { align("acAlignTop"); });
    makeAction("acAlignMid", tr("Align Middle"), {}, [this] { align("acAlignMid"); });
    makeAction("acAlignBtm", tr("Align Bottom"), {}, [this] { align("acAlignBtm"); });
    makeAction("acAlign", tr("Align"), {}, [this] { align(m_lastAlign.toLatin1().constData()); });
    makeAction("acPagePrev", tr("Front"), {}, [this] { changeSide(-1); });
    makeAction("acPageNext", tr("Back"), {}, [this] { changeSide(+1); });
    makeAction("acZoomWidth", tr("Zoom Width"), {}, [this] { m_view->zoomToWidth(); });
    makeAction("acZoomPage", tr("Zoom Page"), ctrl(Qt::Key_0), [this] { m_view->zoomToPage(); });
    makeAction("acZoomPlus", tr("Zoom In"), ctrl(Qt::Key_Plus), [this] { m_view->zoomIn(); });
    makeAction("acZoomMinus", tr("Zoom out"), ctrl(Qt::Key_Minus), [this] { m_view->zoomOut(); });
    QAction *rulers =
        makeAction("acRulers", tr("Rulers"), {}, [this] { m_view->setRulersVisible(action("acRulers")->isChecked()); });
    rulers->setCheckable(true);
    rulers->setChecked(true);
    QAction *handles = makeAction("acHandlesW2K3", tr("Word2003 Handles"), {}, [this] {
        m_doc->setHandlePainterType(action("acHandlesW2K3")->isChecked() ? hpW2K3Handle : hpStippleHandle);
        m_view->syncFromModel();
    });
    handles->setCheckable(true);
    handles->setChecked(true);
    QAction *grid = makeAction("acHelpersGrid", tr("Show Grid"), {}, [this] {
        const bool on = action("acHelpersGrid")->isChecked();
        m_doc->setHelperMethod(on ? hmGrid : hmNone);
        m_settings.showGrid = on;
        m_view->syncFromModel();
    });
    grid->setCheckable(true);
    QAction *snap = makeAction("acSnapToGrid", tr("Snap To Grid"), {}, [this] {
        m_doc->setSnapToGrid(!m_doc->snapToGrid());
        m_settings.snapGrid = m_doc->snapToGrid();
    });
    snap->setCheckable(true);
    makeAction("acAbout", tr("About..."), {}, [this] {
        AboutDialog about(this);
        about.exec();
    });

    makeAction("acShapeAddPolygonText", tr("Add Text"), {}, [this] {
        auto text = std::make_unique<TextShape>();
        text->setText(u"Text tekst Testo");
        text->setFontHeightPoints(8);
        text->setInsertCursor(CursorId::InsertText);
        addShape(std::move(text), false);
    });
    makeAction("acShapeAddMemo", tr("Add Memo Shape"), {}, [this] {
        auto memo = std::make_unique<PolygonMemo>();
        memo->setText(u"memo text Text tekst Testo");
        memo->setFontHeightPoints(8);
        memo->setInsertCursor(CursorId::InsertText);
        addShape(std::move(memo), false);
    });
    const auto polygon = [this](std::unique_ptr<PolygonShape> shape) {
        giveDefaultPolygonStyle(*shape);
        addShape(std::move(shape), true);
    };
    makeAction("acShapeAddEllipse", tr("Add Ellipse"), {}, [polygon] { polygon(std::make_unique<EllipseShape>()); });
    makeAction("acShapeAddRectangle", tr("Add Rectangle"), {},
               [polygon] { polygon(std::make_unique<RectangleShape>()); });
    makeAction("acShapeAddRoundRect", tr("Add Rounded Rectangle"), {}, [polygon] {
        auto shape = std::make_unique<RoundRectShape>();
        shape->setCornerWidth(3);
        shape->setCornerHeight(3);
        polygon(std::move(shape));
    });
    makeAction("acShapeAddTriangle", tr("Add Triangle"), {}, [polygon] { polygon(std::make_unique<TriangleShape>()); });
    makeAction("acShapeAddStar", tr("Add Star"), {}, [this] {
        auto star = std::make_unique<StarShape>();
        star->setDocWidth(1);
        star->setDocHeight(1);
        star->setPreserveAspect(true);
        giveDefaultPolygonStyle(*star);
        star->setUseOutline(false);
        addShape(std::move(star), true);
    });
    makeAction("addcolorbackground", tr("Color"), {}, [this] { addColorBackground(); });

    makeAction("acExport300", tr("300 DPI"), {}, [this] { exportImage(300); });
    makeAction("acExport600", tr("600 DPI"), {}, [this] { exportImage(600); });
    makeAction("acExport1200", tr("1200 DPI"), {}, [this] { exportImage(1200); });
    makeAction("acCmykExport", tr("CMYK Export"), {}, [this] { exportCmyk(); });
}

void MainWindow::exportImage(int dpi)
{
    const bool bleed = m_card.showBleeds;
    setShowBleed(false);
    const QString written = exportPageImageInteractively(this, *m_doc, dpi, m_folders.documents);
    setShowBleed(bleed);
    if (!written.isEmpty()) {
        // The next export starts where this one went.
        m_folders.documents = std::filesystem::path(written.toStdString()).parent_path();
        showStatusText(tr("Saved %1").arg(written));
    }
}

void MainWindow::exportCmyk()
{
    const bool bleed = m_card.showBleeds;
    setShowBleed(false);
    if (!m_exportCmyk)
        m_exportCmyk = new ExportCmykDialog(m_folders.documents, scanProfiles(), this);
    m_exportCmyk->setSource(ExportSource::CardPage, m_doc.get());
    m_exportCmyk->exec();
    setShowBleed(bleed);
}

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
            if (!*name)
                m->addSeparator();
            else
                m->addAction(action(name));
        }
    };
    m_fileMenu = menu("File1", tr("&File"));
    add(m_fileMenu, {"acFileNew", "acfilenew2", "acFileOpen", "acFileSave", "acFileSaveAs", ""});
    QMenu *exportMenu = m_fileMenu->addMenu(tr("Export as Image..."));
    exportMenu->setObjectName(QStringLiteral("ExportasImage1"));
    add(exportMenu, {"acExport300", "acExport600", "acExport1200", "", "acCmykExport"});
    add(m_fileMenu, {"acPrintPreview", "acPrintPage", "", "acExit"});
    m_recent = new RecentFilesMenu(m_fileMenu, m_folders.historyFile, this);
    m_recent->onOpen = [this](const QString &path) {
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
    QMenu *alignMenu = shape->addMenu(tr("Align..."));
    alignMenu->setObjectName(QStringLiteral("Align1"));
    add(alignMenu, {"acAlignLft", "acAlignCtr", "acAlignRgt", "", "acAlignTop", "acAlignMid", "acAlignBtm"});
    add(menu("Side1", tr("Side")), {"acPageNext", "acPagePrev"});
    add(menu("View1", tr("&View")), {"acRulers", "acHandlesW2K3", "", "acZoomWidth", "acZoomPage", "acZoomPlus",
                                     "acZoomMinus", "", "acHelpersGrid", "acSnapToGrid"});
    add(menu("Info1", tr("Info")), {"acAbout"});

    // The drop-down menus of the toolbar, the tool column and the document.
    const auto popup = [this, add](const char *name, std::initializer_list<const char *> names) {
        auto *m = new QMenu(this);
        m->setObjectName(QString::fromLatin1(name));
        add(m, names);
        return m;
    };
    popup("pmShapeAdd", {"acShapeAddPolygonText", "acShapeAddMemo", "", "acShapeAddEllipse", "acShapeAddRectangle",
                         "acShapeAddRoundRect", "acShapeAddTriangle", "acShapeAddStar"});
    popup("pmAlignment", {"acAlignLft", "acAlignCtr", "acAlignRgt", "acAlignTop", "acAlignMid", "acAlignBtm"});
    popup("pmZOrder", {"acMoveBack", "acMoveFwd", "acMoveToBg", "acMoveToFg"});
    popup("poptext", {"acShapeAddPolygonText"});
    popup("Popshape",
          {"acShapeAddEllipse", "acShapeAddRectangle", "acShapeAddRoundRect", "acShapeAddTriangle", "acShapeAddStar"});
    popup("popback", {"addcolorbackground"});
}

void MainWindow::paintActionIcons()
{
    const QPalette pal = QApplication::palette();
    const QColor ink = pal.color(QPalette::ButtonText);
    const QColor accent = pal.color(QPalette::Highlight);
    for (const auto &[name, a] : m_actions)
        a->setIcon(actionIcon(name, ink, accent));
    // The Align button shows the picture of the alignment it repeats.
    action("acAlign")->setIcon(actionIcon(QStringLiteral("acAlign"), ink, accent));
}

void MainWindow::buildToolBar()
{
    QToolBar *bar = addToolBar(tr("Toolbar"));
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setAccessibleName(tr("Toolbar"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bar->setIconSize(QSize(24, 24));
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
        layout->addWidget(b);
    };
    button("acShapeAddPolygonText", "poptext", "btnText");
    button("acShapeAddMemo", nullptr, "btnMemo");
    button("acShapeAddRectangle", "Popshape", "btnShape");
    button("addcolorbackground", "popback", "btnBackground");
    layout->addSpacing(12);
    auto *sideLabel = new QLabel(tr("Select side :"), column);
    sideLabel->setObjectName(QStringLiteral("lblSide"));
    layout->addWidget(sideLabel);
    button("acPagePrev", nullptr, "btnFront");
    button("acPageNext", nullptr, "btnBack");
    layout->addStretch(1);
    return column;
}

void MainWindow::addShape(std::unique_ptr<Shape> shape, bool byFrame)
{
    m_shapeJustAdded = true;
    if (shape->insertCursor() == CursorId::Cross)
        shape->setInsertCursor(CursorId::InsertShape);
    m_controller->beginInsert(std::move(shape), byFrame);
    m_view->setFocus();
}

void MainWindow::addColorBackground()
{
    if (m_applyingSettings || !m_doc->currentPage())
        return;
    m_doc->clearSelection();
    auto tlo = std::make_unique<RectangleShape>();
    tlo->setBounds(0, 0, m_doc->pageWidth(), m_doc->pageHeight());
    tlo->setName("tlo");
    tlo->setAllowSelect(true);
    tlo->setAllowResize(false);
    tlo->setAllowMove(false);
    tlo->setAllowRotate(false);
    tlo->setOutlineWidth(0);
    tlo->setUseOutline(false);
    m_doc->beginUndo();
    if (m_doc->shapeCount() > 0 && m_doc->shape(0)->name() == "tlo")
        m_doc->deleteShapeAt(0);
    Shape *added = tlo.get();
    m_doc->insertShape(0, std::move(tlo));
    m_doc->endUndo();
    m_doc->clearSelection();
    m_doc->onShapeInsertClosed.emit(added);
}

void MainWindow::moveToBackground() { moveSelectionToEnd(false); }

void MainWindow::moveToForeground() { moveSelectionToEnd(true); }

// Moves every selected shape, one undo step in all, to the front or to the back of the page,
// where the back stops above the background ("tlo"), which never moves.
void MainWindow::moveSelectionToEnd(bool front)
{
    const int floor = m_doc->shapeCount() > 0 && m_doc->shape(0)->name() == "tlo" ? 1 : 0;
    std::vector<Shape *> moving;
    for (int i = 0; i < m_doc->shapeCount(); ++i)
        if (m_doc->shape(i)->isSelected() && m_doc->shape(i)->name() != "tlo")
            moving.push_back(m_doc->shape(i));
    m_doc->beginUndo();
    for (Shape *s : moving) {
        int i = 0;
        while (m_doc->shape(i) != s)
            ++i;
        if (front)
            for (; i + 1 < m_doc->shapeCount(); ++i)
                m_doc->exchangeShapes(i, i + 1);
        else
            for (; i > floor; --i)
                m_doc->exchangeShapes(i, i - 1);
    }
    m_doc->endUndo();
    if (m_sidePages->currentWidget() == m_layersTab)
        m_layers->rebuild(*m_doc);
}

void MainWindow::align(const char *objectName)
{
    const QString name = QString::fromLatin1(objectName);
    Document &d = *m_doc;
    d.beginUndo();
    if (d.selectionCount() == 1 && name == QLatin1String("acAlignCtr")) {
        Shape *s = d.selected(0);
        const DocRect box = s->boundingBox();
        s->setBoxLeft((d.pageWidth() - (box.right - box.left)) / 2);
    } else if (d.selectionCount() == 1 && name == QLatin1String("acAlignMid")) {
        Shape *s = d.selected(0);
        const DocRect box = s->boundingBox();
        s->setBoxTop((d.pageHeight() - (box.bottom - box.top)) / 2);
    } else if (name == QLatin1String("acAlignLft")) {
        d.alignLeft();
    } else if (name == QLatin1String("acAlignCtr")) {
        d.alignCenterHorizontally();
    } else if (name == QLatin1String("acAlignRgt")) {
        d.alignRight();
    } else if (name == QLatin1String("acAlignTop")) {
        d.alignTop();
    } else if (name == QLatin1String("acAlignMid")) {
        d.alignCenterVertically();
    } else if (name == QLatin1String("acAlignBtm")) {
        d.alignBottom();
    }
    d.endUndo();
    m_lastAlign = name;
}

void MainWindow::deleteShapes()
{
    const int count = m_doc->selectionCount();
    if (count >= 2) {
        const auto answer = QMessageBox::question(this, tr("Warning"),
                                                  m_languages->constant("deleter", QStringLiteral("Delete %d shapes?"))
                                                      .replace(QStringLiteral("%d"), QString::number(count)),
                                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        if (answer != QMessageBox::Yes)
            return;
    }
    m_controller->endInteraction();
    m_doc->deleteSelection();
    if (m_sidePages->currentWidget() == m_layersTab)
        m_layers->rebuild(*m_doc);
    refreshAll();
}

void MainWindow::changeSide(int step)
{
    const int target = m_doc->currentPageIndex() + step;
    if (target < 0 || target >= m_doc->pageCount())
        return;
    m_controller->endInteraction();
    m_doc->clearSelection();
    m_doc->setCurrentPageIndex(target);
    if (Page *p = m_doc->currentPage(); p && !p->isDefaultPage())
        p->setGridSize(m_doc->defaultGridSize());
    // Turning the card over is no change to it, unless the rebuild removed a card outline.
    const bool wasModified = m_doc->isModified();
    const int shapes = m_doc->shapeCount();
    rebuildPageSize();
    if (m_doc->shapeCount() == shapes && !wasModified) {
        m_doc->setModified(false);
        m_doc->setDocumentModified(false);
    }
    refreshAll();
}

} // namespace vellora
