#pragma once

#include "model/value_types.h"

#include <QWidget>

#include <optional>

class QLineEdit;
class QToolButton;

namespace vellora {

// A colour choice of the property panels: 40 preset colours, a field showing the colour (a
// click opens the full colour dialog) and its six-digit hexadecimal red-green-blue text.
class ColorPanel final : public QWidget {
    Q_OBJECT
public:
    // `name` prefixes the component names of the parts; `what` names the colour for hints.
    ColorPanel(const QString &name, const QString &what, QWidget *parent = nullptr);

    Color color() const { return m_color; }
    bool hasColor() const { return m_has; }
    // Shows the colour (without signalling).
    void setColor(Color color);
    // Shows no colour (the listed shapes differ).
    void clearColor();
    // The preset colours as "RRGGBB" texts, in their order.
    static const QStringList &presets();

Q_SIGNALS:
    void colorChosen(vellora::Color color);

private:
    void choose(Color color);
    void showColor();

    Color m_color = rgbColor(0, 0, 0);
    bool m_has = false;
    QToolButton *m_field = nullptr;
    QLineEdit *m_hex = nullptr;
};

// "RRGGBB" of a colour, and back (nothing for other text).
QString colorHex(Color color);
std::optional<Color> colorFromHex(const QString &text);

} // namespace vellora
