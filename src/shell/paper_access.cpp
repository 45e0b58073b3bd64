/*
 * Opens the database at the path ensurePaperDatabase returns, and turns a std::exception into a
 * message and an empty result, so callers need no try block.
 */
#include "shell/paper_access.h"

#include "print/paper_files.h"

#include <cstdio>

namespace vellora {

std::optional<PaperDatabase> openUserPapers(const AppFolders &folders)
{
    try {
        return PaperDatabase::open(ensurePaperDatabase(folders.data, shippedPaperDatabase()));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "vellora: the paper database cannot be opened: %s\n", e.what());
        return std::nullopt;
    }
}

} // namespace vellora
