#pragma once

#include "gfx/bitmap32.h"

#include <string>
#include <vector>

namespace vellora {

// The shipped textures are drawn by our own code: periodic noise and weave patterns whose
// every feature repeats with the tile, so a tile laid next to itself shows no seam.
// Tiles are made for 300 DPI (a 512-pixel tile covers 43.35 mm).
constexpr int kTextureTileSize = 512;
constexpr double kTextureDpi = 300;
constexpr int kTextureThumbnailSize = 96;

struct TextureRecipe {
    std::string name;        // the file name without extension
    std::string description; // what the browser shows
};

// The textures in the order the browser lists them.
const std::vector<TextureRecipe> &textureRecipes();

// Draws the texture of that name at kTextureTileSize square; throws Error for an unknown name.
Bitmap32 makeTexture(const std::string &name);

// A square thumbnail of the tile for the browser.
Bitmap32 makeTextureThumbnail(const Bitmap32 &tile);

} // namespace vellora
