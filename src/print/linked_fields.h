#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellora {
class Shape;
}

namespace vellora::print {

// A contact field a shape can show. A linked shape (Tag 1) names its field by the edit
// control that shows the field in the contact panel ("sDBEdit6" for NAME); templates and
// stored cards carry those names, so they are the link's stable key.
struct ContactField {
    std::string_view field;    // column of the contact table
    std::string_view editName; // the contact panel's edit, the linked shape's Name
    std::string_view label;    // the panel's caption, in English
};

// The fields the contact panel shows, in table order (the logo path last).
[[nodiscard]] const std::vector<ContactField> &contactFields();
// The fields a text can be linked to, in the order the text panel's field list shows them.
[[nodiscard]] const std::vector<ContactField> &textLinkFields();
// The field behind a shape's Name. Only "sDBEdit1" to "sDBEdit15" (any case) name a field:
// a Name from a document never reaches anything else.
[[nodiscard]] const ContactField *fieldForEditName(std::string_view editName);
[[nodiscard]] const ContactField *fieldByName(std::string_view field);

inline constexpr std::int32_t kLinkedTag = 1;
// The column holding the path of the logo picture.
extern const std::string_view kLogoField;
[[nodiscard]] bool isLinked(const Shape &shape);
// Whether the shape changes with the record: a linked text or picture naming a field, or a
// code that builds its content from the record.
[[nodiscard]] bool followsRecord(const Shape &shape);

// The current record's value of a contact field (by column name), nothing when unknown.
using FieldLookup = std::function<std::optional<std::string>(std::string_view field)>;

struct FilledShape {
    Shape *shape;
    const ContactField *field; // null for a code, which draws on several fields
};

// Fills the linked shapes among the children of a page from a record: a linked outline text
// (any text on a path too) takes the field's value as its text; a linked picture whose logo
// path names a readable picture file loads it and keeps its size. A path that is not a
// regular file or not a picture leaves the picture as it was. A code in a record mode
// (vCard, MECARD, web, e-mail, telephone) takes the content built from the record; one
// the record cannot fill, or that its symbology cannot hold, keeps its code. Returns what was filled, in
// page order, so a caller can frame the field the focused shape shows.
std::vector<FilledShape> fillLinkedShapes(Shape &page, const FieldLookup &lookup);

} // namespace vellora::print
