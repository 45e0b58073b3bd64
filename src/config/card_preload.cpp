/*
 * Loads a card and draws its first rasters on a second thread while the owner carries on, then
 * hands both over once. run() announces the end of the font step through a mutex and a condition
 * variable, but the card and the error pass without a lock, because take() joins the thread before
 * it touches them. When no thread could be started, take() does the reading on the caller's
 * thread.
 */
#include "config/card_preload.h"

#include "fonts/font_warmup.h"
#include "model/document.h"
#include "model/page.h"

#include <stdexcept>
#include <system_error>
#include <utility>

namespace vellora {

CardPreload::CardPreload(std::filesystem::path file, float renderDpm, std::function<void()> onThreadStart)
    : m_file(std::move(file)), m_renderDpm(renderDpm), m_onThreadStart(std::move(onThreadStart))
{
    try {
        m_thread = std::thread([this] { run(); });
    } catch (const std::system_error &) {
        // No thread to spare: take() reads the card, and the toolkit the configuration.
        m_fontsDone = true;
    }
}

CardPreload::~CardPreload()
{
    if (m_thread.joinable())
        m_thread.join();
}

void CardPreload::awaitFontConfiguration()
{
    std::unique_lock lock(m_mutex);
    // The flag is tested before sleeping, so a caller that arrives after the notification returns
    // at once.
    m_fontsRead.wait(lock, [this] { return m_fontsDone; });
}

void CardPreload::run()
{
    if (m_onThreadStart)
        m_onThreadStart();
    (void)readFontConfiguration();
    {
        const std::lock_guard lock(m_mutex);
        m_fontsDone = true;
    }
    m_fontsRead.notify_all();
    try {
        m_card = read();
    } catch (...) {
        m_error = std::current_exception();
    }
}

CardPreload::Card CardPreload::read() const
{
    Card card;
    // A load failure leaves this function and reaches the caller of take(); only trouble with the
    // rasters is caught below.
    card.card = loadCardDocument(m_file);
    Document &document = *card.card.document;
    document.setRenderDpm(m_renderDpm);
    try {
        card.prepared = document.prepareScreenCaches();
    } catch (...) {
        // The view meets the same trouble when it paints, and shows it there.
        if (Page *page = document.currentPage())
            page->freeCaches();
        card.prepared = document.screenRenderInfo();
    }
    return card;
}

CardPreload::Card CardPreload::take()
{
    if (m_taken)
        throw std::logic_error("The card was taken already");
    // Set before the join and the read, so a failed attempt uses up the one call too.
    m_taken = true;
    if (!m_thread.joinable())
        return read();
    m_thread.join();
    if (m_error)
        std::rethrow_exception(std::exchange(m_error, nullptr));
    return std::move(m_card);
}

} // namespace vellora
