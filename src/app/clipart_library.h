#pragma once

#include "gfx/bitmap32.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vellora {

// One piece of the shipped clip-art: where it goes (resources/cliparts/<category>/<name>)
// and the program that draws it as a metafile.
struct ClipartPiece {
    std::string category;
    std::string name; // file name with its extension (".emf" or ".wmf")
    std::vector<std::uint8_t> (*make)();
};

// Every piece, in the order of the contact sheet.
[[nodiscard]] const std::vector<ClipartPiece> &clipartPieces();

// The shipped clip-art files under `folder` (resources/cliparts), sorted by path.
[[nodiscard]] std::vector<std::string> clipartFiles(const std::string &folder);

// The contact sheet: every file played into a cell of 20 x 20 mm (8 a row, 2 mm apart,
// each keeping its aspect) on white, at dpm dots per millimetre.
[[nodiscard]] Bitmap32 renderClipartSheet(const std::vector<std::string> &files, double dpm);

} // namespace vellora
