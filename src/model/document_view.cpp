// The view state of a document: scale, scrolling, zoom, and what the view shows.
#include "model/document.h"

#include "base/rounding.h"

#include <algorithm>
#include <cmath>

namespace vellora {

DocPoint Document::docToScreen(DocPoint p) const
{
    return {(p.x - m_windowLeft) * m_screenDpm, (p.y - m_windowTop) * m_screenDpm};
}

DocPoint Document::screenToDoc(DocPoint p) const
{
    return {p.x / m_screenDpm + m_windowLeft, p.y / m_screenDpm + m_windowTop};
}

void Document::setScreenScale(float dpm)
{
    if (!(dpm > 0) || !std::isfinite(dpm) || dpm == m_screenDpm)
        return;
    m_screenDpm = dpm;
    if (m_renderAtScreenRes)
        m_renderDpm = dpm;
}

void Document::setRenderDpm(float dpm)
{
    if (!(dpm > 0) || !std::isfinite(dpm) || dpm == m_renderDpm)
        return;
    m_renderDpm = dpm;
    if (Page *p = currentPage()) {
        p->freeCaches();
        p->refresh();
    }
}

void Document::setViewStyle(ViewStyleType v)
{
    if (v == m_viewStyle)
        return;
    m_viewStyle = v;
    updateScrollExtents();
}

void Document::setScrollPosition(float x, float y)
{
    x = std::clamp(x, 0.0f, std::max(0.0f, m_virtualWidth - float(m_clientWidth)));
    y = std::clamp(y, 0.0f, std::max(0.0f, m_virtualHeight - float(m_clientHeight)));
    m_scrollX = x;
    m_scrollY = y;
    m_windowLeft = x / m_screenDpm;
    m_windowTop = y / m_screenDpm;
    if (onUpdateScrollPosition)
        onUpdateScrollPosition();
}

void Document::setVirtualArea(float x, float y, float width, float height)
{
    if (x == m_scrollX && y == m_scrollY && width == m_virtualWidth && height == m_virtualHeight)
        return;
    m_virtualWidth = width;
    m_virtualHeight = height;
    setScrollPosition(x, y);
}

void Document::updateScrollExtents()
{
    Page *p = currentPage();
    if (!p || m_updatingExtents)
        return;
    m_updatingExtents = true;
    const float s = m_screenDpm;
    const DocRect e = p->extendedBox();
    const float bw = e.width(), bh = e.height();
    float w = 0, h = 0;
    if (m_viewStyle == vsPrintLayout) {
        w = bw * s + 20;
        h = bh * s + 20;
        p->setOrigin(10 / s, 10 / s);
    } else {
        w = bw * s;
        h = bh * s;
        p->setOrigin(0, 0);
    }
    m_updatingExtents = false;
    setVirtualArea(0, 0, w, h);
}

void Document::setClientSize(int width, int height)
{
    const bool widthChanged = width != m_clientWidth;
    m_clientWidth = std::max(width, 1);
    m_clientHeight = std::max(height, 1);
    if (widthChanged && m_autoWidth && m_zoomPercent == 100)
        fitWidth();
}

void Document::fitWidth()
{
    Page *p = currentPage();
    if (!p)
        return;
    m_scrollX = m_scrollY = 0;
    if (m_viewStyle == vsPrintLayout) {
        const float span = p->docWidth() + p->curbLeft() + p->curbRight();
        if (span > 0)
            setScreenScale(std::max(float(m_clientWidth - 23), 1.0f) / span);
    }
    updateScrollExtents();
}

void Document::setZoomPercent(float value)
{
    if (!m_autoWidth || !(value > 0) || !std::isfinite(value))
        return;
    const float oldX = m_scrollX, oldY = m_scrollY;
    m_zoomPercent = value;
    fitWidth();
    const float k = value / 100;
    setScreenScale(m_screenDpm * k);
    const float hw = m_clientWidth / 2.0f, hh = m_clientHeight / 2.0f;
    const bool atOrigin = oldX == 0 && oldY == 0;
    m_virtualWidth *= k;
    m_virtualHeight *= k;
    if (Page *p = currentPage())
        p->setOrigin(p->docLeft() / k, p->docTop() / k);
    setScrollPosition(atOrigin ? 0 : (oldX + hw) * k - hw, atOrigin ? 0 : (oldY + hh) * k - hh);
}

void Document::zoomIn()
{
    m_zoomPercent *= 1.1f;
    setScreenScale(m_screenDpm * 1.1f);
    updateScrollExtents();
}

void Document::zoomOut()
{
    m_zoomPercent /= 1.1f;
    setScreenScale(m_screenDpm / 1.1f);
    updateScrollExtents();
}

void Document::zoomToWidth()
{
    m_zoomPercent = 100;
    fitWidth();
}

void Document::zoomToPage()
{
    Page *p = currentPage();
    if (!p || !(p->docWidth() > 0) || !(p->docHeight() > 0))
        return;
    const float inset = m_viewStyle == vsPrintLayout ? 23.0f : 1.0f;
    for (int pass = 0; pass < 2; ++pass) {
        const float s = std::min((m_clientHeight - inset) / p->docHeight(), (m_clientWidth - inset) / p->docWidth());
        setScreenScale(std::max(s, 1e-3f));
        updateScrollExtents();
    }
    m_zoomPercent = p->docWidth() * m_screenDpm / float(m_clientWidth) * 100;
}

Bitmap32 Document::paintPage(const PixelRect &clip)
{
    Bitmap32 out(std::max(clip.width(), 0), std::max(clip.height(), 0));
    out.clear(colorToColor32(resolveColor(m_color)));
    Page *p = currentPage();
    if (!p || out.isEmpty() || isPrinting() || isLoading())
        return out;
    p->ensureLoaded();
    const DocPoint a = screenToDoc({float(clip.left), float(clip.top)});
    const DocPoint b = screenToDoc({float(clip.right), float(clip.bottom)});
    RenderInfo info;
    info.device = dtScreen;
    info.background = m_handleEdgeColor;
    info.dpm = m_renderAtScreenRes ? m_screenDpm : m_renderDpm;
    info.filter = m_quality;
    p->drawTo(out, {a.x, a.y, b.x, b.y}, false, info);
    if (!m_readOnly)
        for (int i = 0; i < p->childCount(); ++i)
            if (p->child(i)->isSelected() && p->child(i)->allowSelect())
                p->child(i)->paintSelection(out);
    return out;
}

Bitmap32 Document::renderPage(int index, float dpm, DeviceType device, bool overlays)
{
    Page *p = page(index);
    if (!p)
        throw DocumentError("No such page");
    p->ensureLoaded();
    const int w = roundEven32(p->docWidth() * dpm), h = roundEven32(p->docHeight() * dpm);
    if (w <= 0 || h <= 0 || std::int64_t(w) * h > Bitmap32::kMaxPixels)
        throw DocumentError("Page is too large to render at this resolution");
    Bitmap32 out(w, h);
    out.clear(device == dtTransparent ? 0 : colorToColor32(resolveColor(p->pageColor())));
    RenderInfo info;
    info.device = overlays ? dtScreen : device;
    info.dpm = dpm;
    info.filter = m_quality;
    info.exactDpm = true;
    beginPrinting();
    try {
        p->drawTo(out, {0, 0, p->docWidth(), p->docHeight()}, true, info);
    } catch (...) {
        endPrinting();
        throw;
    }
    endPrinting();
    return out;
}

} // namespace vellora
