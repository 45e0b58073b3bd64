#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vellora {

// Paths from documents, tables and folder listings are opened only when they name a
// regular file, and read only up to a size cap: a FIFO, a device or a huge sparse file is
// refused at once instead of blocking the program or exhausting its memory.
enum class RegularFileResult : std::uint8_t { Ok, Missing, Unreadable, NotRegular, TooLarge };

// Whether the path names a regular file now (symbolic links followed). Never blocks.
bool isRegularFile(const std::string &path);

// Reads the whole regular file into `out` (left untouched on failure). The file is opened
// without blocking and checked on the opened descriptor, so a path swapped for a FIFO
// after a check is still refused. With readBytes false only the checks run.
[[nodiscard]] RegularFileResult readRegularFileBytes(const std::string &path, std::vector<std::uint8_t> &out,
                                                     std::uint64_t maxBytes, bool readBytes = true);

} // namespace vellora
