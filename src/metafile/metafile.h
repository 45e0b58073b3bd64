#pragma once

#include "base/error.h"

#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace vellora {

// Raised for metafile data that cannot be played at all (a damaged header or record chain).
class MetafileError : public Error {
public:
    using Error::Error;
};

namespace metafile_msg {
inline constexpr const char *kNotMetafile = "The data is not a Windows metafile";
inline constexpr const char *kDamaged = "The metafile's records are damaged";
} // namespace metafile_msg

enum class MetafileKind : std::uint8_t { Wmf, Emf };

// Little-endian reads inside one record's parameters; a read past the end throws
// RecordTruncated, which the player catches to skip that record.
struct RecordTruncated {};

class RecordBytes {
public:
    RecordBytes() = default;
    RecordBytes(const std::uint8_t *data, std::size_t size) : m_data(data), m_size(size) {}

    std::size_t size() const { return m_size; }
    const std::uint8_t *data() const { return m_data; }
    bool has(std::size_t offset, std::size_t length) const { return offset <= m_size && length <= m_size - offset; }
    std::uint8_t u8(std::size_t at) const { return *at_(at, 1); }
    std::uint16_t u16(std::size_t at) const
    {
        const std::uint8_t *p = at_(at, 2);
        return std::uint16_t(p[0] | (p[1] << 8));
    }
    std::int16_t i16(std::size_t at) const { return std::int16_t(u16(at)); }
    std::uint32_t u32(std::size_t at) const
    {
        const std::uint8_t *p = at_(at, 4);
        return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
               (std::uint32_t(p[3]) << 24);
    }
    std::int32_t i32(std::size_t at) const { return std::int32_t(u32(at)); }
    float f32(std::size_t at) const
    {
        const std::uint32_t bits = u32(at);
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    // The bytes [offset, offset + length) as a record of their own.
    RecordBytes sub(std::size_t offset, std::size_t length) const { return {at_(offset, length), length}; }

private:
    const std::uint8_t *at_(std::size_t at, std::size_t length) const
    {
        if (!has(at, length))
            throw RecordTruncated{};
        return m_data + at;
    }

    const std::uint8_t *m_data = nullptr;
    std::size_t m_size = 0;
};

// One record: its type (an EMF record type or a WMF function number) and its parameters
// (the bytes after the record's own type and size fields).
struct MetafileRecord {
    std::uint32_t type = 0;
    RecordBytes params;
    RecordBytes whole; // the record with its type and size fields (EMF offsets count from here)
};

// A Windows metafile (WMF, with or without the placeable header) or enhanced metafile
// (EMF) read from its bytes: the header checked, the record chain walked and every record
// checked to lie inside the data. Records are not interpreted here.
class Metafile {
public:
    // Throws MetafileError for data that is no metafile or whose record chain is damaged.
    [[nodiscard]] static Metafile parse(std::span<const std::uint8_t> bytes);
    [[nodiscard]] static bool looksLikeMetafile(std::span<const std::uint8_t> bytes);

    MetafileKind kind() const { return m_kind; }
    std::size_t recordCount() const { return m_records.size(); }
    MetafileRecord record(std::size_t index) const;

    // The picture's size in pixels at 150 DPI (its natural size); 0 x 0 when the file
    // does not say.
    int widthPixels() const { return m_widthPixels; }
    int heightPixels() const { return m_heightPixels; }

    // EMF: the frame in 0.01 mm, the reference device in pixels and millimetres.
    struct Frame {
        double left = 0, top = 0, right = 0, bottom = 0;
    };
    const Frame &frame() const { return m_frame; }
    const Frame &bounds() const { return m_bounds; }
    double deviceWidthPixels() const { return m_devicePx[0]; }
    double deviceHeightPixels() const { return m_devicePx[1]; }
    double deviceWidthMm() const { return m_deviceMm[0]; }
    double deviceHeightMm() const { return m_deviceMm[1]; }
    // WMF: the placeable header's box in logical units and its units per inch (0 without).
    int unitsPerInch() const { return m_unitsPerInch; }
    // Size of the object table the file declares.
    std::uint32_t handleCount() const { return m_handles; }

private:
    struct Entry {
        std::uint32_t type;
        std::uint32_t offset; // of the whole record
        std::uint32_t size;
        std::uint32_t paramOffset;
    };
    void parseEmf();
    void parseWmf();

    std::vector<std::uint8_t> m_bytes;
    std::vector<Entry> m_records;
    MetafileKind m_kind = MetafileKind::Emf;
    int m_widthPixels = 0;
    int m_heightPixels = 0;
    Frame m_frame, m_bounds;
    double m_devicePx[2] = {1, 1};
    double m_deviceMm[2] = {1, 1};
    int m_unitsPerInch = 0;
    std::uint32_t m_handles = 0;
};

} // namespace vellora
