/*
 * Turns the bytes of a text file into UTF-8, splits that into CSV records, and writes fields back
 * out under the same quoting rules. In CsvFile::read the data goes through readTextFileBytes,
 * decodeText and parseCsv, after which parse takes the first record as header and checks the width
 * of the others against it. The typed accessors convert a cell only when asked, so a bad value
 * surfaces at the call that reads it. Malformed text and unconvertible cells are reported as
 * DatabaseError with the source name. The free functions share no state; a CsvFile is filled once
 * by parse and only read afterwards.
 */
#include "data/csv.h"

#include "base/cp1252.h"
#include "base/regular_file.h"

#include <charconv>
#include <cstring>

namespace vellora::data {

namespace {

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool isValidUtf8(std::string_view s)
{
    const auto *p = reinterpret_cast<const unsigned char *>(s.data());
    const auto *end = p + s.size();
    while (p < end) {
        // Runs of ASCII are the common case: skip them eight bytes at a time.
        while (end - p >= 8) {
            // memcpy reads the word without needing p to be aligned. The mask tests the top bit of
            // all eight bytes at once, so byte order does not matter; on a hit the code below
            // steps through them singly.
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            if (word & 0x8080808080808080ull)
                break;
            p += 8;
        }
        // The skip can land exactly on the end, for instance with 16 ASCII bytes, and *p must not
        // be read then.
        if (p >= end)
            break;
        const unsigned char b = *p;
        if (b < 0x80) {
            ++p;
            continue;
        }
        int extra = 0;
        char32_t c = 0;
        // C0 and C1 could only start overlong forms of ASCII, so beginning at C2 spares two-byte
        // sequences the range check below. Stray continuation bytes and F5 upwards fall through to
        // the final else.
        if (b >= 0xC2 && b <= 0xDF) {
            extra = 1;
            c = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            extra = 2;
            c = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            extra = 3;
            c = b & 0x07;
        } else {
            return false;
        }
        // The lead byte and its `extra` followers must all fit: a three-byte form with two bytes
        // left gives 2 <= 2 and fails.
        if (end - p <= extra)
            return false;
        for (int i = 1; i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            // Each follower adds six bits: E2 82 AC goes 0x02, 0x82, 0x20AC.
            c = c << 6 | (p[i] & 0x3F);
        }
        // Followers can be well-formed and the value still illegal: E0 80 80 yields 0, an overlong
        // form, and F4 90 80 80 yields 0x110000, past the last code point.
        if ((extra == 2 && c < 0x800) || (extra == 3 && (c < 0x10000 || c > 0x10FFFF)) || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        p += extra + 1;
    }
    return true;
}

[[noreturn]] void malformed(const std::string &source, std::size_t line, const std::string &what)
{
    throw DatabaseError(source + ", line " + std::to_string(line) + ": " + what);
}

} // namespace

DecodedText decodeText(std::string_view bytes)
{
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        bytes.remove_prefix(3);
        // A mark says UTF-8; a file that still is not is read as windows-1252 all the same.
        if (isValidUtf8(bytes))
            return {std::string(bytes), TextEncoding::Utf8Bom};
        return {cp1252ToUtf8(bytes), TextEncoding::Windows1252};
    }
    if (isValidUtf8(bytes))
        return {std::string(bytes), TextEncoding::Utf8};
    // "caf" followed by byte E9 ends up here: E9 announces two more bytes that are not there, so
    // the whole text is converted, not just that byte.
    return {cp1252ToUtf8(bytes), TextEncoding::Windows1252};
}

std::string readTextFileBytes(const std::filesystem::path &path, std::uint64_t maxBytes)
{
    std::vector<std::uint8_t> bytes;
    switch (readRegularFileBytes(path.string(), bytes, maxBytes)) {
    case RegularFileResult::Ok:
        return std::string(bytes.begin(), bytes.end());
    case RegularFileResult::Missing:
        throw DatabaseError("File not found: " + path.string());
    case RegularFileResult::NotRegular:
        throw DatabaseError("Not a regular file: " + path.string());
    case RegularFileResult::TooLarge:
        throw DatabaseError("File too large: " + path.string());
    case RegularFileResult::Unreadable:
        break;
    }
    throw DatabaseError("Cannot open file " + path.string());
}

std::vector<CsvRecord> parseCsv(std::string_view text, const std::string &sourceName, char delimiter)
{
    std::vector<CsvRecord> records;
    CsvRecord record;
    std::size_t line = 1;
    // Only a capacity hint; records of differing widths are accepted here and CsvFile::parse does
    // the comparing.
    std::size_t width = 0; // fields of the last record, to size the next one at once
    const std::size_t n = text.size();
    std::size_t i = 0;
    const auto isEnd = [&](char c) { return c == delimiter || c == '\n' || c == '\r'; };
    while (i < n) {
        if (record.fields.empty()) {
            record.line = line;
            record.fields.reserve(width);
        }
        std::string field;
        if (text[i] == '"') {
            // Kept because `line` moves on inside the field; an unclosed quote is reported where
            // it opened, not at the end of the text.
            const std::size_t openLine = line;
            ++i;
            for (;;) {
                const std::size_t quote = text.find('"', i);
                if (quote == std::string_view::npos)
                    malformed(sourceName, openLine, "quoted field not closed");
                // A CR directly before LF is not counted, so CR LF adds one line, through its LF.
                for (std::size_t k = i; k < quote; ++k)
                    if (text[k] == '\n' || (text[k] == '\r' && (k + 1 >= n || text[k + 1] != '\n')))
                        ++line;
                field.append(text.substr(i, quote - i));
                i = quote + 1;
                // Two quotes in a row stand for one and the field goes on; a single one closes it.
                // Thus "a ""b""" becomes a "b".
                if (i < n && text[i] == '"') {
                    field.push_back('"');
                    ++i;
                    continue;
                }
                break;
            }
            if (i < n && !isEnd(text[i]))
                malformed(sourceName, line, "text after a closing quote");
        } else {
            // A quote after the first character is ordinary text here, and spaces are kept: 5"
            // pipe stays as it is.
            std::size_t k = i;
            while (k < n && !isEnd(text[k]))
                ++k;
            field.assign(text.substr(i, k - i));
            i = k;
        }
        record.fields.push_back(std::move(field));
        if (i < n && text[i] == delimiter) {
            ++i;
            // A delimiter at the very end of the text or a line still opens one more field.
            if (i >= n || text[i] == '\n' || text[i] == '\r')
                record.fields.emplace_back();
            else
                continue;
        }
        // Takes CR, LF or CR LF as one line end; testing CR first keeps the pair together.
        if (i < n && text[i] == '\r')
            ++i;
        if (i < n && text[i] == '\n')
            ++i;
        ++line;
        // Blank lines carry no record.
        width = record.fields.size();
        if (!(record.fields.size() == 1 && record.fields[0].empty()))
            records.push_back(std::move(record));
        record = CsvRecord{};
        // Further bare line ends are blank lines.
        while (i < n && (text[i] == '\n' || text[i] == '\r')) {
            if (text[i] == '\r' && i + 1 < n && text[i + 1] == '\n')
                ++i;
            ++i;
            ++line;
        }
    }
    if (!record.fields.empty() && !(record.fields.size() == 1 && record.fields[0].empty()))
        records.push_back(std::move(record));
    return records;
}

char detectCsvDelimiter(std::string_view text)
{
    std::size_t commas = 0, semicolons = 0, tabs = 0;
    bool quoted = false;
    for (char c : text) {
        // A doubled quote flips the state twice and so leaves it unchanged. Line breaks inside
        // quotes do not end the count.
        if (c == '"')
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == '\n' || c == '\r')
            break;
        else if (c == ',')
            ++commas;
        else if (c == ';')
            ++semicolons;
        else if (c == '\t')
            ++tabs;
    }
    // Comma wins its ties and the case of no candidates at all; semicolon wins a tie with tab. One
    // comma and two semicolons give a semicolon.
    if (semicolons > commas && semicolons >= tabs)
        return ';';
    if (tabs > commas && tabs > semicolons)
        return '\t';
    return ',';
}

void appendCsvField(std::string &out, std::string_view value, char delimiter)
{
    const bool quote = value.find_first_of(std::string{'"', '\n', '\r', delimiter}) != std::string_view::npos;
    if (!quote) {
        out.append(value);
        return;
    }
    // Doubling inner quotes is what parseCsv undoes: say "hi" is written as "say ""hi""".
    out.push_back('"');
    for (char c : value) {
        if (c == '"')
            out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
}

void appendCsvRow(std::string &out, const std::vector<std::string> &fields, char delimiter)
{
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i)
            out.push_back(delimiter);
        appendCsvField(out, fields[i], delimiter);
    }
    out.append("\r\n");
}

CsvFile CsvFile::read(const std::filesystem::path &path)
{
    // The limit is 64 * 2^20 = 67,108,864 bytes.
    const std::string bytes = readTextFileBytes(path, std::uint64_t(64) << 20);
    return parse(bytes, path.filename().string());
}

CsvFile CsvFile::parse(std::string_view text, const std::string &sourceName)
{
    const DecodedText decoded = decodeText(text);
    std::vector<CsvRecord> records = parseCsv(decoded.text, sourceName);
    if (records.empty())
        throw DatabaseError("No header row in " + sourceName);
    CsvFile csv;
    csv.m_source = sourceName;
    csv.m_header = std::move(records.front().fields);
    for (std::size_t r = 1; r < records.size(); ++r) {
        // Record numbers start at 1 after the header, matching row + 1 in bad(). Source lines are
        // dropped once the fields are moved out, so later messages can give only the record
        // number.
        if (records[r].fields.size() != csv.m_header.size())
            throw DatabaseError("Wrong number of fields in record " + std::to_string(r) + " of " + sourceName +
                                " (line " + std::to_string(records[r].line) + ")");
        csv.m_rows.push_back(std::move(records[r].fields));
    }
    return csv;
}

std::size_t CsvFile::column(std::string_view name) const
{
    // With duplicate header names the leftmost column is returned.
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
    // from_chars stops at the first character it cannot use, so the end check is what rejects
    // "12abc" or "1,5". It ignores the locale and accepts neither leading spaces nor a plus sign;
    // values out of range set ec.
    if (s.empty() || ec != std::errc() || end != s.data() + s.size())
        bad(row, column, "a number");
    return value;
}

long CsvFile::integer(std::size_t row, std::size_t column) const
{
    const std::string &s = cell(row, column);
    long value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // "3.0" is refused, since parsing stops at the point.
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
    // bad() never returns, so no value is needed after it; "true" or "1" ends here because the
    // match is exact.
    bad(row, column, "True or False");
}

} // namespace vellora::data
