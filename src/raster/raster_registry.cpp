/*
 * Keeps the ordered list of picture formats and answers from it: filter strings for file dialogs,
 * the class for a name or extension, and the flags of a class. The methods that touch the list
 * take the mutex themselves. It is not recursive, so none of them may call another while holding
 * it; classForFile() takes no lock and leaves that to classForExtension(). The free functions at
 * the end forward to the global instance.
 */
#include "raster/raster_registry.h"

#include <algorithm>

namespace vellora {

std::string asciiLower(std::string text)
{
    // Only A to Z change, whatever the locale, so the bytes of UTF-8 names pass through untouched.
    for (char &c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

std::string rasterPatternList(const std::string &extensions)
{
    std::string out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = extensions.find(';', start);
        if (end == std::string::npos)
            break;
        if (!out.empty())
            out += ';';
        // The item brings its own point, so a bare asterisk completes the pattern.
        out += '*';
        out.append(extensions, start, end - start);
        start = end + 1;
    }
    return out;
}

std::string rasterFileExtension(const std::string &fileName)
{
    const std::size_t slash = fileName.find_last_of('/');
    const std::size_t dot = fileName.find_last_of('.');
    // A point before the last slash belongs to a directory: in "dir.v2/readme" the point is at 3
    // and the slash at 6, so there is no extension. "a.tar.gz" yields ".gz".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return fileName.substr(dot);
}

void RasterRegistry::registerFormat(const RasterClass &rasterClass, const std::string &description,
                                    const std::string &extensions, std::uint16_t flags)
{
    std::lock_guard lock(m_mutex);
    // A format is identified by the address of its RasterClass, not by its name. The list keeps
    // that pointer, so the object must outlive the registry.
    auto it = std::find_if(m_entries.begin(), m_entries.end(),
                           [&](const RasterClassHolder &e) { return e.rasterClass == &rasterClass; });
    if (it == m_entries.end()) {
        m_entries.push_back(
            {&rasterClass, description, std::string(rasterClass.className), asciiLower(extensions), flags});
        return;
    }
    it->description = description;
    it->extensions = asciiLower(extensions);
    it->flags = flags;
}

std::vector<RasterClassHolder> RasterRegistry::entries() const
{
    std::lock_guard lock(m_mutex);
    // The caller gets a copy, which it can walk without the lock but which does not show later
    // registrations.
    return m_entries;
}

std::string RasterRegistry::openFilter() const
{
    std::lock_guard lock(m_mutex);
    std::string items, all;
    for (const RasterClassHolder &e : m_entries) {
        if (!(e.flags & rfOpenFilter))
            continue;
        const std::string patterns = rasterPatternList(e.extensions);
        if (!items.empty())
            items += '|';
        items += e.description + " (" + patterns + ")|" + patterns;
        if (!all.empty())
            all += ';';
        all += patterns;
    }
    // With "BMP" for ".bmp;" and "PNG" for ".png;" the result is "Graphic formats|*.bmp;*.png|BMP
    // (*.bmp)|*.bmp|PNG (*.png)|*.png|All Formats (*.*)|*.*".
    return "Graphic formats|" + all + "|" + items + "|All Formats (*.*)|*.*";
}

std::string RasterRegistry::saveFilter() const
{
    std::lock_guard lock(m_mutex);
    std::string items;
    for (const RasterClassHolder &e : m_entries) {
        if (!(e.flags & rfCanSave))
            continue;
        const std::string patterns = rasterPatternList(e.extensions);
        if (!items.empty())
            items += '|';
        items += e.description + " (" + patterns + ")|" + patterns;
    }
    return items;
}

const RasterClass *RasterRegistry::classForExtension(const std::string &extension, std::uint16_t requiredFlags) const
{
    // The closing ";" keeps a shorter extension from matching the start of a longer one: ".jp"
    // becomes ".jp;", which is not found in ".jpg;".
    const std::string key = asciiLower(extension) + ";";
    std::lock_guard lock(m_mutex);
    for (const RasterClassHolder &e : m_entries)
        if ((e.flags & requiredFlags) == requiredFlags && e.extensions.find(key) != std::string::npos)
            return e.rasterClass;
    return nullptr;
}

const RasterClass *RasterRegistry::classForFile(const std::string &fileName) const
{
    const std::string ext = rasterFileExtension(fileName);
    // An empty extension would turn into the key ";" and match the first format that lists any
    // extension.
    if (ext.empty())
        return nullptr;
    return classForExtension(ext);
}

std::uint16_t RasterRegistry::flagsOf(const RasterClass &rasterClass) const
{
    std::lock_guard lock(m_mutex);
    for (const RasterClassHolder &e : m_entries)
        if (e.rasterClass == &rasterClass)
            return e.flags;
    // An unregistered class has no capabilities, which makes Raster refuse its file operations.
    return 0;
}

// The instance is built on the first call, and the language makes that safe even when several
// threads arrive together.
RasterRegistry &RasterRegistry::global()
{
    // Empty until the program registers its formats (registerBuiltins() at start-up).
    static RasterRegistry registry;
    return registry;
}

void registerRasterFormat(const RasterClass &rasterClass, const std::string &description, const std::string &extensions,
                          std::uint16_t flags)
{
    RasterRegistry::global().registerFormat(rasterClass, description, extensions, flags);
}

std::string rasterOpenFilter() { return RasterRegistry::global().openFilter(); }
std::string rasterSaveFilter() { return RasterRegistry::global().saveFilter(); }
const RasterClass *rasterClassForFile(const std::string &fileName)
{
    return RasterRegistry::global().classForFile(fileName);
}
std::uint16_t rasterFormatFlags(const RasterClass &rasterClass)
{
    return RasterRegistry::global().flagsOf(rasterClass);
}

} // namespace vellora
