/*
 * Gathers the preparation work of visible shapes into a job list, then lets a helper thread and
 * the painting thread compete for it. A job moves from pending to running by an atomic exchange,
 * so just one thread runs it. The list is complete before the helper starts and keeps its entries
 * afterwards, so both threads walk it without a lock. Instances may nest on a thread: each
 * remembers the one before it and puts it back when destroyed.
 */
#include "model/paint_preparation.h"

#include "model/shape.h"

#include <system_error>

namespace vellora {

namespace {

thread_local PaintPreparation *t_current = nullptr;

} // namespace

PaintPreparation::PaintPreparation(Shape &root, const RenderInfo &info)
{
    collect(root, info);
    if (!m_jobs.empty()) {
        try {
            m_thread = std::thread([this] { helper(); });
        } catch (const std::system_error &) {
            // No thread to spare: the painter runs every job as it meets the shape.
        }
    }
    m_outer = t_current;
    t_current = this;
}

PaintPreparation::~PaintPreparation()
{
    // The helper looks at this flag between jobs, so the join waits for at most the job it is
    // running. The join must come before the members the helper uses are destroyed.
    m_stop.store(true, std::memory_order_release);
    if (m_thread.joinable())
        m_thread.join();
    t_current = m_outer;
}

PaintPreparation *PaintPreparation::current() { return t_current; }

void PaintPreparation::collect(Shape &shape, const RenderInfo &info)
{
    // Leaving here skips the children of a hidden shape too.
    if (!shape.isVisible())
        return;
    if (std::function<void()> work = shape.preparePaint(info)) {
        auto job = std::make_unique<Job>();
        job->shape = &shape;
        job->work = std::move(work);
        m_jobs.push_back(std::move(job));
    }
    for (int i = 0; i < shape.childCount(); ++i)
        collect(*shape.child(i), info);
}

bool PaintPreparation::claim(Job &job)
{
    int expected = kPending;
    return job.state.compare_exchange_strong(expected, kRunning, std::memory_order_acq_rel);
}

void PaintPreparation::run(Job &job)
{
    // A preparation that fails leaves the work to paint(), which reports it as it would.
    try {
        job.work();
    } catch (...) {
    }
    // Releases what the closure captured before the job is seen as done.
    job.work = nullptr;
    {
        // Setting the state under the mutex keeps it from changing between a waiter's test and its
        // sleep, where the notification would be lost.
        const std::lock_guard lock(m_mutex);
        job.state.store(kDone, std::memory_order_release);
    }
    m_finished.notify_all();
}

void PaintPreparation::helper()
{
    for (auto it = m_jobs.rbegin(); it != m_jobs.rend() && !m_stop.load(std::memory_order_acquire); ++it)
        if (claim(**it))
            run(**it);
}

void PaintPreparation::awaitFor(const Shape &shape)
{
    // A shape without a job falls through the loop and returns at once.
    for (const auto &job : m_jobs) {
        if (job->shape != &shape)
            continue;
        if (claim(*job)) {
            run(*job);
            return;
        }
        std::unique_lock lock(m_mutex);
        m_finished.wait(lock, [&] { return job->state.load(std::memory_order_acquire) == kDone; });
        return;
    }
}

} // namespace vellora
