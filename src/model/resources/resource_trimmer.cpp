/*
 * Keeps the resource list in order of use and releases what lies beyond the limits, either on
 * request or from a worker thread. The worker wakes at each poll interval and trims only when both
 * enough time has passed and enough touches have been counted. Two mutexes are involved:
 * m_wakeMutex covers the stop flag and the sleep, m_mutex the list and the trim itself. The worker
 * lets go of the first before it takes the second.
 */
#include "model/resources/resource_trimmer.h"

#include "model/resources/resource.h"

#include <cstdlib>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vellora {

ResourceTrimmer::ResourceTrimmer() : ResourceTrimmer(Settings{}) {}

ResourceTrimmer::ResourceTrimmer(Settings settings) : m_settings(settings) {}

ResourceTrimmer::~ResourceTrimmer() { stop(); }

namespace {

// Lets the exit handler reach the trimmer without calling global().
ResourceTrimmer *g_trimmer = nullptr;

void stopGlobalTrimmer()
{
    if (g_trimmer)
        g_trimmer->stop();
}

// Below normal priority: trimming must never compete with drawing. Lowering one's own
// niceness is always allowed; failure just leaves the thread at normal priority.
void lowerThisThreadsPriority()
{
    const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
    (void)::setpriority(PRIO_PROCESS, tid, 10);
}

} // namespace

ResourceTrimmer &ResourceTrimmer::global()
{
    // Never freed: resources in static objects may unregister after exit handlers ran.
    static ResourceTrimmer *trimmer = [] {
        auto *created = new ResourceTrimmer;
        g_trimmer = created;
        created->start();
        std::atexit(stopGlobalTrimmer);
        return created;
    }();
    return *trimmer;
}

void ResourceTrimmer::start()
{
    if (m_thread.joinable())
        return;
    {
        std::lock_guard wake(m_wakeMutex);
        // A stopped trimmer can be started again, so the flag left by stop() has to be reset
        // before the new thread reads it.
        m_terminate = false;
    }
    m_thread = std::thread([this] { run(); });
}

void ResourceTrimmer::stop()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard wake(m_wakeMutex);
        // Set under the mutex so the worker cannot test the flag, miss the change and then sleep
        // through the notification.
        m_terminate = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void ResourceTrimmer::run()
{
    lowerThisThreadsPriority();
    auto lastTrim = std::chrono::steady_clock::now();
    std::unique_lock wake(m_wakeMutex);
    while (!m_terminate) {
        m_wake.wait_for(wake, m_settings.pollInterval, [this] { return m_terminate; });
        if (m_terminate)
            break;
        const auto now = std::chrono::steady_clock::now();
        // With the default settings a trim needs more than 2000 ms since the last one and at least
        // 21 touches; exactly 2000 ms or 20 touches means another round of waiting.
        if (now - lastTrim <= m_settings.minInterval ||
            m_touches.load(std::memory_order_relaxed) < m_settings.minTouches)
            continue;
        wake.unlock();
        {
            std::lock_guard lock(m_mutex);
            trim(true);
            // Reset while m_mutex is still held. touch() also counts under that lock, so no use
            // slips in between the trim and the reset.
            m_touches.store(0, std::memory_order_relaxed);
        }
        lastTrim = std::chrono::steady_clock::now();
        m_workerTrims.fetch_add(1, std::memory_order_release);
        wake.lock();
    }
}

void ResourceTrimmer::trimNow()
{
    std::lock_guard lock(m_mutex);
    trim(false);
}

void ResourceTrimmer::workerTrim()
{
    std::lock_guard lock(m_mutex);
    trim(true);
}

void ResourceTrimmer::trim(bool workerOnly)
{
    if (m_resources.size() <= m_settings.keepCount)
        return;
    std::uint64_t sum = 0;
    std::size_t index = 0;
    for (Resource *resource : m_resources) {
        // The sum is tested before a weight is added, so one kept resource may cross the budget.
        // With a budget of 100 and weights of 60 each, the first two stay (0, then 60) and the
        // third is released at 120.
        if (sum > m_settings.memoryBudget || index >= m_settings.keepCount) {
            try {
                resource->trimRelease(workerOnly);
            } catch (const std::exception &) {
                // A picture that cannot be encoded now stays decoded; the trim goes on.
            }
        } else {
            sum += resource->trimWeight();
        }
        ++index;
    }
}

std::size_t ResourceTrimmer::resourceCount() const
{
    std::lock_guard lock(m_mutex);
    return m_resources.size();
}

std::vector<const Resource *> ResourceTrimmer::order() const
{
    std::lock_guard lock(m_mutex);
    return {m_resources.begin(), m_resources.end()};
}

ResourceTrimmer::Position ResourceTrimmer::add(Resource &resource)
{
    std::lock_guard lock(m_mutex);
    m_resources.push_front(&resource);
    // A list iterator stays valid while other entries come, go or move, so it can serve later for
    // touch() and remove().
    return m_resources.begin();
}

void ResourceTrimmer::remove(Position position)
{
    std::lock_guard lock(m_mutex);
    m_resources.erase(position);
}

void ResourceTrimmer::touch(Position position)
{
    // The caller, a resource operation, holds the lock already.
    if (position == m_resources.begin())
        return;
    // Relinks the node in place, so the position remains valid. Using the front resource again
    // returns earlier and is not counted.
    m_resources.splice(m_resources.begin(), m_resources, position);
    m_touches.fetch_add(1, std::memory_order_relaxed);
}

} // namespace vellora
