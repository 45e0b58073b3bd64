#pragma once

#include "base/signal.h"
#include "gfx/bitmap32.h"
#include "gfx/pixel_rect.h"

#include <cstdint>
#include <vector>

namespace vellora {

class Document;
class EditController;

// Composes what a document view shows: the page as the document renders it, kept between
// frames until something on it changes, with the editing overlay (handles, live outlines,
// rubber band) drawn fresh over a copy of it every frame. A drag step therefore costs a copy
// of the window's pixels and the outline, never a new rendering of shapes that look the same.
class ViewRenderer {
public:
    ViewRenderer(Document &document, EditController &controller);
    ViewRenderer(const ViewRenderer &) = delete;
    ViewRenderer &operator=(const ViewRenderer &) = delete;

    // The frame for the view's client size (ViewState::clientWidth/Height); its pixels live
    // until the next call. The shell hands them to the toolkit without copying.
    const Bitmap32 &render();
    // Forces the page to be drawn again at the next frame.
    void invalidatePage() { m_pageStale = true; }
    bool isPageStale() const { return m_pageStale; }

private:
    struct ViewKey {
        float scrollX = -1, scrollY = -1, dpm = 0;
        int width = 0, height = 0, page = -2;
        bool readOnly = false;
        friend bool operator==(const ViewKey &, const ViewKey &) = default;
    };
    ViewKey currentKey() const;
    void addDirty(const PixelRect &rect);
    // Where the editing overlay may draw outside a drag (window pixels, empty for none).
    PixelRect overlayBounds() const;

    Document &m_doc;
    EditController &m_controller;
    Bitmap32 m_page, m_frame;
    ViewKey m_key;
    bool m_pageStale = true;
    PixelRect m_dirty;       // window pixels to draw again at the next frame
    PixelRect m_lastOverlay; // where the last frame's overlay may have drawn
    bool m_overlayKnown = false;
    std::vector<ScopedConnection> m_connections;
};

} // namespace vellora
