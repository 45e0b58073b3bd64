#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>

namespace vellora {

// An interface language as a ".lng" file holds it, in our INI form:
//   [Language]   Name=Deutsch, ID=1031 (the language identifier the settings keep)
//   [Texts]      the English text of a caption, hint or message = its translation
//   [Captions]   an objectName = its caption, where one text needs two translations
//   [Constants]  named texts the program asks for by name (matched without regard to case)
// English is built in and needs no file.
struct LanguageFile {
    std::string name;
    std::int32_t id = 0;
    std::unordered_map<std::string, std::string> texts;
    std::unordered_map<std::string, std::string> captions;
    std::unordered_map<std::string, std::string> constants; // keys in lower case

    static constexpr std::int32_t kEnglishId = 1033;

    // Throws Error when the file cannot be read or names no language.
    [[nodiscard]] static LanguageFile load(const std::filesystem::path &file);
    // The name and identifier alone, for the list of languages: the same checks, without
    // reading the texts. Throws as load() does.
    [[nodiscard]] static LanguageFile loadHeader(const std::filesystem::path &file);
};

} // namespace vellora
