#pragma once

#include "model/xml.h"

#include <string>

namespace vellora::detail {

// Serialises the element tree under `root` as windows-1252 text after the declaration.
// Walks the tree without recursion, so nesting depth never threatens the stack.
void writeXmlDocument(XmlElement root, XmlLayout layout, std::string &out);

} // namespace vellora::detail
