#include "model/storage_names.h"

#include <array>
#include <cstdint>

namespace vellora {

namespace {

constexpr std::array<std::uint8_t, 256> makeFoldTable()
{
    std::array<std::uint8_t, 256> t{};
    for (int i = 0; i < 256; ++i)
        t[i] = std::uint8_t(i);
    for (int c = 'A'; c <= 'Z'; ++c)
        t[c] = std::uint8_t(c + 0x20);
    // Latin-1 capitals; 0xD7 is the multiplication sign and has no lower case.
    for (int c = 0xC0; c <= 0xDE; ++c)
        if (c != 0xD7)
            t[c] = std::uint8_t(c + 0x20);
    // The capitals windows-1252 keeps in its 0x80 block.
    t[0x8A] = 0x9A; // S caron
    t[0x8C] = 0x9C; // OE ligature
    t[0x8E] = 0x9E; // Z caron
    t[0x9F] = 0xFF; // Y diaeresis
    return t;
}

constexpr std::array<std::uint8_t, 256> kFold = makeFoldTable();

} // namespace

char foldStorageChar(char c) { return char(kFold[std::uint8_t(c)]); }

bool storageNamesEqual(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (kFold[std::uint8_t(a[i])] != kFold[std::uint8_t(b[i])])
            return false;
    return true;
}

} // namespace vellora
