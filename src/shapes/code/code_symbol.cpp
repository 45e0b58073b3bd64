/*
 * Turns text into a grid of dark and light modules through the zint library, and measures how much
 * more text a symbol could take. encodeCode() filters the input, sets up a zint symbol, runs the
 * encoder and unpacks its bits into one byte per module; a failure comes back as text in the
 * result. remainingCapacity() builds on it with trial encodings of longer content. Nothing is
 * remembered between calls; the constant table supplies layout facts and default error levels.
 */
#include "shapes/code/code_symbol.h"

#include <zint.h>

#include <algorithm>
#include <memory>

namespace vellora {

namespace {

// Looked up by the enum's number, so the rows must stay in the order of Symbology; a misplaced row
// would give one code another's margins and error levels.
const SymbologyInfo kInfo[kSymbologyCount] = {
    {Symbology::QrCode, "QR code", false, true, 4, 4, 2}, {Symbology::DataMatrix, "Data Matrix", false, true, 1, 0, 0},
    {Symbology::Aztec, "Aztec", false, true, 1, 4, 2},    {Symbology::Code128, "Code 128", true, false, 10, 0, 0},
    {Symbology::Ean13, "EAN-13", true, false, 11, 0, 0},
};

// Frees the zint symbol on every way out of encodeCode(), early failures included.
struct SymbolDeleter {
    void operator()(zint_symbol *s) const { ZBarcode_Delete(s); }
};
using SymbolPtr = std::unique_ptr<zint_symbol, SymbolDeleter>;

// Judges by lead bytes: "é" is C3 A9 and passes, while "€" starts with E2 and fails.
bool isLatin1(std::string_view utf8)
{
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80)
            continue;
        // Two-byte sequences up to U+00FF start with 0xC2 or 0xC3.
        if ((c != 0xC2 && c != 0xC3) || i + 1 >= utf8.size())
            return false;
        ++i;
    }
    return true;
}

// The empty string is refused explicitly, because all_of() is true for an empty range.
bool isDigits(std::string_view s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

// A number outside the table gets the QR row, so the reference is valid for any cast value.
const SymbologyInfo &symbologyInfo(Symbology symbology)
{
    const int i = int(symbology);
    return kInfo[i >= 0 && i < kSymbologyCount ? i : 0];
}

bool isValidSymbology(int value) { return value >= 0 && value < kSymbologyCount; }

CodeEncoding encodeCode(Symbology symbology, std::string_view content, int errorLevel)
{
    CodeEncoding out;
    if (content.empty()) {
        out.error = "There is nothing to encode.";
        return out;
    }
    const SymbologyInfo &info = symbologyInfo(symbology);
    if (symbology == Symbology::Ean13 && (!isDigits(content) || (content.size() != 12 && content.size() != 13))) {
        out.error = "An EAN-13 code holds 12 or 13 digits.";
        return out;
    }
    SymbolPtr symbol(ZBarcode_Create());
    if (!symbol) {
        out.error = "The code could not be made.";
        return out;
    }
    zint_symbol &s = *symbol;
    s.input_mode = UNICODE_MODE;
    s.show_hrt = 0;
    // Text outside Latin-1 is announced as UTF-8, so readers do not guess another code page.
    const bool needsUtf8Eci = !isLatin1(content);
    switch (symbology) {
    case Symbology::QrCode:
        s.symbology = BARCODE_QRCODE;
        // Zero or less picks the table's default, 2 for QR; higher values are held in range, so 7
        // becomes 4.
        s.option_1 = std::clamp(errorLevel <= 0 ? info.defaultErrorLevel : errorLevel, 1, 4);
        if (needsUtf8Eci)
            s.eci = 26;
        break;
    case Symbology::DataMatrix:
        s.symbology = BARCODE_DATAMATRIX;
        s.option_3 = DM_SQUARE;
        if (needsUtf8Eci)
            s.eci = 26;
        break;
    case Symbology::Aztec:
        s.symbology = BARCODE_AZTEC;
        s.option_1 = std::clamp(errorLevel <= 0 ? info.defaultErrorLevel : errorLevel, 1, 4);
        if (needsUtf8Eci)
            s.eci = 26;
        break;
    case Symbology::Code128:
        s.symbology = BARCODE_CODE128;
        if (!isLatin1(content)) {
            out.error = "Code 128 holds only Latin letters, digits and signs.";
            return out;
        }
        break;
    case Symbology::Ean13:
        s.symbology = BARCODE_EANX;
        break;
    }
    const int result =
        ZBarcode_Encode(&s, reinterpret_cast<const unsigned char *>(content.data()), int(content.size()));
    // Zint numbers its warnings below ZINT_ERROR, so a symbol made with a warning is still used.
    // The message is copied here because errtxt goes away with the symbol.
    if (result >= ZINT_ERROR) {
        out.error = result == ZINT_ERROR_TOO_LONG ? std::string("The text is too long for this code.")
                                                  : std::string(s.errtxt[0] ? s.errtxt : "The text cannot be encoded.");
        return out;
    }
    // These limits bound the indexes of the copy loop: y stays at 199 or less and x >> 3 at 143 or
    // less.
    if (s.rows <= 0 || s.width <= 0 || s.rows > 200 || s.width > 144 * 8) {
        out.error = "The code could not be made.";
        return out;
    }
    // Linear codes come back as one row (EAN guard bars included); matrix codes as rows.
    const int rows = info.linear ? 1 : s.rows;
    out.modules.columns = s.width;
    out.modules.rows = rows;
    out.modules.dark.assign(std::size_t(rows) * std::size_t(s.width), 0);
    // Zint packs eight modules to a byte, lowest bit first: column 10 is bit 2 of byte 1.
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < s.width; ++x)
            out.modules.dark[std::size_t(y) * std::size_t(s.width) + std::size_t(x)] =
                std::uint8_t((s.encoded_data[y][x >> 3] >> (x & 7)) & 1);
    return out;
}

int remainingCapacity(Symbology symbology, std::string_view content, int errorLevel)
{
    if (symbology == Symbology::Ean13)
        return -1;
    if (!encodeCode(symbology, content, errorLevel).ok())
        return 0;
    // Repeat the last character (or a letter): what the user would type next is most like it.
    std::string unit = "a";
    if (!content.empty()) {
        // Steps back over UTF-8 continuation bytes, so the repeated unit is a whole character and
        // never half of one.
        std::size_t start = content.size() - 1;
        while (start > 0 && (static_cast<unsigned char>(content[start]) & 0xC0) == 0x80)
            --start;
        unit = std::string(content.substr(start));
    }
    auto fits = [&](int extra) {
        std::string probe(content);
        probe.reserve(content.size() + unit.size() * std::size_t(extra));
        for (int i = 0; i < extra; ++i)
            probe += unit;
        return encodeCode(symbology, probe, errorLevel).ok();
    };
    // Doubling finds a range, then halving narrows it; lo fits and hi does not once the second
    // loop starts. If 5 units fit, 1, 2 and 4 pass and 8 fails, then 6 fails and 5 passes, giving
    // 5.
    int lo = 0, hi = 1;
    while (hi <= 8192 && fits(hi)) {
        lo = hi;
        hi *= 2;
    }
    // Even 8192 more units fitted, so the search stops and reports that number.
    if (hi > 8192)
        return lo;
    while (hi - lo > 1) {
        const int mid = lo + (hi - lo) / 2;
        (fits(mid) ? lo : hi) = mid;
    }
    return lo;
}

} // namespace vellora
