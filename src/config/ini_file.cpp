/*
 * Keeps a settings file in memory as an ordered list of sections, each with an ordered list of
 * keys and values, and turns it into text and back. load() checks the file and passes its text to
 * parse(); save() writes what text() builds. The queries and edits work on the list alone, so a
 * change reaches the disk only through save(). Names are compared without regard to ASCII case but
 * keep the spelling they were first given. Comment lines are dropped while parsing, so a load
 * followed by a save does not bring them back.
 */
#include "config/ini_file.h"

#include "base/number_text.h"
#include "model/storage_stream.h"

#include <algorithm>
#include <fstream>
#include <system_error>
#include <unordered_set>

namespace vellora {

bool equalNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // Folds only A to Z, whatever the locale; other bytes, such as those of accented
               // letters in UTF-8, have to match exactly.
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

namespace {

// Blanks around a section name do not count, but a name of blanks alone is still a name.
bool sameSection(std::string_view a, std::string_view b)
{
    const std::string_view ta = trimAsciiSpace(a), tb = trimAsciiSpace(b);
    // Names of blanks alone are compared as they stand: " " and "" are two sections, while " View
    // " and "view" are one.
    return ta.empty() && tb.empty() ? a == b : equalNoCase(ta, tb);
}

// A value or name goes on one line: line breaks and NULs become blanks.
std::string oneLine(std::string_view text)
{
    std::string out(text);
    for (char &c : out)
        if (c == '\n' || c == '\r' || c == '\0')
            c = ' ';
    return out;
}

} // namespace

bool IniFile::load(const std::filesystem::path &path, std::string *error)
{
    // Cleared first, so a failed load leaves no sections rather than the old ones.
    m_sections.clear();
    std::string text;
    if (!readText(path, text, error))
        return false;
    parse(text);
    return true;
}

bool IniFile::readText(const std::filesystem::path &path, std::string &text, std::string *error)
{
    text.clear();
    std::error_code ec;
    // A missing file is no error: it yields an empty text, and so an object without sections, as
    // on a first run.
    if (!std::filesystem::exists(path, ec))
        return true;
    const auto fail = [&](const std::string &why) {
        text.clear();
        if (error)
            *error = why;
        return false;
    };
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || !std::filesystem::is_regular_file(path, ec))
        return fail("The file " + path.string() + " cannot be read");
    // Checked before the buffer is allocated, so an oversized file costs no memory.
    if (size > kMaxFileSize)
        return fail("The file " + path.string() + " is too large to be a settings file");
    std::ifstream in(path, std::ios::binary);
    text.assign(static_cast<std::size_t>(size), '\0');
    // A file that has shrunk since its size was taken gives a short read and fails here.
    if (!in.read(text.data(), static_cast<std::streamsize>(text.size())))
        return fail("The file " + path.string() + " cannot be read");
    if (text.find('\0') != std::string::npos)
        return fail("The file " + path.string() + " is not a settings file");
    return true;
}

void IniFile::parse(std::string_view text)
{
    m_sections.clear();
    // A byte-order mark from an editor is not part of the first name.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    Section *current = nullptr;
    // The keys each section already has, folded to lower case: language files hold about a
    // thousand entries, too many to compare each new one with all before it.
    std::vector<std::unordered_set<std::string>> seen;
    std::string folded;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = trimAsciiSpace(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == ';' || line.front() == '#')
            continue;
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            if (close == std::string_view::npos)
                continue;
            // Kept as written: the recent-files section is named by a single blank.
            const std::string_view name = line.substr(1, close - 1);
            // A header that comes again reopens the first section of that name, so the entries of
            // both are joined.
            current = findSection(name);
            if (!current) {
                m_sections.push_back({std::string(name), {}});
                // push_back may move the sections, so the pointer is taken after it. `seen` grows
                // in the same step because both vectors are indexed alike.
                current = &m_sections.back();
                seen.emplace_back();
            }
            continue;
        }
        // The first "=" splits the line: "path=a=b" gives the key "path" and the value "a=b".
        // Entries ahead of the first section header are dropped.
        const std::size_t eq = line.find('=');
        if (!current || eq == std::string_view::npos)
            continue;
        const std::string_view key = trimAsciiSpace(line.substr(0, eq));
        if (key.empty())
            continue;
        // The folded key goes into the set alone; the entry keeps its own spelling. After "Hue=1",
        // a line "HUE=2" also folds to "hue" and is dropped.
        folded.assign(key);
        for (char &c : folded)
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
        // The first of two equal keys holds.
        if (seen[std::size_t(current - m_sections.data())].insert(folded).second)
            current->entries.push_back({std::string(key), std::string(trimAsciiSpace(line.substr(eq + 1)))});
    }
}

std::string IniFile::text() const
{
    std::string out;
    bool first = true;
    for (const Section &s : m_sections) {
        if (!first)
            out += '\n';
        first = false;
        out += '[';
        out += s.name;
        out += "]\n";
        for (const Entry &e : s.entries) {
            out += e.key;
            out += '=';
            out += e.value;
            out += '\n';
        }
    }
    return out;
}

void IniFile::save(const std::filesystem::path &path) const
{
    // The text is complete before the writer is opened, and commit() is reached only when the
    // write has not thrown.
    const std::string bytes = text();
    AtomicFileWriter writer(path);
    writer.write(bytes.data(), bytes.size());
    writer.commit();
}

IniFile::Section *IniFile::findSection(std::string_view name)
{
    for (Section &s : m_sections)
        if (sameSection(s.name, name))
            return &s;
    return nullptr;
}

const IniFile::Section *IniFile::findSection(std::string_view name) const
{
    for (const Section &s : m_sections)
        if (sameSection(s.name, name))
            return &s;
    return nullptr;
}

bool IniFile::hasSection(std::string_view section) const { return findSection(section) != nullptr; }

bool IniFile::hasKey(std::string_view section, std::string_view key) const
{
    const Section *s = findSection(section);
    return s &&
           std::any_of(s->entries.begin(), s->entries.end(), [&](const Entry &e) { return equalNoCase(e.key, key); });
}

std::string IniFile::value(std::string_view section, std::string_view key, std::string_view fallback) const
{
    // A key that is present without a value gives an empty string; the fallback stands only for a
    // missing section or key.
    if (const Section *s = findSection(section))
        for (const Entry &e : s->entries)
            if (equalNoCase(e.key, key))
                return e.value;
    return std::string(fallback);
}

void IniFile::setValue(std::string_view section, std::string_view key, std::string_view value)
{
    Section *s = findSection(section);
    if (!s) {
        m_sections.push_back({oneLine(section), {}});
        s = &m_sections.back();
    }
    for (Entry &e : s->entries)
        if (equalNoCase(e.key, key)) {
            // The entry keeps its place and the spelling of its key, while a new key goes to the
            // end of its section.
            e.value = oneLine(value);
            return;
        }
    s->entries.push_back({oneLine(key), oneLine(value)});
}

void IniFile::removeKey(std::string_view section, std::string_view key)
{
    // Removing the last key leaves an empty section, which text() still writes as a header.
    if (Section *s = findSection(section))
        std::erase_if(s->entries, [&](const Entry &e) { return equalNoCase(e.key, key); });
}

void IniFile::removeSection(std::string_view section)
{
    // Later sections move up, so a pointer from findSection() must not be kept across this call.
    std::erase_if(m_sections, [&](const Section &s) { return sameSection(s.name, section); });
}

} // namespace vellora
