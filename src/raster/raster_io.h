#pragma once

#include "raster/raster_error.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace vellora {

// Input files larger than this are refused before anything is read into memory.
inline constexpr std::uint64_t kMaxRasterInputBytes = std::uint64_t(1) << 30;

// Reads everything from the stream's position to its end (at most kMaxRasterInputBytes,
// else RasterError with tooLargeMessage). The stream is left at its end.
[[nodiscard]] std::vector<std::uint8_t> readRemaining(std::istream &stream);
// The same into a buffer whose memory may be reused.
void readRemaining(std::istream &stream, std::vector<std::uint8_t> &into);

// Bytes between the stream's position and its end, or -1 when it cannot seek.
[[nodiscard]] std::int64_t remainingBytes(std::istream &stream);

// Throws RasterError(kImageTooLarge) unless width and height are positive and their
// product fits Bitmap32's pixel cap. Returns the pixel count.
std::int64_t checkPictureSize(std::int64_t width, std::int64_t height);

// A bounded little-endian reader over memory: every read past the end throws
// RasterError(message), so parsers never index outside their input.
class ByteReader {
public:
    ByteReader(const std::uint8_t *data, std::size_t size, const char *message)
        : m_data(data), m_size(size), m_message(message)
    {
    }

    std::size_t position() const { return m_pos; }
    std::size_t size() const { return m_size; }
    std::size_t remaining() const { return m_size - m_pos; }
    const std::uint8_t *data() const { return m_data; }

    void require(std::uint64_t count) const
    {
        if (count > m_size - m_pos)
            fail();
    }
    void seek(std::uint64_t position)
    {
        if (position > m_size)
            fail();
        m_pos = std::size_t(position);
    }
    void skip(std::uint64_t count)
    {
        require(count);
        m_pos += std::size_t(count);
    }
    [[nodiscard]] const std::uint8_t *take(std::uint64_t count)
    {
        require(count);
        const std::uint8_t *p = m_data + m_pos;
        m_pos += std::size_t(count);
        return p;
    }
    [[nodiscard]] std::uint8_t u8() { return *take(1); }
    [[nodiscard]] std::uint16_t u16()
    {
        const std::uint8_t *p = take(2);
        return std::uint16_t(p[0] | (p[1] << 8));
    }
    [[nodiscard]] std::uint32_t u32()
    {
        const std::uint8_t *p = take(4);
        return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
               (std::uint32_t(p[3]) << 24);
    }
    [[nodiscard]] std::int32_t i32() { return std::int32_t(u32()); }

    [[noreturn]] void fail() const { throw RasterError(m_message); }

private:
    const std::uint8_t *m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
    const char *m_message;
};

inline void putU32(std::vector<std::uint8_t> &out, std::uint32_t v)
{
    const std::uint8_t b[4] = {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
    out.insert(out.end(), b, b + 4);
}

[[nodiscard]] inline std::uint32_t getU32(const std::uint8_t *p)
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v; // little-endian host
}

inline void setU32(std::uint8_t *p, std::uint32_t v) { std::memcpy(p, &v, 4); }

// Writes a file without ever leaving a half-written one in place of the old: write()
// fills a unique file beside fileName, which is flushed and renamed over it. write()
// receives the temporary path. Throws RasterError(kCannotWriteFile) when that fails.
void writeFileAtomically(const std::string &fileName, const std::function<void(const std::string &tempPath)> &write);

// writeFileAtomically with an output stream on the temporary file.
void writeStreamFileAtomically(const std::string &fileName, const std::function<void(std::ostream &)> &write);

} // namespace vellora
