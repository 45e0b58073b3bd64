#pragma once

#include <QString>
#include <QStringList>

#include <filesystem>

class QColor;
class QPalette;

namespace vellora {

// The skins of the skins folder: each "*.skin" file names a palette and a style sheet.
// A hue offset (0 to 360) turns every colour of the skin round the colour wheel and a
// saturation (-100 to 100) takes colour out or adds it, the palette and the sheet alike.
class Skins {
public:
    explicit Skins(std::filesystem::path folder);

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

private:
    bool apply();

    std::filesystem::path m_folder;
    QStringList m_names;
    QString m_active;
    int m_hue = 0;
    int m_saturation = 0;
};

} // namespace vellora
