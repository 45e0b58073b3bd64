#pragma once

#include "data/csv.h"
#include "data/database.h"
#include "data/table.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellora::data {

// The contact table "data." of "data.EDB": personal and company data that linked texts of a
// card show.
inline constexpr std::string_view kContactTable = "data.";
inline constexpr std::string_view kContactFile = "data.EDB";
// Characters a text field of the contact table holds.
inline constexpr int kContactFieldSize = 200;

// Every field of the contact table, in table order.
[[nodiscard]] const std::vector<FieldDef> &contactTableFields();
// The fields the contact panel shows (COMPANY to INFO3, the logo path last), in table order:
// the ones imports fill and exports write.
[[nodiscard]] const std::vector<std::string> &contactShownFields();
// Position of a field in contactTableFields(), found without regard to case; -1 when none.
[[nodiscard]] int contactFieldIndex(std::string_view field);

// One contact as plain texts, one per field of the table.
class ContactRecord {
public:
    ContactRecord();
    // Empty text for an unknown field.
    [[nodiscard]] const std::string &get(std::string_view field) const;
    // DatabaseError for an unknown field.
    void set(std::string_view field, std::string value);
    [[nodiscard]] const std::string &at(std::size_t index) const { return m_values.at(index); }
    [[nodiscard]] std::string &at(std::size_t index) { return m_values.at(index); }
    void setAt(std::size_t index, std::string value) { m_values.at(index) = std::move(value); }
    // No field holds any text (the identifier does not count).
    [[nodiscard]] bool isBlank() const;
    bool operator==(const ContactRecord &) const = default;

private:
    std::vector<std::string> m_values;
};

// Thrown when the progress callback asked an import to stop; the table is as it was.
class ImportCancelled : public DatabaseError {
public:
    ImportCancelled() : DatabaseError("Import cancelled") {}
};

// Called now and then with the records done and their total; returning false stops the work.
using ProgressCallback = std::function<bool(std::size_t done, std::size_t total)>;

// ---- CSV ------------------------------------------------------------------------------------

// A CSV file of contacts as read, before its columns are given to fields.
struct ContactCsv {
    std::string source;              // file name, for messages
    std::vector<std::string> header; // the first record
    std::vector<CsvRecord> rows;     // the records after it
    TextEncoding encoding = TextEncoding::Utf8;
    char delimiter = ',';
};

// Reads and splits the file (any encoding decodeText knows, delimiter detected); every row
// must have as many fields as the header. DatabaseError with the line number otherwise.
[[nodiscard]] ContactCsv readContactCsv(const std::filesystem::path &path);
[[nodiscard]] ContactCsv parseContactCsv(std::string_view bytes, const std::string &sourceName);

// For each column, the field of contactTableFields() it fills (-1: none), guessed from the
// header: field names, the panel's captions and the column names address books write.
[[nodiscard]] std::vector<int> guessContactMapping(const std::vector<std::string> &header);

// Records from the rows through a column-to-field mapping. Rows that fill no field are
// skipped; a value longer than its field is a DatabaseError naming the line.
[[nodiscard]] std::vector<ContactRecord> contactsFromCsv(const ContactCsv &csv, const std::vector<int> &mapping);

// A cell's value without the apostrophe an export puts before text a spreadsheet would run
// as a formula.
[[nodiscard]] std::string_view unguardCsvCell(std::string_view cell);

// The whole road for callers without a mapping step: read, guess the mapping, convert.
[[nodiscard]] std::vector<ContactRecord> readContactsCsv(const std::filesystem::path &path);

// A header of the shown field names, then one row per record, CR LF line ends, UTF-8 without
// a mark. A cell a spreadsheet would take for a formula (= + - @, tab, CR) gets a leading
// apostrophe, which the reader takes off again.
// Callers write the text with AtomicFileWriter, so a failure never leaves half a file.
[[nodiscard]] std::string contactsToCsv(const std::vector<ContactRecord> &records);

// ---- the table ------------------------------------------------------------------------------

// The contact table in its database file, seen as a dataset with a current record.
class ContactTable {
public:
    // Opens the file, creating it and the table when missing; a table whose text fields are
    // 100 characters long is widened to 200 first, keeping its records.
    [[nodiscard]] static ContactTable open(const std::filesystem::path &file);

    ContactTable(ContactTable &&) = default;
    ContactTable &operator=(ContactTable &&) = default;

    [[nodiscard]] Database &database() { return m_db; }
    [[nodiscard]] Table &table() { return m_table; }
    [[nodiscard]] const Table &table() const { return m_table; }

    // Every record in table order, whatever filter is set.
    [[nodiscard]] std::vector<ContactRecord> records() const;
    // The current record; blank when there is none.
    [[nodiscard]] ContactRecord current() const;
    // The current record's value of a shown field; nothing for other fields.
    [[nodiscard]] std::optional<std::string> currentValue(std::string_view field) const;
    // A field's values of the records in view, in view order (the grid's column).
    [[nodiscard]] std::vector<std::string> columnValues(std::string_view field) const;

    // Appends the records in one transaction, each with a fresh identifier. Progress is
    // reported every few hundred records; a cancel or an error leaves the table as it was.
    // Returns how many records were added.
    std::size_t importRecords(const std::vector<ContactRecord> &records, const ProgressCallback &progress = {});
    // Appends one blank record with a fresh identifier and makes it current.
    void appendBlank();

    enum class SearchField { Company, Name };
    // Moves to the first record in view whose field starts with the text, ignoring case;
    // false leaves the current record where it was.
    bool search(SearchField field, std::string_view text);
    // Shows only records whose field equals the text as a whole, ignoring case; an empty
    // text shows every record. The text is only ever bound as a parameter.
    void filter(SearchField field, std::string_view text);

private:
    ContactTable(Database db, Table table);
    [[nodiscard]] double nextIdentifier() const;

    Database m_db;
    Table m_table;
};

} // namespace vellora::data
