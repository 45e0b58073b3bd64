// The splash on the offscreen platform, driven by a real main window's start-up, and the
// About view it doubles as.
#include "shell/document_view.h"
#include "shell/mainwindow/about_dialog.h"
#include "shell/mainwindow/main_window.h"
#include "shell/qt_environment.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

#include <QAction>
#include <QEvent>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

namespace vellora {
namespace {

// Calls `probe` with every paint the watched widget receives.
class PaintProbe final : public QObject {
public:
    // The filter sees an event before the widget handles it, so the probe runs just ahead of the
    // drawing. The probe has no parent; a local one drops out of the widget's filters when it goes
    // out of scope.
    explicit PaintProbe(QWidget *watched, std::function<void()> probe) : m_probe(std::move(probe))
    {
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            m_probe();
        // False passes the event on. True would swallow the paint, and the widget would not draw.
        return false;
    }

private:
    std::function<void()> m_probe;
};

// Members are set up in this order: the folder first, then the two variables that point into it.
struct SplashFixture : ::testing::Test {
    test::TempDir dir;
    test::ScopedEnv config{"XDG_CONFIG_HOME", (dir.path() / "config").string()};
    test::ScopedEnv home{"HOME", dir.path().string()};

    // The constructor body runs after the members, so the variables are already redirected when
    // the application is asked for.
    SplashFixture() { application(); }

    MainWindow::Options options() const
    {
        MainWindow::Options o;
        o.programFolder = VELLORA_RESOURCES_DIR;
        o.documentsFolder = dir.path() / "Documents";
        return o;
    }
};

TEST_F(SplashFixture, TheBarFollowsStartUpAndTheTimerFinishesItOverTheShownWindow)
{
    AboutDialog splash(nullptr, AboutDialog::Mode::Splash);
    // The QPointer turns null when the bar is destroyed, so the end of the test can check for that
    // without touching a dead object.
    QPointer<QProgressBar> bar = splash.findChild<QProgressBar *>(QStringLiteral("pgb1"));
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->maximum(), 150);
    EXPECT_EQ(splash.progress(), 0);
    EXPECT_EQ(splash.size(), QSize(452, 89));
    splash.showAtStart();
    ASSERT_TRUE(splash.isVisible());

    std::vector<int> painted;
    PaintProbe barProbe(bar, [&] { painted.push_back(bar->value()); });
    std::vector<int> reported;
    MainWindow::Options o = options();
    o.onProgress = [&](int value) {
        reported.push_back(value);
        splash.setProgress(value);
    };
    MainWindow window(o);
    EXPECT_EQ(reported, (std::vector<int>{0, 20, 40, 60, 80, 100}));
    // Every phase reached the screen as it ended, though no event ran in between.
    for (int value : {20, 40, 60, 80, 100})
        EXPECT_NE(std::find(painted.begin(), painted.end(), value), painted.end()) << value;
    // The timer waits for the event loop.
    EXPECT_EQ(splash.progress(), 100);

    std::vector<int> finished;
    // Connected only after start-up, so the list holds the timer's steps and none of the phases.
    QObject::connect(bar, &QProgressBar::valueChanged, [&](int value) { finished.push_back(value); });
    // -2 stands for "not painted yet". It cannot be -1, which progress() gives once the bar is
    // gone.
    int atFirstPaint = -2;
    PaintProbe viewProbe(window.view()->viewport(), [&] {
        if (atFirstPaint == -2)
            atFirstPaint = splash.progress();
    });
    window.show();
    splash.raise();
    // qWaitFor runs the event loop, which lets both the timer and the window's paints happen; it
    // gives up after ten seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !splash.isVisible(); }, 10000));
    // The main window painted while the splash was still finishing, not after it.
    EXPECT_GE(atFirstPaint, 100);
    EXPECT_LT(atFirstPaint, 150);
    // From 100 to the maximum of 150 in steps of one makes 50 signals, the first 101 and the last
    // 150.
    ASSERT_EQ(finished.size(), 50u);
    for (std::size_t i = 0; i < finished.size(); ++i)
        EXPECT_EQ(finished[i], 101 + int(i));
    // The bar is gone with the splash; the main window stays.
    EXPECT_TRUE(bar.isNull());
    EXPECT_EQ(splash.progress(), -1);
    EXPECT_TRUE(window.isVisible());
}

TEST_F(SplashFixture, TheBarBelowHundredWaitsForStartUp)
{
    AboutDialog splash(nullptr, AboutDialog::Mode::Splash);
    splash.showAtStart();
    splash.setProgress(60);
    // The event loop runs during this wait, so a timer that moved the bar on from 60 would show.
    QTest::qWait(150);
    EXPECT_EQ(splash.progress(), 60);
    EXPECT_TRUE(splash.isVisible());
}

TEST_F(SplashFixture, TheAboutViewIsModalCentredAndHasNoBar)
{
    MainWindow window(options());
    window.show();
    bool seen = false;
    // Queued before the trigger, because trigger() does not return while the dialog is open. The
    // lambda runs inside the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        auto *about = qobject_cast<AboutDialog *>(QApplication::activeModalWidget());
        ASSERT_TRUE(about);
        seen = true;
        EXPECT_EQ(about->objectName(), QStringLiteral("Tspls"));
        EXPECT_TRUE(about->isModal());
        EXPECT_EQ(about->height(), 383);
        EXPECT_EQ(about->findChild<QProgressBar *>(), nullptr);
        EXPECT_EQ(about->progress(), -1);
        const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
        // The distance is |dx| + |dy|: an offset of 5 and 3 passes, 5 and 4 does not.
        EXPECT_LE((about->geometry().center() - centre).manhattanLength(), 8);
        EXPECT_NE(about->findChild<QWidget *>(QStringLiteral("btnOk")), nullptr);
        // Closing the dialog ends its loop, and trigger() below returns.
        about->accept();
    });
    window.action("acAbout")->trigger();
    EXPECT_TRUE(seen);
}

} // namespace
} // namespace vellora
