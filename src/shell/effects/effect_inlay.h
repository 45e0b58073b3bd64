#pragma once

#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QSlider;
class QGridLayout;
class QToolButton;
class QVBoxLayout;

namespace vellora {

class Document;
class Effect;
class NumberBox;

// The parameters of one effect under the effect list. The kind follows the effect's class;
// the panel keeps an inlay while the chosen effect's kind stays the same. Controls act on
// the one effect through its setters; sliders over a parameter merge a drag into one undo
// record.
class EffectInlay final : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Plain, BrightContr, HslAdjust, Sepia, Shadow, Frame, Gradient, Texture };
    static Kind kindFor(const Effect *effect);

    explicit EffectInlay(Kind kind, QWidget *parent = nullptr);

    Kind kind() const { return m_kind; }
    Effect *effect() const { return m_effect; }
    void setEffect(Effect *effect);
    bool isFilling() const { return m_filling; }

    std::function<void()> onChanged;
    std::function<QString(const char *name, const QString &fallback)> constantText;
    std::function<QString()> chooseTexture;
    std::function<QString()> choosePicture;

    // The shadow pad: presses a direction (0 up-left … 8 down-right), as a click does.
    void pressDirection(int direction);
    int pressedDirection() const;
    // Loads a picture file into the texture effect as the two texture buttons do.
    void loadTexture(const QString &file);

private:
    using Fill = std::function<void()>;
    void build();
    void buildBrightContr();
    void buildHsl();
    void buildSepia();
    void buildShadow();
    void buildFrame();
    void buildGradient();
    void buildTexture();

    // A change to the effect, not while filling; `merge` joins a drag into one record.
    void apply(const std::function<void()> &change, bool merge = false);
    Document *document() const;
    QString constant(const char *name, const QString &fallback) const
    {
        return constantText ? constantText(name, fallback) : fallback;
    }
    QWidget *decorate(QWidget *w, const char *name, const QString &tip);
    QSlider *slider(const char *name, const QString &caption, const QString &tip, int minimum, int maximum,
                    std::function<int()> position, std::function<void(int)> set, std::function<QString()> label);
    NumberBox *number(const char *name, const QString &caption, const QString &tip, int decimals, double step,
                      bool everyChange, std::function<double()> shown, std::function<void(double)> set);
    void applyDepth();

    Kind m_kind;
    Effect *m_effect = nullptr;
    bool m_filling = false;
    std::vector<Fill> m_fills;
    QVBoxLayout *m_body = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_state = nullptr;
    // shadow pad
    std::vector<QToolButton *> m_pad;
    NumberBox *m_depth = nullptr;
    // texture tiling boxes
    std::vector<QWidget *> m_tiling;
};

} // namespace vellora
