#pragma once

#include "config/ini_file.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

namespace vellora {

// A font as a settings file keeps it.
struct FontOption {
    std::string name;
    std::int32_t size = 0;
    std::int32_t color = 0;
    bool bold = false;
    bool italic = false;
};

struct RectOption {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// Binds program variables to keys of an INI file. Reading fills every variable in
// registration order, with the variable's current value as the default; writing stores
// every variable and writes the file once.
class OptionsRegistry {
public:
    using Target = std::variant<bool *, std::uint8_t *, std::uint16_t *, std::int32_t *, std::string *, float *,
                                double *, FontOption *, RectOption *>;

    // An empty section stands for "Options", an empty key for "Option%.4d" with the entry's
    // index. A null variable raises "Reference is not assigned".
    void add(std::string section, std::string key, Target target);
    void clear() { m_entries.clear(); }
    [[nodiscard]] std::size_t size() const { return m_entries.size(); }

    // Reads every entry from the image. A missing key, or a value that does not parse as the
    // variable's type or lies outside it, leaves the variable as it was.
    void read(const IniFile &ini) const;
    void write(IniFile &ini) const;

    // The file forms. Reading a missing file changes nothing; a damaged one changes nothing and
    // returns false with the reason in `error`. Writing keeps keys of the file that no entry
    // names, and replaces the file only once the new one is complete.
    bool readFile(const std::filesystem::path &path, std::string *error = nullptr) const;
    void writeFile(const std::filesystem::path &path) const;

    struct Entry {
        std::string section;
        std::string key;
        Target target;
    };
    [[nodiscard]] const std::vector<Entry> &entries() const { return m_entries; }

private:
    std::vector<Entry> m_entries;
};

} // namespace vellora
