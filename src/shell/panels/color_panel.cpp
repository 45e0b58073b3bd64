/*
 * A colour chooser made of preset buttons, a field that opens the colour dialog and a box for
 * hexadecimal digits. All three end in choose, which stores the colour, redraws the panel and
 * emits colorChosen. setColor and clearColor also redraw but emit nothing, so an owner can show a
 * colour without being told of it as a choice.
 */
#include "shell/panels/color_panel.h"

#include "shell/color/color_dialog.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QToolButton>

namespace vellora {

QString colorHex(Color c)
{
    // Each part is padded to two digits, so the result has six, without a "#": 255, 102, 0 gives
    // "FF6600".
    return QStringLiteral("%1%2%3")
        .arg(redOf(c), 2, 16, QLatin1Char('0'))
        .arg(greenOf(c), 2, 16, QLatin1Char('0'))
        .arg(blueOf(c), 2, 16, QLatin1Char('0'))
        .toUpper();
}

std::optional<Color> colorFromHex(const QString &text)
{
    const QString t = text.trimmed();
    // The length must be exact, so a half-typed colour such as "FF66" gives nothing instead of
    // being read as a small number.
    if (t.size() != 6)
        return std::nullopt;
    bool ok = false;
    const uint v = t.toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    // "FF9900" splits into 255, 153 and 0.
    return rgbColor((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

const QStringList &ColorPanel::presets()
{
    // The order is the order on the grid, eight to a row.
    static const QStringList list = {
        QStringLiteral("000000"), QStringLiteral("993300"), QStringLiteral("333300"), QStringLiteral("003300"),
        QStringLiteral("003366"), QStringLiteral("000080"), QStringLiteral("333399"), QStringLiteral("333333"),
        QStringLiteral("800000"), QStringLiteral("FF6600"), QStringLiteral("808000"), QStringLiteral("008000"),
        QStringLiteral("008080"), QStringLiteral("0000FF"), QStringLiteral("666699"), QStringLiteral("808080"),
        QStringLiteral("FF0000"), QStringLiteral("FF9900"), QStringLiteral("99CC00"), QStringLiteral("339966"),
        QStringLiteral("33CCCC"), QStringLiteral("3366FF"), QStringLiteral("800080"), QStringLiteral("969696"),
        QStringLiteral("FF00FF"), QStringLiteral("FFCC00"), QStringLiteral("FFFF00"), QStringLiteral("00FF00"),
        QStringLiteral("00FFFF"), QStringLiteral("00CCFF"), QStringLiteral("993366"), QStringLiteral("C0C0C0"),
        QStringLiteral("FF99CC"), QStringLiteral("FFCC99"), QStringLiteral("FFFF99"), QStringLiteral("CCFFCC"),
        QStringLiteral("CCFFFF"), QStringLiteral("99CCFF"), QStringLiteral("CC99FF"), QStringLiteral("FFFFFF"),
    };
    return list;
}

ColorPanel::ColorPanel(const QString &name, const QString &what, QWidget *parent) : QWidget(parent)
{
    setObjectName(name);
    setAccessibleName(what);
    setToolTip(what);
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(1);
    const QStringList &list = presets();
    for (int i = 0; i < list.size(); ++i) {
        // Dereferenced without a test, so every preset has to be six hexadecimal digits.
        const Color c = *colorFromHex(list[i]);
        auto *b = new QToolButton(this);
        b->setObjectName(QStringLiteral("%1Preset%2").arg(name).arg(i));
        b->setFixedSize(18, 14);
        b->setAutoRaise(false);
        b->setStyleSheet(QStringLiteral("QToolButton{background:#%1;border:1px solid #808080;}").arg(list[i]));
        b->setToolTip(tr("Preset colour"));
        b->setAccessibleName(tr("Preset colour"));
        b->setProperty("vellora_hex", list[i]);
        connect(b, &QToolButton::clicked, this, [this, c] { choose(c); });
        // Preset 13 lands in row 1, column 5. The forty presets fill rows 0 to 4; the field and
        // the box sit in row 5, so a longer list means moving them down.
        grid->addWidget(b, i / 8, i % 8);
    }
    m_field = new QToolButton(this);
    m_field->setObjectName(name + QStringLiteral("Field"));
    m_field->setToolTip(tr("Choose any colour"));
    m_field->setAccessibleName(tr("Choose any colour"));
    m_field->setFixedHeight(20);
    m_field->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_field, &QToolButton::clicked, this, [this] {
        // An empty result leaves the colour as it was and emits no signal.
        if (const auto c = ColorDialog::choose(this, m_color))
            choose(*c);
    });
    grid->addWidget(m_field, 5, 0, 1, 4);
    m_hex = new QLineEdit(this);
    m_hex->setObjectName(name + QStringLiteral("Hex"));
    m_hex->setToolTip(tr("The colour as six hexadecimal digits: red, green, blue"));
    m_hex->setAccessibleName(tr("Hexadecimal colour"));
    m_hex->setMaxLength(6);
    // The pattern allows fewer than six digits, or else typing could not begin.
    m_hex->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9A-Fa-f]{0,6}")), m_hex));
    // textEdited fires for the user's edits only, so the setText in showColor does not come back
    // here as a choice.
    connect(m_hex, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (const auto c = colorFromHex(text))
            choose(*c);
    });
    grid->addWidget(m_hex, 5, 4, 1, 4);
    showColor();
}

void ColorPanel::setColor(Color color)
{
    m_color = color;
    m_has = true;
    showColor();
}

void ColorPanel::clearColor()
{
    // m_color keeps its value, and the dialog opened from the field still starts from it.
    m_has = false;
    showColor();
}

void ColorPanel::choose(Color color)
{
    m_color = color;
    m_has = true;
    showColor();
    // Emitted last, so a slot that calls setColor in answer has the final word on what is shown.
    Q_EMIT colorChosen(color);
}

void ColorPanel::showColor()
{
    m_field->setStyleSheet(
        m_has ? QStringLiteral("QToolButton{background:#%1;border:1px solid #404040;}").arg(colorHex(m_color))
              : QStringLiteral("QToolButton{border:1px dashed #808080;}"));
    // While the user is in the box its text is left alone; otherwise a finished "ff6600" would be
    // rewritten in capitals and the cursor moved.
    if (!m_hex->hasFocus())
        m_hex->setText(m_has ? colorHex(m_color) : QString());
}

} // namespace vellora
