#pragma once

#include "gfx/bitmap32.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vellora {

// One shipped card background: its file name under resources/backgrounds and the program
// that paints it at a size in pixels.
struct BackgroundPiece {
    std::string name;
    Bitmap32 (*make)(int width, int height);
};

// Card size of the backgrounds (85 x 55 mm) at 300 DPI.
inline constexpr int kBackgroundWidth = 1004;
inline constexpr int kBackgroundHeight = 650;

[[nodiscard]] const std::vector<BackgroundPiece> &backgroundPieces();

// Smooth value noise in [0, 1] at (x, y) in lattice units, and its sum over octaves.
[[nodiscard]] double valueNoise(double x, double y, std::uint32_t seed);
[[nodiscard]] double fractalNoise(double x, double y, int octaves, std::uint32_t seed);

// A landscape at dusk (sky, sun, mountains, a lake, a meadow and trees), painted by code:
// the sample card's photograph.
[[nodiscard]] Bitmap32 renderLandscapePhoto(int width, int height);

} // namespace vellora
