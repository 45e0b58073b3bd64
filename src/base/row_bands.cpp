/*
 * Cuts a range of rows into contiguous bands and runs them on several threads, the calling thread
 * taking the first. Small jobs get one band and start no thread.
 */
#include "base/row_bands.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace vellora {

unsigned rowBandCount(int rows, std::int64_t work, unsigned maxBands)
{
    if (rows <= 1)
        return 1;
    // hardware_concurrency() may return 0 when the count is unknown.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const auto byWork =
        unsigned(std::clamp<std::int64_t>(work / kWorkPerExtraBand, 1, std::int64_t(std::max(1u, maxBands))));
    return std::max(1u, std::min({cores, byWork, unsigned(rows)}));
}

void forEachRowBand(int rows, std::int64_t work, const std::function<void(int, int)> &body)
{
    const unsigned count = rowBandCount(rows, work);
    if (count <= 1) {
        if (rows > 0)
            body(0, rows);
        return;
    }
    // Multiplied in 64 bits against overflow. Ten rows in three bands start at 0, 3 and 6.
    auto first = [&](unsigned i) { return int(std::int64_t(rows) * i / count); };
    std::vector<std::jthread> helpers;
    helpers.reserve(count - 1);
    for (unsigned i = 1; i < count; ++i)
        helpers.emplace_back([&body, from = first(i), to = first(i + 1)] { body(from, to); });
    // The helpers are joined when the vector is destroyed, after this band.
    body(0, first(1));
}

} // namespace vellora
