/*
 * Keeps a short list of file paths in numbered INI keys, newest first. The object holds no list
 * between calls: paths, add and compact read the file afresh, and a changed list goes back through
 * write.
 */
#include "config/recent_files.h"

#include "base/number_text.h"
#include "config/ini_file.h"

#include <system_error>

namespace vellora {

// A maximum below 1 becomes 1, so add has room for its own path.
RecentFiles::RecentFiles(std::filesystem::path iniFile, std::filesystem::path localPath, int maxItems)
    : m_file(std::move(iniFile)), m_localPath(std::move(localPath)), m_maxItems(maxItems < 1 ? 1 : maxItems)
{
}

// Gives one string per slot, key n at index n - 1; blank slots are left for the callers to skip.
std::vector<std::string> RecentFiles::read() const
{
    IniFile ini;
    (void)ini.load(m_file); // a damaged list is an empty one
    std::vector<std::string> entries;
    for (int n = 1; n <= m_maxItems; ++n)
        entries.push_back(ini.value(kSection, intText(n).view()));
    return entries;
}

void RecentFiles::write(const std::vector<std::string> &entries) const
{
    IniFile ini;
    (void)ini.load(m_file);
    // Runs over the slots rather than the entries, so paths beyond the end of a shorter list are
    // overwritten with empty text.
    for (int n = 1; n <= m_maxItems; ++n)
        ini.setValue(kSection, intText(n).view(), n - 1 < int(entries.size()) ? entries[n - 1] : std::string());
    std::error_code ec;
    std::filesystem::create_directories(m_file.parent_path(), ec);
    ini.save(m_file);
}

std::vector<std::string> RecentFiles::paths() const
{
    std::vector<std::string> out;
    for (std::string &p : read())
        if (!trimAsciiSpace(p).empty())
            out.push_back(std::move(p));
    return out;
}

void RecentFiles::add(const std::string &path)
{
    std::filesystem::path p(path);
    if (!p.has_parent_path())
        p = m_localPath / p;
    // Linux file names are case-sensitive: the same file is the same path, exactly.
    const std::string full = p.lexically_normal().string();
    // The new path counts towards the maximum: with room for three and a, b, c stored, adding d
    // gives d, a, b, while adding b gives b, a, c.
    std::vector<std::string> list{full};
    for (const std::string &old : read()) {
        if (int(list.size()) >= m_maxItems)
            break;
        if (old == full || trimAsciiSpace(old).empty())
            continue;
        list.push_back(old);
    }
    write(list);
}

std::vector<std::string> RecentFiles::compact()
{
    const std::vector<std::string> stored = paths();
    std::vector<std::string> kept;
    std::error_code ec;
    // With the error overload a path that cannot be examined counts as gone instead of throwing.
    for (const std::string &p : stored)
        if (std::filesystem::exists(p, ec))
            kept.push_back(p);
    if (kept.size() != stored.size())
        write(kept);
    return kept;
}

} // namespace vellora
