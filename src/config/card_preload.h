#pragma once

#include "config/page_setup.h"
#include "model/value_types.h"

#include <condition_variable>
#include <exception>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

namespace vellora {

// The card the editor was started on, read while the window is being built. A second thread
// reads the font configuration first (the toolkit waits for it rather than reading it a
// second time beside it), then the file, then draws the cached rasters the card's first view
// will show. The document is that thread's alone until take() hands it over.
class CardPreload {
public:
    // `renderDpm`: the resolution the editor renders shapes at on screen. `onThreadStart`, if
    // any, runs first on the second thread.
    CardPreload(std::filesystem::path file, float renderDpm, std::function<void()> onThreadStart = {});
    // Waits for the thread; a card not taken is dropped.
    ~CardPreload();
    CardPreload(const CardPreload &) = delete;
    CardPreload &operator=(const CardPreload &) = delete;

    // Whether take() would hand over this file's card.
    bool holds(const std::filesystem::path &file) const { return !m_taken && file == m_file; }
    // Returns once the font configuration has been read, or could not be.
    void awaitFontConfiguration();

    struct Card {
        CardDocument card;
        // The request the cached rasters of the current page were made for; a view asking
        // for another kind frees them.
        RenderInfo prepared;
    };
    // Waits for the thread and hands the card over, or throws what reading it threw. Once:
    // a second call throws std::logic_error. Without a second thread, the file is read here.
    [[nodiscard]] Card take();

private:
    void run();
    // The card with the rasters of its first view made.
    Card read() const;

    std::filesystem::path m_file;
    float m_renderDpm;
    std::function<void()> m_onThreadStart;
    std::mutex m_mutex;
    std::condition_variable m_fontsRead;
    bool m_fontsDone = false;
    bool m_taken = false;
    Card m_card;
    std::exception_ptr m_error;
    std::thread m_thread;
};

} // namespace vellora
