// Work kept for the first frame runs at its paint or after the frame, once, in order.
#include "shell/first_paint.h"
#include "shell/qt_environment.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>

namespace vellora {
namespace {

// Checks when work queued with atFirstPaint and afterFirstPaint runs. LoggedWidget appends a word
// to a shared string as it paints, the queued lambdas append theirs, and so one string shows the
// order of them all.
class LoggedWidget final : public QWidget {
public:
    explicit LoggedWidget(std::string &log) : m_log(log) {}

protected:
    void paintEvent(QPaintEvent *) override { m_log += "paint "; }

private:
    std::string &m_log;
};

TEST(FirstPaint, WorkRunsOnceAtThePaintOrAfterTheFrameAheadFirst)
{
    QtEnvironment::app();
    std::string log;
    LoggedWidget window(log);
    window.resize(120, 80);
    afterFirstPaint(&window, [&] { log += "after "; });
    afterFirstPaint(&window, [&] { log += "ahead "; }, true);
    atFirstPaint(&window, [&] { log += "at "; });
    QApplication::processEvents();
    EXPECT_EQ(log, ""); // nothing before a paint
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Work for after the frame may need further turns of the event loop, so this waits up to 5
    // times 10 ms and stops early once it has run.
    for (int i = 0; i < 5 && log.find("after") == std::string::npos; ++i)
        QTest::qWait(10);
    EXPECT_EQ(log, "at paint ahead after ");
    log.clear();
    window.repaint();
    QApplication::processEvents();
    EXPECT_EQ(log, "paint "); // once only
}

TEST(FirstPaint, WorkForAWidgetGoneBeforeItsPaintNeverRuns)
{
    QtEnvironment::app();
    bool ran = false;
    {
        // The inner scope destroys the widget with both jobs pending; ran outlives it, so a late
        // call would still show.
        QWidget window;
        afterFirstPaint(&window, [&] { ran = true; });
        atFirstPaint(&window, [&] { ran = true; });
    }
    QApplication::processEvents();
    EXPECT_FALSE(ran);
}

} // namespace
} // namespace vellora
