/*
 * Writes numbers into fixed buffers and reads them back without the process locale. Both float
 * writers share one formatter that takes rounded digits and exponent from std::to_chars and lays
 * them out anew; both float readers share one template over std::from_chars. Integers have their
 * own reader, for decimal and "$" hex text. Readers assign their output only once the whole text
 * has been accepted.
 */
#include "base/number_text.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

namespace vellora {

namespace {

// The text must leave room for the terminator, so at most 39 characters.
void setText(NumberText &t, std::string_view s)
{
    std::memcpy(t.data, s.data(), s.size());
    t.size = s.size();
    t.data[t.size] = '\0';
}

// Writes `value` rounded to `digits` significant digits; fixed notation while the count
// of integer digits stays within [minIntDigits, maxIntDigits], exponent form otherwise.
NumberText formatSignificant(double value, int digits, int minIntDigits, int maxIntDigits)
{
    NumberText t;
    if (std::isnan(value)) {
        setText(t, "NAN");
        return t;
    }
    if (std::isinf(value)) {
        setText(t, value < 0 ? "-INF" : "INF");
        return t;
    }
    if (value == 0) { // also -0
        setText(t, "0");
        return t;
    }

    // Scientific form rounds correctly (ties to even on the exact binary value):
    // "-d.ddddde-XX". Take the digits and the exponent apart.
    char sci[40];
    // One digit stands before the point, hence digits - 1 after it. With at most 15 digits asked
    // for, both sci and mant are large enough.
    const auto res = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific, digits - 1);
    const char *p = sci;
    const char *end = res.ptr;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    char mant[20];
    int n = 0;
    for (; p < end && *p != 'e'; ++p)
        if (*p != '.')
            mant[n++] = *p;
    int exponent = 0;
    // std::from_chars takes a minus but no plus, so the plus of "e+05" is stepped over.
    std::from_chars(p + 1 + (p[1] == '+'), end, exponent);
    // Trailing zeros go, but one digit is kept.
    while (n > 1 && mant[n - 1] == '0')
        --n;

    char *o = t.data;
    if (negative)
        *o++ = '-';
    // Taken from the rounded form: 999999.6 at 6 digits is 1.00000e+06, so it has 7 integer digits
    // and is written "1000000".
    const int intDigits = exponent + 1;
    if (intDigits < minIntDigits || intDigits > maxIntDigits) {
        *o++ = mant[0];
        if (n > 1) {
            *o++ = '.';
            for (int i = 1; i < n; ++i)
                *o++ = mant[i];
        }
        *o++ = 'E';
        // The exponent gets neither plus nor leading zeros: 0.005 has intDigits -2, below
        // floatText's -1, and becomes "5E-3".
        o = std::to_chars(o, t.data + sizeof t.data, exponent).ptr;
    } else if (intDigits <= 0) {
        *o++ = '0';
        *o++ = '.';
        // One zero for each place between the point and the first digit: 0.05 has intDigits -1 and
        // gets one, 0.5 has 0 and gets none.
        for (int i = intDigits; i < 0; ++i)
            *o++ = '0';
        for (int i = 0; i < n; ++i)
            *o++ = mant[i];
    } else {
        // Integer places beyond the kept digits are filled up: 1200000 has the digits "12" and
        // needs five zeros.
        for (int i = 0; i < intDigits; ++i)
            *o++ = i < n ? mant[i] : '0';
        if (n > intDigits) {
            *o++ = '.';
            for (int i = intDigits; i < n; ++i)
                *o++ = mant[i];
        }
    }
    *o = '\0';
    t.size = std::size_t(o - t.data);
    return t;
}

// An own test, since std::isspace depends on the locale.
bool isAsciiSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

template <class F>
bool parseFloating(std::string_view text, F &out)
{
    text = trimAsciiSpace(text);
    // std::from_chars refuses a leading plus, so it is dropped here. "+-5" is refused explicitly,
    // as the rest would parse as -5.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-')
            return false;
    }
    if (text.empty())
        return false;

    // A comma separator is rewritten on a local copy; the text itself stays untouched.
    char local[128];
    // Only the first comma is replaced. In "1,234,5" the second one stops the parser early, and
    // the text is refused as having trailing junk.
    const auto comma = text.find(',');
    if (comma != std::string_view::npos) {
        if (text.size() > sizeof local)
            return false;
        std::memcpy(local, text.data(), text.size());
        local[comma] = '.';
        text = {local, text.size()};
    }
    F value{};
    const auto res = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // The finite check is needed because std::from_chars accepts "inf" and "nan".
    if (res.ec != std::errc{} || res.ptr != text.data() + text.size() || !std::isfinite(value))
        return false;
    out = value;
    return true;
}

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

// The result is a view into the caller's text and lives no longer than that.
std::string_view trimAsciiSpace(std::string_view text)
{
    while (!text.empty() && isAsciiSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isAsciiSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

NumberText floatText(double value) { return formatSignificant(value, 6, -1, 8); }

NumberText generalText(double value) { return formatSignificant(value, 15, -4, 15); }

NumberText intText(std::int64_t value)
{
    NumberText t;
    // One byte is held back for the terminator.
    t.size = std::size_t(std::to_chars(t.data, t.data + sizeof t.data - 1, value).ptr - t.data);
    t.data[t.size] = '\0';
    return t;
}

NumberText hexText(std::uint32_t value, int digits)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    int needed = 1;
    // Stopping at 8 keeps the shift below 32, where it would be undefined. 0x1A3 needs 3 digits;
    // with `digits` 6 it is written "$0001A3".
    while (needed < 8 && (value >> (4 * needed)) != 0)
        ++needed;
    const int count = digits > needed ? (digits < 8 ? digits : 8) : needed;
    NumberText t;
    t.data[0] = '$';
    for (int i = 0; i < count; ++i)
        t.data[1 + i] = kHex[(value >> (4 * (count - 1 - i))) & 0xF];
    t.size = std::size_t(count) + 1;
    t.data[t.size] = '\0';
    return t;
}

bool parseFloat(std::string_view text, float &out) { return parseFloating(text, out); }

bool parseDouble(std::string_view text, double &out) { return parseFloating(text, out); }

bool parseInt32(std::string_view text, std::int32_t &out)
{
    text = trimAsciiSpace(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (!text.empty() && text.front() == '$') {
        text.remove_prefix(1);
        if (text.empty())
            return false;
        std::uint64_t v = 0;
        for (char c : text) {
            const int d = hexDigitValue(c);
            if (d < 0)
                return false;
            v = v * 16 + std::uint64_t(d);
            // Checked after each digit, so the 64-bit value cannot overflow however long the text
            // is; leading zeros do no harm.
            if (v > 0xFFFFFFFFu)
                return false;
        }
        std::uint32_t bits = std::uint32_t(v);
        // A sign before hex text negates modulo 2^32: "-$1" is -1.
        if (negative)
            bits = 0u - bits;
        out = std::int32_t(bits); // modular: "$FFFFFFFF" is -1
        return true;
    }
    if (text.empty())
        return false;
    // The negative side reaches one further: "-2147483648" is accepted, "2147483648" is not.
    const std::uint64_t limit = negative ? 0x80000000u : 0x7FFFFFFFu;
    std::uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + std::uint64_t(c - '0');
        if (v > limit)
            return false;
    }
    // Negated in 64 bits, because 2147483648 does not fit the 32-bit type.
    out = negative ? std::int32_t(-std::int64_t(v)) : std::int32_t(v);
    return true;
}

} // namespace vellora
