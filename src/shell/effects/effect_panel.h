#pragma once

#include <QWidget>

#include <functional>
#include <vector>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QShowEvent;

namespace vellora {

class Document;
class EffectInlay;
class EffectShape;
class Shape;

// The Effect tab: the mirror and flip switches of the selected shapes and, for a shape that
// takes effects, the effects it may add, the effects it has (each switched on or off by its
// box, a CMYK soft-proof kept last and out of the list), the buttons that add, remove and
// reorder them, "Load styles", and below the inlay with the chosen effect's parameters.
// Every change is one undo step of the document.
class EffectPanel final : public QWidget {
    Q_OBJECT
public:
    explicit EffectPanel(QWidget *parent = nullptr);

    // Shows the document's focused shape (or nothing). The panel's controls are built when it
    // is first shown or used: until then only the shape to show is kept.
    void show(Document *document);
    // Builds the controls now (the controls' texts are English at first: `buildHook` runs
    // the building, to translate them afterwards).
    void ensureBuilt() const;
    std::function<void(const std::function<void()> &build)> buildHook;

    EffectShape *effectShape() const { return m_shape; }
    QListWidget *availableList() const
    {
        ensureBuilt();
        return m_available;
    }
    QListWidget *installedList() const
    {
        ensureBuilt();
        return m_installed;
    }
    EffectInlay *inlay() const
    {
        ensureBuilt();
        return m_inlay;
    }

    // The user's actions, for the buttons and for tests.
    void addChosen();
    void removeChosen();
    void moveChosen(int delta);
    void loadStyle();
    void saveStyle();

    // A change went to the shape: the window repaints and refreshes its commands.
    std::function<void()> onChanged;
    // A named text of the active language, or the fallback.
    std::function<QString(const char *name, const QString &fallback)> constantText;
    // The template browser in its style or texture mode: the chosen file, or empty.
    std::function<QString()> chooseStyle;
    std::function<QString()> chooseTexture;
    // An open-picture dialog for "Other location" and a save dialog for styles (tests answer them).
    std::function<QString()> choosePicture;
    std::function<QString()> chooseStyleTarget;
    // Shows the information box of adding without a chosen entry (tests count it).
    std::function<void(const QString &text)> inform;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void fill();
    void showInlay();
    void changed();
    QString constant(const char *name, const QString &fallback) const
    {
        return constantText ? constantText(name, fallback) : fallback;
    }
    void setSwitch(bool mirrored, bool value);

    Document *m_doc = nullptr;
    EffectShape *m_shape = nullptr;
    std::vector<Shape *> m_shapes;
    int m_position = -1;
    bool m_filling = false;
    bool m_built = false;

    QLabel *m_title = nullptr;
    QCheckBox *m_mirrored = nullptr;
    QCheckBox *m_flipped = nullptr;
    QWidget *m_listArea = nullptr;
    QListWidget *m_available = nullptr;
    QListWidget *m_installed = nullptr;
    QPushButton *m_add = nullptr, *m_remove = nullptr, *m_up = nullptr, *m_down = nullptr;
    QPushButton *m_load = nullptr, *m_save = nullptr;
    QWidget *m_inlayArea = nullptr;
    EffectInlay *m_inlay = nullptr;
};

} // namespace vellora
