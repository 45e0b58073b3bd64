#pragma once

#include "gfx/bitmap32.h"

#include <string>

namespace vellora::test {

Bitmap32 loadPng(const std::string &path);

// Rasterisers may differ in the last bits of an antialiased edge, never in what is drawn:
// every channel within a small step, and only a few edge pixels beyond it.
void expectClose(const Bitmap32 &actual, const Bitmap32 &golden, const std::string &what);

// Compares a rendering with tests/data/golden/<name>.png, or writes that file when the
// environment asks for new golden images (UPDATE_GOLDEN=1). A failing comparison leaves
// <name>.actual.png beside the golden image.
void expectMatchesGolden(const Bitmap32 &actual, const std::string &name);

} // namespace vellora::test
