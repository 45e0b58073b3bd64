#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vellora {

// The main palette of the colour dialog: 17 × 17 cells, row by row.
constexpr int kPaletteColumns = 17;
constexpr int kPaletteCells = kPaletteColumns * kPaletteColumns;
// A palette is a few kilobytes; anything far larger is not one.
constexpr std::uint64_t kMaxPaletteBytes = 256 * 1024;

// Colours in the window system's order 0x00BBGGRR (the last two hexadecimal digits are red).
using PaletteCells = std::array<std::uint32_t, kPaletteCells>;

// Reads palette text: each line gives one cell, in order. A line's first word (up to the
// first blank, CR or LF) is a hexadecimal number with at most one trailing "H"; any other
// word gives black. Cells after the last line are white; lines past the last cell are not
// read.
PaletteCells parsePalette(std::string_view text);

// The palette of a ".pal" file; throws Error with a message naming the file when it cannot
// be read, is not a regular file or is too large. A missing file gives an all-white palette.
PaletteCells readPaletteFile(const std::filesystem::path &file);

// The names of the ".pal" files of a folder (file names without the extension), sorted
// without regard to case; an absent folder gives none.
std::vector<std::string> paletteNames(const std::filesystem::path &folder);

// "RRGGBB" lines of a palette, for the generator of the shipped palettes.
std::string paletteText(const std::vector<std::uint32_t> &colors);

} // namespace vellora
