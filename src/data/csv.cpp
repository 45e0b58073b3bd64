#include "data/csv.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <sstream>

namespace vellora::data {

CsvFile CsvFile::read(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw DatabaseError("Cannot open file " + path.string());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return parse(text, path.filename().string());
}

CsvFile CsvFile::parse(std::string_view text, const std::string &sourceName)
{
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    CsvFile csv;
    csv.m_source = sourceName;
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record;
    std::string field;
    bool quoted = false;
    bool fieldStarted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    field.push_back('"');
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field.push_back(c);
            }
        } else if (c == '"' && field.empty()) {
            quoted = true;
            fieldStarted = true;
        } else if (c == ',') {
            record.push_back(std::move(field));
            field.clear();
            fieldStarted = true;
        } else if (c == '\n' || c == '\r') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            if (fieldStarted || !field.empty() || !record.empty()) {
                record.push_back(std::move(field));
                records.push_back(std::move(record));
            }
            record.clear();
            field.clear();
            fieldStarted = false;
        } else {
            field.push_back(c);
            fieldStarted = true;
        }
    }
    if (quoted)
        throw DatabaseError("Unterminated quoted field in " + sourceName);
    if (fieldStarted || !field.empty() || !record.empty()) {
        record.push_back(std::move(field));
        records.push_back(std::move(record));
    }
    if (records.empty())
        throw DatabaseError("No header row in " + sourceName);
    csv.m_header = std::move(records.front());
    for (std::size_t r = 1; r < records.size(); ++r) {
        if (records[r].size() != csv.m_header.size())
            throw DatabaseError("Wrong number of fields in record " + std::to_string(r) + " of " + sourceName);
        csv.m_rows.push_back(std::move(records[r]));
    }
    return csv;
}

std::size_t CsvFile::column(std::string_view name) const
{
    for (std::size_t i = 0; i < m_header.size(); ++i)
        if (m_header[i] == name)
            return i;
    throw DatabaseError("Column " + std::string(name) + " missing in " + m_source);
}

const std::string &CsvFile::cell(std::size_t row, std::size_t column) const { return m_rows.at(row).at(column); }

void CsvFile::bad(std::size_t row, std::size_t column, const char *what) const
{
    throw DatabaseError(std::string("Not ") + what + " in " + m_source + ", record " + std::to_string(row + 1) +
                        ", column " + m_header.at(column) + ": \"" + cell(row, column) + "\"");
}

double CsvFile::number(std::size_t row, std::size_t column) const
{
    const std::string &s = cell(row, column);
    double value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size())
        bad(row, column, "a number");
    return value;
}

long CsvFile::integer(std::size_t row, std::size_t column) const
{
    const std::string &s = cell(row, column);
    long value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size())
        bad(row, column, "a whole number");
    return value;
}

bool CsvFile::boolean(std::size_t row, std::size_t column) const
{
    const std::string &s = cell(row, column);
    if (s == "True")
        return true;
    if (s == "False")
        return false;
    bad(row, column, "True or False");
}

} // namespace vellora::data
