#include "shell/mainwindow/skins.h"

#include "config/ini_file.h"
#include "shell/mainwindow/action_icons.h"

#include <QApplication>
#include <QColor>
#include <QFile>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QProxyStyle>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionToolButton>
#include <QToolBar>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <optional>

namespace vellora {

namespace {

struct Role {
    const char *key;
    QPalette::ColorRole role;
};

constexpr Role kRoles[] = {
    {"Window", QPalette::Window},
    {"WindowText", QPalette::WindowText},
    {"Base", QPalette::Base},
    {"AlternateBase", QPalette::AlternateBase},
    {"Text", QPalette::Text},
    {"Button", QPalette::Button},
    {"ButtonText", QPalette::ButtonText},
    {"Highlight", QPalette::Highlight},
    {"HighlightedText", QPalette::HighlightedText},
    {"ToolTipBase", QPalette::ToolTipBase},
    {"ToolTipText", QPalette::ToolTipText},
    {"Link", QPalette::Link},
    {"Mid", QPalette::Mid},
    {"Dark", QPalette::Dark},
    {"Light", QPalette::Light},
    {"PlaceholderText", QPalette::PlaceholderText},
};

// Style sheets larger than this are no skin of ours.
constexpr qint64 kMaxSheetSize = 256 * 1024;

// The window's bars, the tool bar across the top and the tool column, are coloured from the
// skin's [Bars] section by the style: a sheet on them would take every button inside through
// the style sheet machinery at each polish and paint.
constexpr const char *kBarNames[] = {"ToolBar1", "Panel5"};

bool isBar(const QWidget *w)
{
    if (!w)
        return false;
    const QString name = w->objectName();
    return std::any_of(std::begin(kBarNames), std::end(kBarNames),
                       [&name](const char *bar) { return name == QLatin1String(bar); });
}

constexpr const char *kPainterName = "vellora_barPainter";

struct BarColours {
    QColor background, edge, hover, hoverText;
};

// Paints the tool column, a plain widget, in the bar colours, its edge on the right (the tool
// bar has a panel of its own, drawn by the style). Its buttons paint over it afterwards.
class BarPainter final : public QObject {
public:
    using QObject::QObject;
    std::optional<BarColours> colours;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && colours) {
            auto *w = static_cast<QWidget *>(watched);
            QPainter p(w);
            p.fillRect(QRect(0, 0, w->width() - 1, w->height()), colours->background);
            p.fillRect(QRect(w->width() - 1, 0, 1, w->height()), colours->edge);
        }
        return false;
    }
};

// Fusion, with the few standard icons that the main window's widgets ask for while they are
// built drawn by us: Fusion's own are picture files, and reading the first of them loads
// every image-format plugin there is, a cost start-up need not pay.
// It draws the bars too.
class SkinStyle : public QProxyStyle {
public:
    SkinStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    void setBars(const std::optional<BarColours> &bars)
    {
        m_bars = bars;
        for (QWidget *window : QApplication::topLevelWidgets())
            for (const char *name : kBarNames)
                for (QWidget *w : window->findChildren<QWidget *>(QString::fromLatin1(name)))
                    colourBar(w);
    }

    void polish(QWidget *widget) override
    {
        QProxyStyle::polish(widget);
        if (isBar(widget))
            colourBar(widget);
    }

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        // The tool bar runs across the top of the window: its edge is its bottom line.
        if (element == CE_ToolBar && m_bars && isBar(widget)) {
            painter->fillRect(option->rect, m_bars->background);
            painter->fillRect(QRect(option->rect.left(), option->rect.bottom(), option->rect.width(), 1), m_bars->edge);
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget) const override
    {
        // A tool button of a bar under the mouse is one flat colour, its text in the other.
        if (control == CC_ToolButton && m_bars && widget && isBar(widget->parentWidget()) &&
            (option->state & State_MouseOver) && (option->state & State_Enabled)) {
            if (const auto *button = qstyleoption_cast<const QStyleOptionToolButton *>(option)) {
                painter->fillRect(option->rect, m_bars->hover);
                QStyleOptionToolButton flat = *button;
                flat.state &= ~(State_MouseOver | State_Raised | State_Sunken);
                flat.state |= State_AutoRaise;
                for (const QPalette::ColorRole role : {QPalette::ButtonText, QPalette::WindowText})
                    flat.palette.setColor(role, m_bars->hoverText);
                QProxyStyle::drawComplexControl(control, &flat, painter, widget);
                return;
            }
        }
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }

    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        if (metric == PM_ToolBarItemSpacing && m_bars && isBar(widget))
            return 2;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    QIcon standardIcon(StandardPixmap which, const QStyleOption *option, const QWidget *widget) const override
    {
        const QPalette palette = widget ? widget->palette() : QApplication::palette();
        const QColor ink = palette.color(QPalette::WindowText);
        switch (which) {
        case SP_ToolBarHorizontalExtensionButton:
            return actionIcon(QStringLiteral("extendRight"), ink, {});
        case SP_ToolBarVerticalExtensionButton:
            return actionIcon(QStringLiteral("extendDown"), ink, {});
        case SP_LineEditClearButton:
            return actionIcon(QStringLiteral("clearText"), palette.color(QPalette::Mid), {});
        default:
            return QProxyStyle::standardIcon(which, option, widget);
        }
    }

private:
    void colourBar(QWidget *bar) const
    {
        // The tool bar's panel is drawn above; the column gets a painter of its own, found by
        // name (it has no meta-object of its own to be cast to).
        if (!qobject_cast<QToolBar *>(bar)) {
            auto *painter =
                static_cast<BarPainter *>(bar->findChild<QObject *>(QLatin1String(kPainterName), Qt::FindDirectChildrenOnly));
            if (!painter && m_bars) {
                painter = new BarPainter(bar);
                painter->setObjectName(QLatin1String(kPainterName));
                bar->installEventFilter(painter);
            }
            if (painter)
                painter->colours = m_bars;
        }
        bar->update();
    }

    std::optional<BarColours> m_bars;
};

SkinStyle *skinStyle()
{
    static QPointer<QStyle> installed;
    if (!installed) {
        installed = new SkinStyle;
        QApplication::setStyle(installed);
    }
    return static_cast<SkinStyle *>(installed.data());
}

// Gives the sheet to the named components that are shown after it was applied: those of
// windows and pages built later.
class ShowWatch final : public QObject {
public:
    explicit ShowWatch(std::function<void(QWidget *)> shown) : m_shown(std::move(shown)) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType())
            m_shown(static_cast<QWidget *>(watched));
        return false;
    }

private:
    std::function<void(QWidget *)> m_shown;
};

} // namespace

void Skins::installStyle()
{
    // The style in place stays while it lives: replacing it would polish every widget again.
    (void)skinStyle();
}

Skins::~Skins()
{
    if (m_showWatch && qApp)
        qApp->removeEventFilter(m_showWatch.get());
}

Skins::Skins(std::filesystem::path folder) : m_folder(std::move(folder))
{
    std::error_code ec;
    for (std::filesystem::directory_iterator it(m_folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".skin")
            m_names << QString::fromStdString(it->path().stem().string());
    m_names.sort(Qt::CaseInsensitive);
}

QColor Skins::shifted(const QColor &colour, int hue, int saturation)
{
    if (hue == 0 && saturation == 0)
        return colour;
    int h = 0, s = 0, v = 0, a = 0;
    colour.getHsv(&h, &s, &v, &a);
    if (h >= 0)
        h = (h + hue) % 360;
    s = std::clamp(s * (100 + saturation) / 100, 0, 255);
    return QColor::fromHsv(h < 0 ? 0 : h, h < 0 ? 0 : s, v, a);
}

bool Skins::activate(const QString &name)
{
    if (!m_names.contains(name))
        return false;
    const QString before = m_active;
    m_active = name;
    if (!apply()) {
        m_active = before;
        return false;
    }
    return true;
}

void Skins::setHue(int degrees)
{
    m_hue = std::clamp(degrees, 0, 360);
    if (!m_active.isEmpty())
        apply();
}

void Skins::setSaturation(int amount)
{
    // Below -100 all colour is gone already; the value is kept as given.
    m_saturation = std::max(amount, -200);
    if (!m_active.isEmpty())
        apply();
}

bool Skins::apply()
{
    IniFile ini;
    if (!ini.load(m_folder / (m_active.toStdString() + ".skin")) || !ini.hasSection("Palette"))
        return false;
    // Setting the style, palette or sheet polishes every widget again, the costliest part of
    // start-up: what is already in place is left alone.
    installStyle();
    QPalette palette = QApplication::style()->standardPalette();
    for (const Role &r : kRoles) {
        const QColor c(QString::fromStdString(ini.value("Palette", r.key)));
        if (c.isValid())
            palette.setColor(r.role, shifted(c, m_hue, m_saturation));
    }
    // Disabled texts are drawn halfway between the text and its background.
    const auto mix = [](const QColor &a, const QColor &b) {
        return QColor((a.red() + b.red()) / 2, (a.green() + b.green()) / 2, (a.blue() + b.blue()) / 2);
    };
    palette.setColor(QPalette::Disabled, QPalette::WindowText,
                     mix(palette.color(QPalette::WindowText), palette.color(QPalette::Window)));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText,
                     mix(palette.color(QPalette::ButtonText), palette.color(QPalette::Button)));
    palette.setColor(QPalette::Disabled, QPalette::Text,
                     mix(palette.color(QPalette::Text), palette.color(QPalette::Base)));

    QString sheet;
    const std::string sheetName = ini.value("Skin", "StyleSheet");
    // Only a file of the skins folder itself: a skin cannot point outside it.
    if (!sheetName.empty() && sheetName.find('/') == std::string::npos && sheetName != ".." && sheetName != ".") {
        QFile file(QString::fromStdString((m_folder / sheetName).string()));
        if (file.size() <= kMaxSheetSize && file.open(QIODevice::ReadOnly))
            sheet = QString::fromUtf8(file.readAll());
    }
    if (m_hue != 0 || m_saturation != 0) {
        static const QRegularExpression hex(QStringLiteral("#[0-9a-fA-F]{6}\\b"));
        QString out;
        qsizetype last = 0;
        for (auto it = hex.globalMatch(sheet); it.hasNext();) {
            const auto m = it.next();
            out += sheet.mid(last, m.capturedStart() - last);
            out += shifted(QColor(m.captured()), m_hue, m_saturation).name();
            last = m.capturedEnd();
        }
        sheet = out + sheet.mid(last);
    }
    std::optional<BarColours> bars;
    if (ini.hasSection("Bars")) {
        const auto colour = [&](const char *key, const QColor &fallback) {
            const QColor c(QString::fromStdString(ini.value("Bars", key)));
            return c.isValid() ? shifted(c, m_hue, m_saturation) : fallback;
        };
        BarColours b;
        b.background = colour("Background", palette.color(QPalette::Window));
        b.edge = colour("Edge", palette.color(QPalette::Mid));
        b.hover = colour("Hover", palette.color(QPalette::Highlight));
        b.hoverText = colour("HoverText", palette.color(QPalette::HighlightedText));
        bars = b;
    }
    if (palette != QApplication::palette())
        QApplication::setPalette(palette);
    skinStyle()->setBars(bars);
    setSheet(sheet);
    return true;
}

QStringList Skins::namesInSheet(const QString &sheet)
{
    // Names stand in the selectors, before each rule's braces; comments and the declarations
    // (whose colours start with '#' too) are left out.
    static const QRegularExpression comment(QStringLiteral("/\\*.*?\\*/"),
                                            QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression id(QStringLiteral("#([A-Za-z_][A-Za-z0-9_-]*)"));
    QString text = sheet;
    text.remove(comment);
    QStringList names;
    qsizetype at = 0;
    while (at < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('{'), at);
        if (open < 0)
            break;
        for (auto it = id.globalMatch(QStringView(text).mid(at, open - at)); it.hasNext();) {
            const QString name = it.next().captured(1);
            if (!names.contains(name))
                names << name;
        }
        const qsizetype close = text.indexOf(QLatin1Char('}'), open);
        if (close < 0)
            break;
        at = close + 1;
    }
    return names;
}

void Skins::setSheet(const QString &sheet)
{
    if (sheet == m_sheet)
        return;
    // Given to the whole application, the sheet would take every widget of every window
    // through the style sheet machinery at each polish and paint (a sixth of start-up's
    // work) for the few components it names.
    m_sheet = sheet;
    m_targets = namesInSheet(sheet);
    const std::vector<QPointer<QWidget>> before = std::move(m_styled);
    m_styled.clear();
    for (QWidget *window : QApplication::topLevelWidgets())
        for (const QString &name : std::as_const(m_targets)) {
            if (window->objectName() == name)
                styleWidget(window);
            for (QWidget *w : window->findChildren<QWidget *>(name))
                styleWidget(w);
        }
    for (const QPointer<QWidget> &w : before)
        if (w && std::find(m_styled.begin(), m_styled.end(), w) == m_styled.end())
            w->setStyleSheet(QString());
    if (!m_showWatch && qApp) {
        m_showWatch = std::make_unique<ShowWatch>([this](QWidget *w) {
            if (!m_targets.isEmpty() && m_targets.contains(w->objectName()))
                styleWidget(w);
        });
        qApp->installEventFilter(m_showWatch.get());
    }
}

void Skins::styleWidget(QWidget *widget)
{
    if (widget->styleSheet() != m_sheet)
        widget->setStyleSheet(m_sheet);
    const QPointer<QWidget> p(widget);
    if (std::find(m_styled.begin(), m_styled.end(), p) == m_styled.end())
        m_styled.push_back(p);
}

} // namespace vellora
