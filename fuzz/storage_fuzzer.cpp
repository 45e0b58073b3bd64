// The document container from arbitrary bytes: the header, the directory and every
// stream it lists. Only the project's own errors may leave the reader. What opens must
// also survive a save and reopen with the same streams.
#include "fuzz_support.h"
#include "model/storage.h"

#include <cstdlib>
#include <span>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    vellora::Storage storage;
    std::vector<std::string> names;
    std::vector<std::vector<std::uint8_t>> contents;
    try {
        storage.loadFromBytes(std::span<const std::uint8_t>(data, size));
        (void)storage.items();
        for (int i = 0; i < storage.streamCount(); ++i) {
            names.push_back(storage.streamName(i));
            contents.push_back(storage.readStream(names.back()));
        }
    } catch (const vellora::Error &) {
        return 0;
    }

    // Every stream read, so the container is sound: a compact copy must hold the same.
    const std::vector<std::uint8_t> saved = storage.saveToBytes();
    vellora::Storage again;
    again.loadFromBytes(saved);
    if (again.streamCount() != int(names.size()))
        std::abort();
    for (std::size_t i = 0; i < names.size(); ++i)
        if (again.readStream(names[i]) != contents[i])
            std::abort();
    return 0;
}
