/*
 * Turns an element tree into windows-1252 text by following first-child, sibling and parent links.
 * For each node, open writes either the whole of it or just the start tag; in the second case run
 * descends and close writes the end tag on the way back. Indentation and line breaks depend on
 * m_inlineFrom, which turns them off from a mixed-content element down to its end tag. Names and
 * values are encoded separately, because a name has no way to escape a character that the code
 * page lacks.
 */
#include "model/xml_writer.h"

#include "base/cp1252.h"

#include <array>
#include <charconv>
#include <pugixml.hpp>

namespace vellora::detail {

namespace {

constexpr std::string_view kDeclaration = R"(<?xml version="1.0" encoding="windows-1252"?>)";
constexpr std::string_view kLineEnd = "\r\n";

// ASCII bytes that go out as they are inside text (1) and attribute values (2).
constexpr std::array<std::uint8_t, 128> makeSafeTable()
{
    // Control characters, DEL and the terminating 0 keep the value 0. The last of these is what
    // ends the run loop in escaped.
    std::array<std::uint8_t, 128> t{};
    for (int c = 0x20; c < 0x7F; ++c)
        t[std::size_t(c)] = 3;
    t['&'] = t['<'] = t['>'] = 0;
    // A quote or a tab may stand as it is in text, but not in an attribute value, where the quote
    // would end the value and a parser would read the tab as a space.
    t['"'] = 1;
    t['\t'] = 1;
    return t;
}
constexpr auto kSafe = makeSafeTable();
constexpr std::uint8_t kTextSafe = 1;
constexpr std::uint8_t kAttributeSafe = 2;

class Writer {
public:
    Writer(XmlLayout layout, std::string &out) : m_readable(layout == XmlLayout::Readable), m_out(out) {}

    void run(pugi::xml_node top)
    {
        m_out += kDeclaration;
        if (m_readable)
            m_out += kLineEnd;
        pugi::xml_node n = top;
        int level = 0;
        for (;;) {
            // For a root A holding one empty B, open(A, 0) returns true, open(B, 1) writes B
            // whole, and the climb back to A calls close(A, 0).
            if (open(n, level)) {
                n = n.first_child();
                ++level;
                continue;
            }
            for (;;) {
                // Tested before the siblings are looked at, so the walk ends at the starting
                // element and never strays to nodes beside it.
                if (n == top)
                    return;
                if (pugi::xml_node s = n.next_sibling()) {
                    n = s;
                    break;
                }
                n = n.parent();
                // Lowered before close, so the end tag gets the same indentation as its start tag.
                --level;
                close(n, level);
            }
        }
    }

private:
    static bool isText(pugi::xml_node n) { return n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata; }

    bool breaking() const { return m_readable && m_inlineFrom < 0; }

    void indent(int level) { m_out.append(std::size_t(level) * 2, ' '); }

    // Writes the start of `n`; true when its children are to be visited next.
    bool open(pugi::xml_node n, int level)
    {
        // CDATA goes out as ordinary escaped text, not as a CDATA section.
        if (isText(n)) {
            escaped(n.value(), kTextSafe);
            return false;
        }
        // Comments, processing instructions and other node kinds are left out of the output.
        if (n.type() != pugi::node_element)
            return false;
        if (breaking())
            indent(level);
        m_out += '<';
        name(n.name());
        for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
            m_out += ' ';
            name(a.name());
            m_out += "=\"";
            escaped(a.value(), kAttributeSafe);
            m_out += '"';
        }
        const pugi::xml_node first = n.first_child();
        if (!first) {
            m_out += "/>";
            endLine();
            return false;
        }
        // A lone text child is written here together with both tags, so the text gains no line
        // breaks or indentation and run does not visit it.
        if (isText(first) && !first.next_sibling()) {
            m_out += '>';
            escaped(first.value(), kTextSafe);
            m_out += "</";
            name(n.name());
            m_out += '>';
            endLine();
            return false;
        }
        m_out += '>';
        // Inside mixed content the search is skipped, so m_inlineFrom keeps the outermost level
        // and only that element's close clears it.
        if (breaking()) {
            // Indenting mixed content would change its text, so it is written as it stands.
            for (pugi::xml_node c = first; c; c = c.next_sibling()) {
                if (isText(c)) {
                    m_inlineFrom = level;
                    break;
                }
            }
            endLine();
        }
        return true;
    }

    void close(pugi::xml_node n, int level)
    {
        if (breaking())
            indent(level);
        m_out += "</";
        name(n.name());
        m_out += '>';
        // Cleared after the end tag and before endLine: the tag stays on the line of its content,
        // and the break after it is written again.
        if (m_inlineFrom == level)
            m_inlineFrom = -1;
        endLine();
    }

    void endLine()
    {
        if (breaking())
            m_out += kLineEnd;
    }

    // Names cannot carry character references, so a name outside the code page is an error.
    void name(const char *s)
    {
        const char *p = s;
        while (*p && static_cast<unsigned char>(*p) < 0x80)
            ++p;
        if (!*p) {
            m_out.append(s, std::size_t(p - s));
            return;
        }
        const std::string_view all(s);
        const char *end = all.data() + all.size();
        // The ASCII start is copied and the rest converted one character at a time: in "Größe",
        // "Gr" is copied and the ö becomes the single byte F6. If a later character throws, the
        // part before it is already in m_out.
        m_out.append(s, std::size_t(p - s));
        while (p < end) {
            const int byte = codePointToCp1252(decodeUtf8(p, end));
            if (byte < 0)
                throw XmlError("XML name cannot be written in windows-1252: " + std::string(all));
            m_out += char(byte);
        }
    }

    void escaped(const char *s, std::uint8_t safeMask)
    {
        const char *p = s;
        for (;;) {
            const char *run = p;
            while (static_cast<unsigned char>(*p) < 0x80 && (kSafe[static_cast<unsigned char>(*p)] & safeMask))
                ++p;
            m_out.append(run, std::size_t(p - run));
            const auto c = static_cast<unsigned char>(*p);
            if (c == 0)
                return;
            // The whole run of non-ASCII bytes is converted in one call, so a multi-byte character
            // is never cut in two.
            if (c >= 0x80) {
                const char *e = p;
                while (static_cast<unsigned char>(*e) >= 0x80)
                    ++e;
                appendUtf8AsCp1252(std::string_view(p, std::size_t(e - p)), m_out);
                p = e;
                continue;
            }
            ++p;
            switch (c) {
            case '&':
                m_out += "&amp;";
                break;
            case '<':
                m_out += "&lt;";
                break;
            case '>':
                m_out += "&gt;";
                break;
            case '"':
                m_out += "&quot;";
                break;
            case '\n':
                // Text keeps its line breaks as CR LF (readers fold them back to LF);
                // attribute values would turn a raw break into a space.
                if (safeMask == kTextSafe)
                    m_out += kLineEnd;
                else
                    m_out += "&#10;";
                break;
            default:
                reference(c);
                break; // CR, tab in attributes, other controls
            }
        }
    }

    void reference(unsigned value)
    {
        char buf[16] = {'&', '#'};
        // A carriage return comes out as &#13;. The largest 32-bit value has ten digits, which
        // with the three other characters still fits the buffer.
        char *e = std::to_chars(buf + 2, buf + sizeof buf, value).ptr;
        *e++ = ';';
        m_out.append(buf, std::size_t(e - buf));
    }

    bool m_readable;
    std::string &m_out;
    int m_inlineFrom = -1; // level of the mixed-content element being written, or -1
};

} // namespace

void writeXmlDocument(XmlElement root, XmlLayout layout, std::string &out)
{
    Writer writer(layout, out);
    // A null root gives the declaration alone, with no line end in either layout. Output is
    // appended to out, which is not cleared first.
    if (root)
        writer.run(pugi::xml_node(root.internalNode()));
    else
        out += kDeclaration;
}

} // namespace vellora::detail
