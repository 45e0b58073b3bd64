#pragma once

#include "data/value.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vellora::data {

// How the bytes of a text file were read.
enum class TextEncoding { Utf8, Utf8Bom, Windows1252 };

struct DecodedText {
    std::string text; // UTF-8, without a byte-order mark
    TextEncoding encoding = TextEncoding::Utf8;
};

// Text files from other programs arrive as UTF-8 (with or without a byte-order mark) or, from
// older spreadsheets and address books, as windows-1252: bytes that are not valid UTF-8 are
// taken as windows-1252.
[[nodiscard]] DecodedText decodeText(std::string_view bytes);
// The whole file; DatabaseError when it cannot be read, is not a regular file or is larger
// than `maxBytes`.
[[nodiscard]] std::string readTextFileBytes(const std::filesystem::path &path, std::uint64_t maxBytes);

// One record of a CSV file and the line (from 1) it starts on.
struct CsvRecord {
    std::size_t line = 0;
    std::vector<std::string> fields;
};

// RFC 4180 records: fields separated by `delimiter`, quoted fields may hold the delimiter,
// doubled quotes and line breaks; CR LF, LF and CR all end a record. Blank lines are skipped.
// A quote left open, or anything but a delimiter or line end after a closing quote, is a
// DatabaseError naming the source and the line.
[[nodiscard]] std::vector<CsvRecord> parseCsv(std::string_view text, const std::string &sourceName,
                                              char delimiter = ',');
// Comma, semicolon or tab: whichever the first record holds most of outside quotes.
[[nodiscard]] char detectCsvDelimiter(std::string_view text);

// Appends a field, quoted only when it holds the delimiter, a quote or a line break.
void appendCsvField(std::string &out, std::string_view value, char delimiter = ',');
// Appends the fields and CR LF.
void appendCsvRow(std::string &out, const std::vector<std::string> &fields, char delimiter = ',');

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
