/*
 * Converts a container's directory between bytes and StorageItem records. Reading starts at the
 * fixed 14-byte header, which gives the directory offset; there stand a 32-bit count and then, per
 * stream, 20 bytes of offset, size and name length followed by the name. The bytes come through a
 * callback, so the parser does not depend on where they are kept. putStorageEntries emits the
 * little-endian layout that readStorageDirectory parses, so a change to one needs the matching
 * change in the other.
 */
#include "model/storage_directory.h"

#include "model/storage_stream.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace vellora {

namespace {

const char kDamaged[] = "The storage file is damaged";

// Built by shifts, so the host's byte order does not matter. Each byte is widened first, because
// 0x80 or more shifted by 24 would not fit a plain int.
std::uint32_t le32(const std::uint8_t *p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

std::uint64_t le64(const std::uint8_t *p) { return std::uint64_t(le32(p)) | std::uint64_t(le32(p + 4)) << 32; }

// Sequential reads over the directory in large pieces, never past `end`.
class DirectoryReader {
public:
    DirectoryReader(const StorageReadAt &read, std::uint64_t position, std::uint64_t end)
        : m_read(read), m_position(position), m_end(end)
    {
    }

    std::uint64_t remaining() const { return m_end - m_position; }

    // The check up front keeps m_position from passing m_end, so refill has at least one byte to
    // fetch whenever the loop calls it.
    void take(void *target, std::size_t count)
    {
        if (count > remaining())
            throw StorageError(kDamaged);
        auto *out = static_cast<std::uint8_t *>(target);
        while (count > 0) {
            if (m_bufferPos == m_buffer.size())
                refill();
            const std::size_t n = std::min(count, m_buffer.size() - m_bufferPos);
            std::memcpy(out, m_buffer.data() + m_bufferPos, n);
            m_bufferPos += n;
            out += n;
            count -= n;
            m_position += n;
        }
    }

private:
    void refill()
    {
        // m_position counts bytes handed out, not bytes fetched; once the buffer is drained it is
        // the offset of the next unread byte.
        const std::uint64_t start = m_position;
        const std::size_t n = std::size_t(std::min<std::uint64_t>(65536, m_end - start));
        m_buffer.resize(n);
        m_read(start, m_buffer.data(), n);
        m_bufferPos = 0;
    }

    const StorageReadAt &m_read;
    std::uint64_t m_position;
    std::uint64_t m_end;
    std::vector<std::uint8_t> m_buffer;
    std::size_t m_bufferPos = 0;
};

} // namespace

std::vector<StorageItem> readStorageDirectory(const StorageReadAt &read, std::uint64_t totalSize, bool inSource)
{
    std::uint8_t header[kStorageHeaderSize];
    if (totalSize < 4)
        throw StorageError("File is not a storage file");
    read(0, header, 4);
    if (std::memcmp(header, kStorageMagic, 4) != 0)
        throw StorageError("File is not a storage file");
    if (totalSize < kStorageHeaderSize)
        throw StorageError(kDamaged);
    read(4, header + 4, kStorageHeaderSize - 4);
    if (header[4] > kStorageVersion)
        throw StorageError("File is wrong (future) version");
    // Only the low 32 bits of the directory offset count.
    const std::uint64_t dirOffset = le64(header + 6) & 0xFFFFFFFFu;
    // Ordered so that the subtraction cannot wrap. The last test leaves room for the count: with
    // the directory at 14, the smallest size accepted is 18.
    if (dirOffset < kStorageHeaderSize || dirOffset > totalSize || totalSize - dirOffset < 4)
        throw StorageError(kDamaged);

    DirectoryReader reader(read, dirOffset, totalSize);
    std::uint8_t buf[20];
    reader.take(buf, 4);
    const std::uint32_t count = le32(buf);
    // Multiplied in 64 bits, since a large count times 20 could wrap in 32 and pass.
    if (std::uint64_t(count) * 20 > reader.remaining())
        throw StorageError(kDamaged);

    std::vector<StorageItem> items;
    for (std::uint32_t i = 0; i < count; ++i) {
        reader.take(buf, 20);
        StorageItem item;
        item.offset = le64(buf);
        item.size = le64(buf + 8);
        const std::uint32_t nameLength = le32(buf + 16);
        // The entries still to come need 20 bytes each as well.
        const std::uint64_t stillNeeded = std::uint64_t(count - 1 - i) * 20;
        // With two entries, 25 bytes left after the first fixed part and 20 kept for the second,
        // the first name may take 5.
        if (reader.remaining() < stillNeeded || nameLength > reader.remaining() - stillNeeded)
            throw StorageError(kDamaged);
        // Compared without adding, as offset + size could overflow. An empty stream exactly at the
        // end passes.
        if (item.offset > totalSize || item.size > totalSize - item.offset)
            throw StorageError(kDamaged);
        item.name.resize(nameLength);
        reader.take(item.name.data(), nameLength);
        item.inSource = inSource;
        items.push_back(std::move(item));
    }
    return items;
}

std::uint64_t storageDirectorySize(const std::vector<StorageItem> &items)
{
    std::uint64_t size = 12;
    for (const StorageItem &item : items)
        size += 20 + item.name.size();
    return size;
}

void putLe32(std::vector<std::uint8_t> &out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(std::uint8_t(v >> (8 * i)));
}

void putLe64(std::vector<std::uint8_t> &out, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(std::uint8_t(v >> (8 * i)));
}

// Offsets are written as they stand, so they must be final before the call. If a name is too long,
// out already holds the count and the earlier entries.
void putStorageEntries(std::vector<std::uint8_t> &out, const std::vector<const StorageItem *> &items)
{
    if (items.size() > std::numeric_limits<std::uint32_t>::max())
        throw StorageError("Too many streams in the storage");
    putLe32(out, std::uint32_t(items.size()));
    for (const StorageItem *item : items) {
        if (item->name.size() > std::numeric_limits<std::uint32_t>::max())
            throw StorageError("Stream name too long");
        putLe64(out, item->offset);
        putLe64(out, item->size);
        putLe32(out, std::uint32_t(item->name.size()));
        out.insert(out.end(), item->name.begin(), item->name.end());
    }
}

} // namespace vellora
