#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

namespace vellora {

class Resource;

// Keeps memory bounded: lists resources newest-used first and, from one low-priority
// worker thread, releases the decoded pictures of all but the most recently used ones.
// Its re-entrant lock guards the list and every resource operation; the document holds
// it around whole loads and saves so no trim runs in between. The worker only drops
// what can be had again without encoding or writing: decoding, encoding and container
// access stay on the threads that own the documents.
class ResourceTrimmer {
public:
    struct Settings {
        std::chrono::milliseconds pollInterval{10};
        std::chrono::milliseconds minInterval{2000}; // a trim waits this long after the last
        unsigned minTouches = 21;                    // ... and for this many uses since
        std::size_t keepCount = 10;                  // resources kept decoded at most
        std::uint64_t memoryBudget = 104857600;      // bytes the kept ones may hold
    };
    using Position = std::list<Resource *>::iterator;

    ResourceTrimmer();
    explicit ResourceTrimmer(Settings settings);
    // Stops the worker. Every resource listed here must be gone by then.
    ~ResourceTrimmer();
    ResourceTrimmer(const ResourceTrimmer &) = delete;
    ResourceTrimmer &operator=(const ResourceTrimmer &) = delete;

    // The process-wide trimmer, its worker started on first use and stopped at exit.
    static ResourceTrimmer &global();

    // The lock shared with whole loads and saves (BasicLockable, re-entrant).
    std::recursive_mutex &mutex() { return m_mutex; }
    void lock() { m_mutex.lock(); }
    void unlock() { m_mutex.unlock(); }

    void start();
    // Never call while holding the lock: the worker may be waiting for it.
    void stop();
    bool isRunning() const { return m_thread.joinable(); }

    // One trim on the calling thread, as between the pages of a save: may encode and
    // write the dirty resources it releases.
    void trimNow();
    // One trim as the worker runs it, on the calling thread: releases only resources
    // that need no encoding or writing.
    void workerTrim();

    const Settings &settings() const { return m_settings; }
    std::size_t resourceCount() const;
    unsigned touchCount() const { return m_touches.load(std::memory_order_relaxed); }
    // Trims the worker has run.
    std::uint64_t workerTrims() const { return m_workerTrims.load(std::memory_order_acquire); }
    // The listed resources, most recently used first.
    std::vector<const Resource *> order() const;

private:
    friend class Resource;

    Position add(Resource &resource);
    void remove(Position position);
    void touch(Position position); // with the lock held
    void run();
    void trim(bool workerOnly);

    const Settings m_settings;
    mutable std::recursive_mutex m_mutex;
    std::list<Resource *> m_resources; // guarded by m_mutex
    std::atomic<unsigned> m_touches{0};
    std::atomic<std::uint64_t> m_workerTrims{0};

    std::mutex m_wakeMutex;
    std::condition_variable m_wake;
    bool m_terminate = false; // guarded by m_wakeMutex
    std::thread m_thread;
};

} // namespace vellora
