// A property-panel slider dragged over one shape of the text card at 100 % in a 1600 x 1000
// window: every step gives the value to the shape (merged into one undo record) and
// repaints. BM_PanelShapeRerender is the shape drawn again over its own area alone; the
// step should cost no more than it plus BM_ViewDragStep (the frame copy and the overlay).
#include "edit/edit_controller.h"
#include "edit/panel_apply.h"
#include "edit/view_renderer.h"
#include "model/document.h"
#include "model/page.h"
#include "model/vlx_file.h"

#include <benchmark/benchmark.h>

namespace {

using namespace vellora;

struct PanelCard {
    Document doc;
    EditController controller{doc};
    ViewRenderer renderer{doc, controller};
    Shape *target = nullptr;

    PanelCard()
    {
        loadVlxFile(doc, VELLORA_RESOURCES_DIR "/samples/text-card.vlx");
        doc.setCurrentPageIndex(0);
        doc.view().setClientSize(1600, 1000);
        doc.view().setZoomPercent(100);
        // The largest text of the card (the four-line contact memo): the slider's shape.
        for (int i = 0; i < doc.shapeCount(); ++i) {
            Shape *s = doc.shape(i);
            if (!serves::textBase(*s))
                continue;
            if (!target || s->docWidth() * s->docHeight() > target->docWidth() * target->docHeight())
                target = s;
        }
        target->select(true);
        doc.setFocusShape(target);
        (void)renderer.render();
    }
};

void BM_PanelSliderStep(benchmark::State &state)
{
    PanelCard card;
    const std::vector<Shape *> shapes = panelShapeList(card.doc);
    int step = 0;
    for (auto _ : state) {
        const int value = 60 + (step++ % 190);
        applyNumber(card.doc, shapes, serves::anyShape, "MasterAlpha", value, ApplyMode::Slider);
        benchmark::DoNotOptimize(card.renderer.render().bits());
    }
    state.counters["undo_records"] = double(card.doc.undoStack().canUndo());
}
BENCHMARK(BM_PanelSliderStep)->Unit(benchmark::kMillisecond);

void BM_PanelShapeRerender(benchmark::State &state)
{
    PanelCard card;
    // Translucent as during the drag, so it takes the same way to the screen.
    card.target->setMasterAlpha(128);
    (void)card.renderer.render();
    for (auto _ : state) {
        card.target->refresh();
        benchmark::DoNotOptimize(card.doc.paintPage(card.target->screenRect(), false).bits());
    }
}
BENCHMARK(BM_PanelShapeRerender)->Unit(benchmark::kMillisecond);

} // namespace
