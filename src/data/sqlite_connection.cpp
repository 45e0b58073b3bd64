/*
 * Wraps the SQLite C API in two owning classes that turn error codes into DatabaseError.
 * Connection opens the file, registers the case-insensitive collation and checks that the file can
 * be read; Statement prepares one piece of SQL on it. A Statement is bound, stepped, read by
 * column while step() returns true, and reset before it is bound again. It keeps a plain reference
 * to its Connection, which must outlive it.
 */
#include "data/sqlite_connection.h"

#include "data/text_fold.h"

namespace vellora::data {

namespace {

int noCaseCompare(void *, int lengthA, const void *a, int lengthB, const void *b)
{
    return compareFolded(std::string_view(static_cast<const char *>(a), std::size_t(lengthA)),
                         std::string_view(static_cast<const char *>(b), std::size_t(lengthB)));
}

} // namespace

Connection::Connection(const std::filesystem::path &path, bool create, bool readOnly) : m_path(path)
{
    std::error_code ec;
    if (!create && !std::filesystem::exists(path, ec))
        throw DatabaseError("Database file not found: " + path.string());
    // NOMUTEX turns off SQLite's own locking of the handle, so two threads must not use one
    // Connection at the same time.
    const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | (create ? SQLITE_OPEN_CREATE : 0) |
                      SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr) != SQLITE_OK) {
        // A failed open usually still leaves a handle, which must be closed, and the message has
        // to be copied before that. The destructor does not run when a constructor throws, so each
        // failure path closes by itself.
        const std::string message = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        sqlite3_close(m_db);
        m_db = nullptr;
        throw DatabaseError("Cannot open database " + path.string() + ": " + message);
    }
    sqlite3_extended_result_codes(m_db, 0);
    sqlite3_busy_timeout(m_db, 2000);
    sqlite3_create_collation(m_db, kNoCaseCollation, SQLITE_UTF8, nullptr, noCaseCompare);
    // A filter scans the whole table on every key typed: a page cache that holds a table of
    // some ten thousand contacts keeps those scans out of the file.
    sqlite3_exec(m_db, "PRAGMA cache_size = -16384", nullptr, nullptr, nullptr);
    // Reading the schema is the check that the file is a database at all.
    sqlite3_stmt *probe = nullptr;
    // Opening alone does not read the file. The count gives one row even for an empty database, so
    // anything but SQLITE_ROW is a failure.
    int rc = sqlite3_prepare_v2(m_db, "SELECT count(*) FROM sqlite_master", -1, &probe, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(probe);
    sqlite3_finalize(probe);
    if (rc != SQLITE_ROW) {
        const bool notADatabase = rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT;
        const std::string message = sqlite3_errmsg(m_db);
        sqlite3_close(m_db);
        m_db = nullptr;
        if (notADatabase)
            throw DatabaseError("File is not a database: " + path.string());
        throw DatabaseError("Cannot open database " + path.string() + ": " + message);
    }
}

Connection::~Connection() { sqlite3_close_v2(m_db); }

void Connection::exec(const std::string &sql)
{
    char *error = nullptr;
    if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : sqlite3_errmsg(m_db);
        sqlite3_free(error);
        throw DatabaseError("Database error in " + m_path.filename().string() + ": " + message);
    }
}

// Reads the connection's latest error, so call it right after the failing call, before another one
// replaces the message.
void Connection::fail(const std::string &context) const
{
    throw DatabaseError("Database error in " + m_path.filename().string() +
                        (context.empty() ? "" : " (" + context + ")") + ": " + sqlite3_errmsg(m_db));
}

Statement::Statement(Connection &connection, const std::string &sql) : m_connection(connection)
{
    if (sqlite3_prepare_v2(connection.handle(), sql.c_str(), int(sql.size()), &m_stmt, nullptr) != SQLITE_OK)
        connection.fail("");
}

Statement::~Statement() { sqlite3_finalize(m_stmt); }

// SQLITE_TRANSIENT makes SQLite copy the text, so the value may go away at once. The index counts
// from 1.
void Statement::bind(int index, const Value &value)
{
    int rc = SQLITE_OK;
    if (const auto *i = std::get_if<std::int64_t>(&value))
        rc = sqlite3_bind_int64(m_stmt, index, *i);
    else if (const auto *d = std::get_if<double>(&value))
        rc = sqlite3_bind_double(m_stmt, index, *d);
    else if (const auto *s = std::get_if<std::string>(&value))
        rc = sqlite3_bind_text64(m_stmt, index, s->data(), s->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    else
        rc = sqlite3_bind_null(m_stmt, index);
    if (rc != SQLITE_OK)
        m_connection.fail("");
}

void Statement::bindText(int index, std::string_view text)
{
    // A null pointer would bind NULL; the literal keeps an empty view an empty text.
    if (sqlite3_bind_text64(m_stmt, index, text.data() ? text.data() : "", text.size(), SQLITE_STATIC, SQLITE_UTF8) != SQLITE_OK)
        m_connection.fail("");
}

bool Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    m_connection.fail("");
}

void Statement::reset()
{
    // sqlite3_reset() repeats the last step's error, which step() has already thrown, so its
    // result is ignored. Bindings survive a reset and are cleared separately.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

int Statement::columnCount() const { return sqlite3_column_count(m_stmt); }

std::string Statement::columnName(int index) const
{
    const char *name = sqlite3_column_name(m_stmt, index);
    return name ? name : "";
}

Value Statement::column(int index) const
{
    switch (sqlite3_column_type(m_stmt, index)) {
    case SQLITE_INTEGER:
        return std::int64_t(sqlite3_column_int64(m_stmt, index));
    case SQLITE_FLOAT:
        return sqlite3_column_double(m_stmt, index);
    case SQLITE_NULL:
        return Value{};
    default: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, index));
        // Asked for after the text, since sqlite3_column_text() may convert the value and change
        // its length. Blobs arrive here too and come back as their bytes.
        const int length = sqlite3_column_bytes(m_stmt, index);
        return std::string(text ? text : "", std::size_t(length));
    }
    }
}

} // namespace vellora::data
