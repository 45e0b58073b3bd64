/*
 * Finds the folders and files of the paper database and gives the user a copy of their own at the
 * first start. shippedPaperDatabase() supplies the source and may return an empty path;
 * ensurePaperDatabase() treats that as an error only when the user has no copy yet.
 * findFileIgnoringCase() serves the search for an update package.
 */
#include "print/paper_files.h"

#include "data/value.h"
#include "model/storage_stream.h"
#include "print/paper_database.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <vector>

#include <unistd.h>

namespace vellora {

namespace fs = std::filesystem;

fs::path applicationDataFolder()
{
    const char *xdg = std::getenv("XDG_CONFIG_HOME");
    fs::path base;
    // An empty or relative value is ignored, as the XDG rules ask, and the default under HOME is
    // used.
    if (xdg && *xdg && fs::path(xdg).is_absolute()) {
        base = xdg;
    } else {
        const char *home = std::getenv("HOME");
        if (!home || !*home)
            throw PaperError("Cannot find the home folder (HOME is not set)");
        base = fs::path(home) / ".config";
    }
    return base / "Tarnwick" / "Vellora";
}

fs::path userDataFolder() { return applicationDataFolder() / "data"; }

fs::path shippedPaperDatabase()
{
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        // Two steps up from the executable: /usr/bin/vellora leads to /usr/share/vellora/paper.
        const fs::path installed =
            exe.parent_path().parent_path() / "share" / "vellora" / "paper" / PaperDatabase::kFileName;
        if (fs::is_regular_file(installed, ec))
            return installed;
    }
#ifdef VELLORA_PAPER_DATABASE_BUILT
    if (fs::is_regular_file(VELLORA_PAPER_DATABASE_BUILT, ec))
        return VELLORA_PAPER_DATABASE_BUILT;
#endif
    return {};
}

fs::path ensurePaperDatabase(const fs::path &dataFolder, const fs::path &shipped)
{
    const fs::path target = dataFolder / PaperDatabase::kFileName;
    std::error_code ec;
    // An existing copy is never overwritten, since it may hold the user's own layouts.
    if (fs::exists(target, ec))
        return target;
    if (shipped.empty() || !fs::is_regular_file(shipped, ec))
        throw PaperError("The paper database that comes with the program is missing");
    fs::create_directories(dataFolder, ec);
    if (ec)
        throw PaperError("Cannot create the data folder " + dataFolder.string() + ": " + ec.message());
    std::ifstream in(shipped, std::ios::binary);
    if (!in)
        throw PaperError("Cannot read " + shipped.string());
    // Copied beside and renamed, so an interrupted first start leaves no half database.
    AtomicFileWriter writer(target);
    std::vector<char> buffer(65536);
    // The last read comes up short and ends the loop, but gcount() still gives its bytes: 150000
    // bytes go out as 65536, 65536 and 18928.
    while (in) {
        in.read(buffer.data(), std::streamsize(buffer.size()));
        writer.write(buffer.data(), std::size_t(in.gcount()));
    }
    // Checked before commit(), so a read error does not put a cut-off copy in place.
    if (in.bad())
        throw PaperError("Cannot read " + shipped.string());
    writer.commit();
    return target;
}

std::optional<fs::path> findFileIgnoringCase(const fs::path &folder, std::string_view name)
{
    std::error_code ec;
    if (fs::is_regular_file(folder / name, ec))
        return folder / name;
    std::vector<fs::path> matches;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && data::fieldNamesEqual(it->path().filename().string(), name))
            matches.push_back(it->path());
    if (matches.empty())
        return std::nullopt;
    // Directory order is not defined; sorting makes the choice repeatable, with UPDATE.EDB before
    // Update.edb.
    std::sort(matches.begin(), matches.end());
    return matches.front();
}

} // namespace vellora
