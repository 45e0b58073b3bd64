#pragma once

#include "base/error.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace vellora {

class XmlElement;

class PropertyError : public Error {
public:
    using Error::Error;
};

// How a property's value is written in files and in undo records. Numbers travel as
// double (every filed number is a float or fits 32 bits, so nothing is lost); strings as
// UTF-8 text.
enum class PropertyType : std::uint8_t {
    Bool,      // file "True"/"False"; undo "True"/"False"
    Int,       // file and undo in decimal
    Color,     // file as a colour; undo as the signed decimal of its 32 bits
    Hex,       // file in hexadecimal with a fixed number of digits; undo in decimal
    Float,     // file and undo in the general number form
    String,    // file and undo as the text itself
    FontStyle, // undo as the letters "BIUS"; filed by the kind's own block
    Block,     // an element (or group of them) the kind files with its own functions
};

// One property of a kind, declared once in the kind's table. Filing reads and writes the
// field directly (loading must not run setters: they record undo steps, apply limits and
// notify); undo replay and the property panels go through the setter.
template <class Owner>
struct Property {
    std::string_view name;    // in undo records and panels; replay matches it ignoring ASCII case
    std::string_view xmlName; // the element in files; empty when the table does not file it
    PropertyType type = PropertyType::Float;
    bool recordsUndo = false;     // the setter records the old value under `name`
    double defaultNumber = 0;     // the file default of numeric types
    std::string_view defaultText; // the file default of strings
    int hexDigits = 0;
    // Replayed values outside the range are ignored (they cannot come from a setter).
    double minimum = -1e300;
    double maximum = 1e300;

    double (*number)(const Owner &) = nullptr;
    void (*loadNumber)(Owner &, double) = nullptr;
    void (*setNumber)(Owner &, double) = nullptr;
    std::string (*text)(const Owner &) = nullptr;
    void (*loadText)(Owner &, std::string_view) = nullptr;
    void (*setText)(Owner &, std::string_view) = nullptr;
    void (*saveBlock)(const Owner &, XmlElement &) = nullptr;
    void (*loadBlock)(Owner &, const XmlElement &) = nullptr;
    // Filed only while this holds (checked after the entries before it were read).
    bool (*filedWhen)(const Owner &) = nullptr;

    bool isNumeric() const { return type != PropertyType::String && type != PropertyType::Block; }
    bool isFiled() const { return !xmlName.empty() || type == PropertyType::Block; }
    bool isEditable() const { return setNumber || setText; }
};

// A kind's own properties, in the order they are filed, chained to its parent kind's.
template <class Owner>
class PropertyTable {
public:
    PropertyTable(const PropertyTable *parent, std::initializer_list<Property<Owner>> own)
        : m_parent(parent), m_own(own)
    {
    }

    const PropertyTable *parent() const { return m_parent; }
    const std::vector<Property<Owner>> &own() const { return m_own; }

    // The property of that name here or in an ancestor's table (ASCII case ignored).
    [[nodiscard]] const Property<Owner> *find(std::string_view name) const;
    // Every property, the root kind's first.
    [[nodiscard]] std::vector<const Property<Owner> *> all() const;

    // Writes this table's own filed properties in their order.
    void save(const Owner &owner, XmlElement &node) const;
    // Reads this table's own filed properties into their fields.
    void load(Owner &owner, const XmlElement &node) const;

private:
    const PropertyTable *m_parent;
    std::vector<Property<Owner>> m_own;
};

// The text a property's current value has in undo records.
template <class Owner>
[[nodiscard]] std::string undoText(const Property<Owner> &property, const Owner &owner);
// Sets a property from undo-record text through its setter. A name no table declares,
// or one without a setter, is an error: a record that cannot be replayed must not pass
// silently. Unparsable numbers leave the value as it is.
template <class Owner>
void setPropertyFromText(const PropertyTable<Owner> &table, Owner &owner, std::string_view name,
                         std::string_view value);

// ---- Building entries ----------------------------------------------------------------------------
// Entries are made inside the kind (so private fields are reachable) from member pointers:
//   prop::number<Shape, &StarShape::m_inner, &StarShape::setStarInner>(PropertyType::Float, "StarInner", 0)

namespace prop {

template <class T>
struct MemberOf;
template <class C, class T>
struct MemberOf<T C::*> {
    using Class = C;
    using Type = T;
};

template <class T>
struct SetterOf;
template <class C, class A>
struct SetterOf<void (C::*)(A)> {
    using Class = C;
    using Arg = std::remove_cvref_t<A>;
};

// Numbers reach integral fields through a 64-bit integer, so a value from a 32-bit
// source keeps its bit pattern and nothing converts out of range.
template <class To>
To fromNumber(double v)
{
    if constexpr (std::is_same_v<To, bool>) {
        return v != 0;
    } else if constexpr (std::is_floating_point_v<To>) {
        return To(v);
    } else {
        const std::int64_t i = (v >= -9.0e18 && v <= 9.0e18) ? std::int64_t(v) : 0;
        if constexpr (std::is_enum_v<To>)
            return To(std::underlying_type_t<To>(i));
        else
            return To(i);
    }
}

// A numeric property stored in a field; Setter may be nullptr (filed only).
template <class Owner, auto Field, auto Setter = nullptr>
Property<Owner> number(PropertyType type, std::string_view name, double fileDefault, int hexDigits = 0)
{
    using Kind = typename MemberOf<decltype(Field)>::Class;
    using T = typename MemberOf<decltype(Field)>::Type;
    Property<Owner> p;
    p.name = name;
    p.xmlName = name;
    p.type = type;
    p.defaultNumber = fileDefault;
    p.hexDigits = hexDigits;
    p.number = [](const Owner &o) {
        if constexpr (std::is_enum_v<T>)
            return double(std::underlying_type_t<T>(static_cast<const Kind &>(o).*Field));
        else
            return double(static_cast<const Kind &>(o).*Field);
    };
    p.loadNumber = [](Owner &o, double v) { static_cast<Kind &>(o).*Field = fromNumber<T>(v); };
    if constexpr (!std::is_same_v<decltype(Setter), std::nullptr_t>) {
        using Arg = typename SetterOf<decltype(Setter)>::Arg;
        p.setNumber = [](Owner &o, double v) { (static_cast<Kind &>(o).*Setter)(fromNumber<Arg>(v)); };
    }
    return p;
}

// The same, for a setter that records its old value for undo.
template <class Owner, auto Field, auto Setter>
Property<Owner> recorded(PropertyType type, std::string_view name, double fileDefault, int hexDigits = 0)
{
    Property<Owner> p = number<Owner, Field, Setter>(type, name, fileDefault, hexDigits);
    p.recordsUndo = true;
    return p;
}

// A string property stored in a std::string field.
template <class Owner, auto Field, auto Setter = nullptr>
Property<Owner> text(std::string_view name, std::string_view fileDefault, bool recordsUndo)
{
    using Kind = typename MemberOf<decltype(Field)>::Class;
    Property<Owner> p;
    p.name = name;
    p.xmlName = name;
    p.type = PropertyType::String;
    p.recordsUndo = recordsUndo;
    p.defaultText = fileDefault;
    p.text = [](const Owner &o) { return std::string(static_cast<const Kind &>(o).*Field); };
    p.loadText = [](Owner &o, std::string_view v) { static_cast<Kind &>(o).*Field = std::string(v); };
    if constexpr (!std::is_same_v<decltype(Setter), std::nullptr_t>)
        p.setText = [](Owner &o, std::string_view v) { (static_cast<Kind &>(o).*Setter)(v); };
    return p;
}

// An element group the kind files itself, in its place in the table's order.
template <class Owner>
Property<Owner> block(std::string_view name, void (*save)(const Owner &, XmlElement &),
                      void (*load)(Owner &, const XmlElement &))
{
    Property<Owner> p;
    p.name = name;
    p.type = PropertyType::Block;
    p.saveBlock = save;
    p.loadBlock = load;
    return p;
}

// Limits the values undo replay and the panels may set.
template <class Owner>
Property<Owner> ranged(Property<Owner> p, double minimum, double maximum)
{
    p.minimum = minimum;
    p.maximum = maximum;
    return p;
}

// Files the property only while the predicate holds for the owner.
template <class Owner>
Property<Owner> when(Property<Owner> p, bool (*filedWhen)(const Owner &))
{
    p.filedWhen = filedWhen;
    return p;
}

// Turns a filed property into one the table does not file (its kind files it in a block).
template <class Owner>
Property<Owner> unfiled(Property<Owner> p)
{
    p.xmlName = {};
    return p;
}

} // namespace prop

} // namespace vellora
