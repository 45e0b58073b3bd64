/*
 * Shows the card page in a scroll area and feeds input to the edit controller. Qt events are
 * translated into the controller's button, shift and key codes and passed on inside guarded(),
 * which turns exceptions into a message box. The controller and the document answer through the
 * signals connected in the constructor, which repaint, set the cursor, show hints or start a drag.
 * Scroll and zoom live in the document's view state; the scroll bars mirror it through m_barScale,
 * and m_syncingBars stops each side from echoing the other.
 */
#include "shell/document_view.h"

#include "edit/edit_controller.h"
#include "edit/view_renderer.h"
#include "model/document.h"
#include "model/page.h"
#include "shell/cursors.h"
#include "shell/ruler.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolButton>
#include <QToolTip>
#include <QWheelEvent>

#include <cmath>
#include <exception>

namespace vellora {

namespace {

// Above this virtual size the bars count in coarser units; see updateScrollBars().
constexpr int kScrollBarLimit = 30000;

// Key events carry no mouse buttons, so their callers leave the second argument out.
std::uint32_t shiftOf(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons = Qt::NoButton)
{
    std::uint32_t s = 0;
    if (mods & Qt::ShiftModifier)
        s |= ssShift;
    if (mods & Qt::ControlModifier)
        s |= ssCtrl;
    if (mods & Qt::AltModifier)
        s |= ssAlt;
    if (buttons & Qt::LeftButton)
        s |= ssLeft;
    if (buttons & Qt::RightButton)
        s |= ssRight;
    if (buttons & Qt::MiddleButton)
        s |= ssMiddle;
    return s;
}

// On false, out is left unset, so callers must return before reading it. Extra buttons, such as
// back and forward, are dropped this way.
bool buttonOf(Qt::MouseButton b, MouseButton &out)
{
    switch (b) {
    case Qt::LeftButton:
        out = MouseButton::Left;
        return true;
    case Qt::RightButton:
        out = MouseButton::Right;
        return true;
    case Qt::MiddleButton:
        out = MouseButton::Middle;
        return true;
    default:
        return false;
    }
}

WindowPoint pointOf(const QPointF &p) { return {float(p.x()), float(p.y())}; }

// The key numbers documents and the in-place editors use (see base/shift_state.h).
int keyCodeOf(int key)
{
    switch (key) {
    case Qt::Key_Backspace:
        return kKeyBack;
    // Qt reports Shift+Tab as Key_Backtab; the ssShift bit in the shift state still tells the two
    // apart.
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return kKeyTab;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return kKeyReturn;
    case Qt::Key_Escape:
        return kKeyEscape;
    case Qt::Key_End:
        return kKeyEnd;
    case Qt::Key_Home:
        return kKeyHome;
    case Qt::Key_Left:
        return kKeyLeft;
    case Qt::Key_Up:
        return kKeyUp;
    case Qt::Key_Right:
        return kKeyRight;
    case Qt::Key_Down:
        return kKeyDown;
    case Qt::Key_Execute:
        return kKeyExecute;
    case Qt::Key_Delete:
        return kKeyDelete;
    case Qt::Key_F2:
        return kKeyF2;
    case Qt::Key_F5:
        return kKeyF5;
    default:
        // Qt numbers these keys by their upper-case ASCII codes, so Key_A is 65 whether or not
        // Shift is held.
        if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
            return key; // the same numbers
        // 0 makes the key handlers skip keyDown() and keyUp(); the typed text still reaches
        // keyPress().
        return 0;
    }
}

} // namespace

DocumentView::DocumentView(Document &document, EditController &controller, QWidget *parent)
    : QAbstractScrollArea(parent), m_doc(document), m_controller(controller),
      m_renderer(std::make_unique<ViewRenderer>(document, controller))
{
    setObjectName(QStringLiteral("Document"));
    setAccessibleName(tr("Card page"));
    setToolTip(QString());
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    // Without tracking, moves would arrive only while a button is held, and the rulers' hair lines
    // would stand still in between.
    viewport()->setMouseTracking(true);
    // Qt no longer clears the viewport before a paint, so paintEvent() has to cover it on each of
    // its paths.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAccessibleName(tr("Card page"));
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    verticalScrollBar()->setAccessibleName(tr("Vertical scroll bar"));
    horizontalScrollBar()->setAccessibleName(tr("Horizontal scroll bar"));

    m_rulerTop = new Ruler(Qt::Horizontal, this);
    m_rulerLeft = new Ruler(Qt::Vertical, this);
    auto *corner = new QToolButton(this);
    corner->setObjectName(QStringLiteral("RsRulerCorner1"));
    corner->setAutoRaise(true);
    corner->setToolTip(tr("Change the unit: millimetres, centimetres, inches"));
    corner->setAccessibleName(tr("Ruler unit"));
    connect(corner, &QToolButton::clicked, this, [this] { Q_EMIT rulerCornerClicked(); });
    m_rulerCorner = corner;
    // Frees a strip at the top and left for the rulers, which resizeEvent() places there.
    setViewportMargins(Ruler::kThickness, Ruler::kThickness, 0, 0);

    auto repaint = [this] { viewport()->update(); };
    m_connections.push_back(m_controller.onRepaint.connectScoped(repaint));
    m_connections.push_back(m_controller.onCursorChanged.connectScoped([this] { applyCursor(); }));
    // The hint is stored and shown only when m_hint fires after delayMs. A newer request restarts
    // the wait, and a hide request in the meantime cancels it. The text goes 24 pixels below the
    // given point, in viewport coordinates.
    m_connections.push_back(m_controller.onShowHint.connectScoped([this](const HintRequest &r) {
        m_hintText = QString::fromStdString(r.text);
        m_hintAt = QPoint(int(r.at.x), int(r.at.y) + 24);
        m_hintHide = r.hideAfterMs;
        m_hint.start(r.delayMs);
    }));
    m_connections.push_back(m_controller.onHideHint.connectScoped([this] {
        m_hint.stop();
        QToolTip::hideText();
    }));
    m_connections.push_back(m_controller.onDragOut.connectScoped([this] { startDragOut(); }));
    m_connections.push_back(m_doc.onShapeChanged.connectScoped([this](vellora::Shape *) { viewport()->update(); }));
    m_connections.push_back(m_doc.onInvalidate.connectScoped([this](const PixelRect &) { viewport()->update(); }));
    // While a bar drives the scrolling, m_syncingBars is set and the bars are left alone; for any
    // other scroll they follow the view state. Rulers and picture are updated in both cases.
    m_connections.push_back(m_doc.view().onUpdateScrollPosition.connectScoped([this] {
        if (!m_syncingBars)
            updateScrollBars();
        updateRulers();
        viewport()->update();
    }));

    m_hint.setSingleShot(true);
    connect(&m_hint, &QTimer::timeout, this, [this] {
        if (!m_hintText.isEmpty())
            QToolTip::showText(viewport()->mapToGlobal(m_hintAt), m_hintText, viewport(), QRect(), m_hintHide);
    });
    m_animation.setInterval(Document::kAnimationTickMs);
    connect(&m_animation, &QTimer::timeout, this, [this] { guarded([this] { m_controller.animationTick(); }); });
    m_animation.start();
    m_caret.setInterval(400);
    connect(&m_caret, &QTimer::timeout, this, [this] { guarded([this] { m_controller.caretTick(); }); });
    m_caret.start();
    // Not started here, unlike the two timers above: mouseMoveEvent() starts it when a hot zone
    // becomes active, and it stops itself after a tick that finds none.
    m_hotzone.setInterval(EditController::kHotzoneTickMs);
    connect(&m_hotzone, &QTimer::timeout, this, [this] {
        guarded([this] { m_controller.hotzoneTick(); });
        if (!m_controller.hotzoneActive())
            m_hotzone.stop();
    });
    // scrollContentsBy() ignores its arguments and reads the bars, so zeros will do. A repeated
    // call for a position already taken ends at its half-pixel check.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int) { scrollContentsBy(0, 0); });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int) { scrollContentsBy(0, 0); });
}
DocumentView::~DocumentView() = default;

// Runs call and reports a std::exception instead of letting it leave a Qt event handler; other
// exception types pass through. The rest of call is skipped but the caller carries on, so
// variables it fills by reference need a usable starting value, as used and frame have.
void DocumentView::guarded(const std::function<void()> &call)
{
    try {
        call();
    } catch (const std::exception &e) {
        const QString text = QString::fromUtf8(e.what());
        Q_EMIT errorOccurred(text);
        // Shown without a nested event loop: the event that failed has returned by then.
        auto *box = new QMessageBox(QMessageBox::Warning, tr("Vellora"), text, QMessageBox::Ok, this);
        box->setObjectName(QStringLiteral("errorMessage"));
        // No pointer to the box is kept, so it deletes itself when closed.
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    }
}

// The order matters: the view state gets the viewport size, works out its extents, and only then
// are they copied to the bars, which would otherwise show the old range. zoomChanged is emitted
// even if the percentage stayed the same.
void DocumentView::syncFromModel()
{
    const QSize s = viewport()->size();
    m_doc.view().setClientSize(s.width(), s.height());
    m_doc.view().updateScrollExtents();
    m_renderer->invalidatePage();
    updateScrollBars();
    updateRulers();
    viewport()->update();
    Q_EMIT zoomChanged(m_doc.view().zoomPercent());
}

void DocumentView::zoomIn()
{
    guarded([this] { m_doc.view().zoomIn(); });
    // Outside guarded(), so bars and rulers match the view state even after a zoom that threw. The
    // other zoom methods do the same.
    syncFromModel();
}

void DocumentView::zoomOut()
{
    guarded([this] { m_doc.view().zoomOut(); });
    syncFromModel();
}

void DocumentView::zoomToWidth()
{
    guarded([this] { m_doc.view().zoomToWidth(); });
    syncFromModel();
}

void DocumentView::zoomToPage()
{
    guarded([this] { m_doc.view().zoomToPage(); });
    syncFromModel();
}

void DocumentView::updateScrollBars()
{
    const ViewState &v = m_doc.view();
    const double largest = std::max(v.virtualWidth(), v.virtualHeight());
    // Both bars share one scale. A largest side of 60000 gives 30000 / 60000 = 0.5; with a client
    // side of 1000 that bar runs from 0 to 29500, and scroll position 10000 sits at value 5000. Up
    // to 30000 the scale is 1.
    m_barScale = largest > kScrollBarLimit ? kScrollBarLimit / largest : 1.0;
    const auto setBar = [this](QScrollBar *bar, double virt, int client, double pos) {
        // A page smaller than the client area gives an empty range, and the as-needed policy then
        // hides the bar.
        bar->setRange(0, int(std::lround(std::max(0.0, virt - client) * m_barScale)));
        bar->setPageStep(int(std::lround(client * m_barScale)));
        // At a scale of 0.05 the step would be 0.45 and round to 0, leaving the bar's arrows dead;
        // max() keeps it at 1.
        bar->setSingleStep(std::max(1, int(std::lround(9 * m_barScale))));
        bar->setValue(int(std::lround(pos * m_barScale)));
    };
    // setRange() and setValue() can emit valueChanged. The flag makes scrollContentsBy() return
    // then, so that a rounded bar value is not written back over the exact scroll position.
    m_syncingBars = true;
    setBar(horizontalScrollBar(), v.virtualWidth(), v.clientWidth(), v.scrollX());
    setBar(verticalScrollBar(), v.virtualHeight(), v.clientHeight(), v.scrollY());
    m_syncingBars = false;
}

void DocumentView::scrollContentsBy(int, int)
{
    if (m_syncingBars)
        return;
    ViewState &v = m_doc.view();
    // Undoes the bar scale: value 5000 at a scale of 0.5 is scroll position 10000.
    const float x = float(horizontalScrollBar()->value() / m_barScale);
    const float y = float(verticalScrollBar()->value() / m_barScale);
    // Bars hold whole numbers, the view state fractions. With the view at 100.3 and the bar at 100
    // there is nothing to move, and the fraction is kept.
    if (std::fabs(x - v.scrollX()) < 0.5f && std::fabs(y - v.scrollY()) < 0.5f)
        return;
    // Keeps the scroll position handler from setting the bars while one of them is being moved.
    // guarded() catches a std::exception, so the flag is cleared after a failure as well.
    m_syncingBars = true;
    guarded([&] { v.setScrollPosition(x, y); });
    m_syncingBars = false;
    updateRulers();
    viewport()->update();
}

void DocumentView::updateRulers(const QPoint *mouse)
{
    const Page *page = m_doc.currentPage();
    const DocPoint origin = m_doc.screenToDoc({0, 0});
    // The rulers start from the document point at the viewport's top left corner, expressed in the
    // current page's own coordinates. Without a page the document coordinates are used.
    const DocPoint local = page ? page->parentToLocal(origin) : origin;
    m_rulerTop->setScale(local.x, m_doc.view().screenDpm());
    m_rulerLeft->setScale(local.y, m_doc.view().screenDpm());
    // Without a mouse position the hair lines stay where they were.
    if (mouse) {
        m_rulerTop->setHairLine(mouse->x());
        m_rulerLeft->setHairLine(mouse->y());
    }
}

void DocumentView::setRulerUnit(double millimetresPerUnit)
{
    m_rulerTop->setUnit(millimetresPerUnit);
    m_rulerLeft->setUnit(millimetresPerUnit);
    // The cast holds because the constructor stores a QToolButton in m_rulerCorner.
    auto *corner = static_cast<QToolButton *>(m_rulerCorner);
    // Only 1 and 10 are told apart; every other value, such as 25.4, is labelled as inches.
    corner->setText(millimetresPerUnit == 1    ? QStringLiteral("mm")
                    : millimetresPerUnit == 10 ? QStringLiteral("cm")
                                               : QStringLiteral("in"));
}

void DocumentView::setRulersVisible(bool visible)
{
    m_rulerTop->setVisible(visible);
    m_rulerLeft->setVisible(visible);
    m_rulerCorner->setVisible(visible);
    // Hidden rulers give their strip back to the viewport. Its size changes with that, hence the
    // full sync afterwards.
    const int k = visible ? Ruler::kThickness : 0;
    setViewportMargins(k, k, 0, 0);
    syncFromModel();
}

void DocumentView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The rulers are children of the view, not of the viewport, so they are placed in the view's
    // coordinates, one thickness outside the viewport's edges and inside the margins.
    const QRect vp = viewport()->geometry();
    m_rulerTop->setGeometry(vp.left(), vp.top() - Ruler::kThickness, vp.width(), Ruler::kThickness);
    m_rulerLeft->setGeometry(vp.left() - Ruler::kThickness, vp.top(), Ruler::kThickness, vp.height());
    m_rulerCorner->setGeometry(vp.left() - Ruler::kThickness, vp.top() - Ruler::kThickness, Ruler::kThickness,
                               Ruler::kThickness);
    guarded([this] {
        m_doc.view().setClientSize(viewport()->width(), viewport()->height());
        // The size of the surrounding widget, or of the view itself when it has no parent,
        // followed by the view's own width.
        m_controller.setHotzoneGeometry(parentWidget() ? parentWidget()->width() : width(),
                                        parentWidget() ? parentWidget()->height() : height(), width());
    });
    updateScrollBars();
    updateRulers();
    Q_EMIT zoomChanged(m_doc.view().zoomPercent());
}

void DocumentView::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    // The renderer is not asked while the document prints or loads; a plain fill stands in for the
    // page.
    if (m_doc.isPrinting() || m_doc.isLoading()) {
        painter.fillRect(viewport()->rect(), palette().color(QPalette::Window));
        return;
    }
    // Stays null if render() throws, which leads to the dark fill below.
    const Bitmap32 *frame = nullptr;
    guarded([&] {
        ViewState &v = m_doc.view();
        // Brings the view state up to the viewport's size before rendering, in case a paint comes
        // ahead of the other places that set it.
        if (v.clientWidth() != viewport()->width() || v.clientHeight() != viewport()->height())
            v.setClientSize(viewport()->width(), viewport()->height());
        frame = &m_renderer->render();
    });
    if (!frame || frame->isEmpty()) {
        painter.fillRect(viewport()->rect(), palette().color(QPalette::Dark));
        return;
    }
    // The frame's pixels, seen by Qt in place. They are opaque (the page is drawn on the
    // desk's colour), so Qt takes them as they are: as ARGB32 they would be converted first,
    // on threads Qt starts for it, at every frame.
    const QImage image(reinterpret_cast<const uchar *>(frame->bits()), frame->width(), frame->height(),
                       frame->width() * 4, QImage::Format_RGB32);
    // Source mode copies the pixels without blending. The image only borrows the frame's memory,
    // so it has to be drawn before the next render.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, image);
}

void DocumentView::applyCursor()
{
    const CursorId id = m_controller.cursor();
    viewport()->setCursor(cursorFor(id));
}

bool DocumentView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip)
        return true; // the shapes' own tooltips come from the controller
    return QAbstractScrollArea::viewportEvent(event);
}

void DocumentView::mousePressEvent(QMouseEvent *event)
{
    // Any button takes the focus, even one that is not passed on, so that keys reach the page
    // afterwards.
    setFocus(Qt::MouseFocusReason);
    MouseButton b;
    if (!buttonOf(event->button(), b))
        return;
    guarded(
        [&] { m_controller.mouseDown(b, shiftOf(event->modifiers(), event->buttons()), pointOf(event->position())); });
    viewport()->update();
}

void DocumentView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    updateRulers(&p);
    guarded([&] { m_controller.mouseMove(shiftOf(event->modifiers(), event->buttons()), pointOf(event->position())); });
    // Checked after mouseMove(), which can change the hot zone state. A running timer is left
    // alone, since start() would begin its interval again with each move and hold the tick back.
    if (m_controller.hotzoneActive() && !m_hotzone.isActive())
        m_hotzone.start();
}

void DocumentView::mouseReleaseEvent(QMouseEvent *event)
{
    MouseButton b;
    if (!buttonOf(event->button(), b))
        return;
    // In a release event buttons() no longer contains the released button, so the shift state
    // lacks its bit and b alone names it.
    guarded(
        [&] { m_controller.mouseUp(b, shiftOf(event->modifiers(), event->buttons()), pointOf(event->position())); });
    viewport()->update();
}

void DocumentView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        // Qt sends a double click in place of the second press. For the other buttons it is passed
        // on as a press, or the controller would get a release without one.
        mousePressEvent(event);
        return;
    }
    guarded(
        [&] { m_controller.doubleClick(shiftOf(event->modifiers(), event->buttons()), pointOf(event->position())); });
    viewport()->update();
}

bool DocumentView::focusNextPrevChild(bool)
{
    return false; // Tab belongs to the text being edited
}

// A key can reach the controller twice: keyDown() gets its code, then keyPress() gets each typed
// character. Typing a small "a" gives keyDown(65) and keyPress('a'). The key counts as used if
// either call took it.
void DocumentView::keyPressEvent(QKeyEvent *event)
{
    bool used = false;
    guarded([&] {
        const std::uint32_t shift = shiftOf(event->modifiers());
        const bool ctrl = (event->modifiers() & Qt::ControlModifier) != 0;
        // The clipboard shortcuts arrive as their control characters.
        if (ctrl && (event->key() == Qt::Key_C || event->key() == Qt::Key_V || event->key() == Qt::Key_X)) {
            const char32_t c = event->key() == Qt::Key_C   ? kCharCopy
                               : event->key() == Qt::Key_V ? kCharPaste
                                                           : kCharCut;
            used = m_controller.keyPress(c);
            // Leaves only the lambda; the repaint and the check of used below still run.
            return;
        }
        if (const int code = keyCodeOf(event->key()); code != 0)
            used = m_controller.keyDown(code, shift);
        // With Ctrl held, text() can hold control characters, which must not arrive as typed text.
        if (!ctrl) {
            const QString text = event->text();
            // keyPress() stands left of ||, so each character is delivered even after an earlier
            // one was used. toUcs4() passes a surrogate pair on as one character.
            for (const uint ch : text.toUcs4())
                used = m_controller.keyPress(char32_t(ch)) || used;
        }
    });
    viewport()->update();
    // Keys the controller did not take fall back to the scroll area's own handling.
    if (!used)
        QAbstractScrollArea::keyPressEvent(event);
}

void DocumentView::keyReleaseEvent(QKeyEvent *event)
{
    bool used = false;
    guarded([&] {
        if (const int code = keyCodeOf(event->key()); code != 0)
            used = m_controller.keyUp(code, shiftOf(event->modifiers()));
    });
    if (!used)
        QAbstractScrollArea::keyReleaseEvent(event);
}

void DocumentView::wheelEvent(QWheelEvent *event)
{
    const QPoint delta = event->angleDelta();
    const bool sideways = delta.x() != 0 && delta.y() == 0;
    // A wheel notch is 120 units: -240 gives -2 steps, and anything short of a notch gives 0 and
    // ends here.
    const int steps = (sideways ? delta.x() : delta.y()) / 120;
    if (steps == 0)
        return;
    std::uint32_t shift = shiftOf(event->modifiers(), event->buttons());
    // The controller gets a single step count, so a purely horizontal turn is passed on as a wheel
    // turn with Shift held.
    if (sideways)
        shift |= ssShift;
    // A turn with Ctrl is handled as a zoom, which needs the extents, rulers and page picture
    // renewed; otherwise bringing the bars in line is enough.
    const bool zoom = (shift & ssCtrl) != 0;
    guarded([&] { m_controller.wheel(steps, shift); });
    if (zoom)
        syncFromModel();
    else
        updateScrollBars();
    event->accept();
}

void DocumentView::dragEnterEvent(QDragEnterEvent *event)
{
    const QMimeData *m = event->mimeData();
    bool wanted = m->hasFormat(kSelectionMime);
    // Files are considered only when both callbacks are set. One acceptable local file is enough
    // to take the drag; dropEvent() tests each file again.
    if (m->hasUrls() && onFileDropped && acceptsFile)
        for (const QUrl &url : m->urls())
            wanted = wanted || (url.isLocalFile() && acceptsFile(url.toLocalFile()));
    if (wanted)
        event->acceptProposedAction();
}

// Qt sends moves only after dragEnterEvent() accepted the drag, so there is nothing left to test.
void DocumentView::dragMoveEvent(QDragMoveEvent *event) { event->acceptProposedAction(); }

void DocumentView::dropEvent(QDropEvent *event)
{
    const QMimeData *m = event->mimeData();
    const WindowPoint at = pointOf(viewport()->mapFrom(this, event->position().toPoint()));
    if (m->hasFormat(kSelectionMime)) {
        if (event->source() == this)
            return; // dropped back where it came from: nothing moved
        guarded([&] {
            const std::string text = m->data(kSelectionMime).toStdString();
            Document::UndoGuard action(m_doc);
            // What follows works on the selection, so it relies on the pasted shapes being the
            // selected ones.
            if (m_doc.pasteFromText(text) > 0 && m_doc.selectionCount() > 0) {
                const DocPoint p = m_doc.screenToDoc(at);
                // The common box is complete before any shape moves, because all of them shift by
                // the same distance from it. With box.left at 10 and p.x at 50, shapes at 10 and
                // 30 go to 50 and 70, which keeps their arrangement.
                DocRect box = m_doc.selected(0)->boundingBox();
                for (int i = 1; i < m_doc.selectionCount(); ++i)
                    box = box.united(m_doc.selected(i)->boundingBox());
                for (int i = 0; i < m_doc.selectionCount(); ++i) {
                    vellora::Shape *s = m_doc.selected(i);
                    s->setPosition(s->docLeft() + p.x - box.left, s->docTop() + p.y - box.top);
                }
            }
        });
        event->acceptProposedAction();
        viewport()->update();
        return;
    }
    if (m->hasUrls() && onFileDropped && acceptsFile) {
        // Each file has its own guarded() call, so one that throws does not keep the next from
        // being handled. All of them get the same drop point.
        for (const QUrl &url : m->urls())
            if (url.isLocalFile() && acceptsFile(url.toLocalFile()))
                guarded([&] { onFileDropped(url.toLocalFile(), at); });
        event->acceptProposedAction();
    }
}

void DocumentView::contextMenuEvent(QContextMenuEvent *event)
{
    // The host's shape menu is used only while no text is being edited; during an edit the menu
    // below appears even if a handler is set.
    if (onShapeContextMenu && !m_doc.editedShape()) {
        onShapeContextMenu(event->globalPos());
        return;
    }
    // Cut, copy and paste: of the text being edited while a session runs, else of the shapes.
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("pmDocument"));
    menu.setAccessibleName(tr("Edit menu"));
    const struct {
        const char *name;
        QString text;
        QKeySequence keys;
        char32_t code;
    } items[] = {{"miCut", tr("Cut"), QKeySequence::Cut, kCharCut},
                 {"miCopy", tr("Copy"), QKeySequence::Copy, kCharCopy},
                 {"miPaste", tr("Paste"), QKeySequence::Paste, kCharPaste}};
    for (const auto &item : items) {
        QAction *a = menu.addAction(item.text);
        a->setObjectName(QString::fromLatin1(item.name));
        a->setShortcut(item.keys);
        a->setToolTip(item.text);
        const char32_t code = item.code;
        connect(a, &QAction::triggered, this, [this, code] {
            guarded([&] { (void)m_controller.keyPress(code); });
            viewport()->update();
        });
    }
    const bool anySelected = m_doc.selectionCount() > 0 || m_doc.editedShape();
    // Actions are addressed by position, so these three lines depend on the order cut, copy, paste
    // in items.
    menu.actions().at(0)->setEnabled(anySelected);
    menu.actions().at(1)->setEnabled(anySelected);
    menu.actions().at(2)->setEnabled(m_doc.editedShape() || m_doc.canPaste());
    // exec() returns only when the menu closes, so the local menu outlives the user's choice.
    menu.exec(event->globalPos());
}

void DocumentView::startDragOut()
{
    std::string text;
    guarded([&] { text = m_doc.copySelectionToText(); });
    // Empty also when the copy threw, so a failed copy starts no drag.
    if (text.empty())
        return;
    auto *mime = new QMimeData;
    // The same text goes out in two formats: the selection format that dropEvent() looks for, and
    // plain text for other targets.
    mime->setData(kSelectionMime, QByteArray::fromStdString(text));
    mime->setText(QString::fromStdString(text));
    auto *drag = new QDrag(this);
    // The drag takes ownership of the MIME data, and Qt deletes the drag object once it is over.
    drag->setMimeData(mime);
    // Only a copy is offered, and the result is not used, so the dragged shapes stay in this
    // document. The call returns when the drag ends.
    drag->exec(Qt::CopyAction);
}

} // namespace vellora
