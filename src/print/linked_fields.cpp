/*
 * Connects shapes on a card with the fields of a contact record. A fixed table pairs each field
 * with an edit name, and a shape that carries the link tag picks its field by having that edit
 * name as its own. Filling walks the page's direct children, asks the lookup for values and writes
 * them into text and picture shapes. Codes take another path: their content mode alone decides,
 * and their text is built from the whole record.
 */
#include "print/linked_fields.h"

#include "print/code_content.h"
#include "shapes/code/code_shape.h"

#include "base/utf16.h"
#include "data/value.h"
#include "model/picture_holder.h"
#include "model/resources/bitmap_resource.h"
#include "model/shape.h"
#include "shapes/picture/bitmap_shape.h"
#include "shapes/text/polygon_text.h"

#include <array>
#include <filesystem>

namespace vellora::print {

namespace {

// The lookups below return pointers into this table, so it must not change at run time. The edit
// numbers do not follow the row order: EMAILC belongs to sDBEdit11 and WWW to sDBEdit5.
const std::vector<ContactField> kFields = {
    {"COMPANY", "sDBEdit1", "Company"}, {"CITY", "sDBEdit2", "City"},     {"STREET", "sDBEdit3", "Street"},
    {"TELEC", "sDBEdit4", "phone/fax"}, {"EMAILC", "sDBEdit11", "email"}, {"WWW", "sDBEdit5", "www"},
    {"INFO", "sDBEdit12", "info"},      {"NAME", "sDBEdit6", "Name"},     {"POSI", "sDBEdit7", "Position"},
    {"TELEO", "sDBEdit8", "phone1"},    {"TELEM", "sDBEdit9", "phone2"},  {"EMAILO", "sDBEdit10", "email"},
    {"INFO1", "sDBEdit13", "info 1"},   {"INFO2", "sDBEdit14", "info2"},  {"INFO3", "sDBEdit15", "logo"},
};

// The text panel lists the company block first, then the person's, as the panel shows them.
constexpr std::array kTextOrder = {"sDBEdit1",  "sDBEdit2",  "sDBEdit3",  "sDBEdit4", "sDBEdit5",
                                   "sDBEdit11", "sDBEdit12", "sDBEdit6",  "sDBEdit7", "sDBEdit8",
                                   "sDBEdit9",  "sDBEdit10", "sDBEdit13", "sDBEdit14"};

// Folds ASCII letters only, independent of the locale; other bytes have to match exactly.
bool sameIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

void loadLogo(BitmapShape &shape, const std::string &path)
{
    // With an error code, a path that cannot be examined counts as no file and does not throw.
    std::error_code error;
    if (path.empty() || !std::filesystem::is_regular_file(path, error))
        return;
    const float width = shape.docWidth();
    const float height = shape.docHeight();
    try {
        shape.pictureResource().loadFromFile(path);
    } catch (const std::exception &) {
        // A logo path that names no readable picture leaves the card's picture in place.
        return;
    }
    // The shape gets its earlier size back, so the logo fills the space the layout gave it,
    // whatever the size of the loaded picture.
    shape.setDocWidth(width);
    shape.setDocHeight(height);
}

} // namespace

const std::vector<ContactField> &contactFields() { return kFields; }

const std::vector<ContactField> &textLinkFields()
{
    static const std::vector<ContactField> fields = [] {
        std::vector<ContactField> out;
        // The result is dereferenced unchecked, so each name in kTextOrder needs a row in kFields.
        // The logo's sDBEdit15 is not in the list because it is no text.
        for (const char *edit : kTextOrder)
            out.push_back(*fieldForEditName(edit));
        return out;
    }();
    return fields;
}

const ContactField *fieldForEditName(std::string_view editName)
{
    for (const ContactField &f : kFields)
        if (sameIgnoringCase(f.editName, editName))
            return &f;
    return nullptr;
}

const ContactField *fieldByName(std::string_view field)
{
    for (const ContactField &f : kFields)
        if (data::fieldNamesEqual(f.field, field))
            return &f;
    return nullptr;
}

const std::string_view kLogoField = "INFO3";

bool isLinked(const Shape &shape) { return shape.tag() == kLinkedTag; }

// Uses the same conditions as fillLinkedShapes: a code needs no tag or name, while a text or
// picture needs both.
bool followsRecord(const Shape &shape)
{
    if (const auto *code = dynamic_cast<const CodeShape *>(&shape))
        return code->contentMode() != CodeContentMode::FreeText;
    return isLinked(shape) && fieldForEditName(shape.name()) &&
           (dynamic_cast<const PolygonText *>(&shape) || dynamic_cast<const BitmapShape *>(&shape));
}

// Returns the shapes that the record governs, including those whose content stayed the same.
// Shapes nested inside a child are not visited.
std::vector<FilledShape> fillLinkedShapes(Shape &page, const FieldLookup &lookup)
{
    std::vector<FilledShape> filled;
    for (int i = 0; i < page.childCount(); ++i) {
        Shape *shape = page.child(i);
        if (!shape)
            continue;
        if (auto *code = dynamic_cast<CodeShape *>(shape); code && code->contentMode() != CodeContentMode::FreeText) {
            const std::string content = buildCodeContent(code->contentMode(), lookup);
            // Empty content leaves the code as it was, yet the shape is still listed, with no
            // single field to name.
            if (!content.empty())
                code->setContent(content);
            filled.push_back({shape, nullptr});
            continue;
        }
        if (!isLinked(*shape))
            continue;
        const ContactField *field = fieldForEditName(shape->name());
        if (!field)
            continue;
        if (auto *text = dynamic_cast<PolygonText *>(shape)) {
            const std::optional<std::string> value = lookup(field->field);
            // No value leaves the text alone, whereas an empty value is written and clears it.
            if (!value)
                continue;
            const std::u16string wanted = utf8ToUtf16(*value);
            if (text->text() != wanted)
                text->setText(wanted);
            filled.push_back({shape, field});
        } else if (auto *picture = dynamic_cast<BitmapShape *>(shape)) {
            // Every linked picture shows the logo, whichever field its Name picks.
            const std::optional<std::string> logo = lookup(kLogoField);
            if (!logo)
                continue;
            // An empty path keeps the present picture, but the shape still counts as filled.
            loadLogo(*picture, *logo);
            filled.push_back({shape, field});
        }
    }
    return filled;
}

} // namespace vellora::print
