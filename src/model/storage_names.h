#pragma once

#include <string_view>

namespace vellora {

// Container stream names are single-byte windows-1252 text. They match without regard to
// letter case, using one fixed folding table so a file behaves the same under every locale.
char foldStorageChar(char c);
bool storageNamesEqual(std::string_view a, std::string_view b);

} // namespace vellora
