// Opening a document reads its index and thumbnails, never the pages, so 25 pages open
// nearly as fast as one. Saving writes only changed pages, so one edited page of 25 costs
// a fraction of a save in which every page changed.
#include "model/document.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

using namespace vellora;

// A page's worth of content: a background picture and a few shapes.
void fillPage(Document &doc, int index)
{
    doc.setCurrentPageIndex(index);
    Page &page = *doc.currentPage();
    Bitmap32 picture(320, 200);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y,
                             0xFF000000u | std::uint32_t((x * 7 + index) & 0xFF) << 16 |
                                 std::uint32_t((y * 3) & 0xFF) << 8 | std::uint32_t((x ^ y) & 0xFF));
    page.ownBackground().setBitmap(&picture);
    for (int k = 0; k < 6; ++k) {
        auto s = std::make_unique<Shape>();
        s->setBounds(5.0f + k * 3, 5.0f + k * 2, 20, 10);
        s->setName("shape" + std::to_string(k));
        doc.addShape(std::move(s));
    }
}

std::unique_ptr<Document> makeDocument(int pages)
{
    auto doc = std::make_unique<Document>();
    doc->setDefaultPageWidth(90);
    doc->setDefaultPageHeight(50.8f);
    doc->setPageCount(pages);
    for (int i = 0; i < pages; ++i)
        fillPage(*doc, i);
    doc->setCurrentPageIndex(0);
    return doc;
}

const std::vector<std::uint8_t> &savedDocument(int pages)
{
    static std::vector<std::uint8_t> one = makeDocument(1)->saveToBytes();
    static std::vector<std::uint8_t> many = makeDocument(25)->saveToBytes();
    return pages == 1 ? one : many;
}

// The containers as files, made once per run and removed at exit: opening a file reads
// its directory and the streams asked for, nothing else.
class SavedFiles {
public:
    ~SavedFiles()
    {
        std::error_code ec;
        if (!m_folder.empty())
            std::filesystem::remove_all(m_folder, ec);
    }
    std::filesystem::path file(int pages)
    {
        if (m_folder.empty()) {
            m_folder =
                std::filesystem::temp_directory_path() / ("vellora_document_bench_" + std::to_string(::getpid()));
            std::filesystem::create_directories(m_folder);
        }
        const auto path = m_folder / ("doc" + std::to_string(pages) + ".stor");
        if (!std::filesystem::exists(path)) {
            const std::vector<std::uint8_t> &bytes = savedDocument(pages);
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
        }
        return path;
    }

private:
    std::filesystem::path m_folder;
};

SavedFiles g_files;

void openDocument(benchmark::State &state, int pages)
{
    const std::filesystem::path file = g_files.file(pages);
    for (auto _ : state) {
        Document doc;
        doc.loadFromFile(file);
        benchmark::DoNotOptimize(doc.pageCount());
    }
}

void BM_OpenDocument1Page(benchmark::State &state) { openDocument(state, 1); }
void BM_OpenDocument25Pages(benchmark::State &state) { openDocument(state, 25); }
BENCHMARK(BM_OpenDocument1Page)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenDocument25Pages)->Unit(benchmark::kMicrosecond);

void saveChanged(benchmark::State &state, bool everyPage)
{
    Document doc;
    doc.loadFromBytes(savedDocument(25));
    for (int i = 0; i < doc.pageCount(); ++i)
        doc.page(i)->ensureLoaded();
    float left = 5;
    for (auto _ : state) {
        left = left == 5 ? 6 : 5;
        for (int i = 0; i < (everyPage ? doc.pageCount() : 1); ++i)
            doc.page(i)->child(0)->setDocLeft(left);
        benchmark::DoNotOptimize(doc.saveToBytes());
    }
}

void BM_SaveOnePageChanged(benchmark::State &state) { saveChanged(state, false); }
void BM_SaveAllPagesChanged(benchmark::State &state) { saveChanged(state, true); }
BENCHMARK(BM_SaveOnePageChanged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveAllPagesChanged)->Unit(benchmark::kMillisecond);

} // namespace
