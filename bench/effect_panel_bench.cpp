// The shadow inlay's blur slider dragged over the shadowed shape of the effects card at
// 100 % in a 1600 x 1000 window: each step gives the effect its new blur (merged into one
// undo record, as the slider does) and repaints. BM_EffectShapeRerender is that shape drawn
// again over its own area with its effect pass; the step should stay within twice it.
#include "edit/edit_controller.h"
#include "edit/effect_list.h"
#include "edit/view_renderer.h"
#include "effects/shadow_frame_effects.h"
#include "model/document.h"
#include "model/effect_shape.h"
#include "model/vlx_file.h"

#include <benchmark/benchmark.h>

namespace {

using namespace vellora;

struct ShadowCard {
    Document doc;
    EditController controller{doc};
    ViewRenderer renderer{doc, controller};
    EffectShape *target = nullptr;
    ShadowEffect *shadow = nullptr;

    ShadowCard()
    {
        loadVlxFile(doc, VELLORA_RESOURCES_DIR "/samples/effects-card.vlx");
        doc.setCurrentPageIndex(0);
        doc.view().setClientSize(1600, 1000);
        doc.view().setZoomPercent(100);
        for (int i = 0; i < doc.shapeCount() && !shadow; ++i)
            if (auto *s = dynamic_cast<EffectShape *>(doc.shape(i)))
                if ((shadow = s->findEffect<ShadowEffect>()))
                    target = s;
        if (!shadow)
            throw std::runtime_error("the effects card has no shadowed shape");
        target->select(true);
        doc.setFocusShape(target);
        (void)renderer.render();
    }
};

void BM_EffectSliderStep(benchmark::State &state)
{
    ShadowCard card;
    int step = 0;
    for (auto _ : state) {
        const int position = 100 + (step++ % 400);
        card.doc.undoStack().mergeNext();
        card.doc.beginUndo();
        card.shadow->setBlur(float(inlay::shadowBlur(position)));
        card.doc.endUndo();
        benchmark::DoNotOptimize(card.renderer.render().bits());
    }
}
BENCHMARK(BM_EffectSliderStep)->Unit(benchmark::kMillisecond);

void BM_EffectShapeRerender(benchmark::State &state)
{
    ShadowCard card;
    card.shadow->setBlur(float(inlay::shadowBlur(300)));
    (void)card.renderer.render();
    for (auto _ : state) {
        card.target->refresh();
        benchmark::DoNotOptimize(card.doc.paintPage(card.target->screenRect(), false).bits());
    }
}
BENCHMARK(BM_EffectShapeRerender)->Unit(benchmark::kMillisecond);

} // namespace
