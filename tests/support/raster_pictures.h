#pragma once

#include "gfx/bitmap32.h"
#include "raster/raster.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace vellora::test {

// Smooth gradients with a little noise and a few edges: compresses like a photograph.
inline Bitmap32 photoLike(int w, int h, std::uint32_t seed = 1, bool withAlpha = false)
{
    Bitmap32 b(w, h);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y) {
        Color32 *row = b.scanLine(y);
        for (int x = 0; x < w; ++x) {
            const int noise = int(rng() % 7) - 3;
            const int r = std::clamp(x * 255 / std::max(w - 1, 1) + noise, 0, 255);
            const int g = std::clamp(y * 255 / std::max(h - 1, 1) + noise, 0, 255);
            const int bl = std::clamp(((x / 37 + y / 23) % 2) ? 200 + noise : 40 + noise, 0, 255);
            const int a =
                withAlpha ? ((x + y) % 5 == 0 ? 0 : std::clamp(64 + x * 191 / std::max(w - 1, 1), 0, 255)) : 255;
            row[x] = color32(std::uint32_t(r), std::uint32_t(g), std::uint32_t(bl), std::uint32_t(a));
        }
    }
    return b;
}

inline Bitmap32 randomBitmap(int w, int h, std::uint32_t seed)
{
    Bitmap32 b(w, h);
    std::mt19937 rng(seed);
    for (int i = 0; i < w * h; ++i)
        b.bits()[i] = rng();
    return b;
}

inline std::string encodeWith(Raster &raster, const Bitmap32 &bitmap)
{
    std::ostringstream out;
    raster.writeStream(&out, bitmap);
    return out.str();
}

inline Bitmap32 decodeWith(Raster &raster, const std::string &bytes, int page = 0, MaxSize maxSize = {})
{
    std::istringstream in(bytes);
    Bitmap32 b;
    raster.readStream(&in, b, page, maxSize);
    return b;
}

inline bool samePixels(const Bitmap32 &a, const Bitmap32 &b)
{
    if (a.width() != b.width() || a.height() != b.height())
        return false;
    return std::equal(a.bits(), a.bits() + std::size_t(a.width()) * std::size_t(a.height()), b.bits());
}

// Largest difference of any channel between two pictures of the same size.
inline int maxChannelDifference(const Bitmap32 &a, const Bitmap32 &b, bool withAlpha = true)
{
    int worst = 0;
    for (int i = 0; i < a.width() * a.height(); ++i)
        for (int s = 0; s < (withAlpha ? 32 : 24); s += 8)
            worst = std::max(worst, std::abs(int((a.bits()[i] >> s) & 0xFF) - int((b.bits()[i] >> s) & 0xFF)));
    return worst;
}

inline double meanChannelDifference(const Bitmap32 &a, const Bitmap32 &b)
{
    double sum = 0;
    for (int i = 0; i < a.width() * a.height(); ++i)
        for (int s = 0; s < 24; s += 8)
            sum += std::abs(int((a.bits()[i] >> s) & 0xFF) - int((b.bits()[i] >> s) & 0xFF));
    return sum / (3.0 * a.width() * a.height());
}

inline std::string fixturePath(const std::string &name)
{
    return std::string(VELLORA_TEST_DATA_DIR) + "/raster/" + name;
}

} // namespace vellora::test
