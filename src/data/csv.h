#pragma once

#include "data/value.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vellora::data {

// A comma-separated file read whole: a header row naming the columns, then records.
// Quoted fields may hold commas, doubled quotes and line breaks.
class CsvFile {
public:
    [[nodiscard]] static CsvFile read(const std::filesystem::path &path);
    [[nodiscard]] static CsvFile parse(std::string_view text, const std::string &sourceName);

    const std::vector<std::string> &header() const { return m_header; }
    std::size_t rowCount() const { return m_rows.size(); }
    // Column by header name (exact); DatabaseError naming the file when missing.
    [[nodiscard]] std::size_t column(std::string_view name) const;
    [[nodiscard]] const std::string &cell(std::size_t row, std::size_t column) const;
    // Parsed cells; DatabaseError naming file, line and column when not a number.
    [[nodiscard]] double number(std::size_t row, std::size_t column) const;
    [[nodiscard]] long integer(std::size_t row, std::size_t column) const;
    [[nodiscard]] bool boolean(std::size_t row, std::size_t column) const; // True / False

private:
    [[noreturn]] void bad(std::size_t row, std::size_t column, const char *what) const;

    std::string m_source;
    std::vector<std::string> m_header;
    std::vector<std::vector<std::string>> m_rows;
};

} // namespace vellora::data
