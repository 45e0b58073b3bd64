/*
 * Moves property values between owners, XML elements and undo text, driven by the entries of a
 * table. Saving and loading walk one table's own entries in the same order and leave the parent's
 * to the caller, while lookup and listing follow the parent chain. Loading goes through the
 * entries' load functions; replaying undo text goes through their setters. Numbers pass through
 * double on both routes, with colours and hex values carried as unsigned 32-bit patterns.
 */
#include "model/property_table.h"

#include "base/number_text.h"
#include "model/value_types.h"
#include "model/xml.h"

namespace vellora {

// Declarations are enough here, since owners are reached only through the function pointers in the
// entries.
class Shape;
class Effect;

namespace {

// Booleans in undo records: the first letter decides, as older records were written.
bool boolFromText(std::string_view text)
{
    if (text.empty())
        return false;
    const char c = text.front();
    // "True" and "yes" give true; other first characters give false, so "1" reads as false.
    return c == 'T' || c == 't' || c == 'Y' || c == 'y';
}

// Bits 1, 2, 4 and 8 become B, I, U and S in that order, so 5 gives "BU". Higher bits have no
// letter and are dropped.
std::string fontStyleLetters(std::uint32_t styles)
{
    std::string text;
    if (styles & 1)
        text += 'B';
    if (styles & 2)
        text += 'I';
    if (styles & 4)
        text += 'U';
    if (styles & 8)
        text += 'S';
    return text;
}

// Order, case and repeats make no difference and unknown letters are skipped: "ub" gives 4 | 1 =
// 5. Empty text gives 0, meaning no styles, and is not an error.
std::uint32_t fontStyleFromLetters(std::string_view letters)
{
    std::uint32_t style = 0;
    for (char c : letters) {
        switch (c) {
        case 'B':
        case 'b':
            style |= 1;
            break;
        case 'I':
        case 'i':
            style |= 2;
            break;
        case 'U':
        case 'u':
            style |= 4;
            break;
        case 'S':
        case 's':
            style |= 8;
            break;
        default:
            break;
        }
    }
    return style;
}

// The numeric value of undo-record text; false when it does not parse.
bool numberFromText(PropertyType type, std::string_view text, double &out)
{
    switch (type) {
    case PropertyType::Bool:
        out = boolFromText(text) ? 1 : 0;
        return true;
    case PropertyType::FontStyle:
        out = fontStyleFromLetters(text);
        return true;
    case PropertyType::Float: {
        // Parsed as float first, so the result has the precision of a float even though it travels
        // as double.
        float f = 0;
        if (!parseFloat(text, f))
            return false;
        out = f;
        return true;
    }
    case PropertyType::Color:
    case PropertyType::Hex: {
        std::int32_t i = 0;
        if (!parseInt32(text, i))
            return false;
        // The text "-1" becomes 4294967295 here; undoText makes the opposite conversion.
        out = double(std::uint32_t(i)); // the 32-bit pattern, as the field holds it
        return true;
    }
    case PropertyType::Int: {
        std::int32_t i = 0;
        if (!parseInt32(text, i))
            return false;
        out = i;
        return true;
    }
    case PropertyType::String:
    case PropertyType::Block:
        break;
    }
    return false;
}

} // namespace

template <class Owner>
const Property<Owner> *PropertyTable<Owner>::find(std::string_view name) const
{
    // The nearest table is searched first, so a kind's own entry hides an ancestor's entry of the
    // same name.
    for (const PropertyTable *t = this; t; t = t->m_parent)
        for (const Property<Owner> &p : t->m_own)
            if (equalsIgnoreAsciiCase(p.name, name))
                return &p;
    return nullptr;
}

template <class Owner>
std::vector<const Property<Owner> *> PropertyTable<Owner>::all() const
{
    // The recursion puts the ancestors' entries ahead of this table's own. The pointers refer into
    // the tables' vectors, so they are valid only while those tables live.
    std::vector<const Property<Owner> *> out;
    if (m_parent)
        out = m_parent->all();
    for (const Property<Owner> &p : m_own)
        out.push_back(&p);
    return out;
}

template <class Owner>
void PropertyTable<Owner>::save(const Owner &owner, XmlElement &node) const
{
    for (const Property<Owner> &p : m_own) {
        if (p.filedWhen && !p.filedWhen(owner))
            continue;
        // Blocks must be handled before the empty-name test below: prop::block leaves xmlName
        // empty, and that test would skip them.
        if (p.type == PropertyType::Block) {
            p.saveBlock(owner, node);
            continue;
        }
        if (p.xmlName.empty())
            continue;
        switch (p.type) {
        case PropertyType::Bool:
            node.writeBool(p.xmlName, p.number(owner) != 0, p.defaultNumber != 0);
            break;
        case PropertyType::Int:
        case PropertyType::FontStyle:
            node.writeInt(p.xmlName, std::int32_t(p.number(owner)), std::int32_t(p.defaultNumber));
            break;
        case PropertyType::Color:
            // The double goes back to unsigned before it becomes a colour; a pattern with the top
            // bit set would not fit a signed 32-bit integer.
            node.writeColor(p.xmlName, colorFromValue(std::uint32_t(p.number(owner))),
                            colorFromValue(std::uint32_t(p.defaultNumber)));
            break;
        case PropertyType::Hex:
            node.writeHex(p.xmlName, std::uint32_t(p.number(owner)), p.hexDigits, std::uint32_t(p.defaultNumber));
            break;
        case PropertyType::Float:
            node.writeFloat(p.xmlName, float(p.number(owner)), float(p.defaultNumber));
            break;
        case PropertyType::String:
            node.writeString(p.xmlName, p.text(owner), p.defaultText);
            break;
        case PropertyType::Block:
            break;
        }
    }
}

template <class Owner>
void PropertyTable<Owner>::load(Owner &owner, const XmlElement &node) const
{
    for (const Property<Owner> &p : m_own) {
        // The predicate sees the owner as loaded so far, so an entry it depends on must stand
        // earlier in the table. Moving entries can therefore change what is read, not just the
        // order in the file.
        if (p.filedWhen && !p.filedWhen(owner))
            continue;
        if (p.type == PropertyType::Block) {
            p.loadBlock(owner, node);
            continue;
        }
        if (p.xmlName.empty())
            continue;
        switch (p.type) {
        case PropertyType::Bool:
            // The default given to the reader is the one save() gives to the writer. Changing an
            // entry's default changes how files without that element are understood.
            p.loadNumber(owner, node.readBool(p.xmlName, p.defaultNumber != 0) ? 1 : 0);
            break;
        case PropertyType::Int:
        case PropertyType::FontStyle:
            p.loadNumber(owner, node.readInt(p.xmlName, std::int32_t(p.defaultNumber)));
            break;
        case PropertyType::Color:
            p.loadNumber(owner, colorValue(node.readColor(p.xmlName, colorFromValue(std::uint32_t(p.defaultNumber)))));
            break;
        case PropertyType::Hex:
            p.loadNumber(owner, node.readHex(p.xmlName, std::uint32_t(p.defaultNumber)));
            break;
        case PropertyType::Float:
            p.loadNumber(owner, node.readFloat(p.xmlName, float(p.defaultNumber)));
            break;
        case PropertyType::String:
            p.loadText(owner, node.readString(p.xmlName, p.defaultText));
            break;
        case PropertyType::Block:
            break;
        }
    }
}

// Produces the text that setPropertyFromText accepts for the same entry. A block has no single
// value to put into text, so asking for one throws.
template <class Owner>
std::string undoText(const Property<Owner> &p, const Owner &owner)
{
    switch (p.type) {
    case PropertyType::Bool:
        return p.number(owner) != 0 ? "True" : "False";
    case PropertyType::Int:
        return std::string(intText(std::int64_t(p.number(owner))).view());
    case PropertyType::Color:
    case PropertyType::Hex:
        // Goes through unsigned to signed, so 0xFFFFFFFF is written as "-1", a form the signed
        // parser in numberFromText can read.
        return std::string(intText(std::int32_t(std::uint32_t(p.number(owner)))).view());
    case PropertyType::Float:
        return std::string(generalText(p.number(owner)).view());
    case PropertyType::FontStyle:
        return fontStyleLetters(std::uint32_t(p.number(owner)));
    case PropertyType::String:
        return p.text(owner);
    case PropertyType::Block:
        break;
    }
    throw PropertyError("Property \"" + std::string(p.name) + "\" has no undo form");
}

template <class Owner>
void setPropertyFromText(const PropertyTable<Owner> &table, Owner &owner, std::string_view name, std::string_view value)
{
    const Property<Owner> *p = table.find(name);
    if (!p || !p->isEditable())
        throw PropertyError("Unknown property \"" + std::string(name) + "\"");
    // A text setter takes precedence and receives the value unchanged; the minimum and maximum
    // apply to numbers only.
    if (p->setText) {
        p->setText(owner, value);
        return;
    }
    double v = 0;
    // Colours and hex values are compared in unsigned form, so "-1" is tested as 4294967295 and a
    // maximum must allow for that. A NaN fails both comparisons and is ignored like other values
    // out of range.
    if (numberFromText(p->type, value, v) && v >= p->minimum && v <= p->maximum)
        p->setNumber(owner, v);
}

// The template bodies are in this source file, so a new owner type needs its own instantiations
// here, or code using it will not link.
template class PropertyTable<Shape>;
template class PropertyTable<Effect>;
template std::string undoText<Shape>(const Property<Shape> &, const Shape &);
template std::string undoText<Effect>(const Property<Effect> &, const Effect &);
template void setPropertyFromText<Shape>(const PropertyTable<Shape> &, Shape &, std::string_view, std::string_view);
template void setPropertyFromText<Effect>(const PropertyTable<Effect> &, Effect &, std::string_view, std::string_view);

} // namespace vellora
