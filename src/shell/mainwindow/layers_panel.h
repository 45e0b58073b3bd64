#pragma once

#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace vellora {

class Document;
class Shape;

// One row of the layers panel: the shape's picture, its caption, the eye and the lock.
class LayerRow final : public QWidget {
    Q_OBJECT
public:
    LayerRow(Shape &shape, const QString &caption, const QImage &icon, QWidget *parent = nullptr);

    Shape &shape() const { return m_shape; }
    bool isRowSelected() const { return m_selected; }
    bool isRowVisible() const { return m_visible; }
    bool isRowLocked() const { return m_locked; }
    QString caption() const { return m_caption; }
    QSize iconSize() const { return m_iconSize; }
    void setRowSelected(bool value);
    void setRowVisible(bool value);
    void setRowLocked(bool value);

    std::function<void(LayerRow &, Qt::KeyboardModifiers)> onClicked;
    std::function<void(LayerRow &)> onEye, onLock;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateLook();

    Shape &m_shape;
    QString m_caption;
    QSize m_iconSize;
    QLabel *m_captionLabel = nullptr;
    QToolButton *m_eye = nullptr;
    QToolButton *m_lock = nullptr;
    bool m_selected = false, m_visible = true, m_locked = false;
};

// The shapes of the current page as rows, the first shape on top; select, hide and lock
// shapes from the list.
class LayersPanel final : public QWidget {
    Q_OBJECT
public:
    explicit LayersPanel(QWidget *parent = nullptr);

    void rebuild(Document &document);
    void clear();
    // Copies each shape's selected, visible and locked state into its row.
    void syncFromShapes(Document &document);
    int count() const { return int(m_rows.size()); }
    LayerRow *row(int index) const { return m_rows.at(std::size_t(index)); }

    // The caption a shape gets in the list (a number i counts the rows from 0).
    static QString captionFor(const Shape &shape, int index);

Q_SIGNALS:
    // The document changed through the panel (selection, visibility, locks).
    void changed();

private:
    void clicked(LayerRow &row, Qt::KeyboardModifiers modifiers);
    void applyVisibility();
    void applyLocks();

    Document *m_doc = nullptr;
    QVBoxLayout *m_list = nullptr;
    std::vector<LayerRow *> m_rows;
};

} // namespace vellora
