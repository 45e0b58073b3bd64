#pragma once

#include "base/error.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace vellora {

// The one way a float becomes an integer: nearest, ties to even. Values come from files,
// so non-finite and out-of-range input is detected instead of being undefined behaviour.
[[nodiscard]] inline bool tryRoundEven32(double value, std::int32_t &out)
{
    if (!std::isfinite(value))
        return false;
    const double r = std::nearbyint(value); // default rounding mode: ties to even
    if (r < double(std::numeric_limits<std::int32_t>::min()) || r > double(std::numeric_limits<std::int32_t>::max()))
        return false;
    out = std::int32_t(r);
    return true;
}

// Throws Error("Number out of range") for NaN, infinities and values beyond 32 bits.
[[nodiscard]] inline std::int32_t roundEven32(double value)
{
    std::int32_t out = 0;
    if (!tryRoundEven32(value, out))
        throw Error("Number out of range");
    return out;
}

// For pixel arithmetic that must never throw: saturates at the 32-bit limits and maps NaN to 0.
[[nodiscard]] inline std::int32_t roundEven32Saturated(double value)
{
    if (std::isnan(value))
        return 0;
    if (value <= double(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    if (value >= double(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return std::int32_t(std::nearbyint(value));
}

} // namespace vellora
