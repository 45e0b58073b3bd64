/*
 * Turns a ".lng" INI file into a LanguageFile, either whole or as name and identifier alone. Both
 * entry points pass their parsed image through header(), so a language is judged by the same test
 * in each. The full load then sorts the entries into the three maps by section name. A file that
 * cannot be used leaves here as an Error.
 */
#include "config/language_file.h"

#include "base/error.h"
#include "base/number_text.h"
#include "config/ini_file.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace vellora {

namespace {

LanguageFile header(const IniFile &ini, const std::filesystem::path &file)
{
    LanguageFile lang;
    lang.name = ini.value("Language", "Name");
    // parseInt32 fills lang.id during the test, so the range check must come after it. "ID=0"
    // parses and is still refused.
    if (lang.name.empty() || !parseInt32(ini.value("Language", "ID"), lang.id) || lang.id <= 0)
        throw Error("The file " + file.string() + " is not a language file");
    return lang;
}

// The text up to the section that follows [Language]: the texts after it are not needed.
std::string_view throughLanguageSection(std::string_view text)
{
    bool inside = false;
    for (std::size_t at = 0; at < text.size();) {
        // A last line without a line end gives npos; it is cut to the text's size, and the step to
        // end + 1 then ends the loop.
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line = trimAsciiSpace(text.substr(at, end - at));
        if (!line.empty() && line.front() == '[') {
            const std::size_t close = line.find(']');
            // For "[ Language ]" the bracket is at 11, so ten characters are taken and trimmed to
            // "Language".
            const bool language =
                close != std::string_view::npos && equalNoCase(trimAsciiSpace(line.substr(1, close - 1)), "Language");
            if (inside && !language)
                return text.substr(0, at);
            inside = inside || language;
        }
        at = end + 1;
    }
    return text;
}

} // namespace

LanguageFile LanguageFile::loadHeader(const std::filesystem::path &file)
{
    std::string text, why;
    if (!IniFile::readText(file, text, &why))
        throw Error(why);
    IniFile ini;
    ini.parse(throughLanguageSection(text));
    // A file that names its language further down is read whole, as load() reads it.
    if (ini.value("Language", "Name").empty() || ini.value("Language", "ID").empty())
        ini.parse(text);
    return header(ini, file);
}

LanguageFile LanguageFile::load(const std::filesystem::path &file)
{
    IniFile ini;
    std::string why;
    if (!ini.load(file, &why))
        throw Error(why);
    LanguageFile lang = header(ini, file);
    for (const IniFile::Section &s : ini.sections()) {
        const std::string_view section = trimAsciiSpace(s.name);
        for (const IniFile::Entry &e : s.entries) {
            if (equalNoCase(section, "Texts")) {
                // emplace leaves an existing key alone, so the earlier of two equal texts stays.
                lang.texts.emplace(e.key, e.value);
            } else if (equalNoCase(section, "Captions")) {
                lang.captions.emplace(e.key, e.value);
            } else if (equalNoCase(section, "Constants")) {
                std::string key = e.key;
                for (char &c : key)
                    c = char(std::tolower(static_cast<unsigned char>(c)));
                lang.constants.emplace(std::move(key), e.value);
            }
        }
    }
    return lang;
}

} // namespace vellora
