#pragma once

#include "config/page_setup.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QListWidget;

namespace vellora {

class Document;
class Shape;

// The Shape tab: the focused shape's kind and name, and its place, size and angle in the
// display unit. Edits go to the shape as undoable changes.
class ShapeTab final : public QWidget {
    Q_OBJECT
public:
    explicit ShapeTab(QWidget *parent = nullptr);
    // Shows the document's focused shape (or that there is none).
    void show(Document *document, DisplayUnit unit);

    std::function<void()> onChanged;

private:
    void apply();

    Document *m_doc = nullptr;
    Shape *m_shape = nullptr;
    DisplayUnit m_unit = DisplayUnit::Millimetre;
    bool m_filling = false;
    QLabel *m_kind = nullptr;
    QDoubleSpinBox *m_left = nullptr, *m_top = nullptr, *m_width = nullptr, *m_height = nullptr, *m_angle = nullptr;
};

// The Effect tab: the effects of the focused shape in the order they run, each switched on
// or off by its box.
class EffectTab final : public QWidget {
    Q_OBJECT
public:
    explicit EffectTab(QWidget *parent = nullptr);
    void show(Document *document);

    std::function<void()> onChanged;

private:
    Document *m_doc = nullptr;
    QLabel *m_title = nullptr;
    QListWidget *m_list = nullptr;
    bool m_filling = false;
};

} // namespace vellora
