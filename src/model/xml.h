#pragma once

#include "base/error.h"
#include "model/value_types.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pugi {
struct xml_node_struct;
}

namespace vellora {

class XmlError : public Error {
public:
    using Error::Error;
};

// Nesting limit for loaders that recurse through "Shape", "Effect" and "Mask" elements:
// deeper documents are refused instead of exhausting the stack.
constexpr int kMaxXmlNestingDepth = 64;

class XmlElement;

// Iterates the child elements of an element, optionally only those with a given name
// (matched case-insensitively). Text and other non-element children are skipped.
// The range keeps a view of the name: pass a literal or a string that outlives the loop.
class XmlChildRange {
public:
    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = XmlElement;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = XmlElement;

        iterator() = default;
        XmlElement operator*() const;
        iterator &operator++();
        iterator operator++(int)
        {
            iterator old = *this;
            ++*this;
            return old;
        }
        friend bool operator==(const iterator &a, const iterator &b) { return a.m_node == b.m_node; }

    private:
        friend class XmlChildRange;
        iterator(pugi::xml_node_struct *node, std::string_view name) : m_node(node), m_name(name) {}
        pugi::xml_node_struct *m_node = nullptr;
        std::string_view m_name; // empty: every element
    };

    iterator begin() const;
    iterator end() const { return {}; }
    bool empty() const { return begin() == end(); }

private:
    friend class XmlElement;
    XmlChildRange(pugi::xml_node_struct *parent, std::string_view name) : m_parent(parent), m_name(name) {}
    pugi::xml_node_struct *m_parent;
    std::string_view m_name;
};

// A handle to one element of an XmlDocument: cheap to copy, valid while the document
// lives and the element has not been removed. A null handle (a child that was not found)
// answers every read with the default and ignores every write.
//
// Scalar properties live in child elements named like the property; names are matched
// case-insensitively (ASCII). Each write takes the value the reader would fall back on
// and omits the element when the value equals it (removing an earlier one), so a file
// never depends on what a writer thought the default was.
class XmlElement {
public:
    XmlElement() = default;
    explicit XmlElement(pugi::xml_node_struct *node) : m_node(node) {}

    bool isNull() const { return m_node == nullptr; }
    explicit operator bool() const { return m_node != nullptr; }
    friend bool operator==(const XmlElement &a, const XmlElement &b) { return a.m_node == b.m_node; }

    std::string_view name() const;
    bool hasName(std::string_view name) const; // case-insensitive
    void setName(std::string_view name);

    // The element's own text (its first text or CDATA child); empty when it has none.
    std::string_view text() const;
    void setText(std::string_view text);

    std::string_view attribute(std::string_view name) const; // empty when absent
    bool hasAttribute(std::string_view name) const;
    void setAttribute(std::string_view name, std::string_view value);
    void removeAttribute(std::string_view name);

    // Navigation.
    XmlElement parent() const;                     // null for the root element
    XmlElement child(std::string_view name) const; // first child of that name, or null
    XmlElement firstChild() const;                 // first child element, or null
    XmlElement nextSibling() const;                // next element after this one, or null
    XmlChildRange children() const { return {m_node, {}}; }
    XmlChildRange children(std::string_view name) const { return {m_node, name}; }
    std::size_t childCount() const;
    // Number of element ancestors: the root element has depth 0.
    int depth() const;

    // Editing.
    XmlElement addChild(std::string_view name);
    XmlElement childOrAdd(std::string_view name);
    bool removeChild(XmlElement child);
    void removeChildren(std::string_view name); // every child of that name

    // Typed value forms of the file format.
    bool readBool(std::string_view name, bool def) const;
    void writeBool(std::string_view name, bool value, bool def);

    std::int32_t readInt(std::string_view name, std::int32_t def) const;
    void writeInt(std::string_view name, std::int32_t value, std::int32_t def);

    // Hex integers read as integers; the value is the 32-bit pattern ("$666666C0").
    std::uint32_t readHex(std::string_view name, std::uint32_t def) const;
    void writeHex(std::string_view name, std::uint32_t value, int digits, std::uint32_t def);

    // Colours are filed as 8 hex digits of the RGB-resolved value. An unparsable colour
    // throws XmlError. Properties that hold an ARGB pixel (whose opaque values share the
    // top byte of system colours) use readHex/writeHex with 8 digits instead.
    Color readColor(std::string_view name, Color def) const;
    void writeColor(std::string_view name, Color value, Color def);

    // Non-finite and unparsable text reads as the default.
    float readFloat(std::string_view name, float def) const;
    void writeFloat(std::string_view name, float value, float def);

    std::string readString(std::string_view name, std::string_view def) const;
    void writeString(std::string_view name, std::string_view value, std::string_view def);

    // Binary data as Base64 text; an empty value is omitted. Reading a missing element
    // gives no bytes; malformed Base64 throws Base64Error.
    std::vector<std::uint8_t> readBinary(std::string_view name) const;
    void writeBinary(std::string_view name, std::span<const std::uint8_t> data, std::size_t lineLength = 76);

    // Enumerations are filed as their ordinal; an ordinal outside the type reads as the default.
    template <NamedEnum E>
    E readEnum(std::string_view name, E def) const
    {
        E out = def;
        return fromOrdinal(readInt(name, std::int32_t(def)), out) ? out : def;
    }
    template <NamedEnum E>
    void writeEnum(std::string_view name, E value, E def)
    {
        writeInt(name, std::int32_t(value), std::int32_t(def));
    }

    pugi::xml_node_struct *internalNode() const { return m_node; }

private:
    void writeValue(std::string_view name, std::string_view text);
    void omit(std::string_view name);

    pugi::xml_node_struct *m_node = nullptr;
};

enum class XmlLayout : std::uint8_t {
    Readable, // each element on its own line, two spaces per level, CR LF
    Compact,  // no line breaks or indentation
};

// An XML document held in memory. Files are windows-1252 with the declaration
// <?xml version="1.0" encoding="windows-1252"?>; in memory every text is UTF-8.
class XmlDocument {
public:
    XmlDocument();
    ~XmlDocument();
    XmlDocument(XmlDocument &&) noexcept;
    XmlDocument &operator=(XmlDocument &&) noexcept;
    XmlDocument(const XmlDocument &) = delete;
    XmlDocument &operator=(const XmlDocument &) = delete;

    // Parses file bytes. They are read as windows-1252 unless a byte order mark or the
    // declaration says UTF-8. Malformed XML, or a document without a root element, throws
    // XmlError naming the fault and its byte offset; the document is then empty.
    static XmlDocument parse(std::string_view bytes);
    static XmlDocument parse(std::span<const std::uint8_t> bytes);

    // Creates an empty document whose root element has the given name.
    static XmlDocument withRoot(std::string_view rootName);

    XmlElement root() const &; // null when empty
    // Handles point into the document, so taking one from a temporary would dangle.
    XmlElement root() const && = delete;
    XmlElement setRoot(std::string_view name); // replaces the whole content

    std::string save(XmlLayout layout) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace vellora
