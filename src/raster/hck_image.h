#pragma once

#include "raster/raster.h"

#include <array>
#include <cstdint>
#include <vector>

namespace vellora {

// The program's own format: a 24-byte header and planar A, R, G, B (and grey) data per
// page, stored as they are or through the block codec.
class HckImage final : public Raster {
public:
    static constexpr std::size_t kHeaderSize = 24;

    HckImage();

    void readStream(std::istream *stream, Bitmap32 &bitmap, int page, MaxSize maxSize) override;
    void writeStream(std::ostream *stream, const Bitmap32 &bitmap) override;

    // The header of the file last read or written.
    const std::array<std::uint8_t, kHeaderSize> &header() const { return m_header; }

    // Fills bitmap (already sized to the header's picture) from expanded plane data.
    void readPlanes(const std::uint8_t *planes, std::size_t size, Bitmap32 &bitmap) const;

protected:
    // Compression codes other than none and the block codec.
    [[nodiscard]] virtual std::vector<std::uint8_t> expandOther(int compression, const std::uint8_t *source,
                                                                std::size_t size, std::uint64_t expandedSize);

private:
    std::array<std::uint8_t, kHeaderSize> m_header{};
    // Buffers of the last read, kept so that reading again reuses their memory.
    std::vector<std::uint8_t> m_file;
    std::vector<std::uint8_t> m_planes;
};

extern const RasterClass kHckImageClass;

} // namespace vellora
