// Card backgrounds and the sample photograph, painted pixel by pixel by our own code.
#include "app/background_library.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vellora {

namespace {

constexpr double kPi = std::numbers::pi;

// Channels use the 0 to 255 scale but stay fractional and may leave that range while colours are
// combined; pixel() rounds and clamps them at the end.
struct Rgb {
    double r, g, b;
};

// Clamping t lets callers pass a raw distance or product as the weight: anything below 0 gives a
// and anything above 1 gives b, never a colour beyond the two.
Rgb mix(Rgb a, Rgb b, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Color32 pixel(Rgb c)
{
    // Grain can push a channel past its end, so rounding comes first and the clamp second: 255.9
    // rounds to 256 and is stored as 255.
    auto ch = [](double v) { return std::uint32_t(std::clamp(std::lround(v), 0L, 255L)); };
    return color32(ch(c.r), ch(c.g), ch(c.b));
}

// An S-curve from 0 at e0 to 1 at e1, flat at both ends. The edges may be given in falling order,
// which reverses the ramp, but they must differ because their difference is the divisor.
double smooth(double e0, double e1, double x)
{
    const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// Depends on nothing but its arguments, so a picture comes out the same on each run. The casts to
// unsigned make negative coordinates and overflowing products wrap in a defined way.
std::uint32_t hash(std::int32_t x, std::int32_t y, std::uint32_t seed)
{
    std::uint32_t h = std::uint32_t(x) * 0x8da6b343u ^ std::uint32_t(y) * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}

// Calls f for each pixel with its position both as fractions of the size and as whole pixels. The
// fractions start at 0 and stop short of 1: the last of 1004 columns gets 1003/1004.
template <class F>
Bitmap32 paint(int w, int h, F f)
{
    Bitmap32 b(w, h);
    for (int y = 0; y < h; ++y) {
        Color32 *row = b.scanLine(y);
        for (int x = 0; x < w; ++x)
            row[x] = pixel(f(double(x) / w, double(y) / h, x, y));
    }
    return b;
}

// Fine grain keeps large gradients from banding once they are printed.
double grain(int x, int y) { return (double(hash(x, y, 99) & 0xFF) / 255.0 - 0.5) * 3; }

Rgb withGrain(Rgb c, int x, int y)
{
    // One offset, at most 1.5 either way, goes to all three channels, so the grain changes
    // brightness and leaves the tint alone.
    const double g = grain(x, y);
    return {c.r + g, c.g + g, c.b + g};
}

Bitmap32 gradientDawn(int w, int h)
{
    return paint(w, h, [](double, double v, int x, int y) {
        return withGrain(mix({252, 214, 180}, {214, 120, 140}, v), x, y);
    });
}

Bitmap32 gradientOcean(int w, int h)
{
    return paint(w, h, [](double u, double v, int x, int y) {
        return withGrain(mix({40, 150, 160}, {18, 40, 84}, (u + v) / 2), x, y);
    });
}

Bitmap32 gradientMint(int w, int h)
{
    return paint(w, h, [](double u, double, int x, int y) {
        return withGrain(mix({190, 232, 208}, {250, 252, 248}, u), x, y);
    });
}

Bitmap32 radialGlow(int w, int h)
{
    return paint(w, h, [w, h](double u, double v, int x, int y) {
        // Scaling the horizontal part by w / h measures both directions in picture heights, which
        // keeps the glow circular. At 1004 x 650 the corners reach about 1.23, where mix holds the
        // outer colour.
        const double d = std::hypot((u - 0.5) * w / h, v - 0.5) / 0.75;
        return withGrain(mix({250, 226, 160}, {120, 70, 30}, d), x, y);
    });
}

Bitmap32 radialSlate(int w, int h)
{
    return paint(w, h, [w, h](double u, double v, int x, int y) {
        const double d = std::hypot((u - 0.2) * w / h, v - 0.25);
        return withGrain(mix({236, 238, 242}, {88, 96, 110}, d), x, y);
    });
}

Bitmap32 stripes(int w, int h)
{
    return paint(w, h, [h](double, double, int x, int y) {
        // Using x + y makes the stripes diagonal; s is the position within one period, from 0 up
        // to 1.
        const double period = h / 9.0, s = std::fmod(double(x + y), period) / period;
        // Rises around the middle of the period and falls at its end, so t is back at 0 where the
        // next period starts and no seam shows.
        const double t = smooth(0.45, 0.5, s) - smooth(0.95, 1.0, s);
        return mix({244, 240, 230}, {226, 214, 190}, t);
    });
}

Bitmap32 dots(int w, int h)
{
    return paint(w, h, [h](double, double, int x, int y) {
        const double cell = h / 12.0;
        const int row = int(y / cell);
        // Odd rows shift by half a cell, which staggers the dots.
        const double ox = (row % 2) ? cell / 2 : 0;
        const double cx = std::fmod(x + ox, cell) - cell / 2, cy = std::fmod(double(y), cell) - cell / 2;
        const double d = std::hypot(cx, cy);
        return mix({250, 246, 236}, {216, 150, 120}, 1 - smooth(cell * 0.17, cell * 0.17 + 1.5, d));
    });
}

Bitmap32 waves(int w, int h)
{
    return paint(w, h, [](double u, double v, int x, int y) {
        const double wave = v + 0.04 * std::sin(u * 2 * kPi * 3) + 0.02 * std::sin(u * 2 * kPi * 7 + 1);
        // The sines can pull wave down to about -0.06, and fmod keeps the sign of its argument;
        // adding 8 keeps band within 0 to 1 without moving the pattern.
        const double band = std::fmod(wave * 8 + 8, 1.0);
        const Rgb base = mix({210, 230, 246}, {120, 170, 214}, v);
        return withGrain(mix(base, {255, 255, 255}, 0.35 * smooth(0.0, 0.08, band) * (1 - smooth(0.08, 0.2, band))), x,
                         y);
    });
}

Bitmap32 paper(int w, int h)
{
    return paint(w, h, [](double, double, int x, int y) {
        const double n = fractalNoise(x / 40.0, y / 40.0, 4, 3);
        // Lattice cells 2 pixels wide and 30 tall stretch this noise into short upright fibres.
        const double fibre = valueNoise(x / 2.0, y / 30.0, 5);
        const double t = 0.6 * n + 0.4 * fibre;
        return mix({238, 232, 218}, {252, 249, 240}, t);
    });
}

Bitmap32 linen(int w, int h)
{
    return paint(w, h, [](double, double, int x, int y) {
        const double warp = valueNoise(x / 1.5, y / 60.0, 7), weft = valueNoise(x / 60.0, y / 1.5, 8);
        const double t = 0.5 * warp + 0.5 * weft;
        return mix({200, 190, 170}, {236, 230, 214}, t);
    });
}

Bitmap32 marble(int w, int h)
{
    return paint(w, h, [](double, double, int x, int y) {
        const double turbulence = fractalNoise(x / 90.0, y / 90.0, 5, 11);
        const double vein = std::abs(std::sin((x * 0.012 + y * 0.006 + turbulence * 6)));
        // The small exponent lifts all but the lowest values, so the dark veins stay thin: a vein
        // of 0.1 already becomes about 0.56.
        const double t = std::pow(vein, 0.25);
        return mix({150, 150, 160}, {246, 246, 248}, t);
    });
}

Bitmap32 triangles(int w, int h)
{
    return paint(w, h, [h](double, double, int x, int y) {
        const double cell = h / 5.0;
        const int cx = int(std::floor(x / cell)), cy = int(std::floor(y / cell));
        const double fx = x / cell - cx, fy = y / cell - cy;
        // The diagonal splits each square cell in two. Doubling cx and adding half gives both
        // triangles their own hash input: column 3 uses 6 and 7.
        const int half = fx + fy < 1 ? 0 : 1;
        const double shade = double(hash(cx * 2 + half, cy, 21) & 0xFF) / 255.0;
        return mix({36, 60, 92}, {70, 120, 150}, shade * 0.8 + (double(y) / h) * 0.2);
    });
}

Bitmap32 bokeh(int w, int h)
{
    Bitmap32 b = paint(w, h, [](double u, double v, int x, int y) {
        return withGrain(mix({30, 24, 60}, {90, 40, 90}, (u + v) / 2), x, y);
    });
    // The discs are blended one after another onto the finished gradient, each reading back what
    // is there, so overlaps grow brighter. Position, radius and tint come from hashes of i with a
    // fixed seed.
    for (int i = 0; i < 40; ++i) {
        const std::uint32_t r0 = hash(i, 0, 31);
        const double cx = (r0 & 0xFFFF) / 65535.0 * w, cy = (r0 >> 16) / 65535.0 * h;
        const double r = h * (0.03 + 0.08 * ((hash(i, 1, 31) & 0xFF) / 255.0));
        const Rgb tint = mix({255, 200, 120}, {200, 160, 255}, (hash(i, 2, 31) & 0xFF) / 255.0);
        // The box around the disc is cut to the bitmap, since a centre near an edge would
        // otherwise lead to pixels outside it.
        for (int y = std::max(0, int(cy - r - 2)); y < std::min(h, int(cy + r + 2)); ++y)
            for (int x = std::max(0, int(cx - r - 2)); x < std::min(w, int(cx + r + 2)); ++x) {
                const double a = 0.25 * (1 - smooth(r - 2, r, std::hypot(x - cx, y - cy)));
                if (a <= 0)
                    continue;
                const Color32 c = b.pixel(x, y);
                const Rgb under{double(redOf(c)), double(greenOf(c)), double(blueOf(c))};
                b.setPixel(x, y, pixel(mix(under, tint, a)));
            }
    }
    return b;
}

} // namespace

// Blends the hashed values of the four lattice points around (x, y), first along x and then along
// y. The eased weights have zero slope at the lattice points, which hides the grid.
double valueNoise(double x, double y, std::uint32_t seed)
{
    // Floor rather than a plain cast: a cast rounds towards zero, which would put -0.5 and 0.5 in
    // the same cell.
    const double fx = std::floor(x), fy = std::floor(y);
    const auto ix = std::int32_t(fx), iy = std::int32_t(fy);
    const double tx = smooth(0, 1, x - fx), ty = smooth(0, 1, y - fy);
    auto v = [&](std::int32_t a, std::int32_t b) { return double(hash(a, b, seed) & 0xFFFF) / 65535.0; };
    const double top = v(ix, iy) + (v(ix + 1, iy) - v(ix, iy)) * tx;
    const double bottom = v(ix, iy + 1) + (v(ix + 1, iy + 1) - v(ix, iy + 1)) * tx;
    return top + (bottom - top) * ty;
}

double fractalNoise(double x, double y, int octaves, std::uint32_t seed)
{
    double sum = 0, amplitude = 0.5, total = 0;
    for (int i = 0; i < octaves; ++i) {
        // A separate seed per octave keeps the layers from repeating one another's values at
        // shared lattice points.
        sum += amplitude * valueNoise(x, y, seed + std::uint32_t(i) * 101);
        total += amplitude;
        x *= 2;
        y *= 2;
        amplitude *= 0.5;
    }
    return sum / total;
}

const std::vector<BackgroundPiece> &backgroundPieces()
{
    static const std::vector<BackgroundPiece> pieces = {
        {"gradient-dawn.jpg", gradientDawn},
        {"gradient-ocean.jpg", gradientOcean},
        {"gradient-mint.jpg", gradientMint},
        {"radial-glow.jpg", radialGlow},
        {"radial-slate.jpg", radialSlate},
        {"stripes-sand.jpg", stripes},
        {"dots-coral.jpg", dots},
        {"waves-sky.jpg", waves},
        {"texture-paper.jpg", paper},
        {"texture-linen.jpg", linen},
        {"texture-marble.jpg", marble},
        {"pattern-triangles.jpg", triangles},
        {"bokeh-night.jpg", bokeh},
    };
    return pieces;
}

// Picks each pixel's colour by its height: sky and ridges above 0.62 h, lake down to 0.82 h,
// meadow below, then trees over all of them. The lake reuses the land function for its reflection.
Bitmap32 renderLandscapePhoto(int w, int h)
{
    const double sunX = 0.68 * w, sunY = 0.38 * h, sunR = 0.05 * h;
    const double horizon = 0.62 * h;
    // Ridge heights of three mountain layers, one per column.
    std::vector<double> ridges[3];
    for (int layer = 0; layer < 3; ++layer) {
        ridges[layer].resize(std::size_t(w));
        for (int x = 0; x < w; ++x) {
            const double n = fractalNoise(x / (w / (3.0 + layer * 2)), layer * 7.3, 5, 40 + std::uint32_t(layer));
            // Noise raises a ridge by at most 0.28, 0.20 or 0.12 of the height from the farthest
            // layer to the nearest, so none drops below the horizon.
            ridges[layer][std::size_t(x)] = horizon - h * (0.28 - layer * 0.08) * n;
        }
    }
    const Rgb layerColors[3] = {{120, 110, 150}, {80, 78, 118}, {46, 52, 78}};
    auto sky = [&](double x, double y) {
        const double v = y / horizon;
        Rgb c = mix({52, 70, 140}, {250, 170, 110}, std::pow(std::clamp(v, 0.0, 1.0), 1.6));
        const double d = std::hypot(x - sunX, y - sunY);
        c = mix(c, {255, 220, 160}, 0.6 * std::exp(-d / (h * 0.15)));
        // The falling edges give 1 inside the sun and fade to 0 over its outer 2 pixels.
        if (d < sunR)
            c = mix(c, {255, 246, 220}, smooth(sunR, sunR - 2, d));
        const double cloud = fractalNoise(x / (w / 6.0), y / (h / 14.0), 5, 77);
        c = mix(c, {255, 200, 190}, 0.5 * smooth(0.55, 0.75, cloud) * (1 - v));
        return c;
    };
    auto land = [&](double x, double y) {
        Rgb c = sky(x, y);
        // Runs from the farthest layer to the nearest, so a nearer ridge covers those behind it.
        for (int layer = 0; layer < 3; ++layer) {
            const double top = ridges[layer][std::size_t(std::clamp(int(x), 0, w - 1))];
            if (y >= top) {
                const double haze = 1 - 0.12 * (y - top) / h;
                // Sky colour at the ridge line stands in for haze: up to half for the farthest
                // layer, a quarter for the middle one and none for the nearest.
                c = mix(layerColors[layer], sky(x, top), 0.25 * (2 - layer) * haze);
                c = mix(c, {20, 20, 30}, 0.2 * fractalNoise(x / 30.0, y / 30.0, 3, 50 + std::uint32_t(layer)));
            }
        }
        return c;
    };
    return paint(w, h, [&](double u, double, int px, int py) {
        const double x = px, y = py;
        Rgb c;
        if (y < horizon) {
            c = land(x, y);
        } else if (y < 0.82 * h) {
            // The lake mirrors what stands above it, broken by ripples.
            const double depth = (y - horizon) / (0.2 * h);
            const double ripple = 6 * std::sin(y * 0.9 + 3 * fractalNoise(x / 40.0, y / 6.0, 3, 60));
            // Reflects the row about the horizon: with h = 650 the horizon is 403, so row 450
            // shows row 356.
            const double my = std::max(0.0, 2 * horizon - y);
            c = mix(land(std::clamp(x + ripple, 0.0, w - 1.0), my), {30, 40, 70}, 0.25 + 0.4 * depth);
            const double glint =
                std::exp(-std::abs(x - sunX) / (w * 0.02)) * (0.5 + 0.5 * std::sin(y * 1.7 + x * 0.05));
            c = mix(c, {255, 220, 170}, 0.5 * glint * (1 - depth));
        } else {
            const double g = fractalNoise(x / 12.0, y / 4.0, 4, 70);
            c = mix({40, 70, 30}, {110, 140, 60}, g * (1.2 - (y - 0.82 * h) / (0.18 * h) * 0.5));
        }
        // Tree silhouettes standing on the meadow's edge.
        for (int t = 0; t < 7; ++t) {
            const double tx = (0.05 + 0.13 * t + 0.03 * std::sin(t * 3.1)) * w, base = 0.84 * h;
            const double th = h * (0.18 + 0.06 * std::sin(t * 1.7)), tw = th * 0.28;
            // Runs from 0 at the foot of the crown to 1 at its tip; the width shrinks with 1 - k,
            // and the sine of k gives the outline its jagged branches.
            const double k = (base - y) / th;
            if (k > 0 && k < 1 && std::abs(x - tx) < tw * (1 - k) * (0.8 + 0.2 * std::sin(k * 40)))
                c = mix(c, {16, 28, 20}, 0.95);
            // Tested after the crown so the trunk shows in front of its lowest part.
            if (k > -0.05 && k <= 0.08 && std::abs(x - tx) < tw * 0.08)
                c = {40, 30, 20};
        }
        (void)u;
        return withGrain(c, px, py);
    });
}

} // namespace vellora
