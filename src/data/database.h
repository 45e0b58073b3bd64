#pragma once

#include "data/table.h"
#include "data/value.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vellora::data {

class Connection;
class Database;
class Statement;

// Appends many records to one table through a single prepared statement: the fast road for
// imports, which run inside a Transaction. Values are bound by column position in the order
// given when the inserter was made.
class BulkInsert {
public:
    BulkInsert(BulkInsert &&other) noexcept;
    BulkInsert &operator=(BulkInsert &&) = delete;
    ~BulkInsert();

    void bind(int column, const Value &value);
    // The text must stay alive until insert() has run.
    void bindText(int column, std::string_view text);
    void bindNumber(int column, double value);
    // Inserts the bound record; the bindings are cleared for the next one.
    void insert();

private:
    friend class Database;
    explicit BulkInsert(std::unique_ptr<Statement> statement);
    std::unique_ptr<Statement> m_statement;
};

// A unit of work: everything done through the database until commit() lands together or,
// when the transaction is left without commit(), not at all. Transactions nest.
class Transaction {
public:
    Transaction(Transaction &&other) noexcept;
    Transaction &operator=(Transaction &&) = delete;
    ~Transaction();
    void commit();

private:
    friend class Database;
    Transaction(std::shared_ptr<Connection> connection);
    std::shared_ptr<Connection> m_connection;
    std::string m_name;
    bool m_open = false;
};

// One database file holding tables of named fields.
class Database {
public:
    // An existing database file; DatabaseError when it is missing or not a database.
    [[nodiscard]] static Database open(const std::filesystem::path &path, bool readOnly = false);
    // Opens the file, creating an empty database when there is none.
    [[nodiscard]] static Database create(const std::filesystem::path &path);

    const std::filesystem::path &path() const;
    [[nodiscard]] std::vector<std::string> tableNames() const;
    [[nodiscard]] bool tableExists(std::string_view name) const;
    // The table's name as stored, found case-insensitively; DatabaseError when missing.
    [[nodiscard]] std::string resolveTableName(std::string_view name) const;
    [[nodiscard]] std::vector<FieldDef> fields(std::string_view table) const;

    [[nodiscard]] Table table(std::string_view name);
    void createTable(std::string_view name, const std::vector<FieldDef> &fields);
    // Gives the table a new field list: existing fields stay (text fields may get
    // longer), new fields are added empty. Fields may not be dropped or narrowed.
    void restructure(std::string_view table, const std::vector<FieldDef> &fields);

    [[nodiscard]] Transaction transaction();
    // An inserter into these fields of the table (names checked against the table).
    [[nodiscard]] BulkInsert bulkInsert(std::string_view table, const std::vector<std::string> &fields);

private:
    explicit Database(std::shared_ptr<Connection> connection);
    std::shared_ptr<Connection> m_connection;
};

} // namespace vellora::data
