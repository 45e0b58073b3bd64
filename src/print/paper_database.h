#pragma once

#include "base/error.h"
#include "data/database.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vellora {

class PaperError : public Error {
public:
    using Error::Error;
};

// Margins and gaps are kept in 36000 units per millimetre.
inline constexpr double kPaperUnitsPerMm = 36000.0;

// A card format of a vendor ("dataname").
struct PaperFormat {
    std::string vendor;
    std::string name; // LOCNAME
    std::string description;
};

// A print layout of a card format ("data2").
struct PaperLayout {
    std::int64_t id = 0; // the record, for editing and deleting
    std::string vendor;
    std::string format; // LOCNAME
    std::string name;
    double cardWidth = 0; // millimetres, without bleed
    double cardHeight = 0;
    std::string units = "mm";
    std::string paper;     // A3, A4, A5, Letter, SRA3, Single or unknown
    double paperWidth = 0; // millimetres; used for Single and unknown
    double paperHeight = 0;
    bool landscape = false;
    bool cut = false;
    std::int64_t marginLeft = 0; // front sheet
    std::int64_t marginTop = 0;
    std::int64_t backLeft = 0; // back sheet
    std::int64_t backTop = 0;
    std::int64_t gapX = 0;
    std::int64_t gapY = 0;
};

struct PaperMergeResult {
    bool packageFound = false;
    bool merged = false;               // false: no package, or applied before
    std::vector<std::string> messages; // "Could not copy record from ..." per failed row
};

// The paper database "data2.EDB": vendors, their card formats and the print layouts of
// each format, plus the identifiers of the update packages already merged.
// Writes every field of a layout into the current row of a "data2" table (after append or
// edit, before post); the one place that knows the column of each field.
void setLayoutFields(data::Table &table, const PaperLayout &layout);

class PaperDatabase {
public:
    static constexpr const char *kFileName = "data2.EDB";
    static constexpr const char *kUpdateFileName = "update.EDB";

    // Opens "datavend", "dataname" and "data2"; a missing file is an error.
    [[nodiscard]] static PaperDatabase open(const std::filesystem::path &file);
    // Creates the tables of an empty paper database (used by the build and by tests).
    static void createSchema(data::Database &db);
    [[nodiscard]] static std::vector<data::FieldDef> vendorFields();
    [[nodiscard]] static std::vector<data::FieldDef> formatFields();
    [[nodiscard]] static std::vector<data::FieldDef> layoutFields();
    [[nodiscard]] static std::vector<data::FieldDef> updateFields();

    [[nodiscard]] std::vector<std::string> vendors();
    // Formats of a vendor in LOCNAME order.
    [[nodiscard]] std::vector<PaperFormat> formats(const std::string &vendor);
    // Layouts whose LOCNAME equals the format name, whole value, without regard to case.
    [[nodiscard]] std::vector<PaperLayout> layouts(const std::string &format);
    void saveLayout(const PaperLayout &layout);
    void deleteLayout(std::int64_t id);

    // Merges "update.EDB" of the data folder (found whatever the case of its name) once:
    // all rows in one transaction, the package deleted after the commit.
    [[nodiscard]] PaperMergeResult mergeUpdate(const std::filesystem::path &dataFolder);

    data::Database &database() { return m_db; }
    data::Table &vendorTable() { return m_vendors; }
    data::Table &formatTable() { return m_formats; }
    data::Table &layoutTable() { return m_layouts; }

private:
    explicit PaperDatabase(data::Database db);
    [[nodiscard]] PaperLayout currentLayout() const;

    data::Database m_db;
    data::Table m_vendors;
    data::Table m_formats;
    data::Table m_layouts;
};

} // namespace vellora
