#pragma once

#include "data/value.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vellora::data {

class Connection;

struct LocateOptions {
    bool caseInsensitive = true;
    bool partialKey = false; // the field starts with the value
};

// A table seen as a dataset: an ordered, optionally filtered list of records with a
// current record that can be edited, appended or deleted. Pending edits are posted
// when the current record changes, as a record-oriented editor expects.
class Table {
public:
    enum class State { Browse, Edit, Insert };

    const std::string &name() const { return m_name; }
    const std::vector<FieldDef> &fields() const { return m_fields; }
    [[nodiscard]] int fieldIndex(std::string_view field) const { return findField(m_fields, field); }
    [[nodiscard]] bool hasField(std::string_view field) const { return fieldIndex(field) >= 0; }

    // Only records whose field equals the value, whole value; the value is always
    // bound as a parameter.
    void setFilter(std::string_view field, const Value &value, bool caseInsensitive = true);
    void clearFilter();
    bool filtered() const { return m_filterField >= 0; }
    // Record order: by this field (case-insensitively), or table order when empty.
    void setIndexField(std::string_view field);
    void refresh();

    std::size_t recordCount() const { return m_rows.size(); }
    bool isEmpty() const { return m_rows.empty(); }
    std::size_t recNo() const { return m_current; }
    bool eof() const { return m_current >= m_rows.size(); }
    void first();
    void next();
    void moveTo(std::size_t index);
    // Moves to the first record (in the current view) whose field matches; false leaves
    // the current record where it was.
    [[nodiscard]] bool locate(std::string_view field, const Value &value, LocateOptions options = {});
    // Moves to the record with this row id when the current view shows it.
    [[nodiscard]] bool locateRow(std::int64_t rowId);

    [[nodiscard]] Value value(std::string_view field) const;
    [[nodiscard]] Value value(int field) const;
    [[nodiscard]] std::string text(std::string_view field) const { return toText(value(field)); }
    [[nodiscard]] double number(std::string_view field) const { return toNumber(value(field)); }
    [[nodiscard]] std::int64_t integer(std::string_view field) const { return toInteger(value(field)); }
    [[nodiscard]] bool boolean(std::string_view field) const { return toBoolean(value(field)); }
    [[nodiscard]] std::int64_t rowId() const;
    // One field's values of every record in view, in view order, read in a single query.
    [[nodiscard]] std::vector<Value> columnValues(std::string_view field) const;
    // Every field of every record in view, in view order, read in a single query.
    [[nodiscard]] std::vector<std::vector<Value>> allRecords() const;

    State state() const { return m_state; }
    void append();
    void edit();
    void setValue(std::string_view field, const Value &value);
    void setValue(int field, const Value &value);
    void post();
    void cancel();
    void deleteRecord();

private:
    friend class Database;
    Table(std::shared_ptr<Connection> connection, std::string name, std::vector<FieldDef> fields);
    int requireField(std::string_view field) const;
    void loadCurrent();
    std::string selectFrom(const std::string &columns) const;
    void bindFilter(class Statement &statement) const;

    std::shared_ptr<Connection> m_connection;
    std::string m_name;
    std::vector<FieldDef> m_fields;
    int m_filterField = -1;
    Value m_filterValue;
    bool m_filterNoCase = true;
    int m_orderField = -1;

    // The query that reads one record, prepared once: walking a table record by record
    // would otherwise compile the same statement for every step.
    std::shared_ptr<class Statement> m_rowQuery;

    std::vector<std::int64_t> m_rows;
    std::size_t m_current = 0;
    std::vector<Value> m_record;
    State m_state = State::Browse;
    std::int64_t m_editRow = 0;
};

} // namespace vellora::data
