#pragma once

#include "gfx/bitmap32.h"

#include <filesystem>
#include <optional>
#include <string>

namespace vellora::test {

Bitmap32 loadPng(const std::string &path);

// How far a rendering may stray from its golden image: at most one pixel in a thousand
// may have a channel off by more than `step`, and no channel by more than `worst`.
struct GoldenTolerance {
    int step = 6;
    int worst = 96;
};

// Rasterisers may differ in the last bits of an antialiased edge, never in what is drawn:
// every channel within a small step, and only a few edge pixels beyond it. Returns what is
// wrong, or nothing when the pictures are close enough.
std::optional<std::string> differenceBeyond(const Bitmap32 &actual, const Bitmap32 &expected,
                                            GoldenTolerance tolerance = {});

void expectClose(const Bitmap32 &actual, const Bitmap32 &golden, const std::string &what,
                 GoldenTolerance tolerance = {});

enum class GoldenOutcome { Matched, Updated, Missing, Differs };

struct GoldenResult {
    GoldenOutcome outcome;
    std::string message; // for Missing and Differs: what is wrong and where the rendering went
};

// Compares a rendering with <folder>/<name>.png. With UPDATE_GOLDEN=1 in the environment the
// rendering becomes the golden image instead. A missing or different golden image leaves the
// rendering as <name>.actual.png beside it, to look at or copy over; a match or an update
// removes an old one.
GoldenResult checkGolden(const Bitmap32 &actual, const std::filesystem::path &folder, const std::string &name,
                         GoldenTolerance tolerance = {});

// checkGolden against tests/data/golden, failing the running test on Missing or Differs.
void expectMatchesGolden(const Bitmap32 &actual, const std::string &name, GoldenTolerance tolerance = {});

} // namespace vellora::test
