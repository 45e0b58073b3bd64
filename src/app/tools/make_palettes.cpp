// Writes the shipped palettes of the colour dialog: 17 × 17 colours per ".pal" file, one
// "BBGGRR" line per cell.
#include "color/palette_file.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace {

namespace fs = std::filesystem;
using Colors = std::vector<std::uint32_t>;

// A colour from red, green and blue in the files' blue-green-red order.
std::uint32_t bgr(double r, double g, double b)
{
    auto byte = [](double v) { return std::uint32_t(std::clamp(std::lround(v * 255.0), 0L, 255L)); };
    return byte(b) << 16 | byte(g) << 8 | byte(r);
}

std::uint32_t hsl(double h, double s, double l)
{
    auto channel = [&](double n) {
        const double k = std::fmod(n + h / 30.0, 12.0);
        const double a = s * std::min(l, 1 - l);
        return l - a * std::max(-1.0, std::min({k - 3, 9 - k, 1.0}));
    };
    return bgr(channel(0), channel(8), channel(4));
}

// Sixteen hues, each from dark to light, and a row of greys.
Colors huesAndBrightnesses()
{
    Colors c;
    for (int row = 0; row < 16; ++row)
        for (int col = 0; col < 17; ++col)
            c.push_back(hsl(row * 22.5, 0.85, 0.08 + col * 0.84 / 16));
    for (int col = 0; col < 17; ++col)
        c.push_back(bgr(col / 16.0, col / 16.0, col / 16.0));
    return c;
}

// The 216 colours of the web's six-step cube, then greys up to white.
Colors webSafe()
{
    Colors c;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                c.push_back(bgr(r / 5.0, g / 5.0, b / 5.0));
    for (int i = 0; c.size() < 289; ++i)
        c.push_back(bgr(i / 72.0, i / 72.0, i / 72.0));
    return c;
}

// Colours a four-colour press prints cleanly: tints of the process colours and their
// two-colour mixes, then rich darks and greys.
Colors printSet()
{
    Colors c;
    const double tints[17] = {1, 0.94, 0.88, 0.82, 0.76, 0.7, 0.64, 0.58, 0.52, 0.46, 0.4, 0.34, 0.28, 0.22, 0.16, 0.1, 0.05};
    // C, M, Y coverages of each row's full colour.
    const double inks[16][3] = {{1, 0, 0},     {0, 1, 0},     {0, 0, 1},   {1, 1, 0},     {0, 1, 1},   {1, 0, 1},
                                {1, 0.5, 0},   {0.5, 1, 0},   {0, 1, 0.5}, {0, 0.5, 1},   {0.5, 0, 1}, {1, 0, 0.5},
                                {0.7, 0.2, 0}, {0, 0.7, 0.9}, {0.2, 0, 0.8}, {0.6, 0.6, 0.6}};
    for (const auto &ink : inks)
        for (double t : tints)
            c.push_back(bgr(1 - ink[0] * t, 1 - ink[1] * t, 1 - ink[2] * t));
    for (int col = 0; col < 17; ++col)
        c.push_back(bgr(col / 16.0, col / 16.0, col / 16.0));
    return c;
}

// Soft, light colours of every hue, in four lightness steps per hue band.
Colors pastels()
{
    Colors c;
    for (int row = 0; row < 17; ++row)
        for (int col = 0; col < 17; ++col)
            c.push_back(hsl(col * 360.0 / 17, 0.35 + 0.35 * (row % 3) / 2, 0.93 - row * 0.015));
    return c;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::cerr << "usage: make_palettes FOLDER\n";
        return 1;
    }
    try {
        const fs::path folder = argv[1];
        fs::create_directories(folder);
        const std::pair<const char *, Colors> palettes[] = {{"HuesAndBrightnesses", huesAndBrightnesses()},
                                                            {"WebSafe", webSafe()},
                                                            {"PrintColors", printSet()},
                                                            {"Pastels", pastels()}};
        for (const auto &[name, colors] : palettes) {
            std::ofstream out(folder / (std::string(name) + ".pal"), std::ios::binary);
            out << vellora::paletteText(colors);
            if (!out)
                throw std::runtime_error(std::string("cannot write ") + name);
        }
        std::cout << std::size(palettes) << " palettes written to " << folder.string() << "\n";
    } catch (const std::exception &e) {
        std::cerr << "make_palettes: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
