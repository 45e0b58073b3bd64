// Page output: what the view shows of the current page, and a page alone for export.
#include "model/document.h"

#include "base/rounding.h"
#include "model/paint_preparation.h"

#include <algorithm>
#include <cmath>

namespace vellora {

// A change drops the page's caches and then asks for a refresh; a rejected or unchanged value
// costs nothing.
void Document::setRenderDpm(float dpm)
{
    // Written as a negated comparison so that NaN is turned away too, since NaN > 0 is false; the
    // second test stops infinity.
    if (!(dpm > 0) || !std::isfinite(dpm) || dpm == m_renderDpm)
        return;
    m_renderDpm = dpm;
    if (Page *p = currentPage()) {
        p->freeCaches();
        p->refresh();
    }
}

Bitmap32 Document::paintPage(const PixelRect &clip, bool selection)
{
    // An inverted clip is clamped to size zero, and the empty bitmap is returned before the page
    // is loaded.
    Bitmap32 out(std::max(clip.width(), 0), std::max(clip.height(), 0), colorToColor32(resolveColor(m_color)));
    Page *p = currentPage();
    if (!p || out.isEmpty() || isPrinting() || isLoading())
        return out;
    p->ensureLoaded();
    const DocPoint a = screenToDoc(WindowPoint{float(clip.left), float(clip.top)});
    const DocPoint b = screenToDoc(WindowPoint{float(clip.right), float(clip.bottom)});
    p->drawTo(out, {a.x, a.y, b.x, b.y}, false, screenRenderInfo());
    if (selection && !m_readOnly)
        for (int i = 0; i < p->childCount(); ++i)
            if (p->child(i)->isSelected() && p->child(i)->allowSelect())
                p->child(i)->paintSelection(out);
    // The edited shape need not be selected, so the loop above can pass it by; testing
    // isSelected() keeps a selected one from being painted twice.
    if (selection && !m_readOnly && m_editedShape && !m_editedShape->isSelected())
        m_editedShape->paintSelection(out);
    return out;
}

RenderInfo Document::screenRenderInfo() const
{
    RenderInfo info;
    info.device = dtScreen;
    info.background = m_handleEdgeColor;
    info.dpm = m_renderAtScreenRes ? m_view.screenDpm() : m_renderDpm;
    info.filter = m_quality;
    return info;
}

RenderInfo Document::prepareScreenCaches()
{
    const RenderInfo info = screenRenderInfo();
    Page *p = currentPage();
    if (!p || isPrinting() || isLoading())
        return info;
    p->ensureLoaded();
    // Uses the same render settings as paintPage(), but covers the whole page instead of a clip.
    p->prepareCaches({0, 0, p->docWidth(), p->docHeight()}, info);
    return info;
}

Bitmap32 Document::renderPage(int index, float dpm, DeviceType device, bool overlays)
{
    Page *p = page(index);
    if (!p)
        throw DocumentError("No such page");
    p->ensureLoaded();
    const int w = roundEven32(p->docWidth() * dpm), h = roundEven32(p->docHeight() * dpm);
    // One factor is widened before multiplying: 50000 by 50000 is 2.5 billion, too much for a
    // 32-bit int.
    if (w <= 0 || h <= 0 || std::int64_t(w) * h > Bitmap32::kMaxPixels)
        throw DocumentError("Page is too large to render at this resolution");
    Bitmap32 out(w, h, device == dtTransparent ? 0 : colorToColor32(resolveColor(p->pageColor())));
    RenderInfo info;
    // Overlays switch only the drawing to screen mode; the background above still follows the
    // requested device.
    info.device = overlays ? dtScreen : device;
    info.dpm = dpm;
    info.filter = m_quality;
    info.exactDpm = true;
    // Declared before the preparation and so destroyed after it: the preparation ends while the
    // guard is still in place.
    PrintingGuard printing(*this);
    // Pictures are decoded for this output on a second thread while the page is painted.
    const PaintPreparation preparation(*p, info);
    p->drawTo(out, {0, 0, p->docWidth(), p->docHeight()}, true, info);
    return out;
}

} // namespace vellora
