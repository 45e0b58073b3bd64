#include "edit/view_renderer.h"

#include "edit/edit_controller.h"
#include "model/document.h"
#include "model/page.h"
#include "model/shape.h"

#include <algorithm>

#include <cstring>

namespace vellora {

ViewRenderer::ViewRenderer(Document &document, EditController &controller) : m_doc(document), m_controller(controller)
{
    // A change of one shape redraws only the area it covered and covers now.
    m_connections.push_back(m_doc.onInvalidate.connectScoped([this](const PixelRect &r) { addDirty(r); }));
    m_connections.push_back(m_doc.onShapeChanged.connectScoped([this](Shape *shape) {
        if (!shape)
            shape = m_doc.soleChangedShape();
        if (shape)
            addDirty(shape->screenRect());
        else
            m_pageStale = true;
    }));
    m_connections.push_back(m_doc.onDocumentChanged.connectScoped([this] { m_pageStale = true; }));
    m_connections.push_back(m_doc.onShapeListChanged.connectScoped([this] { m_pageStale = true; }));
    m_connections.push_back(m_doc.onPageChanged.connectScoped([this](Page &) { m_pageStale = true; }));
}

ViewRenderer::ViewKey ViewRenderer::currentKey() const
{
    const ViewState &v = m_doc.view();
    return {v.scrollX(),       v.scrollY(), v.screenDpm(), v.clientWidth(), v.clientHeight(), m_doc.currentPageIndex(),
            m_doc.isReadOnly()};
}

const Bitmap32 &ViewRenderer::render()
{
    const ViewKey key = currentKey();
    PixelRect changed; // page pixels drawn again for this frame
    bool wholeFrame = false;
    if (!(key == m_key) || m_pageStale || m_page.isEmpty()) {
        m_key = key;
        m_page = m_doc.paintPage({0, 0, key.width, key.height}, false);
        // Caches made while drawing announce themselves; that is no reason to draw again.
        m_pageStale = false;
        m_dirty = {};
        wholeFrame = true;
    } else if (const PixelRect area = m_dirty.intersected({0, 0, m_page.width(), m_page.height()}); !area.isEmpty()) {
        const Bitmap32 part = m_doc.paintPage(area, false);
        m_dirty = {};
        for (int y = 0; y < area.height(); ++y)
            std::memcpy(m_page.scanLine(area.top + y) + area.left, part.scanLine(y), std::size_t(area.width()) * 4);
        changed = area;
    }
    // With nothing to draw over the page (nothing selected or edited, no frame, no drag) the
    // page is the frame: no copy of the window's pixels, and none of its memory touched for
    // a first frame. The kept frame no longer follows the page then.
    const bool dragging = m_controller.state() == EditState::Dragging;
    const PixelRect overlayNow = dragging ? PixelRect{} : overlayBounds();
    if (!dragging && overlayNow.isEmpty()) {
        m_lastOverlay = {};
        m_overlayKnown = false;
        return m_page;
    }
    if (m_frame.width() != m_page.width() || m_frame.height() != m_page.height()) {
        m_frame.setSizeUncleared(m_page.width(), m_page.height());
        wholeFrame = true;
    }
    // Outside a drag the overlay stays inside the selected shapes' areas with their handles
    // and the frame being drawn: the frame is restored there and where the page changed.
    // A drag's live outline goes anywhere, so its frames (and the one after) copy it all.
    if (wholeFrame || dragging || !m_overlayKnown) {
        if (!m_page.isEmpty())
            std::memcpy(m_frame.bits(), m_page.bits(), std::size_t(m_page.width()) * std::size_t(m_page.height()) * 4);
    } else {
        for (const PixelRect &r : {m_lastOverlay, overlayNow, changed}) {
            const PixelRect area = r.intersected({0, 0, m_page.width(), m_page.height()});
            for (int y = area.top; y < area.bottom; ++y)
                std::memcpy(m_frame.scanLine(y) + area.left, m_page.scanLine(y) + area.left,
                            std::size_t(area.width()) * 4);
        }
    }
    m_controller.overlay(m_frame);
    m_lastOverlay = overlayNow;
    m_overlayKnown = !dragging;
    return m_frame;
}

PixelRect ViewRenderer::overlayBounds() const
{
    PixelRect r = m_controller.frameRect();
    const auto add = [&r](const PixelRect &s) {
        if (s.isEmpty())
            return;
        r = r.isEmpty() ? s
                        : PixelRect{std::min(r.left, s.left), std::min(r.top, s.top), std::max(r.right, s.right),
                                    std::max(r.bottom, s.bottom)};
    };
    if (Page *page = m_doc.currentPage(); page && page->isLoaded())
        for (int i = 0; i < page->childCount(); ++i)
            if (Shape *c = page->child(i); c->isSelected())
                add(c->screenRect());
    if (Shape *e = m_doc.editedShape())
        add(e->screenRect());
    // Lines and handles are drawn around their points.
    constexpr int kMargin = 3;
    return r.isEmpty() ? r : PixelRect{r.left - kMargin, r.top - kMargin, r.right + kMargin, r.bottom + kMargin};
}

void ViewRenderer::addDirty(const PixelRect &rect)
{
    if (rect.isEmpty())
        return;
    if (m_dirty.isEmpty()) {
        m_dirty = rect;
        return;
    }
    m_dirty = {std::min(m_dirty.left, rect.left), std::min(m_dirty.top, rect.top), std::max(m_dirty.right, rect.right),
               std::max(m_dirty.bottom, rect.bottom)};
}

} // namespace vellora
