#include "model/value_types.h"

#include <cmath>

namespace vellora {

float normalizeAngle(float degrees)
{
    if (!std::isfinite(degrees))
        return 0.0f;
    const float r = degrees - std::floor(degrees / 360.0f) * 360.0f;
    // The subtraction can round up to exactly 360 (e.g. -1e-7) and, for huge magnitudes
    // where the quotient loses its fraction, fall outside the range on either side.
    if (!(r >= 0.0f) || r >= 360.0f)
        return 0.0f;
    return r;
}

Color32 colorToColor32(Color c, std::uint8_t alpha)
{
    const Color rgb = resolveColor(c);
    return color32(redOf(rgb), greenOf(rgb), blueOf(rgb), alpha);
}

bool equalsIgnoreAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x == y)
            continue;
        if (unsigned(x - 'A') < 26u)
            x += 32;
        if (unsigned(y - 'A') < 26u)
            y += 32;
        if (x != y)
            return false;
    }
    return true;
}

} // namespace vellora
