#pragma once

#include "print/sheet_layout.h"

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vellora::print {

// One contact record: contact field (column of the contact table, e.g. "NAME") to value.
using MergeRecord = std::map<std::string, std::string, std::less<>>;

// Reads the records to merge. A .csv file's header names are matched to the contact
// fields without regard to case; unknown columns are left out. The one place that decides
// by the file's extension what reads it; a kind it cannot read gives PaperError.
[[nodiscard]] std::vector<MergeRecord> readMergeRecords(const std::filesystem::path &path);

enum class MergeMode { SheetPerRecord, CardPerRecord };

struct MergeOptions {
    MergeMode mode = MergeMode::SheetPerRecord;
    float dpm = 11.811024f; // 300 DPI
    bool cutMarks = false;
    CutMarkType markType = CutMarkType::Type1;
    Color markColor = rgbColor(0, 0, 0);
    float bleed = 0;
    // Records done and their total; false stops the merge (nothing is written).
    std::function<bool(int done, int total)> progress;
};

// Writes a PDF of the card's front filled from every record onto sheets of the layout.
// The card is rendered once without its linked shapes; only the linked shapes are
// rendered per record (cropped to what they cover) and laid over it by reference, so the
// file grows with the variable content. Returns the number of pages.
int mergeToPdf(Document &card, const PaperLayout &layout, const std::vector<MergeRecord> &records,
               const MergeOptions &options, const std::filesystem::path &output);

} // namespace vellora::print
