#pragma once

#include "base/regular_file.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vellora {

// Linked pictures are read from paths that documents supply. Only regular files are
// read, and only up to this size: a FIFO, a device or a huge sparse file is refused at
// once instead of blocking the program or exhausting its memory.
inline constexpr std::uint64_t kMaxLinkedFileBytes = std::uint64_t(1) << 30;

// Reads the whole regular file into `out` (readRegularFileBytes with the refusals as
// ResourceError naming the path).
void readRegularFile(const std::string &path, std::vector<std::uint8_t> &out,
                     std::uint64_t maxBytes = kMaxLinkedFileBytes);

// Checks the path as readRegularFile does without reading it.
void checkRegularFile(const std::string &path, std::uint64_t maxBytes = kMaxLinkedFileBytes);

} // namespace vellora
