#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vellora {

// The recent-files list in "history.ini": section " " (a single blank), keys "1" to
// MaxItems holding full paths, most recent first, unused keys empty.
class RecentFiles {
public:
    static constexpr const char *kSection = " ";

    RecentFiles(std::filesystem::path iniFile, std::filesystem::path localPath, int maxItems = 10);

    // The stored paths, most recent first, blanks skipped.
    [[nodiscard]] std::vector<std::string> paths() const;
    // Puts the path first (a path without folder is taken to be in the local folder), drops
    // an older entry of the same path, keeps MaxItems, and writes the file.
    void add(const std::string &path);
    // Drops entries whose file no longer exists, moving the later ones up, and writes the
    // file when anything was dropped. Returns what remains.
    std::vector<std::string> compact();

    [[nodiscard]] int maxItems() const { return m_maxItems; }
    [[nodiscard]] const std::filesystem::path &localPath() const { return m_localPath; }

private:
    [[nodiscard]] std::vector<std::string> read() const;
    void write(const std::vector<std::string> &entries) const;

    std::filesystem::path m_file;
    std::filesystem::path m_localPath;
    int m_maxItems;
};

} // namespace vellora
