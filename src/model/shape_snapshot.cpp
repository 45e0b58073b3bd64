/*
 * Packs and unpacks shape snapshots and checks what they bring in. parseSnapshot expects a stream
 * count, then a name block and a data block per stream, then one XML block, and reads them in that
 * order through a SnapshotReader whose position moves forward with each call. The remaining
 * functions judge the nesting of XML elements and the names of streams.
 */
#include "model/shape_snapshot.h"

#include "model/shape_error.h"

#include <cctype>

namespace vellora {

void SnapshotWriter::putU32(std::uint32_t v)
{
    const char b[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char((v >> 24) & 0xFF)};
    m_out.append(b, 4);
}

void SnapshotWriter::putBlock(std::string_view bytes)
{
    if (bytes.size() > 0x7FFFFFFFu)
        throw ShapeError(kSnapshotDamaged); // beyond what the 32-bit length can say
    putU32(std::uint32_t(bytes.size()));
    m_out.append(bytes);
}

std::uint32_t SnapshotReader::u32()
{
    if (remaining() < 4)
        throw ShapeError(kSnapshotDamaged);
    // Unsigned bytes keep values from 0x80 up from being sign-extended when they are widened and
    // shifted.
    const auto *p = reinterpret_cast<const unsigned char *>(m_bytes.data() + m_pos);
    m_pos += 4;
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

std::string_view SnapshotReader::block()
{
    const std::uint32_t n = u32();
    // Lengths are signed in the file format; a negative one is as damaged as a long one.
    if (n > 0x7FFFFFFFu || n > remaining())
        throw ShapeError(kSnapshotDamaged);
    const std::string_view out = m_bytes.substr(m_pos, n);
    m_pos += n;
    return out;
}

ParsedSnapshot parseSnapshot(std::string_view bytes)
{
    SnapshotReader in(bytes);
    const std::uint32_t count = in.u32();
    // Every stream needs at least its two lengths.
    if (count > in.remaining() / 8)
        throw ShapeError(kSnapshotDamaged);
    // Names are copied, but data and XML stay views, so the input bytes must outlive the result.
    ParsedSnapshot out;
    // The check above bounds the count, so a false one cannot ask for a huge allocation: 80 bytes
    // left allow at most 10 streams.
    out.streams.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        SnapshotStream s;
        s.name = std::string(in.block());
        s.data = in.block();
        if (s.name.empty())
            throw ShapeError(kSnapshotDamaged);
        out.streams.push_back(std::move(s));
    }
    out.xml = in.block();
    return out;
}

void checkShapeNesting(const XmlElement &root)
{
    // Depth-first over elements with an explicit stack of (element, Shape depth).
    std::vector<std::pair<XmlElement, int>> stack;
    if (root)
        stack.emplace_back(root, 0);
    while (!stack.empty()) {
        // Copied out, because pop_back destroys the entry.
        const auto [e, depth] = stack.back();
        stack.pop_back();
        for (XmlElement c = e.firstChild(); c; c = c.nextSibling()) {
            // Other elements pass their parent's depth on, so a Shape inside a list element inside
            // a Shape below root has depth 2.
            const int d = c.hasName("Shape") ? depth + 1 : depth;
            if (d > kMaxXmlNestingDepth)
                throw ShapeError(kShapesNestedTooDeeply);
            if (c.firstChild())
                stack.emplace_back(c, d);
        }
    }
}

static bool startsWithNoCase(std::string_view s, std::string_view prefix)
{
    if (s.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower((unsigned char)s[i]) != std::tolower((unsigned char)prefix[i]))
            return false;
    return true;
}

static bool endsWithNoCase(std::string_view s, std::string_view suffix)
{
    return s.size() >= suffix.size() && startsWithNoCase(s.substr(s.size() - suffix.size()), suffix);
}

bool isReservedStreamName(std::string_view name)
{
    // The prefix test with a length of 9 amounts to equality without case; the page and thumbnail
    // forms allow anything in between, as in "page12.XML".
    return (startsWithNoCase(name, "Index.xml") && name.size() == 9) ||
           (startsWithNoCase(name, "Fonts.dat") && name.size() == 9) ||
           (startsWithNoCase(name, "Page") && endsWithNoCase(name, ".xml")) ||
           (startsWithNoCase(name, "Thumb") && endsWithNoCase(name, ".bmp"));
}

std::string_view streamNameSuffix(std::string_view name)
{
    const auto dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view{} : name.substr(dot);
}

} // namespace vellora
