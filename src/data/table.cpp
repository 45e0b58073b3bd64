/*
 * Shows one table as a list of row ids with a current position. m_rows holds the ids in view
 * order, m_current indexes it, with m_rows.size() meaning past the end, and m_record holds the
 * values loaded by loadCurrent() or being edited. Each view query is built by selectFrom() and
 * bindFilter(), so their rows come in the same order. append() or edit() opens a pending record,
 * setValue() changes it in memory and post() writes it; moving, filtering and reordering post it
 * first, while cancel() and deleteRecord() discard it.
 */
#include "data/table.h"

#include "data/sqlite_connection.h"
#include "data/text_fold.h"

#include <algorithm>

namespace vellora::data {

Table::Table(std::shared_ptr<Connection> connection, std::string name, std::vector<FieldDef> fields)
    : m_connection(std::move(connection)), m_name(std::move(name)), m_fields(std::move(fields))
{
    refresh();
}

int Table::requireField(std::string_view field) const
{
    const int index = fieldIndex(field);
    if (index < 0)
        throw DatabaseError("Field " + std::string(field) + " not found in table " + m_name);
    return index;
}

// A filter on City with order by Name gives WHERE City = ?1 COLLATE VELLORA_NOCASE ORDER BY Name
// COLLATE VELLORA_NOCASE, rowid. The closing rowid settles ties, so while the data is unchanged
// position n is the same record in every query; locate() counts on that.
std::string Table::selectFrom(const std::string &columns) const
{
    std::string sql = "SELECT " + columns + " FROM " + quoteIdentifier(m_name);
    if (m_filterField >= 0) {
        sql += " WHERE " + quoteIdentifier(m_fields[std::size_t(m_filterField)].name) + " = ?1";
        if (m_filterNoCase)
            sql += std::string(" COLLATE ") + kNoCaseCollation;
    }
    sql += " ORDER BY ";
    if (m_orderField >= 0)
        sql += quoteIdentifier(m_fields[std::size_t(m_orderField)].name) + " COLLATE " + kNoCaseCollation + ", ";
    sql += "rowid";
    return sql;
}

void Table::bindFilter(Statement &statement) const
{
    if (m_filterField >= 0)
        statement.bind(1, m_filterValue);
}

void Table::setFilter(std::string_view field, const Value &value, bool caseInsensitive)
{
    // Posted first, while the old filter still holds. requireField() throws before a member
    // changes, so an unknown field leaves the old filter working.
    post();
    const int index = requireField(field);
    const FieldDef &def = m_fields[std::size_t(index)];
    // Text is compared as text whatever the value's own type is.
    m_filterValue = (def.type == FieldType::Text || def.type == FieldType::Memo) && !isNull(value)
                        ? Value(toText(value))
                        : coerceToField(def, value);
    m_filterField = index;
    m_filterNoCase = caseInsensitive;
    m_current = 0;
    refresh();
}

void Table::clearFilter()
{
    post();
    m_filterField = -1;
    m_filterValue = Value{};
    refresh();
}

void Table::setIndexField(std::string_view field)
{
    post();
    m_orderField = field.empty() ? -1 : requireField(field);
    refresh();
}

void Table::refresh()
{
    post();
    const bool hadRecord = !eof();
    // Remembers the record by row id, as its position may change: with rows 5, 8, 9 and 8 current,
    // losing 5 moves m_current from 1 to 0.
    const std::int64_t keep = hadRecord ? m_rows[m_current] : 0;
    Statement query(*m_connection, selectFrom("rowid"));
    bindFilter(query);
    m_rows.clear();
    while (query.step())
        m_rows.push_back(toInteger(query.column(0)));
    if (hadRecord) {
        const auto it = std::find(m_rows.begin(), m_rows.end(), keep);
        if (it != m_rows.end())
            m_current = std::size_t(it - m_rows.begin());
    }
    // If the record is gone, its position is kept but held within the list; the size test stops 0
    // - 1 wrapping round to a huge number.
    m_current = std::min(m_current, m_rows.size() ? m_rows.size() - 1 : 0);
    loadCurrent();
}

void Table::loadCurrent()
{
    // Past the end of the list each field reads as null, not as the last record's value.
    m_record.assign(m_fields.size(), Value{});
    if (eof())
        return;
    if (!m_rowQuery) {
        std::string columns;
        for (const FieldDef &field : m_fields)
            columns += (columns.empty() ? "" : ", ") + quoteIdentifier(field.name);
        m_rowQuery = std::make_shared<Statement>(*m_connection, "SELECT " + columns + " FROM " +
                                                                     quoteIdentifier(m_name) + " WHERE rowid = ?1");
    }
    Statement &query = *m_rowQuery;
    // Reset at once, whatever happens: a statement left mid-way keeps a read transaction open.
    struct Done {
        Statement &query;
        ~Done() { query.reset(); }
    } done{query};
    query.bind(1, m_rows[m_current]);
    if (!query.step())
        throw DatabaseError("Record deleted in table " + m_name);
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        m_record[i] = query.column(int(i));
}

void Table::first() { moveTo(0); }

void Table::next()
{
    post();
    // Can step once past the last record, which is eof(), but no further: of 3 records, 2 becomes
    // 3 and stays there.
    if (m_current < m_rows.size())
        ++m_current;
    loadCurrent();
}

void Table::moveTo(std::size_t index)
{
    post();
    m_current = std::min(index, m_rows.size());
    loadCurrent();
}

bool Table::locate(std::string_view field, const Value &value, LocateOptions options)
{
    post();
    const int index = requireField(field);
    // Reads the field in the same order as m_rows, so the row count of this query is the position
    // to move to.
    Statement query(*m_connection, selectFrom(quoteIdentifier(m_fields[std::size_t(index)].name)));
    bindFilter(query);
    const std::string wanted = options.caseInsensitive ? foldText(toText(value)) : toText(value);
    for (std::size_t row = 0; query.step(); ++row) {
        const Value cell = query.column(0);
        // For a whole-value match, null matches only null, never an empty text. A partial key
        // skips this test.
        if (isNull(cell) != isNull(value) && !options.partialKey)
            continue;
        const std::string have = options.caseInsensitive ? foldText(toText(cell)) : toText(cell);
        const bool match = options.partialKey ? have.starts_with(wanted) : have == wanted;
        if (match && row < m_rows.size()) {
            m_current = row;
            loadCurrent();
            return true;
        }
    }
    return false;
}

bool Table::locateRow(std::int64_t rowId)
{
    post();
    const auto it = std::find(m_rows.begin(), m_rows.end(), rowId);
    if (it == m_rows.end())
        return false;
    m_current = std::size_t(it - m_rows.begin());
    loadCurrent();
    return true;
}

Value Table::value(std::string_view field) const { return value(requireField(field)); }

Value Table::value(int field) const
{
    if (field < 0 || std::size_t(field) >= m_record.size())
        throw DatabaseError("Field index out of range in table " + m_name);
    return m_record[std::size_t(field)];
}

std::int64_t Table::rowId() const
{
    // During an insert m_current still points at the record that was current before, so 0 is
    // returned, meaning no row yet.
    if (m_state == State::Insert || eof())
        return 0;
    return m_rows[m_current];
}

std::vector<Value> Table::columnValues(std::string_view field) const
{
    // Reads the database, so values set on a pending record do not appear until post().
    const int index = requireField(field);
    Statement query(*m_connection, selectFrom(quoteIdentifier(m_fields[std::size_t(index)].name)));
    bindFilter(query);
    std::vector<Value> out;
    out.reserve(m_rows.size());
    while (query.step())
        out.push_back(query.column(0));
    return out;
}

std::vector<std::vector<Value>> Table::allRecords() const
{
    std::string columns;
    for (const FieldDef &field : m_fields)
        columns += (columns.empty() ? "" : ", ") + quoteIdentifier(field.name);
    Statement query(*m_connection, selectFrom(columns));
    bindFilter(query);
    std::vector<std::vector<Value>> out;
    out.reserve(m_rows.size());
    while (query.step()) {
        std::vector<Value> row(m_fields.size());
        for (std::size_t i = 0; i < m_fields.size(); ++i)
            row[i] = query.column(int(i));
        out.push_back(std::move(row));
    }
    return out;
}

void Table::append()
{
    post();
    m_state = State::Insert;
    // m_current is left alone, so cancel() returns to the record that was current.
    m_record.assign(m_fields.size(), Value{});
}

void Table::edit()
{
    // Already editing or inserting: the pending values stay as they are.
    if (m_state != State::Browse)
        return;
    if (eof())
        throw DatabaseError("No current record in table " + m_name);
    m_state = State::Edit;
    m_editRow = m_rows[m_current];
}

void Table::setValue(std::string_view field, const Value &value) { setValue(requireField(field), value); }

void Table::setValue(int field, const Value &value)
{
    if (m_state == State::Browse)
        throw DatabaseError("Table " + m_name + " is not in edit or insert mode");
    if (field < 0 || std::size_t(field) >= m_fields.size())
        throw DatabaseError("Field index out of range in table " + m_name);
    m_record[std::size_t(field)] = coerceToField(m_fields[std::size_t(field)], value);
}

// Writes all fields, changed or not. In Browse state it does nothing, so the navigation methods
// can call it each time. If the statement fails, the state is left alone and the record stays
// pending, to be corrected or cancelled.
void Table::post()
{
    if (m_state == State::Browse)
        return;
    std::string sql;
    if (m_state == State::Insert) {
        std::string columns, params;
        for (std::size_t i = 0; i < m_fields.size(); ++i) {
            columns += (i ? ", " : "") + quoteIdentifier(m_fields[i].name);
            params += (i ? ", ?" : "?") + std::to_string(i + 1);
        }
        sql = "INSERT INTO " + quoteIdentifier(m_name) + " (" + columns + ") VALUES (" + params + ")";
    } else {
        std::string assignments;
        for (std::size_t i = 0; i < m_fields.size(); ++i)
            assignments += (i ? ", " : "") + quoteIdentifier(m_fields[i].name) + " = ?" + std::to_string(i + 1);
        // The row id takes the number after the fields: with 3 fields they are ?1 to ?3 and it is
        // ?4.
        sql = "UPDATE " + quoteIdentifier(m_name) + " SET " + assignments + " WHERE rowid = ?" +
              std::to_string(m_fields.size() + 1);
    }
    Statement statement(*m_connection, sql);
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        statement.bind(int(i + 1), m_record[i]);
    if (m_state == State::Edit)
        statement.bind(int(m_fields.size() + 1), m_editRow);
    statement.step();
    // Read before anything else can insert on this connection and replace the id.
    const std::int64_t row =
        m_state == State::Insert ? std::int64_t(sqlite3_last_insert_rowid(m_connection->handle())) : m_editRow;
    m_state = State::Browse;
    // Land on the posted record when the view still shows it.
    Statement query(*m_connection, selectFrom("rowid"));
    bindFilter(query);
    m_rows.clear();
    while (query.step())
        m_rows.push_back(toInteger(query.column(0)));
    const auto it = std::find(m_rows.begin(), m_rows.end(), row);
    if (it != m_rows.end())
        m_current = std::size_t(it - m_rows.begin());
    // If the edit took the last of 3 records out of the filter, 2 are left and m_current 2 is
    // eof().
    m_current = std::min(m_current, m_rows.size());
    loadCurrent();
}

void Table::cancel()
{
    m_state = State::Browse;
    loadCurrent();
}

void Table::deleteRecord()
{
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    // Drops pending edits instead of posting them to a row about to go.
    m_state = State::Browse;
    if (eof())
        throw DatabaseError("No current record in table " + m_name);
    Statement statement(*m_connection, "DELETE FROM " + quoteIdentifier(m_name) + " WHERE rowid = ?1");
    statement.bind(1, m_rows[m_current]);
    statement.step();
    m_rows.erase(m_rows.begin() + std::ptrdiff_t(m_current));
    // The next record moves up into the gap. Only deleting the last one steps back: with rows 5,
    // 8, 9, deleting 9 leaves m_current at 1, on 8.
    if (m_current >= m_rows.size() && m_current > 0)
        --m_current;
    loadCurrent();
}

} // namespace vellora::data
