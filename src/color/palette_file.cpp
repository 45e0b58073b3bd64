/*
 * Reads palette files into a fixed grid of cells, lists the palettes in a folder and writes
 * colours back as text. readPaletteFile checks and loads the file, then hands its bytes to
 * parsePalette, which always returns a full grid and never fails on bad text. Reading and writing
 * both use the number as it stands, without swapping red and blue.
 */
#include "color/palette_file.h"

#include "base/error.h"
#include "base/regular_file.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace vellora {

namespace {

constexpr std::uint32_t kWhite = 0x00FFFFFF;

std::uint32_t parseWord(std::string_view word)
{
    // "0000FFH" gives 0x0000FF, while a lone "H" leaves an empty word and so gives black.
    if (!word.empty() && (word.back() == 'H' || word.back() == 'h'))
        word.remove_suffix(1);
    // Six digits name a colour; a few leading zeros more are harmless, longer is no colour.
    if (word.empty() || word.size() > 8)
        return 0;
    std::uint32_t value = 0;
    for (char ch : word) {
        const int c = std::tolower(static_cast<unsigned char>(ch));
        int digit = 0;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            return 0;
        // Eight digits at most fill the 32 bits exactly, so no shift loses a digit; the mask below
        // then drops the top two.
        value = value << 4 | std::uint32_t(digit);
    }
    return value & kWhite;
}

} // namespace

PaletteCells parsePalette(std::string_view text)
{
    PaletteCells cells;
    cells.fill(kWhite);
    std::size_t cell = 0, pos = 0;
    // An empty line still uses up a cell and makes it black, but a line feed at the very end of
    // the text adds none.
    while (pos < text.size() && cell < cells.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        const std::size_t stop = line.find_first_of(" \r\t");
        // Stopping at CR makes CRLF files work. A line that starts with a blank has an empty first
        // word. Without a stop, the whole line is taken.
        cells[cell++] = parseWord(line.substr(0, stop));
        pos = end + 1;
    }
    return cells;
}

PaletteCells readPaletteFile(const std::filesystem::path &file)
{
    std::vector<std::uint8_t> bytes;
    switch (readRegularFileBytes(file.string(), bytes, kMaxPaletteBytes)) {
    case RegularFileResult::Ok:
        break;
    case RegularFileResult::Missing: {
        PaletteCells white;
        white.fill(kWhite);
        return white;
    }
    case RegularFileResult::TooLarge:
        throw Error("The palette file is too large: " + file.string());
    case RegularFileResult::NotRegular:
        throw Error("The palette is not a regular file: " + file.string());
    case RegularFileResult::Unreadable:
        throw Error("The palette file cannot be read: " + file.string());
    }
    return parsePalette(std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()));
}

std::vector<std::string> paletteNames(const std::filesystem::path &folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string file = it->path().filename().string();
        // The length test leaves out a file called just ".pal". An error from the type test lands
        // in ec, but increment overwrites it before the loop condition looks.
        if (file.size() > 4 && file.compare(file.size() - 4, 4, ".pal") == 0 && it->is_regular_file(ec))
            names.push_back(file.substr(0, file.size() - 4));
    }
    auto lower = [](std::string s) {
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        return s;
    };
    // Names that differ only in case are ordered by their bytes, "Blue" before "blue", so the
    // result does not depend on directory order.
    std::sort(names.begin(), names.end(), [&](const std::string &a, const std::string &b) {
        const std::string la = lower(a), lb = lower(b);
        return la != lb ? la < lb : a < b;
    });
    return names;
}

std::string paletteText(const std::vector<std::uint32_t> &colors)
{
    std::string out;
    char line[16];
    for (std::uint32_t c : colors) {
        // The mask guarantees six digits, so a line with CR, LF and terminator takes 9 of the 16
        // bytes.
        std::snprintf(line, sizeof line, "%06X\r\n", c & kWhite);
        out += line;
    }
    return out;
}

} // namespace vellora
