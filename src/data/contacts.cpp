/*
 * Moves contacts between CSV files and a database table with a fixed set of fields. An import goes
 * in stages: the bytes become a header and rows, the columns are mapped to fields, the rows become
 * records, and importRecords writes those in one transaction. A position in kFields is the common
 * index of records, mappings and bulk inserts, so its order matters throughout, while the table's
 * own columns are found by name. Bad input throws DatabaseError, and a progress callback that
 * returns false ends an import with ImportCancelled.
 */
#include "data/contacts.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vellora::data {

namespace {

// Old tables were made with fields of this size and are widened when opened.
constexpr int kOldFieldSize = 100;
// Contact files are small; a cap keeps a wrong pick (a video, a device) from filling memory.
constexpr std::uint64_t kMaxContactFileBytes = std::uint64_t(256) << 20;
constexpr std::size_t kMaxContactColumns = 1000;
// Progress is reported after this many records.
constexpr std::size_t kProgressStep = 256;

// IDENTYFIKA must stay at position 0: isBlank skips that position, contactsFromCsv refuses it as a
// target and importRecords binds the new identifier there.
const std::vector<FieldDef> kFields = [] {
    std::vector<FieldDef> f;
    f.push_back({"IDENTYFIKA", FieldType::Float, 0, false});
    for (const char *name :
         {"COMPANY", "CITY",  "STREET", "TELEC", "EMAILC", "WWW",   "INFO",  "NAME",  "POSI",  "TELEO", "TELEM",
          "EMAILO",  "INFO1", "INFO2",  "INFO3", "INFO4",  "INFO5", "INFO6", "INFO7", "INFO8", "INFO9"})
        f.push_back({name, FieldType::Text, kContactFieldSize, false});
    for (const char *name : {"MEMO1", "MEMO2", "MEMO3"})
        f.push_back({name, FieldType::Memo, 0, false});
    return f;
}();

// The order here is the column order of the exported CSV. The list also limits which fields
// currentValue answers for and which ones the first pass of guessContactMapping matches.
const std::vector<std::string> kShown = {"COMPANY", "CITY",  "STREET", "TELEC",  "EMAILC", "WWW",   "INFO", "NAME",
                                         "POSI",    "TELEO", "TELEM",  "EMAILO", "INFO1",  "INFO2", "INFO3"};

// Changes A to Z alone, whatever the locale, so the bytes of UTF-8 letters stay as they are. It
// also strips blanks and tabs from both ends.
std::string lowerAscii(std::string_view s)
{
    std::string out(s);
    for (char &c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c + 0x20);
    // Spreadsheets pad header cells now and then.
    while (!out.empty() && (out.back() == ' ' || out.back() == '\t'))
        out.pop_back();
    while (!out.empty() && (out.front() == ' ' || out.front() == '\t'))
        out.erase(out.begin());
    return out;
}

// The column must be written in lower case without outer blanks, since it is compared with what
// lowerAscii returns. A field that kFields lacks would be passed over without an error.
struct Alias {
    const char *column; // lower case
    const char *field;
};

// Column names of the panel's captions and of the CSV files common address books and
// spreadsheets write. A caption two fields share ("email") goes to the person's field.
constexpr std::array kAliases = {
    Alias{"company", "COMPANY"},
    Alias{"organization", "COMPANY"},
    Alias{"organisation", "COMPANY"},
    Alias{"organization 1 - name", "COMPANY"},
    Alias{"city", "CITY"},
    Alias{"business city", "CITY"},
    Alias{"work city", "CITY"},
    Alias{"address 1 - city", "CITY"},
    Alias{"street", "STREET"},
    Alias{"business street", "STREET"},
    Alias{"work address", "STREET"},
    Alias{"address 1 - street", "STREET"},
    Alias{"phone/fax", "TELEC"},
    Alias{"business phone", "TELEC"},
    Alias{"work phone", "TELEC"},
    Alias{"company main phone", "TELEC"},
    Alias{"business email", "EMAILC"},
    Alias{"work email", "EMAILC"},
    Alias{"www", "WWW"},
    Alias{"web page", "WWW"},
    Alias{"web page 1", "WWW"},
    Alias{"website", "WWW"},
    Alias{"web site", "WWW"},
    Alias{"website 1 - value", "WWW"},
    Alias{"url", "WWW"},
    Alias{"info", "INFO"},
    Alias{"notes", "INFO"},
    Alias{"note", "INFO"},
    Alias{"name", "NAME"},
    Alias{"display name", "NAME"},
    Alias{"full name", "NAME"},
    Alias{"position", "POSI"},
    Alias{"job title", "POSI"},
    Alias{"title", "POSI"},
    Alias{"organization 1 - title", "POSI"},
    Alias{"phone1", "TELEO"},
    Alias{"phone", "TELEO"},
    Alias{"telephone", "TELEO"},
    Alias{"home phone", "TELEO"},
    Alias{"phone 1 - value", "TELEO"},
    Alias{"phone2", "TELEM"},
    Alias{"mobile", "TELEM"},
    Alias{"mobile phone", "TELEM"},
    Alias{"mobile number", "TELEM"},
    Alias{"cell phone", "TELEM"},
    Alias{"phone 2 - value", "TELEM"},
    Alias{"email", "EMAILO"},
    Alias{"e-mail", "EMAILO"},
    Alias{"e-mail address", "EMAILO"},
    Alias{"email address", "EMAILO"},
    Alias{"primary email", "EMAILO"},
    Alias{"e-mail 1 - value", "EMAILO"},
    Alias{"info 1", "INFO1"},
    Alias{"info2", "INFO2"},
    Alias{"info 2", "INFO2"},
    Alias{"logo", "INFO3"},
};

// Parts of a person's name that go together into NAME when the file has no whole name.
constexpr std::array kNameParts = {"first name", "given name", "middle name", "last name", "family name"};

// Spreadsheets may take a cell that begins with one of these for a formula. contactsToCsv guards
// such cells and unguardCsvCell undoes it, so both must use this same set.
bool isFormulaLead(char c) { return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r'; }

// Counts the bytes that do not continue a character: "é" is C3 A9 and counts as one.
std::size_t utf8Length(std::string_view s)
{
    std::size_t n = 0;
    for (char c : s)
        n += (std::uint8_t(c) & 0xC0) != 0x80;
    return n;
}

// Accepts the negative index of an unknown field, so the result of contactFieldIndex can be passed
// straight in.
bool isShownIndex(int index)
{
    return index >= 0 && std::find(kShown.begin(), kShown.end(), kFields[std::size_t(index)].name) != kShown.end();
}

std::string fieldOf(ContactTable::SearchField field)
{
    return field == ContactTable::SearchField::Name ? "NAME" : "COMPANY";
}

} // namespace

const std::vector<FieldDef> &contactTableFields() { return kFields; }
const std::vector<std::string> &contactShownFields() { return kShown; }
int contactFieldIndex(std::string_view field) { return findField(kFields, field); }

// ---- ContactRecord --------------------------------------------------------------------------

ContactRecord::ContactRecord() : m_values(kFields.size()) {}

const std::string &ContactRecord::get(std::string_view field) const
{
    // Static, so that a reference can be returned for an unknown field as well. Reading an unknown
    // field is tolerated, while set throws for it.
    static const std::string empty;
    const int index = contactFieldIndex(field);
    return index < 0 ? empty : m_values[std::size_t(index)];
}

void ContactRecord::set(std::string_view field, std::string value)
{
    const int index = contactFieldIndex(field);
    if (index < 0)
        throw DatabaseError("Field " + std::string(field) + " not found in table data.");
    m_values[std::size_t(index)] = std::move(value);
}

// Starts after the identifier, so a record that has nothing else counts as blank.
bool ContactRecord::isBlank() const
{
    return std::all_of(m_values.begin() + 1, m_values.end(), [](const std::string &v) { return v.empty(); });
}

// ---- CSV ------------------------------------------------------------------------------------

ContactCsv parseContactCsv(std::string_view bytes, const std::string &sourceName)
{
    ContactCsv csv;
    csv.source = sourceName;
    // Decoding comes first because the delimiter search and the parser both work on the decoded
    // text.
    DecodedText decoded = decodeText(bytes);
    csv.encoding = decoded.encoding;
    csv.delimiter = detectCsvDelimiter(decoded.text);
    std::vector<CsvRecord> records = parseCsv(decoded.text, sourceName, csv.delimiter);
    if (records.empty())
        throw DatabaseError(sourceName + ": no header row");
    // The header is moved out of the first record, which is why the loop below starts at 1.
    csv.header = std::move(records.front().fields);
    // Each column gets a row in the mapping step; no contact file has anywhere near this many.
    if (csv.header.size() > kMaxContactColumns)
        throw DatabaseError(sourceName + ", line 1: " + std::to_string(csv.header.size()) +
                            " columns; a contact file has at most " + std::to_string(kMaxContactColumns));
    for (std::size_t r = 1; r < records.size(); ++r) {
        std::vector<std::string> &fields = records[r].fields;
        // Some spreadsheets leave the empty cells at the end of a row out; more cells than
        // the header names mean the file is not what it seems.
        if (fields.size() > csv.header.size())
            throw DatabaseError(sourceName + ", line " + std::to_string(records[r].line) + ": " +
                                std::to_string(fields.size()) + " fields where the header has " +
                                std::to_string(csv.header.size()));
        // Longer rows were refused above, so this can only add empty cells. Afterwards row and
        // header have the same length, and contactsFromCsv can use one column number for both the
        // row and the mapping.
        fields.resize(csv.header.size());
        csv.rows.push_back(std::move(records[r]));
    }
    return csv;
}

// The file name without its folder is what appears in error messages.
ContactCsv readContactCsv(const std::filesystem::path &path)
{
    return parseContactCsv(readTextFileBytes(path, kMaxContactFileBytes), path.filename().string());
}

// Gives one field index per column, or -1 for a column that is not imported. Stronger matches go
// first, and a field once taken is not given again: with the columns "Name", "First Name" and
// "Phone", the first gets NAME, the second stays at -1 and the third gets TELEO through its alias.
std::vector<int> guessContactMapping(const std::vector<std::string> &header)
{
    std::vector<int> mapping(header.size(), -1);
    std::vector<bool> taken(kFields.size(), false);
    // Does nothing when the column already has a field or the field already has a column, so the
    // passes can call it without checking.
    const auto give = [&](std::size_t column, std::string_view field) {
        const int index = contactFieldIndex(field);
        if (index >= 0 && mapping[column] < 0 && !taken[std::size_t(index)]) {
            mapping[column] = index;
            taken[std::size_t(index)] = true;
        }
    };
    // Field names first, then the other names a column may go by.
    for (std::size_t c = 0; c < header.size(); ++c) {
        const int index = contactFieldIndex(lowerAscii(header[c]));
        if (isShownIndex(index))
            give(c, kFields[std::size_t(index)].name);
    }
    for (std::size_t c = 0; c < header.size(); ++c) {
        const std::string name = lowerAscii(header[c]);
        for (const Alias &alias : kAliases)
            if (name == alias.column)
                give(c, alias.field);
    }
    // Name parts are used when no column took NAME as a whole. They are assigned without give,
    // because several columns must share the field here: "First Name" and "Last Name" both point
    // to NAME, and contactsFromCsv joins them in column order.
    const int nameIndex = contactFieldIndex("NAME");
    if (!taken[std::size_t(nameIndex)])
        for (std::size_t c = 0; c < header.size(); ++c)
            if (mapping[c] < 0 &&
                std::find(kNameParts.begin(), kNameParts.end(), lowerAscii(header[c])) != kNameParts.end())
                mapping[c] = nameIndex;
    return mapping;
}

// Removes an apostrophe just when a formula character follows: "'+48" becomes "+48", while "'tis"
// is kept. The result is a view into the cell and lives no longer than it.
std::string_view unguardCsvCell(std::string_view cell)
{
    if (cell.size() >= 2 && cell[0] == '\'' && isFormulaLead(cell[1]))
        cell.remove_prefix(1);
    return cell;
}

std::vector<ContactRecord> contactsFromCsv(const ContactCsv &csv, const std::vector<int> &mapping)
{
    if (mapping.size() != csv.header.size())
        throw DatabaseError(csv.source + ": the mapping does not match the columns");
    // Checked once before any row is read. A negative index means the column is skipped; index 0,
    // the identifier, is refused because importRecords assigns its own.
    for (int index : mapping)
        if (index >= int(kFields.size()) || index == 0 ||
            (index > 0 && kFields[std::size_t(index)].type != FieldType::Text &&
             kFields[std::size_t(index)].type != FieldType::Memo))
            throw DatabaseError(csv.source + ": a column is given to a field that cannot take it");
    std::vector<ContactRecord> records;
    records.reserve(csv.rows.size());
    for (const CsvRecord &row : csv.rows) {
        ContactRecord record;
        for (std::size_t c = 0; c < row.fields.size(); ++c) {
            const int index = mapping[c];
            if (index < 0)
                continue;
            const std::string_view value = unguardCsvCell(row.fields[c]);
            // Skipping empty cells before the join avoids stray blanks: "Ann", "" and "Lee" in
            // three columns for NAME give "Ann Lee".
            if (value.empty())
                continue;
            // Several columns given to one field (first and last name) are joined by a space.
            std::string &slot = record.at(std::size_t(index));
            if (!slot.empty())
                slot.push_back(' ');
            slot.append(value);
            const FieldDef &def = kFields[std::size_t(index)];
            // The limit is in characters, and a text never has more characters than bytes, so the
            // count is needed only when the byte length exceeds it. The joined value is measured,
            // not its parts; memo fields have no limit here.
            if (def.type == FieldType::Text && slot.size() > std::size_t(def.size) &&
                utf8Length(slot) > std::size_t(def.size))
                throw DatabaseError(csv.source + ", line " + std::to_string(row.line) + ": the value for " + def.name +
                                    " is longer than " + std::to_string(def.size) + " characters");
        }
        // A row whose mapped cells are all empty yields no record.
        if (!record.isBlank())
            records.push_back(std::move(record));
    }
    return records;
}

// Takes the guessed mapping as it is. A caller that lets the user correct it goes through
// readContactCsv and contactsFromCsv instead.
std::vector<ContactRecord> readContactsCsv(const std::filesystem::path &path)
{
    const ContactCsv csv = readContactCsv(path);
    return contactsFromCsv(csv, guessContactMapping(csv.header));
}

// Exports the shown fields alone, so the identifier, INFO4 to INFO9 and the memos are not in the
// file. The header row carries the field names themselves, which the first pass of
// guessContactMapping looks for.
std::string contactsToCsv(const std::vector<ContactRecord> &records)
{
    std::string out;
    out.reserve(64 + records.size() * 160);
    appendCsvRow(out, kShown);
    std::vector<std::size_t> indexes;
    for (const std::string &f : kShown)
        indexes.push_back(std::size_t(contactFieldIndex(f)));
    std::string guarded;
    for (const ContactRecord &record : records) {
        for (std::size_t i = 0; i < indexes.size(); ++i) {
            if (i)
                out.push_back(',');
            const std::string &value = record.at(indexes[i]);
            // A phone number such as "+48 12" is written as "'+48 12", and unguardCsvCell takes
            // the apostrophe off again on import.
            if (!value.empty() && isFormulaLead(value[0])) {
                guarded = "'" + value;
                appendCsvField(out, guarded);
            } else {
                appendCsvField(out, value);
            }
        }
        out.append("\r\n");
    }
    return out;
}

// ---- ContactTable ---------------------------------------------------------------------------

ContactTable::ContactTable(Database db, Table table) : m_db(std::move(db)), m_table(std::move(table)) {}

ContactTable ContactTable::open(const std::filesystem::path &file)
{
    Database db = Database::create(file);
    // One transaction for the checks and any change: the engine otherwise takes and drops its
    // file lock, and looks for a journal, at every statement; a change that fails is undone.
    Transaction opening = db.transaction();
    if (!db.tableExists(kContactTable)) {
        db.createTable(kContactTable, kFields);
    } else {
        const std::vector<FieldDef> have = db.fields(kContactTable);
        // The size of COMPANY stands for the age of the whole table: exactly 100 means the old
        // layout, anything else leads to the check for missing fields alone.
        const int company = findField(have, "COMPANY");
        if (company >= 0 && have[std::size_t(company)].type == FieldType::Text &&
            have[std::size_t(company)].size == kOldFieldSize) {
            // Every field the table has keeps its place; the text fields get their new size
            // and fields a very old table lacks are added empty.
            std::vector<FieldDef> wider = have;
            // The index test leaves out the identifier (0) and fields that kFields does not know
            // (negative); those keep their size, as does a text field that is already wide enough.
            for (FieldDef &f : wider)
                if (f.type == FieldType::Text && f.size > 0 && f.size < kContactFieldSize &&
                    contactFieldIndex(f.name) > 0)
                    f.size = kContactFieldSize;
            for (const FieldDef &f : kFields)
                if (findField(wider, f.name) < 0)
                    wider.push_back(f);
            db.restructure(kContactTable, wider);
        } else {
            std::vector<FieldDef> missing;
            for (const FieldDef &f : kFields)
                if (findField(have, f.name) < 0)
                    missing.push_back(f);
            // A table that has every field is opened without being restructured.
            if (!missing.empty()) {
                std::vector<FieldDef> all = have;
                all.insert(all.end(), missing.begin(), missing.end());
                db.restructure(kContactTable, all);
            }
        }
    }
    // Taken after any restructuring, so that it is opened on the final set of fields.
    Table table = db.table(kContactTable);
    opening.commit();
    return ContactTable(std::move(db), std::move(table));
}

std::vector<ContactRecord> ContactTable::records() const
{
    // A view of its own, so the panel's filter and current record stay as they are.
    Database db = m_db;
    const Table all = db.table(kContactTable);
    // Holds the table column for each position in kFields. The two orders can differ, because
    // fields added later stand at the end of an older table; a negative entry leaves that value
    // empty.
    std::vector<int> at;
    for (const FieldDef &f : kFields)
        at.push_back(all.fieldIndex(f.name));
    std::vector<ContactRecord> out;
    for (const std::vector<Value> &row : all.allRecords()) {
        ContactRecord r;
        for (std::size_t i = 0; i < kFields.size(); ++i)
            if (at[i] >= 0)
                r.setAt(i, toText(row[std::size_t(at[i])]));
        out.push_back(std::move(r));
    }
    return out;
}

ContactRecord ContactTable::current() const
{
    ContactRecord r;
    // At the end of the table there is no record to read, unless one is being inserted; then the
    // values entered so far are returned.
    if (m_table.eof() && m_table.state() != Table::State::Insert)
        return r;
    for (std::size_t i = 0; i < kFields.size(); ++i) {
        const int at = m_table.fieldIndex(kFields[i].name);
        if (at >= 0)
            r.setAt(i, toText(m_table.value(at)));
    }
    return r;
}

// Tells two kinds of nothing apart: no value for a field that is unknown or not shown, and an
// empty string when there is no current record.
std::optional<std::string> ContactTable::currentValue(std::string_view field) const
{
    if (!isShownIndex(contactFieldIndex(field)))
        return std::nullopt;
    if (m_table.eof() && m_table.state() != Table::State::Insert)
        return std::string();
    return m_table.text(field);
}

// Reads through the panel's own table, not through a separate view as records does.
std::vector<std::string> ContactTable::columnValues(std::string_view field) const
{
    std::vector<std::string> out;
    for (const Value &v : m_table.columnValues(field))
        out.push_back(toText(v));
    return out;
}

// Opens its own view of the table, as records does, so the panel's filter does not hide a higher
// identifier.
double ContactTable::nextIdentifier() const
{
    Database db = m_db;
    double top = 0;
    for (const Value &v : db.table(kContactTable).columnValues("IDENTYFIKA"))
        top = std::max(top, toNumber(v));
    // Rounds down before adding, so the result is a whole number above the highest: 7.5 gives 8,
    // and an empty table gives 1.
    return std::floor(top) + 1;
}

std::size_t ContactTable::importRecords(const std::vector<ContactRecord> &records, const ProgressCallback &progress)
{
    // Comes before the transaction begins, so a cancelled import does not undo it.
    m_table.post();
    const std::size_t total = records.size();
    if (progress && !progress(0, total))
        throw ImportCancelled();
    std::vector<std::string> names;
    for (const FieldDef &f : kFields)
        names.push_back(f.name);
    // Any throw from here to the commit abandons the whole import: a value too long in record 500
    // also discards the 499 before it.
    Transaction work = m_db.transaction();
    BulkInsert insert = m_db.bulkInsert(kContactTable, names);
    // Read once inside the transaction and then counted up in the loop. An identifier that a given
    // record carries is ignored.
    double id = nextIdentifier();
    for (std::size_t r = 0; r < total; ++r) {
        const ContactRecord &record = records[r];
        insert.bindNumber(0, id++);
        for (std::size_t i = 1; i < kFields.size(); ++i) {
            // Checked again although contactsFromCsv does so, because records can also be filled
            // through set, which tests no lengths.
            const std::string &value = record.at(i);
            if (kFields[i].type == FieldType::Text && value.size() > std::size_t(kFields[i].size) &&
                utf8Length(value) > std::size_t(kFields[i].size))
                throw DatabaseError("Record " + std::to_string(r + 1) + ": the value for " + kFields[i].name +
                                    " is longer than " + std::to_string(kFields[i].size) + " characters");
            insert.bindText(int(i), value);
        }
        insert.insert();
        // Counts finished records: for 600 the callback sees 0, 256, 512 and finally 600.
        if (progress && (r + 1) % kProgressStep == 0 && !progress(r + 1, total))
            throw ImportCancelled();
    }
    // The last chance to cancel, as nothing has been committed yet.
    if (progress && !progress(total, total))
        throw ImportCancelled();
    work.commit();
    // Follows the commit, so that the panel's table picks up the new rows.
    m_table.refresh();
    return total;
}

void ContactTable::appendBlank()
{
    // Worked out before append, so it comes from the rows already stored and not from the one
    // being added.
    const double id = nextIdentifier();
    m_table.append();
    m_table.setValue("IDENTYFIKA", id);
    m_table.post();
}

bool ContactTable::search(SearchField field, std::string_view text)
{
    // Cleared first so that the search is not confined to filtered rows. An empty text therefore
    // still removes the filter, though it finds nothing.
    m_table.clearFilter();
    if (text.empty())
        return false;
    return m_table.locate(fieldOf(field), std::string(text), LocateOptions{true, true});
}

void ContactTable::filter(SearchField field, std::string_view text)
{
    // An empty text shows the whole table again instead of filtering for empty values.
    if (text.empty()) {
        m_table.clearFilter();
        return;
    }
    m_table.setFilter(fieldOf(field), std::string(text), true);
}

} // namespace vellora::data
