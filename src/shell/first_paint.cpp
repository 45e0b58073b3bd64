#include "shell/first_paint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace vellora {

namespace {

enum class When { AtPaint, AfterFrame, AheadAfterFrame };

// Watches the widget for its first paint. Work for after the frame is posted as an event to
// this watcher: the event loop delivers it once the whole frame has been painted and flushed.
class FirstPaintWatch final : public QObject {
public:
    FirstPaintWatch(QWidget *widget, std::function<void()> work, When when)
        : QObject(widget), m_work(std::move(work)), m_when(when)
    {
        widget->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || m_painted)
            return false;
        m_painted = true;
        watched->removeEventFilter(this);
        if (m_when == When::AtPaint)
            run();
        else
            QCoreApplication::postEvent(this, new QEvent(kRun),
                                        m_when == When::AheadAfterFrame ? Qt::HighEventPriority
                                                                        : Qt::NormalEventPriority);
        return false;
    }

    bool event(QEvent *event) override
    {
        if (event->type() != kRun)
            return QObject::event(event);
        run();
        return true;
    }

private:
    void run()
    {
        const std::function<void()> work = std::move(m_work);
        m_work = nullptr;
        deleteLater();
        if (work)
            work();
    }

    static constexpr QEvent::Type kRun = QEvent::Type(QEvent::User + 417);
    std::function<void()> m_work;
    When m_when;
    bool m_painted = false;
};

} // namespace

void afterFirstPaint(QWidget *widget, std::function<void()> work, bool ahead)
{
    new FirstPaintWatch(widget, std::move(work), ahead ? When::AheadAfterFrame : When::AfterFrame);
}

void atFirstPaint(QWidget *widget, std::function<void()> work)
{
    new FirstPaintWatch(widget, std::move(work), When::AtPaint);
}

} // namespace vellora
