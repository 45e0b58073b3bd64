#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <filesystem>
#include <memory>
#include <vector>

class QColor;
class QObject;
class QPalette;

namespace vellora {

// The skins of the skins folder: each "*.skin" file names a palette, the colours of the main
// window's bars ([Bars]: Background, Edge, Hover, HoverText) and a style sheet. A hue offset
// (0 to 360) turns every colour of the skin round the colour wheel and a saturation (-100 to
// 100) takes colour out or adds it, the palette, the bars and the sheet alike.
//
// The palette colours every window. The bars, the tool bar "ToolBar1" and the tool column
// "Panel5", are drawn in their colours by the style, their tool buttons under the mouse in the
// hover colours. The sheet styles the components its selectors name by object name
// ("QStatusBar#sbMain"), and everything inside them, in every window, those built or shown
// later included; its rules without a name apply within those components.
class Skins {
public:
    explicit Skins(std::filesystem::path folder);
    ~Skins();
    Skins(const Skins &) = delete;
    Skins &operator=(const Skins &) = delete;

    [[nodiscard]] QStringList names() const { return m_names; }
    [[nodiscard]] QString active() const { return m_active; }
    [[nodiscard]] int hue() const { return m_hue; }
    [[nodiscard]] int saturation() const { return m_saturation; }

    // Applies the skin to the whole application; an unknown or unreadable skin changes
    // nothing and returns false.
    bool activate(const QString &name);
    void setHue(int degrees);
    void setSaturation(int amount);

    // Our Fusion-based style for the whole application, installed once; the widgets built
    // after it need not be polished again when the skin is applied.
    static void installStyle();

    // One colour through the hue and saturation shift.
    [[nodiscard]] static QColor shifted(const QColor &colour, int hue, int saturation);

    // The active skin's sheet, after the shift, and the object names its selectors give.
    [[nodiscard]] QString styleSheet() const { return m_sheet; }
    [[nodiscard]] QStringList styledNames() const { return m_targets; }
    [[nodiscard]] static QStringList namesInSheet(const QString &sheet);

private:
    bool apply();
    void setSheet(const QString &sheet);
    void styleWidget(QWidget *widget);

    std::filesystem::path m_folder;
    QStringList m_names;
    QString m_active;
    int m_hue = 0;
    int m_saturation = 0;
    QString m_sheet;
    QStringList m_targets;
    std::vector<QPointer<QWidget>> m_styled;
    std::unique_ptr<QObject> m_showWatch;
};

} // namespace vellora
