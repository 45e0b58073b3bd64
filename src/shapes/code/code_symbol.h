#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vellora {

// The symbologies a code shape draws. The numbers are filed: never renumber them.
enum class Symbology : std::uint8_t {
    QrCode = 0,
    DataMatrix = 1,
    Aztec = 2,
    Code128 = 3,
    Ean13 = 4,
};
inline constexpr int kSymbologyCount = 5;

// What a symbology needs of its layout: matrix codes are square and one module high per
// row; linear codes are one row of bars drawn at the shape's height.
struct SymbologyInfo {
    Symbology symbology;
    std::string_view name; // shown in lists and in `vellora-cli info`
    bool linear;           // bars over the whole height
    bool square;           // the handles keep it square
    int minQuietZone;      // modules of light margin a reader needs on every side
    int errorLevels;       // 0: the symbology has no choice of error correction
    int defaultErrorLevel; // 1-based; 0 when errorLevels is 0
};
[[nodiscard]] const SymbologyInfo &symbologyInfo(Symbology symbology);
[[nodiscard]] bool isValidSymbology(int value);

// One encoded symbol: dark modules row by row, without quiet zone.
struct CodeModules {
    int columns = 0;
    int rows = 0;
    std::vector<std::uint8_t> dark; // columns * rows, 1 for a dark module

    bool isEmpty() const { return columns <= 0 || rows <= 0; }
    bool at(int column, int row) const
    {
        return dark[std::size_t(row) * std::size_t(columns) + std::size_t(column)] != 0;
    }
    friend bool operator==(const CodeModules &, const CodeModules &) = default;
};

struct CodeEncoding {
    CodeModules modules;
    std::string error; // empty when the content was encoded
    bool ok() const { return error.empty(); }
};

// Encodes UTF-8 content. The error level is 1-based (QR: L, M, Q, H; Aztec: 10 %, 23 %,
// 36 %, 50 %) and clamped into the symbology's range. Content that does not fit or does
// not suit the symbology (EAN-13 wants 12 or 13 digits) gives the encoder's reason.
[[nodiscard]] CodeEncoding encodeCode(Symbology symbology, std::string_view content, int errorLevel);

// How many more characters like the last one the content could take before the symbol
// overflows (0 when it is full or does not encode; -1 for symbologies of fixed length).
[[nodiscard]] int remainingCapacity(Symbology symbology, std::string_view content, int errorLevel);

} // namespace vellora
