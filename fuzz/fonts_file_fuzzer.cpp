// "Fonts.dat" from arbitrary bytes: font records, glyph tables and outlines. Whatever
// was read must write and read back to the same bytes.
#include "fonts/font_manager.h"
#include "fuzz_support.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    vellora::FontManager manager;
    try {
        manager.loadFromBytes(vellora::fuzz::asText(data, size));
    } catch (const vellora::Error &) {
        // The fonts read before the damage stay: they are checked like the rest.
    }
    const std::string saved = manager.saveToBytes();
    vellora::FontManager again;
    again.loadFromBytes(saved);
    if (again.saveToBytes() != saved)
        std::abort();
    return 0;
}
