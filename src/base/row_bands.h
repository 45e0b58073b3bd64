#pragma once

#include <cstdint>
#include <functional>

namespace vellora {

// Below this much work (pixels, or the like) a second thread costs more than it saves.
constexpr std::int64_t kWorkPerExtraBand = std::int64_t(1) << 19;

// How many bands of rows a job of this size is worth on this machine: one per core at most,
// one per kWorkPerExtraBand of work, never more than maxBands or rows.
unsigned rowBandCount(int rows, std::int64_t work, unsigned maxBands = 4);

// Runs body(firstRow, endRow) over [0, rows) cut into rowBandCount bands, side by side, and
// returns when every band is done. The body must not throw and must only write what its
// own rows own.
void forEachRowBand(int rows, std::int64_t work, const std::function<void(int, int)> &body);

} // namespace vellora
