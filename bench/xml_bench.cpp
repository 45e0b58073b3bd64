/*
 * Times writing and reading a page of shapes as XML in memory, then two conversions on their own:
 * a float to text and back, and base64 text to bytes. makePage builds the page that both XML
 * benchmarks use. The write benchmark rebuilds and saves it on every pass, while the read
 * benchmark saves it once before the timing and parses those same bytes each time. No benchmark
 * leaves state behind for another, so they can run alone or in any order.
 */
#include "base/base64.h"
#include "base/number_text.h"
#include "model/xml.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace vellora;

constexpr int kShapes = 500;

// A page much like a busy card: every shape with a dozen scalar properties.
XmlDocument makePage()
{
    XmlDocument doc = XmlDocument::withRoot("Page");
    XmlElement page = doc.root();
    for (int i = 0; i < kShapes; ++i) {
        XmlElement s = page.addChild("Shape");
        // The last argument of these calls is the default; where BM_XmlReadPage reads the property
        // back, it passes the same one. Among the numbers only DocTop, DocAngle and Tag of shape 0
        // and DocAngle of shape 360 equal theirs.
        s.writeString("ClassName", "TdtpRectShape", "");
        s.writeString("Name", "Shape" + std::to_string(i), "");
        s.writeFloat("DocLeft", 1.5f + float(i), 0);
        s.writeFloat("DocTop", 2.25f * float(i), 0);
        s.writeFloat("DocWidth", 40.8f, 0);
        s.writeFloat("DocHeight", 12.7f, 0);
        s.writeFloat("DocAngle", float(i % 360), 0);
        s.writeHex("MasterAlpha", 200, 2, 255);
        s.writeColor("FillColor", rgbColor(0x99, 0x66, 0x33), Color{});
        s.writeColor("LineColor", systemColor(scBtnShadow), Color{});
        s.writeBool("Visible", false, true);
        s.writeInt("Tag", i, 0);
        s.writeFloat("LineWidth", 0.35f, 0);
    }
    return doc;
}

void BM_XmlWritePage(benchmark::State &state)
{
    // Building the tree is timed together with saving it.
    for (auto _ : state) {
        XmlDocument doc = makePage();
        std::string bytes = doc.save(XmlLayout::Compact);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetItemsProcessed(state.iterations() * kShapes);
}
BENCHMARK(BM_XmlWritePage);

void BM_XmlReadPage(benchmark::State &state)
{
    const std::string bytes = makePage().save(XmlLayout::Compact);
    for (auto _ : state) {
        const XmlDocument doc = XmlDocument::parse(bytes);
        float sum = 0;
        for (XmlElement s : doc.root().children("Shape")) {
            // Read in a different order from the one written, as subclass loaders do.
            sum += s.readFloat("LineWidth", 0) + s.readFloat("DocLeft", 0) + s.readFloat("DocTop", 0) +
                   s.readFloat("DocWidth", 0) + s.readFloat("DocHeight", 0) + s.readFloat("DocAngle", 0);
            sum += float(s.readHex("MasterAlpha", 255) + colorValue(s.readColor("FillColor", Color{})) +
                         colorValue(s.readColor("LineColor", Color{})));
            sum += float(s.readInt("Tag", 0) + s.readBool("Visible", true));
            benchmark::DoNotOptimize(s.readString("Name", "").size());
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(bytes.size()));
}
BENCHMARK(BM_XmlReadPage);

void BM_FloatTextWriteRead(benchmark::State &state)
{
    float v = 0.1f;
    for (auto _ : state) {
        const NumberText t = floatText(v);
        float back = 0;
        benchmark::DoNotOptimize(parseFloat(t.view(), back));
        // A new value each pass (0.1, 1.47, 2.84) keeps the conversion from repeating one input.
        v += 1.37f;
    }
}
BENCHMARK(BM_FloatTextWriteRead);

void BM_Base64Decode1MB(benchmark::State &state)
{
    std::vector<std::uint8_t> data(1 << 20);
    // 131 is odd, so the bytes (7, 138, 13, ...) run through all 256 values before they repeat.
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = std::uint8_t(i * 131 + 7);
    const std::string text = base64Encode(data, 76);
    for (auto _ : state) {
        std::vector<std::uint8_t> out = base64Decode(text);
        benchmark::DoNotOptimize(out.data());
    }
    // Counts the encoded text, not the smaller decoded output.
    state.SetBytesProcessed(state.iterations() * std::int64_t(text.size()));
}
BENCHMARK(BM_Base64Decode1MB);

} // namespace
