#pragma once

#include "print/linked_fields.h"

#include <string>

namespace vellora {
enum class CodeContentMode : std::uint8_t;
}

namespace vellora::print {

// The text a code carries in a record mode, built from the contact record's fields:
// a vCard 3.0 (CRLF lines, values escaped), a MECARD, a web address (https:// added when
// the field has no scheme), a mailto: or a tel: address. Free text is not built: it is
// empty here. Fields the record leaves empty are left out.
[[nodiscard]] std::string buildCodeContent(CodeContentMode mode, const FieldLookup &lookup);

} // namespace vellora::print
