/*
 * Reads, converts and compares the variant values that table fields hold. The lenient readers turn
 * a value into text, a number or a truth value and fall back to a default, while coerceToField is
 * strict and throws DatabaseError, so it belongs before a store. Both paths share the same number
 * parsers, which accept a string only when it is consumed to its end. The name helpers fold ASCII
 * letters alone.
 */
#include "data/value.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vellora::data {

namespace {

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 0x20) : c; }

// Counts bytes that are not continuation bytes (10xxxxxx), which gives code points: "é" takes two
// bytes and counts as 1.
std::size_t utf8Length(std::string_view s)
{
    std::size_t n = 0;
    for (char c : s)
        if ((std::uint8_t(c) & 0xC0) != 0x80)
            ++n;
    return n;
}

bool parseInteger(const std::string &s, std::int64_t &out)
{
    if (s.empty())
        return false;
    // strtoll sets errno on overflow but never clears it, so an old error would otherwise reject a
    // good number.
    errno = 0;
    char *end = nullptr;
    const long long v = std::strtoll(s.c_str(), &end, 10);
    if (errno != 0 || *end != '\0')
        return false;
    out = v;
    return true;
}

bool parseDouble(const std::string &s, double &out)
{
    if (s.empty())
        return false;
    errno = 0;
    char *end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    // strtod accepts "inf" and "nan" as numbers; the isfinite test keeps them out of the fields.
    if (errno != 0 || *end != '\0' || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

std::string formatDouble(double d)
{
    char buf[64];
    // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 reads as 0.3.
    std::snprintf(buf, sizeof buf, "%.15g", d);
    return buf;
}

[[noreturn]] void invalid(const FieldDef &field) { throw DatabaseError("Invalid value for field " + field.name); }

} // namespace

std::string toText(const Value &v)
{
    if (const auto *s = std::get_if<std::string>(&v))
        return *s;
    if (const auto *i = std::get_if<std::int64_t>(&v))
        return std::to_string(*i);
    if (const auto *d = std::get_if<double>(&v))
        return formatDouble(*d);
    return {};
}

double toNumber(const Value &v)
{
    if (const auto *d = std::get_if<double>(&v))
        return *d;
    if (const auto *i = std::get_if<std::int64_t>(&v))
        return double(*i);
    double d = 0;
    if (const auto *s = std::get_if<std::string>(&v); s && parseDouble(*s, d))
        return d;
    return 0;
}

std::int64_t toInteger(const Value &v)
{
    if (const auto *i = std::get_if<std::int64_t>(&v))
        return *i;
    const double d = toNumber(v);
    // Keeps the cast below within the 64-bit range, which ends near 9.22e18. The test is negated
    // so that NaN, which fails both comparisons, also gives 0.
    if (!(d >= -9.2e18 && d <= 9.2e18))
        return 0;
    return std::int64_t(std::nearbyint(d));
}

bool toBoolean(const Value &v)
{
    if (const auto *s = std::get_if<std::string>(&v)) {
        std::string lower;
        for (char c : *s)
            lower.push_back(asciiLower(c));
        // Text counts as true only in these two spellings, so the text "2" is false although the
        // number 2 is true.
        return lower == "true" || lower == "1";
    }
    return toNumber(v) != 0;
}

Value coerceToField(const FieldDef &field, const Value &v)
{
    if (isNull(v))
        return v;
    const auto *text = std::get_if<std::string>(&v);
    switch (field.type) {
    case FieldType::Text:
    case FieldType::Memo: {
        std::string s = toText(v);
        // A size of 0 or less means no limit, and Memo fields are not measured at all.
        if (field.type == FieldType::Text && field.size > 0 && utf8Length(s) > std::size_t(field.size))
            throw DatabaseError("Value too long for field " + field.name);
        return s;
    }
    case FieldType::Integer: {
        if (text) {
            std::int64_t i = 0;
            double d = 0;
            // Empty text becomes null in the Integer, Float and Boolean cases; text fields keep it
            // as an empty string.
            if (text->empty())
                return Value{};
            if (parseInteger(*text, i))
                return i;
            // Takes whole numbers in other notations: "1e3" fails parseInteger but is stored as
            // 1000, while "12.5" is refused.
            if (parseDouble(*text, d) && d == std::floor(d) && std::fabs(d) < 9.2e18)
                return std::int64_t(d);
            invalid(field);
        }
        if (const auto *d = std::get_if<double>(&v)) {
            if (*d != std::floor(*d) || !(std::fabs(*d) < 9.2e18))
                invalid(field);
            return std::int64_t(*d);
        }
        return v;
    }
    case FieldType::Float: {
        if (text) {
            double d = 0;
            if (text->empty())
                return Value{};
            if (!parseDouble(*text, d))
                invalid(field);
            return d;
        }
        return toNumber(v);
    }
    case FieldType::Boolean: {
        if (text) {
            std::string lower;
            for (char c : *text)
                lower.push_back(asciiLower(c));
            if (lower.empty())
                return Value{};
            if (lower == "true" || lower == "1")
                return std::int64_t(1);
            if (lower == "false" || lower == "0")
                return std::int64_t(0);
            invalid(field);
        }
        return std::int64_t(toNumber(v) != 0 ? 1 : 0);
    }
    }
    return v;
}

bool fieldNamesEqual(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    return true;
}

int findField(const std::vector<FieldDef> &fields, std::string_view name)
{
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (fieldNamesEqual(fields[i].name, name))
            return int(i);
    return -1;
}

std::string quoteIdentifier(std::string_view name)
{
    std::string out = "\"";
    for (char c : name) {
        // The name a"b comes out as "a""b".
        if (c == '"')
            out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

} // namespace vellora::data
