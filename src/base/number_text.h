#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vellora {

// Number text as files and undo records hold it. Everything here ignores the process
// locale: a decimal separator is always a full stop when written.

// A short number text held by value, so writing a number allocates nothing.
struct NumberText {
    char data[40];
    std::size_t size = 0;

    std::string_view view() const { return {data, size}; }
    const char *c_str() const { return data; } // always terminated
    [[nodiscard]] std::string str() const { return std::string(view()); }
};

// The file format's float text: at most 6 significant digits, trailing zeros removed,
// no separator when integral, zero is "0". With i integer digits (i = exponent + 1),
// the exponent form "<mantissa>E<exponent>" is used when i < -1 or i > 8:
// 0.05 → "0.05", 0.005 → "5E-3", 1e9 → "1E9", 123456789 → "1.23457E8".
// NaN and infinities are written "NAN", "INF", "-INF", which readers refuse, so they
// come back as the property's default.
[[nodiscard]] NumberText floatText(double value);

// The general decimal text of undo records: up to 15 significant digits, exponent form
// when i < -4 or i > 15. Reads back through parseDouble.
[[nodiscard]] NumberText generalText(double value);

[[nodiscard]] NumberText intText(std::int64_t value);

// "$" followed by at least `digits` upper-case hex digits (more when the value needs them).
[[nodiscard]] NumberText hexText(std::uint32_t value, int digits);

// Float reading: surrounding ASCII whitespace is ignored, a comma is accepted as the
// decimal separator, an exponent may follow. Unparsable text, trailing junk, values
// beyond the type's range and non-finite values ("nan", "inf") fail, leaving `out`
// untouched, so the caller keeps its default.
[[nodiscard]] bool parseFloat(std::string_view text, float &out);
[[nodiscard]] bool parseDouble(std::string_view text, double &out);

// Integer reading: optional sign, then decimal digits or "$" and hex digits. Hex text
// covers the full 32 bits ("$FFFFFFFF" is -1), which is how colours with alpha are filed;
// decimal text must lie inside the 32-bit signed range.
[[nodiscard]] bool parseInt32(std::string_view text, std::int32_t &out);

// Drops leading and trailing spaces, tabs, CR and LF.
[[nodiscard]] std::string_view trimAsciiSpace(std::string_view text);

} // namespace vellora
