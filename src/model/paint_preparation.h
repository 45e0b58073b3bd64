#pragma once

#include "model/value_types.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vellora {

class Shape;

// Runs the shapes' preparations for one drawing of a page (Shape::preparePaint: decoding a
// picture at the size the output needs) on a second thread while the page is painted on
// this one. Painting a shape first waits for its preparation, or does it here when the
// helper has not begun it yet; the helper takes the shapes from the top of the page down,
// the painter meets them from the bottom up. While it lives, Shape::drawTo on the thread
// that made it finds it through current().
class PaintPreparation {
public:
    PaintPreparation(Shape &root, const RenderInfo &info);
    // Waits for the preparation under way, if any; the rest is left undone.
    ~PaintPreparation();
    PaintPreparation(const PaintPreparation &) = delete;
    PaintPreparation &operator=(const PaintPreparation &) = delete;

    // The preparation of the painting thread, or nullptr.
    [[nodiscard]] static PaintPreparation *current();

    // When this returns, the shape's preparation (if it has one) is done.
    void awaitFor(const Shape &shape);
    [[nodiscard]] std::size_t jobCount() const { return m_jobs.size(); }

private:
    enum State : int { kPending, kRunning, kDone };
    struct Job {
        const Shape *shape;
        std::function<void()> work;
        std::atomic<int> state{kPending};
    };

    void collect(Shape &shape, const RenderInfo &info);
    bool claim(Job &job);
    void run(Job &job);
    void helper();

    std::vector<std::unique_ptr<Job>> m_jobs; // in painting order
    std::mutex m_mutex;
    std::condition_variable m_finished;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    PaintPreparation *m_outer = nullptr;
};

} // namespace vellora
