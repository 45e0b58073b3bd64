// The editor's view on the text sample card at 200 % in a 1600 x 1000 window: a full repaint
// (the page drawn again from the shapes' caches, the overlay on top) against one step of a
// drag, which keeps the page image and draws only the live outline over a copy of it.
// BM_ViewFrameMemcpy copies the window's pixels once: the yardstick for a drag step.
#include "edit/edit_controller.h"
#include "edit/view_renderer.h"
#include "model/document.h"
#include "model/page.h"
#include "model/vlx_file.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace vellora;

constexpr int kViewW = 1600, kViewH = 1000;

struct CardView {
    Document doc;
    EditController controller{doc};
    ViewRenderer renderer{doc, controller};

    CardView()
    {
        loadVlxFile(doc, VELLORA_RESOURCES_DIR "/samples/text-card.vlx");
        doc.setCurrentPageIndex(0);
        doc.view().setClientSize(kViewW, kViewH);
        doc.view().zoomToWidth();
        doc.view().setZoomPercent(200);
        (void)renderer.render(); // the shapes' caches are made once, as on screen
    }

    // The window point of the middle of the smallest shape (a text, not the background) that
    // shows well inside the window: a drag that leaves the window ends at once.
    WindowPoint grabPoint() const
    {
        const Shape *best = nullptr;
        WindowPoint at{};
        for (int i = 0; i < doc.shapeCount(); ++i) {
            const Shape *s = doc.shape(i);
            const WindowPoint p = doc.docToScreen(s->localToDoc({s->docWidth() / 2, s->docHeight() / 2}));
            if (p.x < 0.1f * kViewW || p.x > 0.8f * kViewW || p.y < 0.1f * kViewH || p.y > 0.8f * kViewH)
                continue;
            if (!best || s->docWidth() * s->docHeight() < best->docWidth() * best->docHeight()) {
                best = s;
                at = p;
            }
        }
        return at;
    }
};

void BM_ViewRepaint(benchmark::State &state)
{
    CardView view;
    for (auto _ : state) {
        view.renderer.invalidatePage();
        benchmark::DoNotOptimize(view.renderer.render().bits());
    }
    state.SetItemsProcessed(state.iterations() * kViewW * kViewH);
}
BENCHMARK(BM_ViewRepaint)->Unit(benchmark::kMillisecond);

void BM_ViewDragStep(benchmark::State &state)
{
    CardView view;
    const WindowPoint p = view.grabPoint();
    view.controller.mouseDown(MouseButton::Left, 0, p);
    view.controller.mouseMove(ssLeft, {p.x + 20, p.y + 10});
    if (view.controller.state() != EditState::Dragging) {
        state.SkipWithError("the drag did not start");
        return;
    }
    (void)view.renderer.render();
    int step = 0;
    for (auto _ : state) {
        ++step;
        view.controller.mouseMove(ssLeft, {p.x + 20 + float(step % 40), p.y + 10 + float(step % 17)});
        benchmark::DoNotOptimize(view.renderer.render().bits());
    }
    if (view.controller.state() != EditState::Dragging)
        state.SkipWithError("the drag ended on the way");
    view.controller.mouseUp(MouseButton::Left, 0, {p.x, p.y});
    state.SetItemsProcessed(state.iterations() * kViewW * kViewH);
}
BENCHMARK(BM_ViewDragStep)->Unit(benchmark::kMillisecond);

void BM_ViewFrameMemcpy(benchmark::State &state)
{
    std::vector<std::uint32_t> a(std::size_t(kViewW) * kViewH, 0x12345678), b(a.size());
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size() * sizeof(std::uint32_t));
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kViewW * kViewH);
}
BENCHMARK(BM_ViewFrameMemcpy)->Unit(benchmark::kMillisecond);

} // namespace
