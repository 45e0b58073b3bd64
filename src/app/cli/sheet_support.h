#pragma once

#include "config/page_setup.h"
#include "model/document.h"
#include "print/paper_database.h"
#include "print/sheet_layout.h"

#include <filesystem>
#include <string>
#include <vector>

namespace vellora::cli {

// A card document read for sheet output, with what the editor keeps beside it.
struct LoadedCard {
    Document document;
    CardSetup setup; // bleed and paper model
};

void loadCard(LoadedCard &card, const std::filesystem::path &file);

// The paper database of --paper-db, else the user's (the shipped one when the user has none).
[[nodiscard]] PaperDatabase openPaperDatabase(const std::string &path);

// A layout by name among the layouts of the card's paper model, then among all layouts.
[[nodiscard]] PaperLayout findLayout(PaperDatabase &db, const std::string &paperModel, const std::string &name);

[[nodiscard]] print::CutMarkType parseCutMarks(const std::string &text);
[[nodiscard]] double parseSheetDpi(const std::string &text);

// Progress on standard error ("\r" updates) for jobs that run long enough to need it.
class ProgressLine {
public:
    explicit ProgressLine(std::string what) : m_what(std::move(what)) {}
    ~ProgressLine();
    bool operator()(int done, int total);

private:
    std::string m_what;
    int m_lastPercent = -1;
    bool m_shown = false;
};

} // namespace vellora::cli
