#pragma once

#include "gfx/bitmap32.h"

#include <filesystem>

namespace vellora::print {

// True when every pixel is fully opaque.
[[nodiscard]] bool isOpaque(const Bitmap32 &bitmap);

// Writes an opaque picture (a printed sheet: tens of millions of pixels) as an 8-bit RGB
// PNG, deflating bands of rows on every core at once and joining them into one stream. The
// file is replaced only when it is complete. Alpha is not written.
void writeOpaquePng(const std::filesystem::path &path, const Bitmap32 &bitmap);

// A sheet picture to a file of any registered format; opaque PNGs take the fast road above.
void saveSheetPicture(const std::filesystem::path &path, const Bitmap32 &bitmap);

} // namespace vellora::print
