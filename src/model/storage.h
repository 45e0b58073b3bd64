#pragma once

#include "model/storage_directory.h"
#include "model/storage_stream.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <mutex>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vellora {

// The document container: named byte streams in one file. Reads are served from the
// opened file without loading it whole; new and changed streams go to a working stream
// (memory, then a temporary file past memoryCache, or the file itself in direct mode);
// saving writes a compact copy.
class Storage {
public:
    static constexpr std::size_t kCopyBufferSize = 61440;
    static constexpr std::uint64_t kDefaultMemoryCache = 10485760;
    using ByteSink = std::function<void(const std::uint8_t *data, std::size_t count)>;

    Storage();
    ~Storage();
    Storage(const Storage &) = delete;
    Storage &operator=(const Storage &) = delete;

    // Direct mode: the container file itself is the working stream.
    bool autoSave() const { return m_autoSave; }
    void setAutoSave(bool value);
    // The source file, or the container file in direct mode; empty when none.
    const std::filesystem::path &fileName() const { return m_fileName; }
    void setFileName(const std::filesystem::path &name);
    std::uint64_t memoryCache() const { return m_memoryCache; }
    void setMemoryCache(std::uint64_t bytes);
    int streamCount() const;
    // The spill file while the working stream lives in one, else empty.
    std::string temporaryFileName() const;
    bool directMode() const { return m_direct; }

    void clear();
    void openFile(const std::filesystem::path &name);
    void openDirect(const std::filesystem::path &name);
    void loadFromBytes(std::span<const std::uint8_t> bytes);
    void saveToFile(const std::filesystem::path &name);
    void saveToStream(const ByteSink &sink);
    void saveToStream(std::ostream &out);
    std::vector<std::uint8_t> saveToBytes();

    std::string streamName(int index) const;
    bool streamExists(std::string_view name) const;
    int indexOfStream(std::string_view name) const;
    std::vector<std::uint8_t> readStream(std::string_view name) const;
    void readStream(std::string_view name, std::vector<std::uint8_t> &target) const;
    void writeStream(std::string_view name, std::span<const std::uint8_t> data);
    void deleteStream(std::string_view name);
    void renameStream(std::string_view oldName, std::string_view newName);
    std::string uniqueStreamName(std::string_view suffix);
    static bool isTempStreamName(std::string_view name);

    // The directory as it stands: names, locations, offsets and sizes.
    std::vector<StorageItem> items() const;

    static std::string banner();

private:
    class Guard;

    void doClear();
    void doOpenFile(const std::filesystem::path &name);
    void doOpenDirect(const std::filesystem::path &name);
    int find(std::string_view name) const;
    void growWorking(std::uint64_t size);
    std::uint64_t firstFit(std::uint64_t size, std::uint64_t minStart) const;
    void copyWithin(std::uint64_t from, std::uint64_t to, std::uint64_t size);
    void writeDirectory();
    void moveSourceItemsToWorking();
    void saveCompact(const ByteSink &sink);
    void readItem(const StorageItem &item, std::uint64_t at, void *target, std::size_t count) const;

    mutable std::mutex m_mutex;
    mutable std::atomic<std::thread::id> m_owner{};

    std::vector<StorageItem> m_items;
    WorkingStream m_working;
    FileHandle m_source;
    std::uint64_t m_sourceSize = 0;
    std::filesystem::path m_fileName;
    bool m_direct = false;
    bool m_autoSave = false;
    std::uint64_t m_memoryCache = kDefaultMemoryCache;
    mutable std::vector<std::uint8_t> m_copyBuffer;
    std::mt19937 m_random;
};

} // namespace vellora
