#pragma once

#include "config/app_folders.h"
#include "print/paper_database.h"

#include <optional>

namespace vellora {

// The paper database of the user, copied from the shipped one on first use; nothing (with
// the reason on standard error) when it cannot be opened. Opened for each look-up: it is
// small, and the user may edit it from the print preview meanwhile.
[[nodiscard]] std::optional<PaperDatabase> openUserPapers(const AppFolders &folders);

} // namespace vellora
