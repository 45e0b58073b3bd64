// A card with a vCard QR code drawn at 600 DPI with cold caches, beside the same card
// without the code and with one more text line instead: the code should cost no more than
// the line.
#include "app/samples/text_card.h"
#include "model/document.h"
#include "model/page.h"
#include "shapes/code/code_shape.h"
#include "shapes/text/text_shape.h"

#include <benchmark/benchmark.h>

namespace vellora {
namespace {

constexpr float kDpm = float(600 / 25.4);

enum Extra { kNothing = 0, kQrCode = 1, kTextLine = 2 };

std::vector<std::uint8_t> cardBytes(Extra extra)
{
    Document doc;
    buildTextCard(doc);
    if (extra == kQrCode) {
        auto code = std::make_unique<CodeShape>();
        code->setBounds(70, 27, 16, 16);
        code->setContent("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Hartwell;Amelia;;;\r\nFN:Amelia Hartwell\r\n"
                         "ORG:Northwind Studio\r\nTITLE:Senior Product Designer\r\nTEL;TYPE=WORK,VOICE:+44 117 496 "
                         "0321\r\nEMAIL;TYPE=INTERNET:amelia.hartwell@northwind.example\r\n"
                         "URL:https://www.northwind.example\r\nADR;TYPE=WORK:;;14 Harbour Lane;Bristol;;BS1 4QA;\r\n"
                         "END:VCARD\r\n");
        doc.addShape(std::move(code));
    } else if (extra == kTextLine) {
        auto line = std::make_unique<TextShape>();
        TextShape &text = *line;
        text.setBounds(33, 40, 10, 10);
        doc.addShape(std::move(line));
        text.setFontName("Arial");
        text.setFontHeight(2.4f);
        text.setText(u"Mobile +44 7700 900 123");
    }
    return doc.saveToBytes();
}

void BM_RenderCodeCard600(benchmark::State &state)
{
    const std::vector<std::uint8_t> bytes = cardBytes(Extra(state.range(0)));
    for (auto _ : state) {
        Document doc;
        doc.loadFromBytes(bytes);
        Bitmap32 page = doc.renderPage(0, kDpm, dtPrinter);
        benchmark::DoNotOptimize(page.scanLine(0));
    }
}
// 0: the text card; 1: with a vCard QR code; 2: with one more text line.
BENCHMARK(BM_RenderCodeCard600)->Arg(kNothing)->Arg(kQrCode)->Arg(kTextLine)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vellora
