// Opening a container reads only its directory, so its cost must not depend on how much
// data the streams hold: the same 2,000 streams are measured in a 2 MB and a 200 MB file.
#include "model/storage.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;
using vellora::Storage;

constexpr int kStreams = 2000;
constexpr std::size_t kSmallStream = 4096;
// Has to be one of the names Image0.png to Image1999.png written below. This stream holds 4096
// bytes in each container, so the read benchmark fetches the same amount from the small and the
// large file.
const char kSmallName[] = "Image1000.png";

// Containers are made once per run in a private temporary folder, removed at exit.
class Containers {
public:
    ~Containers()
    {
        if (!m_folder.empty()) {
            // The overload with an error code reports a failure without throwing, which a
            // destructor must not do.
            std::error_code ec;
            fs::remove_all(m_folder, ec);
        }
    }

    // Makes the container on the first request for a size and returns the stored path afterwards.
    // The reference stays valid while other sizes are added, because std::map does not move its
    // entries.
    const fs::path &file(int megabytes)
    {
        auto it = m_files.find(megabytes);
        if (it != m_files.end())
            return it->second;
        if (m_folder.empty()) {
            std::string pattern = (fs::temp_directory_path() / "vellora_storage_bench_XXXXXX").string();
            // mkdtemp writes the final name over the X characters in place, so it needs the
            // string's own writable buffer.
            if (!::mkdtemp(pattern.data()))
                throw std::runtime_error("cannot make a temporary folder");
            // Set only after success, so the destructor never removes a folder that was not made
            // here.
            m_folder = pattern;
        }
        const fs::path path = m_folder / ("container_" + std::to_string(megabytes) + "MB.stor");
        // 2 MB gives 1048 bytes a stream, 200 MB gives 104,857; the remainder is dropped.
        const std::size_t streamSize = std::size_t(megabytes) * 1024 * 1024 / kStreams;
        // At least 4096 bytes, since the 1048 bytes of the 2 MB case would be too short for the
        // small stream cut from the same buffer.
        std::vector<std::uint8_t> data(std::max(streamSize, kSmallStream));
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] = std::uint8_t(i * 31 + 7);
        Storage storage;
        storage.setMemoryCache(std::uint64_t(megabytes + 16) * 1024 * 1024);
        for (int i = 0; i < kStreams; ++i) {
            const std::string name = "Image" + std::to_string(i) + ".png";
            if (name == kSmallName)
                storage.writeStream(name, std::span(data.data(), kSmallStream));
            else
                storage.writeStream(name, std::span(data.data(), streamSize));
        }
        storage.saveToFile(path);
        // Entered only after the save, so if saving throws, the next request makes the file again.
        return m_files.emplace(megabytes, path).first->second;
    }

private:
    fs::path m_folder;
    std::map<int, fs::path> m_files;
};

Containers &containers()
{
    static Containers instance;
    return instance;
}

void BM_StorageOpen(benchmark::State &state)
{
    // Asked for before the loop, so that writing the container is not part of the timing.
    const fs::path &file = containers().file(int(state.range(0)));
    for (auto _ : state) {
        Storage storage;
        storage.openFile(file);
        benchmark::DoNotOptimize(storage.streamCount());
    }
    state.counters["file_MB"] = double(fs::file_size(file)) / (1024.0 * 1024.0);
}
BENCHMARK(BM_StorageOpen)->Arg(2)->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_StorageReadOneStream(benchmark::State &state)
{
    const fs::path &file = containers().file(int(state.range(0)));
    Storage storage;
    // Opened once ahead of the loop; the passes measure the reading alone, on a container that is
    // already open.
    storage.openFile(file);
    // One buffer for all passes. After the loop its size is that of the last read, which the byte
    // rate is worked out from.
    std::vector<std::uint8_t> target;
    for (auto _ : state) {
        storage.readStream(kSmallName, target);
        benchmark::DoNotOptimize(target.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(target.size()));
    state.counters["file_MB"] = double(fs::file_size(file)) / (1024.0 * 1024.0);
}
BENCHMARK(BM_StorageReadOneStream)->Arg(2)->Arg(200)->Unit(benchmark::kMicrosecond);

} // namespace
