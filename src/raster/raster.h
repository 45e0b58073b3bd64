#pragma once

#include "gfx/bitmap32.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

namespace vellora {

class Raster;

// Capability bits of a registered format.
enum RasterFlag : std::uint16_t {
    rfReadStream = 0x0001,               // reads from a stream; pictures can be kept as they are
    rfOpenFilter = 0x0002,               // listed in the open filter
    rfWriteStream = 0x0004,              // writes to a stream
    rfCanSave = 0x0008,                  // listed in the save filter and chosen for saving
    rfBmpTransparentBottomLeft = 0x0040, // bitmap reading: bottom-left colour becomes transparent
};

// Largest picture a reader should deliver; 0 in either direction means no limit.
struct MaxSize {
    int width = 0;
    int height = 0;
};

// The class reference of a format: what the registry keeps and the filer instantiates.
// canRead answers the class-level question whether the data can be read; data is null
// when there are none to look at.
struct RasterClass {
    std::string_view className;
    std::unique_ptr<Raster> (*create)();
    bool (*canRead)(std::istream *data);
};

// Formats that need no look at the data accept everything.
[[nodiscard]] bool canReadAnything(std::istream *data);

// One picture being decoded or encoded in one format. Page is zero-based.
class Raster {
public:
    explicit Raster(const RasterClass &rasterClass);
    virtual ~Raster() = default;
    Raster(const Raster &) = delete;
    Raster &operator=(const Raster &) = delete;

    const RasterClass &rasterClass() const { return *m_class; }
    std::uint16_t flags() const { return m_flags; }
    void setFlags(std::uint16_t flags) { m_flags = flags; }
    // Size of the picture last read, before any reduction.
    int width() const { return m_width; }
    int height() const { return m_height; }
    int pageCount() const { return m_pageCount; }
    // Bytes consumed or produced by the file operations.
    std::int64_t byteCount() const { return m_byteCount; }

    virtual void readFile(const std::string &fileName, Bitmap32 &bitmap, int page, MaxSize maxSize);
    virtual void readStream(std::istream *stream, Bitmap32 &bitmap, int page, MaxSize maxSize);
    virtual void writeStream(std::ostream *stream, const Bitmap32 &bitmap);
    virtual void writeFile(const std::string &fileName, const Bitmap32 &bitmap);

protected:
    // Formats without pages refuse every page but the first.
    static void requireFirstPage(int page);

    int m_width = 0;
    int m_height = 0;
    int m_pageCount = 1;
    std::int64_t m_byteCount = 0;

private:
    const RasterClass *m_class;
    std::uint16_t m_flags = 0;
};

} // namespace vellora
