#pragma once

#include "base/geometry.h"
#include "base/signal.h"
#include "model/value_types.h"

namespace vellora {

class Shape;

// How a document is seen: the screen scale (zoom), the scroll position and the window
// it gives, the client size, the virtual area, the view style, and where the page sits
// on screen. Never part of the model: viewing changes nothing of the page, in particular
// not its own DocLeft/DocTop. Document points are those of the page's parent frame
// (what Shape::localToDoc gives), so the page's filed position is taken off before the
// page is placed at its origin on screen.
//
// The document owns one (Document::view()) and tells it which page is shown; the
// shell's view and the mouse-editing controller work on it directly.
class ViewState {
public:
    ViewState() = default;
    ViewState(const ViewState &) = delete;
    ViewState &operator=(const ViewState &) = delete;

    // ---- The page shown ------------------------------------------------------------------
    // Not owned: the document sets it whenever its current page changes and clears it
    // before that page goes. Null: no page (conversions then use the origin alone).
    void setPage(const Shape *page) { m_page = page; }
    const Shape *page() const { return m_page; }
    // Where the page's top-left corner is shown, in millimetres of the view's area
    // (ten pixels in from the corner in the print layout).
    DocPoint pageOrigin() const { return m_pageOrigin; }

    // ---- Document millimetres <-> window pixels --------------------------------------------
    WindowPoint docToScreen(DocPoint p) const;
    DocPoint screenToDoc(WindowPoint p) const;

    // ---- Scale and style ------------------------------------------------------------------
    float screenDpm() const { return m_screenDpm; }
    // Takes a positive, finite scale (anything else is ignored) and announces it.
    void setScreenScale(float dpm);
    // The scale as filed: set without announcing it (reading a document, defaults).
    void restoreScreenDpm(float dpm);
    ViewStyleType viewStyle() const { return m_viewStyle; }
    void setViewStyle(ViewStyleType value);

    // ---- Window and scrolling ------------------------------------------------------------
    float windowLeft() const { return m_windowLeft; }
    float windowTop() const { return m_windowTop; }
    float scrollX() const { return m_scrollX; }
    float scrollY() const { return m_scrollY; }
    float virtualWidth() const { return m_virtualWidth; }
    float virtualHeight() const { return m_virtualHeight; }
    int clientWidth() const { return m_clientWidth; }
    int clientHeight() const { return m_clientHeight; }
    // The view's client size changed (refits the width at 100 % with AutoWidth).
    void setClientSize(int width, int height);
    // Clamps the position to the virtual area and moves the window with it.
    void setScrollPosition(float x, float y);
    void setVirtualArea(float x, float y, float width, float height);
    // The virtual area and page origin for the page's size at the current scale.
    void updateScrollExtents();

    // ---- Zoom --------------------------------------------------------------------------------
    float zoomPercent() const { return m_zoomPercent; }
    // With AutoWidth, a percentage of the width that fits the client.
    void setZoomPercent(float value);
    bool autoWidth() const { return m_autoWidth; }
    void setAutoWidth(bool value) { m_autoWidth = value; }
    void zoomIn();
    void zoomOut();
    void zoomToWidth();
    void zoomToPage();

    // ---- Events --------------------------------------------------------------------------------
    Signal<> onUpdateScrollPosition;
    // The screen scale changed (not by restoreScreenDpm()).
    Signal<float> onScaleChanged;

private:
    void fitWidth();

    const Shape *m_page = nullptr;
    DocPoint m_pageOrigin{0, 0};
    float m_screenDpm = kDefaultScreenDpm;
    ViewStyleType m_viewStyle = vsPrintLayout;
    float m_windowLeft = 0, m_windowTop = 0;
    float m_scrollX = 0, m_scrollY = 0, m_virtualWidth = 0, m_virtualHeight = 0;
    int m_clientWidth = 150, m_clientHeight = 250;
    float m_zoomPercent = 100;
    bool m_autoWidth = true;
};

} // namespace vellora
