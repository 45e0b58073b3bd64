#pragma once

#include "model/xml.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vellora {

// Builds the byte strings of shape snapshots: 32-bit little-endian numbers and
// length-prefixed blocks.
class SnapshotWriter {
public:
    void putU32(std::uint32_t v);
    void putBlock(std::string_view bytes);
    std::string take() { return std::move(m_out); }

private:
    std::string m_out;
};

// Reads the same forms from bytes that may come from anywhere (the clipboard): every
// length is checked against what is left before it is used; a short or inconsistent
// string throws ShapeError("Shape snapshot is damaged").
class SnapshotReader {
public:
    explicit SnapshotReader(std::string_view bytes) : m_bytes(bytes) {}
    std::uint32_t u32();
    std::string_view block();
    std::size_t remaining() const { return m_bytes.size() - m_pos; }

private:
    std::string_view m_bytes;
    std::size_t m_pos = 0;
};

struct SnapshotStream {
    std::string name;
    std::string_view data; // into the parsed bytes
};

// A snapshot string taken apart: its streams and its XML (views into the input).
struct ParsedSnapshot {
    std::vector<SnapshotStream> streams;
    std::string_view xml;
};

ParsedSnapshot parseSnapshot(std::string_view bytes);

// Throws ShapeError("Shapes are nested too deeply") when "Shape" elements below root
// nest deeper than kMaxXmlNestingDepth. Walks without recursion.
void checkShapeNesting(const XmlElement &root);

// Streams a shape may never bring in: the document's own index, pages, thumbnails and
// fonts (compared without regard to case).
bool isReservedStreamName(std::string_view name);

// The extension of a stream name with its point (".png"), or "" when it has none.
std::string_view streamNameSuffix(std::string_view name);

} // namespace vellora
