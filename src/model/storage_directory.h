#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vellora {

// One named stream of a container: where its bytes lie and how many there are.
struct StorageItem {
    std::string name;      // windows-1252 bytes, as stored
    bool inSource = false; // true: the bytes still lie in the opened source file
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};

inline constexpr char kStorageMagic[4] = {'S', 'T', 'O', 'R'};
inline constexpr std::uint8_t kStorageVersion = 1;
inline constexpr std::uint64_t kStorageHeaderSize = 14; // magic, version, spare byte, directory offset

// Random access to the bytes of a container; must throw when the range cannot be read.
using StorageReadAt = std::function<void(std::uint64_t offset, void *target, std::size_t count)>;

// Reads the header and directory. The directory is outside input: every count, length,
// offset and size is checked against totalSize before anything is allocated or read.
std::vector<StorageItem> readStorageDirectory(const StorageReadAt &read, std::uint64_t totalSize, bool inSource);

// 12 + the sum of (20 + name length): the directory offset field, the count and the entries.
std::uint64_t storageDirectorySize(const std::vector<StorageItem> &items);

void putLe32(std::vector<std::uint8_t> &out, std::uint32_t v);
void putLe64(std::vector<std::uint8_t> &out, std::uint64_t v);
// Appends the count and the entries of the given items.
void putStorageEntries(std::vector<std::uint8_t> &out, const std::vector<const StorageItem *> &items);

} // namespace vellora
