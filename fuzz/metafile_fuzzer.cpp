// Metafiles: our own reader and player, so every header field, record size, object index,
// point count and embedded bitmap comes from the fuzzer. Only MetafileError may leave the
// reader; the player skips what it cannot use.
#include "fuzz_support.h"
#include "metafile/metafile.h"
#include "metafile/metafile_player.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    try {
        const vellora::Metafile metafile = vellora::Metafile::parse({data, size});
        vellora::Bitmap32 target(48, 32);
        static vellora::MetafilePlayer player;
        player.play(metafile, target, 0, 0, 48, 32);
    } catch (const vellora::MetafileError &) {
    }
    return 0;
}
