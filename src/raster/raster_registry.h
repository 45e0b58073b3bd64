#pragma once

#include "raster/raster.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace vellora {

// One registered format.
struct RasterClassHolder {
    const RasterClass *rasterClass = nullptr;
    std::string description;
    std::string className;
    std::string extensions; // lower-cased, every item ".ext;"
    std::uint16_t flags = 0;
};

// The ordered list of formats. Order matters: it is the order of the file filters and
// of content sniffing. Registering a class again updates its entry in place.
class RasterRegistry {
public:
    void registerFormat(const RasterClass &rasterClass, const std::string &description, const std::string &extensions,
                        std::uint16_t flags);
    [[nodiscard]] std::vector<RasterClassHolder> entries() const;

    [[nodiscard]] std::string openFilter() const;
    [[nodiscard]] std::string saveFilter() const;
    // The first format whose extension list contains the name's lower-cased extension
    // followed by ";"; null for a name without an extension.
    [[nodiscard]] const RasterClass *classForFile(const std::string &fileName) const;
    // The first format whose list contains the lower-cased extension text plus ";" and
    // whose flags include all of requiredFlags.
    [[nodiscard]] const RasterClass *classForExtension(const std::string &extension,
                                                       std::uint16_t requiredFlags = 0) const;
    [[nodiscard]] std::uint16_t flagsOf(const RasterClass &rasterClass) const;

    // The process-wide registry; entry points fill it once at start-up.
    [[nodiscard]] static RasterRegistry &global();

private:
    mutable std::mutex m_mutex;
    std::vector<RasterClassHolder> m_entries;
};

// ".bmp;.dib;" → "*.bmp;*.dib"; items without a closing ";" are dropped.
[[nodiscard]] std::string rasterPatternList(const std::string &extensions);
// The extension of a file name with its point (".png"), or "" when it has none.
[[nodiscard]] std::string rasterFileExtension(const std::string &fileName);
[[nodiscard]] std::string asciiLower(std::string text);

// Registers the standard formats in their order (see standard_formats.cpp).
void registerStandardRasterFormats(RasterRegistry &registry);

// The process-wide operations.
void registerRasterFormat(const RasterClass &rasterClass, const std::string &description, const std::string &extensions,
                          std::uint16_t flags);
[[nodiscard]] std::string rasterOpenFilter();
[[nodiscard]] std::string rasterSaveFilter();
[[nodiscard]] const RasterClass *rasterClassForFile(const std::string &fileName);
[[nodiscard]] std::uint16_t rasterFormatFlags(const RasterClass &rasterClass);

} // namespace vellora
