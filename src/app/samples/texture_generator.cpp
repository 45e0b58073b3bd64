/*
 * Paints square texture tiles pixel by pixel from hashed noise. makeTexture finds the name in
 * entries() and calls that entry's painter with the pixel position in two forms: whole x, y and
 * the fractions u, v of the tile. The painters build a brightness factor or mix weight from the
 * noise functions and turn it into a colour through shade and mixRgb, whose clamping keeps the
 * channels in range. All seeds are constants, so a name gives the same tile on each run. Cell
 * counts must be whole numbers per tile, or opposite edges no longer match.
 */
#include "app/samples/texture_generator.h"

#include "base/error.h"
#include "gfx/resample.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>

namespace vellora {

namespace {

constexpr int N = kTextureTileSize;
constexpr double kTau = 6.283185307179586;

// A hash of lattice coordinates, wrapped to the periods so the lattice repeats.
double lattice(int x, int y, int periodX, int periodY, std::uint32_t seed)
{
    // In C++ the remainder of a negative number is negative, so the period is added and the
    // remainder taken again: -1 with period 8 gives -1, then 7. Worley asks for such cells at the
    // left and top edges. Periods must not be zero.
    x = ((x % periodX) + periodX) % periodX;
    y = ((y % periodY) + periodY) % periodY;
    // Unsigned arithmetic wraps by definition, so the large products are well defined. The low 24
    // bits of the mixed hash are scaled to 0..1, both ends included.
    std::uint32_t h = std::uint32_t(x) * 374761393u + std::uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return double(h & 0xFFFFFF) / double(0xFFFFFF);
}

double lattice(int x, int y, int period, std::uint32_t seed) { return lattice(x, y, period, period, seed); }

// Eases 0..1 with zero slope at both ends, so noise shows no crease where two lattice cells meet;
// 0.25 becomes 0.15625 and 0.5 stays 0.5.
double smooth(double t) { return t * t * (3 - 2 * t); }

// Value noise with cx by cy lattice cells across the tile (periodic over the tile); unequal
// counts stretch it along one axis without breaking the period.
double noiseXY(double u, double v, int cx, int cy, std::uint32_t seed)
{
    const double x = u * cx, y = v * cy;
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const double fx = smooth(x - x0), fy = smooth(y - y0);
    // The neighbour beyond the last cell wraps to the first. With cx = 8 and u = 511/512, x is
    // about 7.98, so the blend runs between columns 7 and 8, and 8 hashes as 0, the column the
    // next tile starts with.
    const double a = lattice(x0, y0, cx, cy, seed), b = lattice(x0 + 1, y0, cx, cy, seed);
    const double c = lattice(x0, y0 + 1, cx, cy, seed), d = lattice(x0 + 1, y0 + 1, cx, cy, seed);
    return (a + (b - a) * fx) * (1 - fy) + (c + (d - c) * fx) * fy;
}

double noise(double u, double v, int cells, std::uint32_t seed) { return noiseXY(u, v, cells, cells, seed); }

// Octaves of periodic noise, 0..1.
double fbm(double u, double v, int cells, int octaves, std::uint32_t seed)
{
    double sum = 0, amp = 0.5, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        // Shifting doubles the cell count per octave and keeps it whole, so each octave still
        // repeats with the tile. Starting at 8 cells, five octaves use 8, 16, 32, 64 and 128. The
        // seed offset keeps the octaves from sharing lattice values.
        sum += amp * noise(u, v, cells << o, seed + std::uint32_t(o) * 101u);
        norm += amp;
        amp *= 0.5;
    }
    // Dividing by the summed weights restores the 0..1 range; three octaves add up to 0.875. At
    // least one octave is needed, otherwise this is 0 / 0.
    return sum / norm;
}

// Distance to the nearest of `cells` x `cells` jittered points (periodic), 0..~1.
double worley(double u, double v, int cells, std::uint32_t seed)
{
    const double x = u * cells, y = v * cells;
    const int cx = int(std::floor(x)), cy = int(std::floor(y));
    // Starts above any distance that can win: the pixel's own cell holds a point at most about
    // 1.41 away.
    double best = 9;
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i) {
            // Only the hash wraps, not the position. A point in cell -1 keeps its coordinate left
            // of the tile, so distances run straight across the seam.
            const double px = cx + i + lattice(cx + i, cy + j, cells, seed);
            const double py = cy + j + lattice(cx + i, cy + j, cells, seed + 7);
            best = std::min(best, std::hypot(px - x, py - y));
        }
    return best;
}

// With the tile size as period each pixel has its own lattice value, giving unsmoothed speckle.
double grain(int x, int y, std::uint32_t seed) { return lattice(x, y, N, seed); }

// Clamping matters because shade factors may exceed 1: a value of 1.2 rounds to 306 and is held at
// 255.
std::uint32_t channel(double v) { return std::uint32_t(std::clamp(std::lround(v * 255), 0L, 255L)); }

Color32 rgb(double r, double g, double b) { return color32(channel(r), channel(g), channel(b)); }

Color32 mixRgb(Color32 a, Color32 b, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    // The subtraction is done in double because q - p in unsigned arithmetic would wrap whenever
    // the second colour is darker; 200 to 100 at 0.5 gives 150.
    auto m = [t](std::uint32_t p, std::uint32_t q) { return std::uint32_t(std::lround(p + (double(q) - p) * t)); };
    return color32(m(redOf(a), redOf(b)), m(greenOf(a), greenOf(b)), m(blueOf(a), blueOf(b)));
}

Color32 shade(Color32 c, double k) { return rgb(redOf(c) / 255.0 * k, greenOf(c) / 255.0 * k, blueOf(c) / 255.0 * k); }

using PixelFn = std::function<Color32(int x, int y, double u, double v)>;

Color32 paper(int x, int y, double u, double v)
{
    const double f = fbm(u, v, 8, 5, 11);
    // Four times as many cells down as across stretch the noise into horizontal fibres; the second
    // noise fades them in and out in patches.
    const double fibre = noiseXY(u, v, 16, 64, 12) * noise(u, v, 16, 13);
    // The factor stays within 0.92 and 1.02, and the brightest channel, 250, just reaches 255 at
    // the top.
    const double k = 0.93 + 0.05 * f + 0.03 * fibre + 0.02 * (grain(x, y, 14) - 0.5);
    return shade(color32(250, 246, 236), k);
}

Color32 weave(double u, double v, int threads, double depth, Color32 warp, Color32 weft, std::uint32_t seed)
{
    const double tx = u * threads, ty = v * threads;
    const int ix = int(tx), iy = int(ty);
    // Crossings alternate like a chessboard. The thread count must be even, or two equal crossings
    // would meet at the seam.
    const bool over = ((ix + iy) & 1) == 0;
    const double along = over ? tx - ix : ty - iy;
    const double across = over ? ty - iy : tx - ix;
    const double bump = std::sin(along * M_PI) * 0.6 + std::sin(across * M_PI) * 0.4;
    // Hashing only the thread's own index darkens it by one amount along its whole length. The
    // second coordinate, 1 or 2, keeps row and column threads of the same index apart.
    const double thread = lattice(over ? iy : ix, over ? 1 : 2, threads, seed) * 0.12;
    const Color32 base = over ? warp : weft;
    return shade(base, 1 - depth + depth * bump - thread + 0.06 * fbm(u, v, 16, 3, seed + 1));
}

Color32 linen(int, int, double u, double v)
{
    // 128 threads over 512 pixels make each 4 pixels wide; canvas uses 64, so 8 pixels.
    return weave(u, v, 128, 0.18, color32(226, 214, 190), color32(214, 200, 174), 21);
}
Color32 canvas(int, int, double u, double v)
{
    return weave(u, v, 64, 0.28, color32(205, 190, 160), color32(190, 174, 142), 31);
}

Color32 wood(int x, int y, double u, double v)
{
    const double warp = fbm(u, v, 4, 4, 41) * 3.0 + noiseXY(u, v, 2, 1, 42);
    // Twelve whole turns across the tile plus a periodic warp bring the ring phase back to its
    // start at the right edge.
    const double rings = std::fmod(u * 12 + warp, 1.0);
    // The small exponent lifts low values, 0.1 to about 0.45, which narrows the dark line between
    // rings.
    const double ring = std::pow(std::abs(std::sin(rings * M_PI)), 0.35);
    const double fibres = noise(u, v, 256, 43) * 0.08 + (grain(x, y, 44) - 0.5) * 0.04;
    return mixRgb(color32(120, 72, 36), color32(196, 142, 88), ring * 0.85 + fibres);
}

Color32 marble(int, int, double u, double v)
{
    const double t = fbm(u, v, 4, 6, 51);
    // Crossing the tile adds two half turns in u and three in v. The absolute sine repeats every
    // half turn, so the odd 3 still joins up.
    const double vein = std::abs(std::sin((u * 2 + v * 3) * kTau / 2 + t * 9));
    const double k = std::pow(vein, 0.25);
    return mixRgb(color32(110, 112, 120), color32(242, 240, 236), k * 0.9 + 0.1 * fbm(u, v, 16, 3, 52));
}

Color32 carbon(int, int, double u, double v)
{
    // A 2 x 2 twill: each block is a bundle lit across its own direction.
    const int blocks = 32;
    const double bx = u * blocks, by = v * blocks;
    const int ix = int(bx), iy = int(by);
    // For the first two columns, rows 0 to 3 come out horizontal, vertical, vertical, horizontal,
    // and the next two columns are the opposite. The pattern repeats every four blocks, which
    // divides 32.
    const bool horizontal = ((ix + (iy & ~1)) / 2 + iy) % 2 == 0;
    const double t = horizontal ? by - iy : bx - ix;
    const double light = 0.35 + 0.45 * std::sin(t * M_PI);
    return shade(color32(70, 72, 78), light * 1.6);
}

Color32 granite(int x, int y, double u, double v)
{
    const double base = fbm(u, v, 16, 4, 61);
    const double speck = grain(x, y, 62);
    Color32 c = mixRgb(color32(120, 116, 112), color32(190, 184, 178), base);
    // Order matters: the test below 0.05 must precede the one below 0.09, so the third colour gets
    // only the values between them. Other pixels keep the base mix.
    if (speck > 0.93)
        c = color32(40, 38, 40);
    else if (speck < 0.05)
        c = color32(232, 224, 214);
    else if (speck < 0.09)
        c = color32(168, 120, 104);
    return c;
}

Color32 cork(int x, int y, double u, double v)
{
    const double cells = worley(u, v, 48, 71);
    const double f = fbm(u, v, 32, 3, 72);
    // Darkest at the jittered points, where the distance is 0, and lighter outwards until the cap
    // at 0.625 of a cell.
    const double k = 0.7 + 0.3 * std::min(cells * 1.6, 1.0) * f + 0.1 * (grain(x, y, 73) - 0.5);
    return shade(color32(196, 140, 86), k + 0.1);
}

Color32 brushedMetal(int x, int y, double u, double v)
{
    // 512 cells down the tile give each pixel row its own value, while 16 across make streaks that
    // change over 32 pixels. The sum lies in 0..0.8, so subtracting 0.4 below centres it.
    const double streak = noiseXY(u, v, 16, 512, 81) * 0.5 + noiseXY(u, v, 8, 256, 82) * 0.3;
    (void)x;
    (void)y;
    const double sheen = 0.82 + 0.08 * std::sin(v * kTau);
    return shade(color32(200, 204, 210), sheen + 0.14 * (streak - 0.4));
}

Color32 denim(int x, int y, double u, double v)
{
    const int threads = 128;
    // Using u + v makes the lines diagonal, with a period of 4 pixels; either coordinate adds a
    // whole 128 across the tile.
    const double d = std::fmod((u + v) * threads, 1.0);
    const double twill = 0.5 + 0.5 * std::sin(d * kTau);
    const double slub = noiseXY(u, v, 16, 64, 91);
    const Color32 indigo = mixRgb(color32(34, 52, 96), color32(70, 96, 150), slub);
    const double white = grain(x, y, 92) > 0.8 ? 0.25 : 0.0;
    return mixRgb(indigo, color32(220, 224, 232), twill * 0.25 + white);
}

Color32 leather(int x, int y, double u, double v)
{
    const double cells = worley(u, v, 24, 101);
    // Rises from 0 at a jittered point to 1 at about 0.45 of a cell, leaving small dark spots on
    // an even surface.
    const double crease = std::clamp(cells * 2.2, 0.0, 1.0);
    const double f = fbm(u, v, 8, 4, 102);
    return shade(color32(118, 66, 40), 0.55 + 0.4 * crease + 0.15 * f + 0.04 * (grain(x, y, 103) - 0.5));
}

Color32 slate(int x, int y, double u, double v)
{
    const double layers = fbm(u, v, 4, 6, 111);
    // Folds the noise so that 0.5 becomes the peak 1 while 0 and 1 both become 0, drawing thin
    // ridges along the middle level.
    const double ridge = 1 - std::abs(2 * fbm(u, v, 8, 4, 112) - 1);
    const double k = 0.55 + 0.25 * layers + 0.15 * ridge + 0.05 * (grain(x, y, 113) - 0.5);
    return shade(color32(92, 100, 112), k * 1.3);
}

Color32 parchment(int x, int y, double u, double v)
{
    const double blotch = fbm(u, v, 4, 5, 121);
    const double k = 0.86 + 0.14 * blotch + 0.02 * (grain(x, y, 122) - 0.5);
    // Only blotches above 0.62 are stained: 0.82 gives a mix of 0.3, and lower values are cut to
    // none.
    return mixRgb(shade(color32(240, 226, 190), k), color32(200, 170, 120), std::max(0.0, blotch - 0.62) * 1.5);
}

struct Entry {
    TextureRecipe recipe;
    PixelFn fn;
};

const std::vector<Entry> &entries()
{
    // Both the recipe list and makeTexture read this table, so a new texture needs just one row
    // here, and the row order is the listing order.
    static const std::vector<Entry> list{
        {{"paper", "Paper"}, paper},
        {{"linen", "Linen"}, linen},
        {{"canvas", "Canvas"}, canvas},
        {{"wood", "Wood"}, wood},
        {{"marble", "Marble"}, marble},
        {{"carbon", "Carbon"}, carbon},
        {{"granite", "Granite"}, granite},
        {{"cork", "Cork"}, cork},
        {{"brushed-metal", "Brushed metal"}, brushedMetal},
        {{"denim", "Denim"}, denim},
        {{"leather", "Leather"}, leather},
        {{"slate", "Slate"}, slate},
        {{"parchment", "Parchment"}, parchment},
    };
    return list;
}

} // namespace

const std::vector<TextureRecipe> &textureRecipes()
{
    // Built once, on the first call, so the returned reference stays valid for later callers.
    static const std::vector<TextureRecipe> list = [] {
        std::vector<TextureRecipe> out;
        for (const Entry &e : entries())
            out.push_back(e.recipe);
        return out;
    }();
    return list;
}

Bitmap32 makeTexture(const std::string &name)
{
    for (const Entry &e : entries()) {
        // The match is exact and case-sensitive, on the file name and not the description.
        if (e.recipe.name != name)
            continue;
        Bitmap32 tile(N, N);
        for (int y = 0; y < N; ++y)
            for (int x = 0; x < N; ++x)
                tile.setPixel(x, y, e.fn(x, y, double(x) / N, double(y) / N) | 0xFF000000u);
        return tile;
    }
    throw Error("Unknown texture \"" + name + "\"");
}

Bitmap32 makeTextureThumbnail(const Bitmap32 &tile)
{
    Bitmap32 thumb(kTextureThumbnailSize, kTextureThumbnailSize);
    // The tile's whole area is fitted into the square, so a tile that is not square would be
    // distorted.
    stretchTransfer(thumb, thumb.boundsRect(), thumb.boundsRect(), tile, tile.boundsRect(), sfLanczos, dmOpaque,
                    cmBlend, 255);
    return thumb;
}

} // namespace vellora
