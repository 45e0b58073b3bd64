/*
 * Carries a resource to and from an XML node: its names and storage kind as strings and, for
 * embedded storage, its bytes as encoded text under "Data". Loading clears the resource, reads the
 * storage kind and lets that kind choose where the bytes come from; saving encodes first and then
 * either flushes or embeds them. Assignment is built from the two, passing the source through a
 * temporary document before it copies bytes that must not stay shared. Loading, saving and
 * assigning each hold a Guard for their whole length.
 */
#include "base/base64.h"
#include "model/resources/resource.h"
#include "model/resources/resource_error.h"

#include <climits>

namespace vellora {

namespace {

// Storage kinds are matched exactly; an unknown name keeps the current kind.
bool storageFromName(std::string_view name, ResourceStorage &out)
{
    // The position in the names table is cast straight to the enum, so the table must keep the
    // order of the enumerators.
    const auto &names = EnumNames<ResourceStorage>::names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) {
            out = ResourceStorage(i);
            return true;
        }
    }
    return false;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Two hexadecimal digits per byte, whitespace anywhere ignored.
std::size_t binHexDecodedLength(std::string_view text)
{
    std::size_t digits = 0;
    for (char c : text) {
        if (isSpace(c))
            continue;
        if (hexValue(c) < 0)
            throw ResourceError(resource_msg::kInvalidBinHex);
        ++digits;
    }
    // Whitespace does not count as a digit: "4A 6F" holds four digits and gives 2 bytes, while "4A
    // 6" holds three and is refused.
    if (digits % 2 != 0)
        throw ResourceError(resource_msg::kInvalidBinHex);
    return digits / 2;
}

// The text must have passed binHexDecodedLength() first: that check rules out a hexValue() of -1
// here and gives out its exact size. For "4A" the digits 4 and 10 combine to 4 * 16 + 10 = 74.
void binHexDecodeInto(std::string_view text, std::span<std::uint8_t> out)
{
    std::size_t at = 0;
    // -1 means that no first digit is waiting for its partner.
    int high = -1;
    for (char c : text) {
        if (isSpace(c))
            continue;
        const int v = hexValue(c);
        if (high < 0) {
            high = v;
        } else {
            if (at == out.size())
                return;
            out[at++] = std::uint8_t(high << 4 | v);
            high = -1;
        }
    }
}

} // namespace

void Resource::loadEmbeddedData(XmlElement node)
{
    const XmlElement element = node.child("Data");
    if (!element)
        return;
    const std::int32_t size = element.readInt("Size", 0);
    if (size == 0)
        return;
    const std::string filter = element.readString("Filter", "");
    const XmlElement buffer = element.child("Buffer");
    const std::string_view text = buffer ? buffer.text() : std::string_view();
    const bool base64 = filter == "Base64";
    if (!base64 && filter != "BinHex")
        throw ResourceError(resource_msg::kUnsupportedEncoding);
    // The size comes from the file: it is held against what the text gives. Nothing larger
    // than the text itself is allocated for it.
    if (size < 0 || std::uint64_t(size) > text.size())
        throw ResourceError(resource_msg::kEmbeddedSizeMismatch);
    // Decoding goes to a local buffer that is swapped in at the very end, so a throw on the way
    // leaves m_data as it was.
    std::vector<std::uint8_t> bytes;
    if (base64) {
        bytes = base64Decode(text);
    } else {
        bytes.resize(binHexDecodedLength(text));
        binHexDecodeInto(text, bytes);
    }
    // Text may decode to more than the stated size, and the excess is cut off. With 6 decoded
    // bytes, a size of 5 keeps the first 5 and a size of 7 is refused.
    if (std::size_t(size) > bytes.size())
        throw ResourceError(resource_msg::kEmbeddedSizeMismatch);
    bytes.resize(std::size_t(size));
    m_data.swap(bytes);
}

void Resource::loadFromXml(XmlElement node)
{
    Guard guard(*this);
    doClear();
    m_archiveName = node.readString("ArchiveName", "");
    m_fileName = node.readString("FileName", "");
    storageFromName(node.readString("Storage", ""), m_storage);
    switch (m_storage) {
    case ResourceStorage::External:
        loadFileData();
        break;
    case ResourceStorage::Archive:
        readArchive();
        break;
    case ResourceStorage::Embedded:
        loadEmbeddedData(node);
        break;
    case ResourceStorage::None:
        break;
    }
}

void Resource::saveToXml(XmlElement node)
{
    Guard guard(*this);
    node.writeString("ClassName", className(), "");
    // Must precede both the flush and the embedding below, which work on the bytes as encode()
    // leaves them.
    encode();
    if (m_storage == ResourceStorage::External || m_storage == ResourceStorage::Archive)
        doFlush();
    // Removed for every storage kind, so saving again into the same node neither doubles the
    // element nor keeps bytes of a former embedded state.
    node.removeChildren("Data");
    if (m_storage == ResourceStorage::Embedded && !m_data.empty()) {
        if (m_data.size() > std::size_t(INT32_MAX))
            throw ResourceError(resource_msg::kEmbeddedSizeMismatch);
        XmlElement element = node.addChild("Data");
        element.writeInt("Size", std::int32_t(m_data.size()), 0);
        element.writeString("Filter", "Base64", "");
        element.writeBinary("Buffer", m_data, 76);
    }
    // Written last, so the node records the names as they stand after encode() and doFlush().
    node.writeString("ArchiveName", m_archiveName, "");
    node.writeString("FileName", m_fileName, "");
    node.writeString("Storage", toString(m_storage), "");
}

void Resource::assign(Resource &source)
{
    if (&source == this)
        return;
    Guard guard(*this);
    Guard sourceGuard(source);
    XmlDocument temporary = XmlDocument::withRoot("Resource");
    const XmlElement element = temporary.root();
    source.saveToXml(element);
    loadFromXml(element);
    m_archiveName.clear();
    // A copy never shares its bytes' home with the source: a container stream would be
    // deleted with the source's shape, and another document's container or linked file
    // is not ours. The bytes are copied and stored again here.
    const bool otherDocument = source.m_container != m_container;
    if (m_storage == ResourceStorage::Archive || (m_storage == ResourceStorage::External && otherDocument)) {
        // Embedded bytes have already travelled inside the temporary document, and a linked file
        // within the same document may stay linked, so neither case gets here.
        source.readSource();
        m_data = source.m_data;
        m_dataDirty = true;
    }
}

} // namespace vellora
