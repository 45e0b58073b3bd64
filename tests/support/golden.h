#pragma once

#include "gfx/bitmap32.h"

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
// every channel within a small step, and only a few edge pixels beyond it.
void expectClose(const Bitmap32 &actual, const Bitmap32 &golden, const std::string &what,
                 GoldenTolerance tolerance = {});

// Compares a rendering with tests/data/golden/<name>.png, or writes that file when the
// environment asks for new golden images (UPDATE_GOLDEN set). A failing comparison leaves
// <name>.actual.png beside the golden image; a passing one removes it.
void expectMatchesGolden(const Bitmap32 &actual, const std::string &name, GoldenTolerance tolerance = {});

} // namespace vellora::test
