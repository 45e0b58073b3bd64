#pragma once

// Internal to the table layer: the only header that sees the SQLite API.

#include "data/value.h"

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace vellora::data {

// The collation every case-insensitive comparison and index of the layer uses.
inline constexpr const char *kNoCaseCollation = "VELLORA_NOCASE";

class Connection {
public:
    Connection(const std::filesystem::path &path, bool create, bool readOnly);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    sqlite3 *handle() const { return m_db; }
    const std::filesystem::path &path() const { return m_path; }
    void exec(const std::string &sql);
    [[noreturn]] void fail(const std::string &context) const;
    [[nodiscard]] int nextSavepoint() { return ++m_savepoints; }

private:
    sqlite3 *m_db = nullptr;
    std::filesystem::path m_path;
    int m_savepoints = 0;
};

class Statement {
public:
    Statement(Connection &connection, const std::string &sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    void bind(int index, const Value &value);
    // Binds without a copy: the text must outlive the next step().
    void bindText(int index, std::string_view text);
    bool step(); // true while a row is ready
    void reset();
    [[nodiscard]] int columnCount() const;
    [[nodiscard]] std::string columnName(int index) const;
    [[nodiscard]] Value column(int index) const;

private:
    Connection &m_connection;
    sqlite3_stmt *m_stmt = nullptr;
};

} // namespace vellora::data
