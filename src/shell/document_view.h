#pragma once

#include "base/geometry.h"
#include "base/signal.h"
#include "model/shape_host.h"

#include <QAbstractScrollArea>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

namespace vellora {

class Document;
class EditController;

// The drag and clipboard format of shapes on the move (the document's clipboard text).
inline constexpr const char *kSelectionMime = "application/x-vellora-selection";
class Ruler;
class ViewRenderer;

// The document's window: a scroll area that owns nothing of the model. It turns Qt's events
// into the edit controller's calls, paints the page the core renders (the frame's pixels are
// handed to a QImage without copying) with the editing overlay, sets cursors, shows shape
// tooltips, scrolls and zooms, drives the caret blink, the animation tick and hot-zone
// scrolling with timers, takes file drops and starts drags of shapes out of the view.
// Rulers sit in its top and left margins.
class DocumentView final : public QAbstractScrollArea {
    Q_OBJECT
public:
    DocumentView(Document &document, EditController &controller, QWidget *parent = nullptr);
    ~DocumentView() override; // out of line: the renderer is an incomplete type here

    Document &document() const { return m_doc; }
    EditController &controller() const { return m_controller; }

    // The view and its scroll bars follow the model (after loading, page changes, zooming).
    void syncFromModel();
    void zoomIn();
    void zoomOut();
    void zoomToWidth();
    void zoomToPage();

    // Runs a call into the core: an exception becomes a message, never leaves the event.
    void guarded(const std::function<void()> &call);

    Ruler *topRuler() const { return m_rulerTop; }
    // The square where the rulers meet: clicking it asks for the next display unit.
    QWidget *rulerCorner() const { return m_rulerCorner; }
    void setRulerUnit(double millimetresPerUnit);
    // Shows or hides both rulers and their corner, giving their room to the page.
    void setRulersVisible(bool visible);
    Ruler *leftRuler() const { return m_rulerLeft; }

    // Files dragged over the view are offered when acceptsFile says yes; a dropped one goes
    // to onFileDropped with the window point of the drop.
    std::function<bool(const QString &path)> acceptsFile;
    std::function<void(const QString &path, WindowPoint at)> onFileDropped;
    // The window's own menu for the shapes (Undo ... Align); while a text is edited in place
    // the view shows its own Cut, Copy and Paste of the text instead.
    std::function<void(const QPoint &globalPos)> onShapeContextMenu;

Q_SIGNALS:
    void errorOccurred(const QString &message);
    void zoomChanged(double percent);
    void rulerCornerClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    bool viewportEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void updateScrollBars();
    void updateRulers(const QPoint *mouse = nullptr);
    void applyCursor();
    void startDragOut();

    Document &m_doc;
    EditController &m_controller;
    std::unique_ptr<ViewRenderer> m_renderer;
    Ruler *m_rulerTop = nullptr;
    Ruler *m_rulerLeft = nullptr;
    QWidget *m_rulerCorner = nullptr;
    QTimer m_animation, m_caret, m_hotzone, m_hint;
    QString m_hintText;
    QPoint m_hintAt;
    int m_hintHide = 0;
    double m_barScale = 1;
    bool m_syncingBars = false;
    std::vector<vellora::ScopedConnection> m_connections;
};

} // namespace vellora
