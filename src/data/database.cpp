/*
 * Opens or creates an SQLite file and turns lists of field definitions into tables and back again.
 * Database finds tables without regard to case, then works with the stored spelling; the Table,
 * Transaction and BulkInsert objects it hands out use its one connection. Schema changes run
 * inside a Transaction, a savepoint that rolls back unless commit() is reached, so a failure half
 * way leaves the old schema in place. Field types live in the declared column types:
 * declaredType() writes them and parseField() reads them back, so the two must change together.
 */
#include "data/database.h"

#include "data/sqlite_connection.h"

#include <algorithm>
#include <cctype>

namespace vellora::data {

namespace {

// SQLite does not enforce the length; the declaration is where a text field's size is kept. Size
// 40 gives VARCHAR(40), and size 0, no limit, gives plain VARCHAR.
std::string declaredType(const FieldDef &field)
{
    switch (field.type) {
    case FieldType::Text:
        return field.size > 0 ? "VARCHAR(" + std::to_string(field.size) + ")" : "VARCHAR";
    case FieldType::Memo:
        return "TEXT";
    case FieldType::Integer:
        return "INTEGER";
    case FieldType::Float:
        return "REAL";
    case FieldType::Boolean:
        return "BOOLEAN";
    }
    return "TEXT";
}

// VARCHAR(40) becomes Text of size 40, as atoi stops at the bracket, and without brackets the size
// is 0. BIGINT becomes Integer because INT may stand anywhere in the name. A type that fits no
// branch, TEXT among them, stays Memo.
FieldDef parseField(const std::string &name, const std::string &declared)
{
    std::string upper;
    for (char c : declared)
        upper.push_back(char(std::toupper(static_cast<unsigned char>(c))));
    FieldDef field{name, FieldType::Memo, 0, false};
    if (upper.starts_with("VARCHAR") || upper.starts_with("CHAR") || upper.starts_with("NVARCHAR")) {
        field.type = FieldType::Text;
        const auto open = upper.find('(');
        if (open != std::string::npos)
            field.size = std::max(0, std::atoi(upper.c_str() + open + 1));
    } else if (upper.starts_with("BOOL")) {
        field.type = FieldType::Boolean;
    } else if (upper.find("INT") != std::string::npos) {
        field.type = FieldType::Integer;
    } else if (upper.starts_with("REAL") || upper.starts_with("FLOA") || upper.starts_with("DOUB") ||
               upper.starts_with("NUMERIC") || upper.starts_with("DECIMAL")) {
        field.type = FieldType::Float;
    }
    return field;
}

std::string columnList(const std::vector<FieldDef> &fields)
{
    std::string sql;
    for (const FieldDef &field : fields)
        sql += (sql.empty() ? "" : ", ") + quoteIdentifier(field.name) + " " + declaredType(field);
    return sql;
}

// A plain index: an index naming our own collation would make the file unreadable to
// other SQLite tools.
std::string indexSql(std::string_view table, const FieldDef &field)
{
    return "CREATE INDEX " + quoteIdentifier(std::string(table) + "_" + field.name + "_index") + " ON " +
           quoteIdentifier(table) + " (" + quoteIdentifier(field.name) + ")";
}

} // namespace

// --- Transaction -------------------------------------------------------------------------

Transaction::Transaction(std::shared_ptr<Connection> connection) : m_connection(std::move(connection))
{
    m_name = "vellora_" + std::to_string(m_connection->nextSavepoint());
    m_connection->exec("SAVEPOINT " + quoteIdentifier(m_name));
    m_open = true;
}

Transaction::Transaction(Transaction &&other) noexcept
    : m_connection(std::move(other.m_connection)), m_name(std::move(other.m_name)), m_open(other.m_open)
{
    other.m_open = false;
}

Transaction::~Transaction()
{
    if (!m_open)
        return;
    try {
        // ROLLBACK TO undoes the work but leaves the savepoint on the stack; RELEASE then removes
        // it, and ends the SQLite transaction if this was the outermost one.
        m_connection->exec("ROLLBACK TO " + quoteIdentifier(m_name));
        m_connection->exec("RELEASE " + quoteIdentifier(m_name));
    } catch (...) {
        // Nothing more can be done from a destructor; the engine rolls back on close.
    }
}

void Transaction::commit()
{
    if (!m_open)
        throw DatabaseError("Transaction already finished");
    // If RELEASE throws, m_open is still true and the destructor rolls back. Releasing an inner
    // savepoint only merges its work into the outer one, which can still undo it.
    m_connection->exec("RELEASE " + quoteIdentifier(m_name));
    m_open = false;
}

// --- Database ----------------------------------------------------------------------------

Database::Database(std::shared_ptr<Connection> connection) : m_connection(std::move(connection)) {}

Database Database::open(const std::filesystem::path &path, bool readOnly)
{
    return Database(std::make_shared<Connection>(path, false, readOnly));
}

Database Database::create(const std::filesystem::path &path)
{
    return Database(std::make_shared<Connection>(path, true, false));
}

const std::filesystem::path &Database::path() const { return m_connection->path(); }

std::vector<std::string> Database::tableNames() const
{
    Statement query(*m_connection,
                    "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                    "ORDER BY rowid");
    std::vector<std::string> names;
    while (query.step())
        names.push_back(toText(query.column(0)));
    return names;
}

bool Database::tableExists(std::string_view name) const
{
    const auto names = tableNames();
    return std::any_of(names.begin(), names.end(), [&](const std::string &n) { return fieldNamesEqual(n, name); });
}

std::string Database::resolveTableName(std::string_view name) const
{
    for (const std::string &n : tableNames())
        if (fieldNamesEqual(n, name))
            return n;
    throw DatabaseError("Table " + std::string(name) + " not found in " + path().filename().string());
}

std::vector<FieldDef> Database::fields(std::string_view table) const
{
    const std::string stored = resolveTableName(table);
    Statement query(*m_connection, "PRAGMA table_info(" + quoteIdentifier(stored) + ")");
    std::vector<FieldDef> fields;
    while (query.step())
        fields.push_back(parseField(toText(query.column(1)), toText(query.column(2))));
    return fields;
}

Table Database::table(std::string_view name)
{
    // The Table gets the field list as it is now, so a later restructure() does not reach it. It
    // shares the connection and can outlive this Database.
    const std::string stored = resolveTableName(name);
    return Table(m_connection, stored, fields(stored));
}

void Database::createTable(std::string_view name, const std::vector<FieldDef> &fields)
{
    if (tableExists(name))
        throw DatabaseError("Table " + std::string(name) + " already exists");
    if (fields.empty())
        throw DatabaseError("Table " + std::string(name) + " needs at least one field");
    // findField() gives the first match, so a repeat finds an earlier position: in City, Name,
    // City the third lookup returns 0, not 2.
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (findField(fields, fields[i].name) != int(i))
            throw DatabaseError("Field " + fields[i].name + " appears twice");
    Transaction work = transaction();
    m_connection->exec("CREATE TABLE " + quoteIdentifier(name) + " (" + columnList(fields) + ")");
    for (const FieldDef &field : fields)
        if (field.indexed)
            m_connection->exec(indexSql(name, field));
    work.commit();
}

// SQLite's ALTER TABLE cannot change a column's declared type, so the records are copied into a
// scratch table that then takes the old one's place.
void Database::restructure(std::string_view table, const std::vector<FieldDef> &newFields)
{
    const std::string stored = resolveTableName(table);
    const std::vector<FieldDef> oldFields = fields(stored);
    for (std::size_t i = 0; i < newFields.size(); ++i)
        if (findField(newFields, newFields[i].name) != int(i))
            throw DatabaseError("Field " + newFields[i].name + " appears twice");
    std::string kept;
    for (const FieldDef &old : oldFields) {
        const int at = findField(newFields, old.name);
        // A field must survive with the same type. Text of size 40 may become 60 or 0, which is no
        // limit, but 20 is refused.
        const bool widens = at >= 0 && newFields[std::size_t(at)].type == old.type &&
                            (old.type != FieldType::Text || old.size == 0 ||
                             (newFields[std::size_t(at)].size == 0 || newFields[std::size_t(at)].size >= old.size));
        if (!widens)
            throw DatabaseError("Cannot restructure table " + stored + ": field " + old.name + " would lose data");
        kept += (kept.empty() ? "" : ", ") + quoteIdentifier(old.name);
    }

    std::vector<std::string> indexes;
    {
        // Dropping the table drops its indexes, so their SQL is saved first. Indexes SQLite makes
        // itself have no SQL and are skipped. The comparison is case-sensitive, hence the stored
        // name.
        Statement query(*m_connection,
                        "SELECT sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ?1 AND sql IS NOT NULL");
        query.bind(1, stored);
        while (query.step())
            indexes.push_back(toText(query.column(0)));
    }
    const std::string scratch = stored + "_restructure";
    Transaction work = transaction();
    m_connection->exec("CREATE TABLE " + quoteIdentifier(scratch) + " (" + columnList(newFields) + ")");
    // Copying rowid keeps each record's id, which Table uses to find and update it. Fields not in
    // the kept list start as NULL.
    m_connection->exec("INSERT INTO " + quoteIdentifier(scratch) + " (rowid, " + kept + ") SELECT rowid, " + kept +
                       " FROM " + quoteIdentifier(stored));
    m_connection->exec("DROP TABLE " + quoteIdentifier(stored));
    m_connection->exec("ALTER TABLE " + quoteIdentifier(scratch) + " RENAME TO " + quoteIdentifier(stored));
    // Only now can the saved SQL run: it names the table by its stored name, and the index names
    // are free again after the drop.
    for (const std::string &sql : indexes)
        m_connection->exec(sql);
    // Existing fields have their indexes back already, so the indexed flag counts only for added
    // ones.
    for (const FieldDef &field : newFields)
        if (field.indexed && findField(oldFields, field.name) < 0)
            m_connection->exec(indexSql(stored, field));
    work.commit();
}

Transaction Database::transaction() { return Transaction(m_connection); }

BulkInsert Database::bulkInsert(std::string_view table, const std::vector<std::string> &fieldNames)
{
    const std::string stored = resolveTableName(table);
    const std::vector<FieldDef> known = fields(stored);
    std::string columns, params;
    // Parameters are numbered by position in fieldNames, whatever the table's own order: two names
    // give ?1, ?2. Fields left out take their column default, which is NULL for tables made by
    // createTable().
    for (std::size_t i = 0; i < fieldNames.size(); ++i) {
        if (findField(known, fieldNames[i]) < 0)
            throw DatabaseError("Field " + fieldNames[i] + " not found in table " + stored);
        columns += (i ? ", " : "") + quoteIdentifier(fieldNames[i]);
        params += (i ? ", ?" : "?") + std::to_string(i + 1);
    }
    // The statement refers to the connection without sharing ownership, so the inserter must not
    // outlive the last object that does.
    return BulkInsert(std::make_unique<Statement>(
        *m_connection, "INSERT INTO " + quoteIdentifier(stored) + " (" + columns + ") VALUES (" + params + ")"));
}

// --- BulkInsert --------------------------------------------------------------------------

BulkInsert::BulkInsert(std::unique_ptr<Statement> statement) : m_statement(std::move(statement)) {}
BulkInsert::BulkInsert(BulkInsert &&other) noexcept = default;
BulkInsert::~BulkInsert() = default;

// Columns count from 0 here and from 1 in SQLite. Values are bound as given, without the
// coerceToField() that Table::setValue() applies.
void BulkInsert::bind(int column, const Value &value) { m_statement->bind(column + 1, value); }
void BulkInsert::bindText(int column, std::string_view text) { m_statement->bindText(column + 1, text); }
void BulkInsert::bindNumber(int column, double value) { m_statement->bind(column + 1, value); }

void BulkInsert::insert()
{
    (void)m_statement->step();
    // Clearing the bindings means a column not bound for the next record is stored as NULL instead
    // of repeating this one's value.
    m_statement->reset();
}

} // namespace vellora::data
