#pragma once

#include "base/error.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vellora::data {

// Failures of the table layer: missing files, tables or fields, values a field cannot hold,
// and errors reported by the database engine.
class DatabaseError : public Error {
public:
    using Error::Error;
};

// Null, integer (Booleans are 0 and 1), floating point or text (UTF-8).
using Value = std::variant<std::monostate, std::int64_t, double, std::string>;

enum class FieldType { Text, Memo, Integer, Float, Boolean };

struct FieldDef {
    std::string name;
    FieldType type = FieldType::Text;
    int size = 0;         // characters, for Text fields
    bool indexed = false; // an index on the field
};

[[nodiscard]] inline bool isNull(const Value &v) { return std::holds_alternative<std::monostate>(v); }

// Lenient readers: null reads as empty text, 0 or false.
[[nodiscard]] std::string toText(const Value &v);
[[nodiscard]] double toNumber(const Value &v);
[[nodiscard]] std::int64_t toInteger(const Value &v);
[[nodiscard]] bool toBoolean(const Value &v);

// The value as the field stores it ("True"/"False" become 1/0, numbers held as text are
// parsed, ...). DatabaseError when it does not fit, text longer than the field included.
[[nodiscard]] Value coerceToField(const FieldDef &field, const Value &v);

// Field names match without regard to ASCII letter case, as SQL identifiers do.
[[nodiscard]] bool fieldNamesEqual(std::string_view a, std::string_view b);
[[nodiscard]] int findField(const std::vector<FieldDef> &fields, std::string_view name);

// An identifier quoted for SQL, inner quotes doubled.
[[nodiscard]] std::string quoteIdentifier(std::string_view name);

} // namespace vellora::data
