#include "config/language_file.h"

#include "base/error.h"
#include "base/number_text.h"
#include "config/ini_file.h"

#include <cctype>

namespace vellora {

LanguageFile LanguageFile::load(const std::filesystem::path &file)
{
    IniFile ini;
    std::string why;
    if (!ini.load(file, &why))
        throw Error(why);
    LanguageFile lang;
    lang.name = ini.value("Language", "Name");
    if (lang.name.empty() || !parseInt32(ini.value("Language", "ID"), lang.id) || lang.id <= 0)
        throw Error("The file " + file.string() + " is not a language file");
    for (const IniFile::Section &s : ini.sections()) {
        const std::string_view section = trimAsciiSpace(s.name);
        for (const IniFile::Entry &e : s.entries) {
            if (equalNoCase(section, "Texts")) {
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
