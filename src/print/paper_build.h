#pragma once

#include "print/paper_database.h"

#include <filesystem>
#include <string>
#include <vector>

namespace vellora {

// One row of the product list: a pre-cut sheet and one grid of cards on it (millimetres).
struct PaperProduct {
    std::string vendor;
    std::string product;
    std::string description;
    std::string paper; // A4, Letter, A3, A5, SRA3 or other
    double paperWidth = 0;
    double paperHeight = 0;
    bool landscape = false;
    double cardWidth = 0;
    double cardHeight = 0;
    int cols = 1;
    int rows = 1;
    double left = 0;
    double top = 0;
    double gapX = 0;
    double gapY = 0;
};

// A plain card size of the "Standard" vendor, printed on plain paper.
struct StandardFormat {
    std::string vendor;
    std::string name;
    double cardWidth = 0;
    double cardHeight = 0;
    std::string notes;
};

[[nodiscard]] std::vector<PaperProduct> readPaperProducts(const std::filesystem::path &csv);
[[nodiscard]] std::vector<StandardFormat> readStandardFormats(const std::filesystem::path &csv);

// The layouts of one product. Rows of the same product that are single columns of one
// grid, evenly spaced, become one layout; every other row is a layout of its own.
[[nodiscard]] std::vector<PaperLayout> productLayouts(const std::vector<PaperProduct> &rowsOfProduct);
// A4 and Letter layouts with as many cards as fit inside 10 mm margins, centred, cut marks on.
[[nodiscard]] std::vector<PaperLayout> standardLayouts(const StandardFormat &format);

// Writes the paper database from the two lists; the file appears only when complete.
void buildPaperDatabase(const std::filesystem::path &productsCsv, const std::filesystem::path &standardCsv,
                        const std::filesystem::path &output);

} // namespace vellora
