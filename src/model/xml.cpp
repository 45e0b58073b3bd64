/*
 * Wraps a pugixml tree in light element handles and converts between element text and typed
 * property values. Parsing brings the input bytes into a UTF-8 buffer held by the document and
 * parses that buffer in place, so tree and buffer live and die together. Child and attribute
 * lookups go through nextElement and findAttribute, which ignore ASCII case. Typed readers fetch a
 * child's text and fall back on a default; typed writers drop the child or pass text to
 * writeValue, which reuses or adds it. Saving hands the root handle to the writer, which converts
 * back to windows-1252.
 */
#include "model/xml.h"

#include "base/base64.h"
#include "base/cp1252.h"
#include "base/number_text.h"
#include "model/xml_writer.h"

#include <cstring>
#include <pugixml.hpp>

namespace vellora {

namespace {

using pugi::xml_node;

// The subtraction wraps for bytes below 'A', so one comparison tests both ends of the range: 'Q'
// gives 16 and folds to 'q', '@' gives a huge number and stays. Bytes of multi-byte UTF-8
// characters are left alone.
inline unsigned char foldAscii(unsigned char c) { return unsigned(c - 'A') < 26u ? c + 32 : c; }

// Case-insensitive match of a stored (terminated) name against a view, without copies.
bool nameMatches(const char *stored, std::string_view wanted)
{
    for (char w : wanted) {
        const auto s = static_cast<unsigned char>(*stored++);
        // The test for 0 stops the walk at the end of a stored name shorter than the wanted one,
        // before anything beyond its terminator is read.
        if (s == 0 || foldAscii(s) != foldAscii(static_cast<unsigned char>(w)))
            return false;
    }
    // Rejects a stored name that merely begins with the wanted one, such as "Widths" for "Width".
    return *stored == 0;
}

// pugixml wants terminated names; short names are terminated on the stack.
class TerminatedName {
public:
    explicit TerminatedName(std::string_view name)
    {
        // The strict comparison leaves room for the terminator: 63 characters still fit, 64 go to
        // the string.
        if (name.size() < sizeof m_small) {
            std::memcpy(m_small, name.data(), name.size());
            m_small[name.size()] = '\0';
            m_ptr = m_small;
        } else {
            m_large.assign(name);
            m_ptr = m_large.c_str();
        }
    }
    const char *get() const { return m_ptr; }

private:
    char m_small[64];
    std::string m_large;
    // Points into this object's own buffer or string, so it is good only while the object lives.
    // Callers build a temporary inside the call that uses the name, and it lasts until that call
    // returns.
    const char *m_ptr;
};

// The search starts with n itself, so callers pass first_child() or next_sibling() to say where to
// begin. An empty name accepts every element, and a null n gives a null node.
xml_node nextElement(xml_node n, std::string_view name)
{
    for (; n; n = n.next_sibling())
        if (n.type() == pugi::node_element && (name.empty() || nameMatches(n.name(), name)))
            return n;
    return {};
}

pugi::xml_attribute findAttribute(xml_node n, std::string_view name)
{
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute())
        if (nameMatches(a.name(), name))
            return a;
    return {};
}

// pugixml returns an empty string rather than a null pointer for a missing name or value, so
// strlen has something to read.
std::string_view view(const char *s) { return {s, std::strlen(s)}; }

} // namespace

// ---- children ------------------------------------------------------------------------------

XmlElement XmlChildRange::iterator::operator*() const { return XmlElement(m_node); }

XmlChildRange::iterator &XmlChildRange::iterator::operator++()
{
    // When no further sibling matches, m_node becomes null, which equals end() because iterators
    // compare by node alone.
    m_node = nextElement(xml_node(m_node).next_sibling(), m_name).internal_object();
    return *this;
}

XmlChildRange::iterator XmlChildRange::begin() const
{
    if (!m_parent)
        return {};
    return {nextElement(xml_node(m_parent).first_child(), m_name).internal_object(), m_name};
}

// ---- element -------------------------------------------------------------------------------

std::string_view XmlElement::name() const { return view(xml_node(m_node).name()); }

// The null check matters for an empty name: a null node's name is also empty and would otherwise
// match.
bool XmlElement::hasName(std::string_view name) const { return m_node && nameMatches(xml_node(m_node).name(), name); }

void XmlElement::setName(std::string_view name)
{
    if (m_node)
        xml_node(m_node).set_name(TerminatedName(name).get());
}

// A null handle gives empty text here, which lets readers call child(name).text() without checking
// that the child exists.
std::string_view XmlElement::text() const { return view(xml_node(m_node).text().get()); }

void XmlElement::setText(std::string_view text)
{
    if (!m_node)
        return;
    xml_node n(m_node);
    if (text.empty()) {
        // No empty text node is left behind, so the element writes as <Name/>.
        for (xml_node c = n.first_child(); c;) {
            // Fetched before the removal, since remove_child destroys the node c refers to. Child
            // elements are kept; only text and CDATA go.
            const xml_node next = c.next_sibling();
            if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata)
                n.remove_child(c);
            c = next;
        }
        return;
    }
    // Overwrites the first text child, or appends one if there is none. Passing the size means the
    // view needs no terminator.
    n.text().set(text.data(), text.size());
}

std::string_view XmlElement::attribute(std::string_view name) const
{
    // An absent attribute and an empty one look the same here; hasAttribute tells them apart.
    return m_node ? view(findAttribute(xml_node(m_node), name).value()) : std::string_view{};
}

bool XmlElement::hasAttribute(std::string_view name) const { return m_node && findAttribute(xml_node(m_node), name); }

void XmlElement::setAttribute(std::string_view name, std::string_view value)
{
    if (!m_node)
        return;
    xml_node n(m_node);
    pugi::xml_attribute a = findAttribute(n, name);
    // An attribute that is already there keeps its spelling: setting "WIDTH" on an element with
    // "Width" changes the value only.
    if (!a)
        a = n.append_attribute(TerminatedName(name).get());
    a.set_value(value.data(), value.size());
}

void XmlElement::removeAttribute(std::string_view name)
{
    // If the search finds nothing, remove_attribute gets a null attribute and does nothing.
    if (m_node)
        xml_node(m_node).remove_attribute(findAttribute(xml_node(m_node), name));
}

XmlElement XmlElement::parent() const
{
    const xml_node p = xml_node(m_node).parent();
    // The root element's parent in pugixml is the document node, which is not an element and so
    // becomes a null handle.
    return XmlElement(p.type() == pugi::node_element ? p.internal_object() : nullptr);
}

XmlElement XmlElement::child(std::string_view name) const
{
    if (!m_node)
        return {};
    return XmlElement(nextElement(xml_node(m_node).first_child(), name).internal_object());
}

XmlElement XmlElement::firstChild() const
{
    if (!m_node)
        return {};
    return XmlElement(nextElement(xml_node(m_node).first_child(), {}).internal_object());
}

XmlElement XmlElement::nextSibling() const
{
    if (!m_node)
        return {};
    return XmlElement(nextElement(xml_node(m_node).next_sibling(), {}).internal_object());
}

std::size_t XmlElement::childCount() const
{
    // Counting walks the whole sibling list, so keep it out of loop conditions on large elements.
    // A null handle counts as 0.
    std::size_t count = 0;
    for (auto it = children().begin(); it != children().end(); ++it)
        ++count;
    return count;
}

int XmlElement::depth() const
{
    // Starting at -1 makes the root element come out as 0, and a shape inside a page inside the
    // root as 2. A null handle returns -1.
    int d = -1;
    for (xml_node n(m_node); n.type() == pugi::node_element; n = n.parent())
        ++d;
    return d;
}

XmlElement XmlElement::addChild(std::string_view name)
{
    if (!m_node)
        return {};
    // Appends after the existing children without looking for one of the same name; childOrAdd is
    // the variant that reuses.
    xml_node c = xml_node(m_node).append_child(TerminatedName(name).get());
    return XmlElement(c.internal_object());
}

XmlElement XmlElement::childOrAdd(std::string_view name)
{
    const XmlElement existing = child(name);
    return existing ? existing : addChild(name);
}

bool XmlElement::removeChild(XmlElement child)
{
    if (!m_node || !child.m_node)
        return false;
    // pugixml refuses a node that is not a direct child of this one and returns false. After a
    // successful removal, handles to the child or anything below it are invalid.
    return xml_node(m_node).remove_child(xml_node(child.m_node));
}

void XmlElement::removeChildren(std::string_view name)
{
    if (!m_node)
        return;
    xml_node n(m_node);
    for (xml_node c = nextElement(n.first_child(), name); c;) {
        // The next match is found while c is still linked into the tree. With an empty name this
        // removes every child element but leaves text.
        const xml_node next = nextElement(c.next_sibling(), name);
        n.remove_child(c);
        c = next;
    }
}

// ---- typed values --------------------------------------------------------------------------

void XmlElement::writeValue(std::string_view name, std::string_view text) { childOrAdd(name).setText(text); }

void XmlElement::omit(std::string_view name)
{
    if (XmlElement c = child(name))
        removeChild(c);
}

bool XmlElement::readBool(std::string_view name, bool def) const
{
    const std::string_view t = child(name).text();
    if (t.empty())
        return def;
    // The first character alone decides: "True", "yes" and "t" are all true. Anything else,
    // including "1", "0" or a leading space, gives the default.
    switch (t.front()) {
    case 'T':
    case 't':
    case 'Y':
    case 'y':
        return true;
    case 'F':
    case 'f':
    case 'N':
    case 'n':
        return false;
    default:
        return def;
    }
}

void XmlElement::writeBool(std::string_view name, bool value, bool def)
{
    if (value == def)
        omit(name);
    else
        writeValue(name, value ? "True" : "False");
}

std::int32_t XmlElement::readInt(std::string_view name, std::int32_t def) const
{
    const XmlElement c = child(name);
    std::int32_t v = def;
    // Returns def itself on failure, so the result does not depend on what parseInt32 leaves in v.
    return c && parseInt32(c.text(), v) ? v : def;
}

void XmlElement::writeInt(std::string_view name, std::int32_t value, std::int32_t def)
{
    if (value == def)
        omit(name);
    else
        writeValue(name, intText(value).view());
}

std::uint32_t XmlElement::readHex(std::string_view name, std::uint32_t def) const
{
    // The default passes through a signed integer and back with its bits unchanged: 0xC0666666 is
    // negative on the way and returns as the same pattern.
    return std::uint32_t(readInt(name, std::int32_t(def)));
}

void XmlElement::writeHex(std::string_view name, std::uint32_t value, int digits, std::uint32_t def)
{
    if (value == def)
        omit(name);
    else
        writeValue(name, hexText(value, digits).view());
}

Color XmlElement::readColor(std::string_view name, Color def) const
{
    const XmlElement c = child(name);
    // Unlike the other scalar readers, this one falls back only when the element is missing; text
    // that is present has to parse.
    if (!c)
        return def;
    std::int32_t v = 0;
    if (!parseInt32(c.text(), v))
        throw XmlError("Invalid colour value \"" + std::string(c.text()) + "\" in " + std::string(c.name()));
    return colorFromValue(std::uint32_t(v));
}

void XmlElement::writeColor(std::string_view name, Color value, Color def)
{
    // The comparison uses the colour as passed, before resolveColor, so two colours are not
    // treated as equal just because they resolve to the same digits.
    if (value == def)
        omit(name);
    else
        writeValue(name, hexText(colorValue(resolveColor(value)), 8).view());
}

float XmlElement::readFloat(std::string_view name, float def) const
{
    const XmlElement c = child(name);
    float v = def;
    return c && parseFloat(c.text(), v) ? v : def;
}

void XmlElement::writeFloat(std::string_view name, float value, float def)
{
    // The comparison is exact: a value one bit away from the default is written, while -0.0 equals
    // a default of 0.0 and is omitted.
    if (value == def)
        omit(name);
    else
        writeValue(name, floatText(value).view());
}

std::string XmlElement::readString(std::string_view name, std::string_view def) const
{
    const XmlElement c = child(name);
    // An element that is present but empty reads as "", not as the default. writeString relies on
    // this to store an empty value when the default is not empty.
    return std::string(c ? c.text() : def);
}

void XmlElement::writeString(std::string_view name, std::string_view value, std::string_view def)
{
    if (value == def)
        omit(name);
    else
        writeValue(name, value);
}

std::vector<std::uint8_t> XmlElement::readBinary(std::string_view name) const
{
    return base64Decode(child(name).text());
}

// Lines are parted by a bare LF, which the file writer turns into CR LF.
void XmlElement::writeBinary(std::string_view name, std::span<const std::uint8_t> data, std::size_t lineLength)
{
    if (data.empty())
        omit(name);
    else
        writeValue(name, base64Encode(data, lineLength, "\n"));
}

// ---- document ------------------------------------------------------------------------------

struct XmlDocument::Impl {
    pugi::xml_document doc;
    std::string buffer; // parsed in place: the tree points into it
};

XmlDocument::XmlDocument() : m_impl(std::make_unique<Impl>()) {}
// Defined here because unique_ptr needs the complete Impl to delete it, and the header only
// declares that type.
XmlDocument::~XmlDocument() = default;
// Only the pointer moves, so the buffer keeps its address and handles into the tree stay valid.
// The moved-from document has a null m_impl, which root, setRoot and save check for.
XmlDocument::XmlDocument(XmlDocument &&) noexcept = default;
XmlDocument &XmlDocument::operator=(XmlDocument &&) noexcept = default;

namespace {

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// True when the XML declaration at the start of `bytes` names UTF-8 as the encoding.
bool declaresUtf8(std::string_view bytes)
{
    // The declaration has to start at the very first byte. Every early false in this function
    // makes parse read the bytes as windows-1252.
    if (!startsWith(bytes, "<?xml"))
        return false;
    const auto close = bytes.find("?>");
    if (close == std::string_view::npos)
        return false;
    std::string_view decl = bytes.substr(0, close);
    const auto key = decl.find("encoding");
    if (key == std::string_view::npos)
        return false;
    // The 8 is the length of "encoding". From encoding = 'utf-8' the steps leave = 'utf-8', then
    // 'utf-8' with its quotes, then the bare value, which ends at the same kind of quote that
    // opened it.
    decl = trimAsciiSpace(decl.substr(key + 8));
    if (decl.empty() || decl.front() != '=')
        return false;
    decl = trimAsciiSpace(decl.substr(1));
    if (decl.empty() || (decl.front() != '"' && decl.front() != '\''))
        return false;
    const auto end = decl.find(decl.front(), 1);
    if (end == std::string_view::npos)
        return false;
    const std::string_view value = decl.substr(1, end - 1);
    return equalsIgnoreAsciiCase(value, "UTF-8") || equalsIgnoreAsciiCase(value, "UTF8");
}

// Offset in the original windows-1252 bytes of an offset into their UTF-8 form.
std::size_t sourceOffset(std::string_view cp1252, std::size_t utf8Offset)
{
    std::size_t consumed = 0;
    std::size_t i = 0;
    for (; i < cp1252.size() && consumed < utf8Offset; ++i) {
        const char32_t cp = cp1252ToCodePoint(static_cast<unsigned char>(cp1252[i]));
        // Adds the UTF-8 length of each source byte until the offset is reached. For a euro sign
        // followed by '<', offset 3 in the UTF-8 form maps to source offset 1. No windows-1252
        // character needs four bytes.
        consumed += cp < 0x80 ? 1 : cp < 0x800 ? 2 : 3;
    }
    return i;
}

} // namespace

XmlDocument XmlDocument::parse(std::span<const std::uint8_t> bytes)
{
    return parse(std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()));
}

XmlDocument XmlDocument::parse(std::string_view bytes)
{
    XmlDocument result;
    Impl &impl = *result.m_impl;
    bool utf8 = false;
    // A byte order mark settles the encoding, and the declaration is then not consulted.
    if (startsWith(bytes, "\xEF\xBB\xBF")) {
        bytes.remove_prefix(3);
        utf8 = true;
    } else {
        utf8 = declaresUtf8(bytes);
    }
    if (utf8)
        impl.buffer.assign(bytes);
    else
        appendCp1252AsUtf8(bytes, impl.buffer);

    // Whitespace between elements means nothing, but a text that is only whitespace
    // (a string property " ") is kept.
    constexpr unsigned options = pugi::parse_default | pugi::parse_ws_pcdata_single;
    // The encoding is given outright because the buffer is UTF-8 by now, even when its declaration
    // still says windows-1252.
    const pugi::xml_parse_result r =
        impl.doc.load_buffer_inplace(impl.buffer.data(), impl.buffer.size(), options, pugi::encoding_utf8);
    if (!r) {
        // Converted text can be longer than the input, so its offset is mapped back to the
        // caller's bytes.
        const std::size_t at = utf8 ? std::size_t(r.offset) : sourceOffset(bytes, std::size_t(r.offset));
        throw XmlError("Invalid XML: " + std::string(r.description()) + " at offset " + std::to_string(at));
    }
    if (!impl.doc.document_element())
        throw XmlError("Invalid XML: no root element");
    // pugixml accepts several top-level elements, so the check is made here. Comments after the
    // root are no obstacle, as nextElement skips them.
    if (nextElement(impl.doc.document_element().next_sibling(), {}))
        throw XmlError("Invalid XML: more than one root element");
    return result;
}

XmlDocument XmlDocument::withRoot(std::string_view rootName)
{
    XmlDocument d;
    d.setRoot(rootName);
    return d;
}

XmlElement XmlDocument::root() const &
{
    return m_impl ? XmlElement(m_impl->doc.document_element().internal_object()) : XmlElement();
}

XmlElement XmlDocument::setRoot(std::string_view name)
{
    // Gives a moved-from document a fresh Impl, so it can be used again.
    if (!m_impl)
        m_impl = std::make_unique<Impl>();
    // The tree goes before the buffer because its strings may point into it. Handles taken earlier
    // are invalid from here on.
    m_impl->doc.reset();
    m_impl->buffer.clear();
    m_impl->buffer.shrink_to_fit();
    return XmlElement(m_impl->doc.append_child(TerminatedName(name).get()).internal_object());
}

std::string XmlDocument::save(XmlLayout layout) const
{
    std::string out;
    detail::writeXmlDocument(m_impl ? root() : XmlElement(), layout, out);
    return out;
}

} // namespace vellora
