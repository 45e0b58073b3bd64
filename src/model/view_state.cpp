// The view state of a document: scale, scrolling, zoom and where the page is shown.
#include "model/view_state.h"

#include "model/shape.h"

#include <algorithm>
#include <cmath>

namespace vellora {

// The page's own position is not where it is shown: a document point is first taken
// relative to the page (its filed DocLeft/DocTop off), then placed at the page origin.
WindowPoint ViewState::docToScreen(DocPoint p) const
{
    const float dx = m_page ? m_pageOrigin.x - m_page->docLeft() : m_pageOrigin.x;
    const float dy = m_page ? m_pageOrigin.y - m_page->docTop() : m_pageOrigin.y;
    return {(p.x + dx - m_windowLeft) * m_screenDpm, (p.y + dy - m_windowTop) * m_screenDpm};
}

// The exact inverse of docToScreen(): pixels become millimetres first, then the window offset is
// added and the page shift taken off. A change to one must be mirrored in the other.
DocPoint ViewState::screenToDoc(WindowPoint p) const
{
    const float dx = m_page ? m_pageOrigin.x - m_page->docLeft() : m_pageOrigin.x;
    const float dy = m_page ? m_pageOrigin.y - m_page->docTop() : m_pageOrigin.y;
    return {p.x / m_screenDpm + m_windowLeft - dx, p.y / m_screenDpm + m_windowTop - dy};
}

void ViewState::setScreenScale(float dpm)
{
    // Written as !(dpm > 0) so that NaN is refused too. An equal scale returns before the signal.
    if (!(dpm > 0) || !std::isfinite(dpm) || dpm == m_screenDpm)
        return;
    m_screenDpm = dpm;
    onScaleChanged.emit(dpm);
}

void ViewState::restoreScreenDpm(float dpm)
{
    if (dpm > 0 && std::isfinite(dpm))
        m_screenDpm = dpm;
}

void ViewState::setViewStyle(ViewStyleType value)
{
    if (value == m_viewStyle)
        return;
    m_viewStyle = value;
    updateScrollExtents();
}

void ViewState::setScrollPosition(float x, float y)
{
    // The inner max keeps the upper bound at 0 when the area is smaller than the client, since
    // std::clamp needs low <= high.
    x = std::clamp(x, 0.0f, std::max(0.0f, m_virtualWidth - float(m_clientWidth)));
    y = std::clamp(y, 0.0f, std::max(0.0f, m_virtualHeight - float(m_clientHeight)));
    m_scrollX = x;
    m_scrollY = y;
    // Scrolling is in pixels, the window in millimetres: 300 pixels at 6 dpm give 50. A new scale
    // must therefore be set before this runs.
    m_windowLeft = x / m_screenDpm;
    m_windowTop = y / m_screenDpm;
    onUpdateScrollPosition.emit();
}

void ViewState::setVirtualArea(float x, float y, float width, float height)
{
    if (x == m_scrollX && y == m_scrollY && width == m_virtualWidth && height == m_virtualHeight)
        return;
    m_virtualWidth = width;
    m_virtualHeight = height;
    setScrollPosition(x, y);
}

void ViewState::updateScrollExtents()
{
    if (!m_page)
        return;
    const float s = m_screenDpm;
    const DocRect e = m_page->extendedBox();
    const float bw = e.width(), bh = e.height();
    float w = 0, h = 0;
    if (m_viewStyle == vsPrintLayout) {
        w = bw * s + 20;
        h = bh * s + 20;
        // The origin is in millimetres, so dividing by the scale keeps the margin at ten pixels at
        // every zoom: 2 mm at 5 dpm.
        m_pageOrigin = {10 / s, 10 / s};
    } else {
        w = bw * s;
        h = bh * s;
        m_pageOrigin = {0, 0};
    }
    setVirtualArea(0, 0, w, h);
}

void ViewState::setClientSize(int width, int height)
{
    const bool widthChanged = width != m_clientWidth;
    m_clientWidth = std::max(width, 1);
    m_clientHeight = std::max(height, 1);
    if (widthChanged && m_autoWidth && m_zoomPercent == 100)
        fitWidth();
}

void ViewState::fitWidth()
{
    if (!m_page)
        return;
    m_scrollX = m_scrollY = 0;
    if (m_viewStyle == vsPrintLayout) {
        const float span = m_page->docWidth() + m_page->curbLeft() + m_page->curbRight();
        // A client of 1023 pixels and a span of 200 mm give 1000 / 200 = 5 dpm. The floor of 1
        // keeps the scale positive in a very narrow client.
        if (span > 0)
            setScreenScale(std::max(float(m_clientWidth - 23), 1.0f) / span);
    }
    updateScrollExtents();
}

void ViewState::setZoomPercent(float value)
{
    if (!m_autoWidth || !(value > 0) || !std::isfinite(value))
        return;
    // Saved first because fitWidth() resets the scroll position.
    const float oldX = m_scrollX, oldY = m_scrollY;
    m_zoomPercent = value;
    fitWidth();
    const float k = value / 100;
    setScreenScale(m_screenDpm * k);
    const float hw = m_clientWidth / 2.0f, hh = m_clientHeight / 2.0f;
    const bool atOrigin = oldX == 0 && oldY == 0;
    m_virtualWidth *= k;
    m_virtualHeight *= k;
    // The scale grew by k, so the origin shrinks by k to stay at the same pixels.
    if (m_page)
        m_pageOrigin = {m_pageOrigin.x / k, m_pageOrigin.y / k};
    // A view at the corner stays there; the formula would move it, with hw 400 and k 2, to 400.
    setScrollPosition(atOrigin ? 0 : (oldX + hw) * k - hw, atOrigin ? 0 : (oldY + hh) * k - hh);
}

void ViewState::zoomIn()
{
    m_zoomPercent *= 1.1f;
    setScreenScale(m_screenDpm * 1.1f);
    updateScrollExtents();
}

void ViewState::zoomOut()
{
    m_zoomPercent /= 1.1f;
    setScreenScale(m_screenDpm / 1.1f);
    updateScrollExtents();
}

void ViewState::zoomToWidth()
{
    m_zoomPercent = 100;
    fitWidth();
}

void ViewState::zoomToPage()
{
    if (!m_page || !(m_page->docWidth() > 0) || !(m_page->docHeight() > 0))
        return;
    const float inset = m_viewStyle == vsPrintLayout ? 23.0f : 1.0f;
    // The second pass rereads the client size, which a listener may have changed during the first.
    // Otherwise the scale comes out equal and nothing is announced.
    for (int pass = 0; pass < 2; ++pass) {
        const float s =
            std::min((m_clientHeight - inset) / m_page->docHeight(), (m_clientWidth - inset) / m_page->docWidth());
        // A client smaller than the inset gives a negative scale, which setScreenScale() would
        // ignore.
        setScreenScale(std::max(s, 1e-3f));
        updateScrollExtents();
    }
    // Here the percentage compares page and client widths: 200 mm at 3 dpm in 1000 pixels is 60.
    m_zoomPercent = m_page->docWidth() * m_screenDpm / float(m_clientWidth) * 100;
}

} // namespace vellora
