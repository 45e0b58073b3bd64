// Document files as the editor opens them: a bare container first, the zlib-wrapped
// form when that fails; then every page is read and the first few are drawn small,
// which is when their pictures are decoded. Only the project's own errors may leave; a
// damaged page leaves the others readable.
#include "fuzz_support.h"
#include "model/document.h"
#include "model/page.h"
#include "model/vlx_file.h"

#include <span>
#include <vector>

namespace {

// Inflating is bounded the same way for any cap; a small one keeps each input quick.
constexpr std::uint64_t kFuzzInflateCap = std::uint64_t(16) << 20;
constexpr int kDrawnPages = 4;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    vellora::Document document;
    try {
        try {
            document.loadFromBytes(bytes);
        } catch (const vellora::Error &) {
            document.loadFromBytes(vellora::inflateVlx(bytes, kFuzzInflateCap));
        }
    } catch (const vellora::Error &) {
        return 0;
    }
    for (int i = 0; i < document.pageCount(); ++i) {
        vellora::Page &page = *document.page(i);
        try {
            document.loadPage(page);
            if (i < kDrawnPages)
                (void)page.makeBitmap(90, 50, 0, vellora::dtPrinter);
        } catch (const vellora::Error &) {
        }
    }
    return 0;
}
