#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vellora {

// Names in settings files, and file names looked up on behalf of them, match without regard
// to ASCII case.
[[nodiscard]] bool equalNoCase(std::string_view a, std::string_view b);

// An INI file held in memory, written back byte for byte as we choose: "[Section]" lines,
// "Key=Value" lines, LF line ends and one blank line between sections, in the order the
// sections and keys were first met. Section and key names match without regard to ASCII case,
// as the settings files have always been read.
class IniFile {
public:
    // Files larger than this are not settings files; reading one gives an empty image.
    static constexpr std::size_t kMaxFileSize = 4u << 20;

    IniFile() = default;

    // Reads `path` into a fresh image. A missing file gives an empty image and returns true;
    // a file that cannot be read, is too large or holds a NUL byte gives an empty image and
    // returns false with the reason in `error`, so callers fall back to their defaults.
    bool load(const std::filesystem::path &path, std::string *error = nullptr);
    // The bytes load() would parse, with the same checks; a missing file gives no text.
    static bool readText(const std::filesystem::path &path, std::string &text, std::string *error = nullptr);
    // Parses text as a file would hold it. Lines without "=" outside comments, and keys
    // before the first section, are ignored; the first of two equal keys wins.
    void parse(std::string_view text);

    // The image as file bytes.
    [[nodiscard]] std::string text() const;
    // Writes the image beside `path` and moves it over the old file once it is complete, so
    // a failed write leaves the previous file as it was. Throws StorageError on failure.
    void save(const std::filesystem::path &path) const;

    [[nodiscard]] bool hasSection(std::string_view section) const;
    [[nodiscard]] bool hasKey(std::string_view section, std::string_view key) const;
    // The value, or `fallback` when the section or key is missing.
    [[nodiscard]] std::string value(std::string_view section, std::string_view key,
                                    std::string_view fallback = {}) const;
    // Sets a value; a new key goes to the end of its section, a new section to the end of the
    // file. Line breaks cannot be stored in a line and become blanks.
    void setValue(std::string_view section, std::string_view key, std::string_view value);
    void removeKey(std::string_view section, std::string_view key);
    void removeSection(std::string_view section);
    void clear() { m_sections.clear(); }

    struct Entry {
        std::string key;
        std::string value;
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
    };
    [[nodiscard]] const std::vector<Section> &sections() const { return m_sections; }

private:
    Section *findSection(std::string_view name);
    const Section *findSection(std::string_view name) const;

    std::vector<Section> m_sections;
};

} // namespace vellora
