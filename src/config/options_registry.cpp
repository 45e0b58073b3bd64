/*
 * Keeps a list of pointers to program variables with their section and key, and copies values
 * between those variables and an INI image. std::visit chooses the conversion by pointer type, for
 * reading and for writing. The reading helpers check a value completely before they assign it, so
 * a rejected one changes nothing. The registry does not own the variables: they must outlive its
 * use of them. Fonts and rectangles spread over several keys, whose suffixes must stay the same in
 * read() and write().
 */
#include "config/options_registry.h"

#include "base/error.h"
#include "base/number_text.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace vellora {

namespace {

// Joins several lambdas into one callable for std::visit. A Target alternative without a matching
// lambda fails to compile, so a new type needs a handler in both read() and write().
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};

// The bounds are 64 bits wide so that one function serves every integer target; the value itself
// must still fit 32 bits. `out` is written only on success.
bool readInt(const IniFile &ini, const std::string &section, const std::string &key, std::int64_t lo, std::int64_t hi,
             std::int64_t &out)
{
    if (!ini.hasKey(section, key))
        return false;
    std::int32_t v = 0;
    // For a byte target "300" parses but exceeds 255, so the variable keeps its value instead of
    // wrapping to 44.
    if (!parseInt32(ini.value(section, key), v) || v < lo || v > hi)
        return false;
    out = v;
    return true;
}

template <class T>
void readIntInto(const IniFile &ini, const std::string &section, const std::string &key, T &target)
{
    std::int64_t v = 0;
    if (readInt(ini, section, key, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), v))
        target = static_cast<T>(v);
}

void readBool(const IniFile &ini, const std::string &section, const std::string &key, bool &target)
{
    std::int64_t v = 0;
    // The full 32-bit range is accepted, so "2" and "-1" read as true and just zero as false.
    if (readInt(ini, section, key, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(),
                v))
        target = v != 0;
}

void readString(const IniFile &ini, const std::string &section, const std::string &key, std::string &target)
{
    // The key is looked up first because value() also gives empty text for a missing one; a key
    // that is present but empty does clear the target.
    if (ini.hasKey(section, key))
        target = ini.value(section, key);
}

template <class T>
void readReal(const IniFile &ini, const std::string &section, const std::string &key, T &target)
{
    if (!ini.hasKey(section, key))
        return;
    double v = 0;
    if (!parseDouble(ini.value(section, key), v))
        return;
    // Tested while still a double, since casting a value beyond the float range is undefined:
    // "1e39" leaves a float alone, but a double takes it.
    if constexpr (std::is_same_v<T, float>)
        if (std::fabs(v) > std::numeric_limits<float>::max())
            return;
    target = static_cast<T>(v);
}

std::string boolText(bool v) { return v ? "1" : "0"; }

} // namespace

void OptionsRegistry::add(std::string section, std::string key, Target target)
{
    // Refusing null here lets read() and write() dereference every target without a test.
    const bool null = std::visit([](auto *p) { return p == nullptr; }, target);
    if (null)
        throw Error("Reference is not assigned");
    if (section.empty())
        section = "Options";
    if (key.empty()) {
        char name[32];
        // The number is the entry's index counting named entries too: a nameless third entry
        // becomes "Option0002". Registering something before it shifts that name, and the value
        // stored under the old one is no longer found.
        std::snprintf(name, sizeof name, "Option%.4d", static_cast<int>(m_entries.size()));
        key = name;
    }
    m_entries.push_back({std::move(section), std::move(key), target});
}

void OptionsRegistry::read(const IniFile &ini) const
{
    for (const Entry &e : m_entries) {
        const std::string &s = e.section;
        const std::string &k = e.key;
        std::visit(Overloaded{
                       [&](bool *p) { readBool(ini, s, k, *p); },
                       [&](std::uint8_t *p) { readIntInto(ini, s, k, *p); },
                       [&](std::uint16_t *p) { readIntInto(ini, s, k, *p); },
                       [&](std::int32_t *p) { readIntInto(ini, s, k, *p); },
                       [&](std::string *p) { readString(ini, s, k, *p); },
                       [&](float *p) { readReal(ini, s, k, *p); },
                       [&](double *p) { readReal(ini, s, k, *p); },
                       [&](FontOption *p) {
                           // Each part is read on its own, so a bad "_Size" keeps the old size
                           // while the other parts are still taken.
                           readString(ini, s, k + "_Name", p->name);
                           readIntInto(ini, s, k + "_Size", p->size);
                           readIntInto(ini, s, k + "_Color", p->color);
                           readBool(ini, s, k + "_Bold", p->bold);
                           readBool(ini, s, k + "_Italic", p->italic);
                       },
                       [&](RectOption *p) {
                           readIntInto(ini, s, k + "_Left", p->left);
                           readIntInto(ini, s, k + "_Top", p->top);
                           readIntInto(ini, s, k + "_Right", p->right);
                           readIntInto(ini, s, k + "_Bottom", p->bottom);
                       },
                   },
                   e.target);
    }
}

void OptionsRegistry::write(IniFile &ini) const
{
    for (const Entry &e : m_entries) {
        const std::string &s = e.section;
        const std::string &k = e.key;
        // The number texts are temporaries that live until the end of the statement, long enough
        // for setValue() to use the view.
        std::visit(Overloaded{
                       [&](bool *p) { ini.setValue(s, k, boolText(*p)); },
                       [&](std::uint8_t *p) { ini.setValue(s, k, intText(*p).view()); },
                       [&](std::uint16_t *p) { ini.setValue(s, k, intText(*p).view()); },
                       [&](std::int32_t *p) { ini.setValue(s, k, intText(*p).view()); },
                       [&](std::string *p) { ini.setValue(s, k, *p); },
                       [&](float *p) { ini.setValue(s, k, floatText(*p).view()); },
                       [&](double *p) { ini.setValue(s, k, generalText(*p).view()); },
                       [&](FontOption *p) {
                           ini.setValue(s, k + "_Name", p->name);
                           ini.setValue(s, k + "_Size", intText(p->size).view());
                           ini.setValue(s, k + "_Color", intText(p->color).view());
                           ini.setValue(s, k + "_Bold", boolText(p->bold));
                           ini.setValue(s, k + "_Italic", boolText(p->italic));
                       },
                       [&](RectOption *p) {
                           ini.setValue(s, k + "_Left", intText(p->left).view());
                           ini.setValue(s, k + "_Top", intText(p->top).view());
                           ini.setValue(s, k + "_Right", intText(p->right).view());
                           ini.setValue(s, k + "_Bottom", intText(p->bottom).view());
                       },
                   },
                   e.target);
    }
}

bool OptionsRegistry::readFile(const std::filesystem::path &path, std::string *error) const
{
    IniFile ini;
    const bool ok = ini.load(path, error);
    // Runs after a failed load as well: the image is then empty, no key is found and every
    // variable stays as it was.
    read(ini);
    return ok;
}

void OptionsRegistry::writeFile(const std::filesystem::path &path) const
{
    // The old file is loaded first so that keys without an entry survive the rewrite.
    IniFile ini;
    std::string ignored;
    (void)ini.load(path, &ignored); // a damaged old file is replaced whole
    write(ini);
    ini.save(path);
}

} // namespace vellora
