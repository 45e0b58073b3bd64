// The card creator redraws its preview on every key the user types in a personal-data
// edit: the typed text goes to every linked text of both sides, then the front is drawn at
// the preview's scale. Finishing reads the template afresh, sizes and fills it.
#include "config/card_creator.h"
#include "model/document.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace vellora;

const std::string kTemplate = std::string(VELLORA_RESOURCES_DIR) + "/templates/Corporate/Navy Band.vlx";

// The preview's 298 x 163 pixels hold a 90 mm card at about 3.3 pixels a millimetre.
constexpr float kPreviewDpm = 3.3f;

void BM_CreatorKeystroke(benchmark::State &state)
{
    CardCreator creator;
    creator.loadTemplate(kTemplate);
    const std::string texts[2] = {"Ada Lovelace", "Ada Lovelac"};
    int n = 0;
    for (auto _ : state) {
        creator.setValue("sDBEdit6", texts[n++ & 1]);
        Bitmap32 picture = creator.preview().renderPage(0, kPreviewDpm, dtScreen);
        benchmark::DoNotOptimize(picture.bits());
    }
}
BENCHMARK(BM_CreatorKeystroke)->Unit(benchmark::kMillisecond);

void BM_CreatorFinish(benchmark::State &state)
{
    CardCreator creator;
    creator.loadTemplate(kTemplate);
    creator.setPaper("Standard", "Standard 85x55", 85, 55);
    creator.setValue("sDBEdit6", "Ada Lovelace");
    for (auto _ : state) {
        std::unique_ptr<Document> card = creator.buildCard();
        benchmark::DoNotOptimize(card.get());
    }
}
BENCHMARK(BM_CreatorFinish)->Unit(benchmark::kMillisecond);

} // namespace
