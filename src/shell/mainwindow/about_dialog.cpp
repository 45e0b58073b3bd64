#include "shell/mainwindow/about_dialog.h"

#include <QApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace vellora {

namespace {

// The splash's bar is painted at every phase of start-up, before the event loop runs: a flat
// bar in the skin's colours costs a fraction of the style's gradients and rounded frame, and
// as it paints every pixel, nothing beneath it is painted again.
class SplashBar final : public QProgressBar {
public:
    explicit SplashBar(QWidget *parent) : QProgressBar(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QRect r = rect();
        p.fillRect(r, palette().color(QPalette::Mid));
        const QRect inside = r.adjusted(1, 1, -1, -1);
        p.fillRect(inside, palette().color(QPalette::Base));
        const qint64 span = qint64(maximum()) - minimum();
        const qint64 done = std::clamp<qint64>(qint64(value()) - minimum(), 0, span);
        if (span > 0 && done > 0)
            p.fillRect(QRect(inside.topLeft(), QSize(int(inside.width() * done / span), inside.height())),
                       palette().color(QPalette::Highlight));
    }
};

// The program's name in large letters: the bold face of the window's font, drawn magnified.
// A font of its own size would cost a font engine of its own while the splash is up, and the
// bold face is the one the main window's headers use anyway.
class TitleLabel final : public QLabel {
public:
    TitleLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
    {
        QFont bold = font();
        bold.setBold(true);
        setFont(bold);
    }

    QSize sizeHint() const override
    {
        const QFontMetricsF m(font());
        return QSizeF(m.horizontalAdvance(text()) * kScale + 2, m.height() * kScale).toSize();
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setPen(palette().color(QPalette::WindowText));
        const QFontMetricsF m(font());
        p.translate(0, (height() - m.height() * kScale) / 2);
        p.scale(kScale, kScale);
        p.drawText(QPointF(0, m.ascent()), text());
    }

private:
    static constexpr double kScale = 2.4;
};

} // namespace

bool isWebLink(const QString &link)
{
    const QUrl url(link);
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
}

// Only web pages are opened from the links; a language file cannot point them elsewhere.
bool openWebLink(const QString &link)
{
    return isWebLink(link) && QDesktopServices::openUrl(QUrl(link));
}

AboutDialog::AboutDialog(QWidget *parent, Mode mode) : QDialog(parent)
{
    setObjectName(QStringLiteral("Tspls"));
    setWindowTitle(QStringLiteral("Vellora"));
    setAccessibleName(mode == Mode::About ? tr("About Vellora") : tr("Vellora is starting"));
    auto *layout = new QVBoxLayout(this);
    // Plain text in a large font: a rich-text label would lay out a whole text document at
    // every paint of the splash's bar.
    auto *title = new TitleLabel(QStringLiteral("Vellora"), this);
    title->setObjectName(QStringLiteral("lblTitle"));
    auto *version = new QLabel(QStringLiteral("3.91"), this);
    version->setObjectName(QStringLiteral("lblVersion"));
    version->setToolTip(tr("Version"));
    auto *date = new QLabel(QStringLiteral("07-04-2008"), this);
    date->setObjectName(QStringLiteral("lblDate"));
    date->setToolTip(tr("Release date"));
    auto *head = new QHBoxLayout;
    head->addWidget(title, 1);
    head->addWidget(version);
    head->addWidget(date);
    layout->addLayout(head);
    auto *subtitle = new QLabel(tr("Business cards, designed and printed"), this);
    subtitle->setObjectName(QStringLiteral("lblSubtitle"));
    layout->addWidget(subtitle);
    if (mode == Mode::Splash) {
        setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        // Closing the main window while the bar is still finishing ends the program.
        setAttribute(Qt::WA_QuitOnClose, false);
        m_progress = new SplashBar(this);
        m_progress->setObjectName(QStringLiteral("pgb1"));
        m_progress->setAccessibleName(tr("Start-up progress"));
        m_progress->setRange(0, 150);
        m_progress->setValue(0);
        m_progress->setTextVisible(false);
        layout->addWidget(m_progress);
        m_finish = new QTimer(this);
        m_finish->setInterval(30);
        connect(m_finish, &QTimer::timeout, this, &AboutDialog::finishStep);
        resize(452, 89);
    } else {
        // The web links appear only when the build names the project's site: a link to an
        // address nobody serves would only lead the user astray.
        const QString site = QStringLiteral(VELLORA_WEBSITE);
        if (!site.isEmpty()) {
            const QString base = site.endsWith(QLatin1Char('/')) ? site : site + QLatin1Char('/');
            const struct {
                const char *name;
                QString caption;
                QString link;
            } links[] = {
                {"lblTemplates", tr("Templates"), base + QStringLiteral("templates")},
                {"lblUpdates", tr("Check for updates"), base + QStringLiteral("updates")},
                {"lblOfficial", tr("Official site"), base},
            };
            for (const auto &l : links) {
                auto *label = new QLabel(
                    QStringLiteral("<a href=\"%1\">%2</a>").arg(l.link.toHtmlEscaped(), l.caption.toHtmlEscaped()),
                    this);
                label->setObjectName(QString::fromLatin1(l.name));
                label->setToolTip(l.link);
                label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
                connect(label, &QLabel::linkActivated, this, [](const QString &link) { (void)openWebLink(link); });
                layout->addWidget(label);
            }
        }
        auto *ok = new QPushButton(tr("Ok"), this);
        ok->setObjectName(QStringLiteral("btnOk"));
        ok->setDefault(true);
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        layout->addWidget(ok, 0, Qt::AlignRight);
        resize(452, 383);
    }
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void AboutDialog::showAtStart()
{
    show();
    // The window system maps the window in its own time; without this short wait the
    // phases would paint a splash that is not on screen yet. The exposure paints it. User
    // input waits for the event loop.
    QElapsedTimer waited;
    waited.start();
    do
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers, 10);
    while (windowHandle() && !windowHandle()->isExposed() && waited.elapsed() < 200);
}

void AboutDialog::setProgress(int value)
{
    if (!m_progress)
        return;
    // Painted here and now, as the bar repaints itself when its value shows a change:
    // start-up does not return to the event loop between phases.
    m_progress->setValue(value);
    if (value >= 100 && value < 150 && !m_finish->isActive())
        m_finish->start();
}

int AboutDialog::progress() const { return m_progress ? m_progress->value() : -1; }

void AboutDialog::finishStep()
{
    if (!m_progress) {
        m_finish->stop();
        return;
    }
    if (const int value = m_progress->value(); value >= 100 && value < 150)
        m_progress->setValue(value + 1);
    if (m_progress->value() >= 150) {
        m_finish->stop();
        delete m_progress;
        m_progress = nullptr;
        close();
    }
}

WelcomeDialog::WelcomeDialog(const QString &title, const QString &designText, const QString &backText, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("Twelcome"));
    setWindowTitle(title);
    setAccessibleName(tr("Welcome"));
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    auto *layout = new QVBoxLayout(this);
    auto *text = new QLabel(tr("What would you like to do?"), this);
    text->setObjectName(QStringLiteral("lblWelcome"));
    layout->addWidget(text);
    auto *design = new QPushButton(designText, this);
    design->setObjectName(QStringLiteral("btnDesign"));
    design->setToolTip(tr("Design a card step by step, starting from a template"));
    auto *back = new QPushButton(backText, this);
    back->setObjectName(QStringLiteral("btnBack"));
    back->setToolTip(tr("Close this window and go on editing"));
    layout->addWidget(design);
    layout->addWidget(back);
    connect(design, &QPushButton::clicked, this, [this] {
        m_design = true;
        accept();
    });
    connect(back, &QPushButton::clicked, this, &QDialog::reject);
}

} // namespace vellora
