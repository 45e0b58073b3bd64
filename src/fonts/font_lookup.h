#pragma once

// Internal: finding a typeface file through fontconfig, and the one lock every FreeType
// and fontconfig call of the process takes.

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace vellora {

struct FontMatch {
    std::string file;
    int index = 0;
    std::string family;
    bool exact = false; // the requested family or its metric-compatible stand-in
    bool bold = false;  // asked for; a face found without it gets a synthetic one
    bool italic = false;
};

[[nodiscard]] std::mutex &fontLibraryMutex();

// The metric-compatible free family standing in for a common proprietary one, or empty.
[[nodiscard]] std::string_view metricStandIn(std::string_view family);

// Resolves a family and style bits; throws FontError when nothing usable is found.
// The caller holds fontLibraryMutex(). Results are remembered per (name, style).
[[nodiscard]] FontMatch lookupFont(std::string_view name, std::uint8_t style);

} // namespace vellora
