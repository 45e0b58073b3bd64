#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QListWidget;

namespace vellora {

class Document;
class Shape;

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
