/*
 * Runs a main window that holds one card at a time, with its document, edit controller and view.
 * The constructor and openFile each build a whole Document and hand it to install, which takes the
 * old three apart, creates the new ones and wires their callbacks to the window. Menu actions read
 * m_doc and m_view when they are triggered, so they are built once and go on working after a swap.
 * updateActions brings buttons, page checks and the title's star in line with the document.
 * Whoever replaces or closes a card asks maybeSave first, since install drops the old one without
 * a question.
 */
#include "shell/editor_window.h"

#include "edit/document_commands.h"
#include "edit/edit_controller.h"
#include "model/document.h"
#include "model/vlx_file.h"
#include "raster/raster_registry.h"
#include "shapes/polygon_shape_kinds.h"
#include "shapes/text/text_shape.h"
#include "shell/document_view.h"
#include "shell/qt_clipboard.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

namespace vellora {

// The order matters: install runs before the actions exist, so the updateActions inside it returns
// early, and the call at the end sets their first real state.
EditorWindow::EditorWindow(QWidget *parent) : QMainWindow(parent), m_clipboard(std::make_unique<QtClipboard>())
{
    setObjectName(QStringLiteral("frmMain"));
    setAccessibleName(tr("Vellora card editor"));
    resize(1100, 760);
    // The label has to exist before install, whose zoomChanged handler writes into it.
    m_zoomLabel = new QLabel(this);
    m_zoomLabel->setObjectName(QStringLiteral("lblZoom"));
    m_zoomLabel->setAccessibleName(tr("Zoom"));
    m_zoomLabel->setToolTip(tr("Zoom relative to the page width"));
    statusBar()->addPermanentWidget(m_zoomLabel);
    auto doc = std::make_unique<Document>();
    doc->setPageCount(2); // front and back
    doc->setCurrentPageIndex(0);
    // Both flags are cleared after the pages are set up, so that a new card nobody has touched
    // does not start out as changed.
    doc->setModified(false);
    doc->setDocumentModified(false);
    install(std::move(doc));
    buildActions();
    updateTitle();
    updateActions();
}

// The view is a child widget, which Qt would delete only after this class's members are gone. It
// refers to the document and the controller, so it has to be released here, while both still
// exist.
EditorWindow::~EditorWindow() { releaseDocument(); }

void EditorWindow::releaseDocument()
{
    // The view goes before the controller and the document it shows, and the document tells
    // this window nothing more while it is taken apart.
    delete m_view;
    // Set to null so that a later call deletes nothing twice; the first install also comes through
    // here with no view at all.
    m_view = nullptr;
    m_controller.reset();
    if (m_doc) {
        m_doc->onShapeChanged.disconnectAll();
        m_doc->onSelectionChanged.disconnectAll();
    }
    m_doc.reset();
}

// The action belongs to the window and is only listed in the menu, so the toolbar can show the
// same object. An empty shortcut is left unset.
QAction *EditorWindow::addAction(QMenu *menu, const char *objectName, const QString &text, const QString &tip,
                                 const QKeySequence &shortcut, std::function<void()> slot)
{
    auto *a = new QAction(text, this);
    a->setObjectName(QString::fromLatin1(objectName));
    a->setToolTip(tip);
    a->setStatusTip(tip);
    if (!shortcut.isEmpty())
        a->setShortcut(shortcut);
    // The wrapper drops the checked flag that triggered carries, so a slot needs no parameter.
    connect(a, &QAction::triggered, this, [slot = std::move(slot)] { slot(); });
    menu->addAction(a);
    return a;
}

// Must run once per window, after install. The lambdas capture only the window and not a document
// or a view, because both are replaced whenever a card is opened.
void EditorWindow::buildActions()
{
    QMenu *file = menuBar()->addMenu(tr("&File"));
    QMenu *edit = menuBar()->addMenu(tr("&Edit"));
    QMenu *viewMenu = menuBar()->addMenu(tr("&View"));
    QToolBar *bar = addToolBar(tr("Main"));
    bar->setObjectName(QStringLiteral("tbMain"));
    bar->setAccessibleName(tr("Main toolbar"));

    QAction *open =
        addAction(file, "acFileOpen", tr("&Open..."), tr("Open a card"), QKeySequence::Open, [this] { this->open(); });
    QAction *save = addAction(file, "acFileSave", tr("&Save"), tr("Save the card"), QKeySequence::Save,
                              [this] { (void)this->save(); });
    addAction(file, "acFileSaveAs", tr("Save &as..."), tr("Save the card under another name"), QKeySequence::SaveAs,
              [this] { (void)this->saveAs(); });
    file->addSeparator();
    // Exit goes through close and so through closeEvent, which means it asks about unsaved changes
    // just as the window's own close button does.
    QAction *quit = new QAction(tr("E&xit"), this);
    quit->setObjectName(QStringLiteral("acFileExit"));
    quit->setToolTip(tr("Close the editor"));
    quit->setShortcut(QKeySequence::Quit);
    connect(quit, &QAction::triggered, this, &QWidget::close);
    file->addAction(quit);

    // The view's guarded turns an exception from the core into a message. updateActions follows
    // outside the guarded call, so the buttons are refreshed after a failure too.
    m_undo = addAction(edit, "acEditUndo", tr("&Undo"), tr("Undo the last change"), QKeySequence::Undo, [this] {
        m_view->guarded([this] { m_doc->undo(); });
        updateActions();
    });
    m_redo = addAction(edit, "acEditRedo", tr("&Redo"), tr("Redo the change undone last"), QKeySequence::Redo, [this] {
        m_view->guarded([this] { m_doc->redo(); });
        updateActions();
    });
    edit->addSeparator();
    m_group = addAction(edit, "acShapeGroup", tr("&Group"), tr("Group the selected shapes"),
                        QKeySequence(Qt::CTRL | Qt::Key_G), [this] {
                            m_view->guarded([this] { (void)groupSelection(*m_doc); });
                            updateActions();
                        });
    m_ungroup = addAction(edit, "acShapeUngroup", tr("U&ngroup"), tr("Ungroup the selected groups"),
                          QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G), [this] {
                              m_view->guarded([this] { (void)ungroupSelection(*m_doc); });
                              updateActions();
                          });

    QMenu *insert = menuBar()->addMenu(tr("&Insert"));
    addAction(insert, "acShapeAddRectangle", tr("&Rectangle"), tr("Draw a rectangle: drag its frame on the card"),
              QKeySequence(), [this] { beginInsert(std::make_unique<RectangleShape>()); });
    addAction(insert, "acShapeAddEllipse", tr("&Ellipse"), tr("Draw an ellipse: drag its frame on the card"),
              QKeySequence(), [this] { beginInsert(std::make_unique<EllipseShape>()); });
    addAction(insert, "acShapeAddText", tr("&Text"), tr("Place a line of text: click or drag on the card"),
              QKeySequence(), [this] {
                  // The shape gets its text and its own insert cursor before it is handed over;
                  // beginInsert replaces the cursor only where it is still Cross.
                  auto text = std::make_unique<TextShape>();
                  text->setText(tr("Text").toStdU16String());
                  text->setInsertCursor(CursorId::InsertText);
                  beginInsert(std::move(text));
              });

    QAction *zoomIn = addAction(viewMenu, "acZoomIn", tr("Zoom &in"), tr("Enlarge the view"), QKeySequence::ZoomIn,
                                [this] { m_view->zoomIn(); });
    QAction *zoomOut = addAction(viewMenu, "acZoomOut", tr("Zoom &out"), tr("Reduce the view"), QKeySequence::ZoomOut,
                                 [this] { m_view->zoomOut(); });
    QAction *zoomWidth = addAction(viewMenu, "acZoomWidth", tr("Fit &width"), tr("Fit the page width to the window"),
                                   QKeySequence(Qt::CTRL | Qt::Key_1), [this] { m_view->zoomToWidth(); });
    QAction *zoomPage = addAction(viewMenu, "acZoomPage", tr("Fit &page"), tr("Show the whole page"),
                                  QKeySequence(Qt::CTRL | Qt::Key_2), [this] { m_view->zoomToPage(); });
    viewMenu->addSeparator();
    // An action group is exclusive by default, so checking one side unchecks the other. The sides
    // react to triggered, which setChecked does not emit, so updateActions can set the checks
    // without switching pages again.
    auto *sides = new QActionGroup(this);
    m_front = new QAction(tr("&Front"), sides);
    m_front->setObjectName(QStringLiteral("acPageFront"));
    m_front->setToolTip(tr("Edit the front of the card"));
    m_front->setCheckable(true);
    m_front->setChecked(true);
    m_back = new QAction(tr("&Back"), sides);
    m_back->setObjectName(QStringLiteral("acPageBack"));
    m_back->setToolTip(tr("Edit the back of the card"));
    m_back->setCheckable(true);
    connect(m_front, &QAction::triggered, this, [this] { showSide(0); });
    connect(m_back, &QAction::triggered, this, [this] { showSide(1); });
    viewMenu->addAction(m_front);
    viewMenu->addAction(m_back);

    for (QAction *a : {open, save, m_undo, m_redo, zoomIn, zoomOut, zoomWidth, zoomPage, m_front, m_back})
        bar->addAction(a);
}

// Takes ownership of the document and replaces the current one at once. The controller refers to
// the document and the view to both, so they are created in that order and released in reverse.
void EditorWindow::install(std::unique_ptr<Document> document)
{
    releaseDocument();
    m_doc = std::move(document);
    // The document gets a plain pointer. The window keeps the same clipboard object for its whole
    // life, and as the member declared first it is destroyed after the document.
    m_doc->setClipboard(m_clipboard.get());
    m_doc->askYesNo = [this](const std::string &question) {
        return QMessageBox::question(this, tr("Warning"), QString::fromStdString(question)) == QMessageBox::Yes;
    };
    // Cancelling returns false and leaves the name as it came in.
    m_doc->choosePictureFile = [this](std::string &name) {
        const QString chosen = QFileDialog::getOpenFileName(
            this, tr("Open picture"), QString::fromStdString(name),
            tr("Pictures (*.bmp *.png *.jpg *.jpeg *.gif *.tif *.tiff *.jp2 *.hck);;All files (*)"));
        if (chosen.isEmpty())
            return false;
        name = chosen.toStdString();
        return true;
    };
    m_controller = std::make_unique<EditController>(*m_doc);
    m_view = new DocumentView(*m_doc, *m_controller, this);
    setCentralWidget(m_view);
    // A dropped card is opened; a dropped picture of any registered format becomes a picture
    // shape where it lands (or fills the picture frame under it).
    m_view->acceptsFile = [](const QString &path) {
        return path.endsWith(QStringLiteral(".vlx"), Qt::CaseInsensitive) ||
               RasterRegistry::global().classForFile(path.toStdString()) != nullptr;
    };
    m_view->onFileDropped = [this](const QString &path, WindowPoint at) {
        // The suffix test ignores case, so CARD.VLX is opened as a card, while photo.png goes to
        // the document as a picture at the drop point.
        if (!path.endsWith(QStringLiteral(".vlx"), Qt::CaseInsensitive)) {
            (void)m_doc->dropImageFile(path.toStdString(), at);
            return;
        }
        // Opening a file deletes the view, and this runs inside that view's own drop handling. The
        // zero timer puts it off until the event has returned; the path is copied into the lambda
        // for that reason.
        if (maybeSave())
            QTimer::singleShot(0, this, [this, path] { openFile(path); });
    };
    // The percentage is shown as a whole number: 99.6 reads as 100.
    connect(m_view, &DocumentView::zoomChanged, this,
            [this](double percent) { m_zoomLabel->setText(tr("Zoom %1 %").arg(qRound(percent))); });
    // These two connections capture the window and are cut in releaseDocument before the document
    // is destroyed, so taking it apart cannot call back into updateActions.
    m_doc->onShapeChanged.connect([this](vellora::Shape *) { updateActions(); });
    m_doc->onSelectionChanged.connect([this] { updateActions(); });
    m_view->setFocus();
    m_view->syncFromModel();
    updateActions();
}

void EditorWindow::updateTitle()
{
    // Qt replaces the [*] in the title with a star while setWindowModified is on, so the title
    // needs no rebuilding when the card changes.
    const QString name = m_fileName.isEmpty() ? tr("Untitled") : QFileInfo(m_fileName).fileName();
    setWindowTitle(tr("%1[*] - Vellora").arg(name));
}

void EditorWindow::updateActions()
{
    // A null m_undo stands for all the actions: it is null until buildActions has run.
    if (!m_doc || !m_undo)
        return;
    m_undo->setEnabled(m_doc->undoStack().canUndo());
    m_redo->setEnabled(m_doc->undoStack().canRedo());
    m_group->setEnabled(m_doc->selectionCount() > 0);
    m_ungroup->setEnabled(m_doc->selectionCount() > 0);
    m_front->setChecked(m_doc->currentPageIndex() == 0);
    m_back->setChecked(m_doc->currentPageIndex() == 1);
    // A card with a single page has no back to switch to.
    m_back->setEnabled(m_doc->pageCount() > 1);
    setWindowModified(m_doc->isModified());
}

bool EditorWindow::openFile(const QString &path)
{
    auto fresh = std::make_unique<Document>();
    try {
        // A fresh document: a file that fails to load leaves the current card as it was.
        loadVlxFile(*fresh, path.toStdString());
        // If the file leaves no page current, the first is chosen. A document without pages keeps
        // its negative index.
        if (fresh->currentPageIndex() < 0 && fresh->pageCount() > 0)
            fresh->setCurrentPageIndex(0);
    } catch (const std::exception &e) {
        QMessageBox::warning(this, tr("Vellora"), tr("Cannot open %1: %2").arg(path, QString::fromUtf8(e.what())));
        return false;
    }
    // Reached only after a successful load, so a failed one keeps the old name along with the old
    // card.
    m_fileName = path;
    install(std::move(fresh));
    m_view->zoomToWidth();
    updateTitle();
    updateActions();
    return true;
}

// Returns false after showing the error itself. The file name changes only once the write has
// succeeded, so a failed Save as leaves the card under its former name.
bool EditorWindow::saveFile(const QString &path)
{
    try {
        saveVlxFile(*m_doc, path.toStdString());
    } catch (const std::exception &e) {
        QMessageBox::warning(this, tr("Vellora"), tr("Cannot save %1: %2").arg(path, QString::fromUtf8(e.what())));
        return false;
    }
    m_fileName = path;
    m_doc->setDocumentModified(false);
    updateTitle();
    updateActions();
    statusBar()->showMessage(tr("Saved %1").arg(path), 3000);
    return true;
}

void EditorWindow::open()
{
    // The question comes before the file dialog; cancelling it, or a save that fails, ends the
    // command here.
    if (!maybeSave())
        return;
    const QString path = QFileDialog::getOpenFileName(this, tr("Open card"), QFileInfo(m_fileName).path(),
                                                      tr("Vellora cards (*.vlx);;All files (*)"));
    if (!path.isEmpty())
        openFile(path);
}

// A card without a name goes to the dialog. The result matters to maybeSave, which must not let a
// card go after a cancelled or failed save.
bool EditorWindow::save() { return m_fileName.isEmpty() ? saveAs() : saveFile(m_fileName); }

bool EditorWindow::saveAs()
{
    QString path =
        QFileDialog::getSaveFileName(this, tr("Save card"), m_fileName, tr("Vellora cards (*.vlx);;All files (*)"));
    if (path.isEmpty())
        return false;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".vlx");
    return saveFile(path);
}

// Hands the shape over to the controller, which receives it by move. The view takes the focus
// afterwards, so that keys reach it and not the menu or toolbar.
void EditorWindow::beginInsert(std::unique_ptr<Shape> shape)
{
    if (shape->insertCursor() == CursorId::Cross)
        shape->setInsertCursor(CursorId::InsertShape);
    m_view->guarded([&] { m_controller->beginInsert(std::move(shape), true); });
    m_view->setFocus();
}

void EditorWindow::showSide(int index)
{
    m_view->guarded([&] {
        // Whatever is under way on the old page is ended before the page changes. Both calls share
        // one guard, so if ending throws, the page stays.
        m_controller->endInteraction();
        m_doc->setCurrentPageIndex(index);
    });
    m_view->syncFromModel();
    updateActions();
}

// True means the caller may drop the card: it was unchanged, it was saved, or the user chose
// Discard. Cancel gives false, and so does a save that did not go through.
bool EditorWindow::maybeSave()
{
    if (!m_doc || !m_doc->isModified())
        return true;
    const auto answer = QMessageBox::question(this, tr("Vellora"), tr("The card has been changed. Save it?"),
                                              QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    if (answer == QMessageBox::Save)
        return save();
    return answer == QMessageBox::Discard;
}

void EditorWindow::closeEvent(QCloseEvent *event)
{
    if (maybeSave())
        event->accept();
    else
        event->ignore();
}

} // namespace vellora
