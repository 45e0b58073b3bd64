#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vellora::test {

// A folder of its own for one test under the system's temporary folder, removed with
// everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::filesystem::path &path() const { return m_path; }
    // The path of `name` inside the folder; nothing is created.
    std::string file(std::string_view name) const;

private:
    std::filesystem::path m_path;
};

} // namespace vellora::test
