/*
 * Supplies a template browser with its folders, its entries and the places of its thumbnails. One
 * constant table gives a mode its name and abilities, which the listing consults. The files of a
 * template belong together by their stem: ".vlx" document, ".jpg" picture, ".vls" style.
 * ensureUserTemplates has to run before the user's folder is listed if the shipped categories are
 * to appear there; listing a folder that does not exist gives an empty result, not an error.
 */
#include "config/template_library.h"

#include "base/error.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <set>
#include <system_error>

namespace vellora {

namespace fs = std::filesystem;

namespace {

// Names are views of string literals, so what browserModeName returns stays valid for the whole
// run.
struct ModeRow {
    BrowserMode mode;
    std::string_view name;
    BrowserModeInfo info;
};

// Which modes list pictures, offer a file dialog, may delete and may be resized; the group
// decides which modes remember the same category.
constexpr std::array<ModeRow, 6> kModes = {{
    {BrowserMode::LoadNew, "loadnew", {false, true, true, true, 0}},
    {BrowserMode::New, "nowy", {true, false, true, false, 1}},
    {BrowserMode::Creator, "creator", {false, true, true, true, 0}},
    {BrowserMode::CreatorNew, "creatornew", {false, true, true, false, 1}},
    {BrowserMode::Textures, "textury", {true, false, false, false, 2}},
    {BrowserMode::Styles, "style", {true, false, true, false, 3}},
}};

// The lambda takes unsigned char because tolower is undefined for negative values, which the bytes
// of non-ASCII names have where char is signed.
std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// The error overload turns a missing or unreadable path into false instead of an exception.
bool isDirectory(const fs::path &p)
{
    std::error_code ec;
    return fs::is_directory(p, ec);
}

bool isFile(const fs::path &p)
{
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

} // namespace

std::string_view browserModeName(BrowserMode mode)
{
    for (const ModeRow &row : kModes)
        if (row.mode == mode)
            return row.name;
    return {};
}

std::optional<BrowserMode> browserModeFromName(std::string_view name)
{
    for (const ModeRow &row : kModes)
        if (row.name == name)
            return row.mode;
    return std::nullopt;
}

// The reference points into the constant table and does not expire. A value outside the enum gets
// the first row, so there is something to refer to.
const BrowserModeInfo &browserModeInfo(BrowserMode mode)
{
    for (const ModeRow &row : kModes)
        if (row.mode == mode)
            return row.info;
    return kModes.front().info;
}

fs::path browserRoot(const AppFolders &folders, BrowserMode mode)
{
    // Without a default case, compilers can warn when a new mode has no folder here.
    switch (mode) {
    case BrowserMode::LoadNew:
    case BrowserMode::Creator:
        return folders.templates;
    case BrowserMode::New:
        return folders.program / "new";
    case BrowserMode::CreatorNew:
        return folders.program / "newblank";
    case BrowserMode::Textures:
        return folders.program / "textures";
    case BrowserMode::Styles:
        return folders.program / "styles";
    }
    return {};
}

fs::path noImagePicture(const AppFolders &folders)
{
    const fs::path own = folders.appData / "noimage.jpg";
    return isFile(own) ? own : folders.program / "noimage.jpg";
}

bool ensureUserTemplates(const AppFolders &folders)
{
    const fs::path shipped = folders.program / "templates";
    std::error_code ec;
    fs::create_directories(folders.templates, ec);
    // What counts is whether the folder exists now, not how create_directories ended.
    if (!isDirectory(folders.templates))
        return false;
    if (!isDirectory(shipped))
        return true;
    // Each shipped category arrives once: the note beside the templates remembers which did,
    // so a category the user deleted stays deleted, and one a later version ships arrives.
    const fs::path note = folders.templates / ".shipped";
    std::set<std::string> offered;
    {
        std::ifstream in(note);
        for (std::string line; std::getline(in, line);)
            if (!line.empty())
                offered.insert(line);
    }
    bool changed = false, ok = true;
    for (const std::string &category : templateCategories(shipped)) {
        if (offered.count(category))
            continue;
        const fs::path target = folders.templates / category;
        // Both calls report through ec, so the test below sees the outcome for this category. A
        // folder of that name which the user already has is not copied over but is still noted,
        // and so does not come back once deleted.
        if (!fs::exists(target, ec))
            fs::copy(shipped / category, target, fs::copy_options::recursive, ec);
        // A category that failed stays out of the note, and the loop goes on with the rest.
        if (ec) {
            ok = false;
            continue;
        }
        offered.insert(category);
        changed = true;
    }
    // Writes the whole set again, because truncating drops the earlier lines.
    if (changed) {
        std::ofstream out(note, std::ios::trunc);
        for (const std::string &category : offered)
            out << category << "\n";
    }
    return ok;
}

std::vector<std::string> templateCategories(const fs::path &root)
{
    std::vector<std::string> out;
    std::error_code ec;
    // Both the constructor and increment report through ec, so a missing root or a failing read
    // ends the loop without an exception. Folders with a leading dot are left out.
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_directory(ec) && it->path().filename().string().front() != '.')
            out.push_back(it->path().filename().string());
    std::sort(out.begin(), out.end(), [](const std::string &a, const std::string &b) { return lower(a) < lower(b); });
    return out;
}

std::vector<TemplateEntry> listTemplates(const fs::path &category, BrowserMode mode, const fs::path &noImage)
{
    // The extension is compared in lower case, so "Card.JPG" is listed too.
    const std::string wanted = browserModeInfo(mode).listsPictures ? ".jpg" : ".vlx";
    std::vector<TemplateEntry> out;
    std::error_code ec;
    for (fs::directory_iterator it(category, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path &file = it->path();
        if (!it->is_regular_file(ec) || lower(file.extension().string()) != wanted)
            continue;
        TemplateEntry e;
        e.displayName = file.stem().string();
        e.file = file;
        // The names beside it keep the listed file's own stem, whatever its extension's case.
        e.document = fs::path(file).replace_extension(".vlx");
        // replace_extension alters the path it is called on, hence the copy. It swaps the last
        // extension alone: "card.v2.vlx" leads to "card.v2.jpg".
        const fs::path picture = fs::path(file).replace_extension(".jpg");
        e.hasThumbnail = isFile(picture);
        e.thumbnail = e.hasThumbnail ? picture : noImage;
        out.push_back(std::move(e));
    }
    std::sort(out.begin(), out.end(), [](const TemplateEntry &a, const TemplateEntry &b) {
        // The exact name settles ties, so "Card" and "card" keep a fixed order, capital first.
        const std::string la = lower(a.displayName), lb = lower(b.displayName);
        return la != lb ? la < lb : a.displayName < b.displayName;
    });
    return out;
}

fs::path browserResult(const TemplateEntry &entry, BrowserMode mode)
{
    // The default case covers the four document modes. In New the listed file is a picture, yet
    // the document beside it is returned. Whether the resulting file exists is not checked.
    switch (mode) {
    case BrowserMode::Textures:
        return entry.file;
    case BrowserMode::Styles:
        return fs::path(entry.file).replace_extension(".vls");
    default:
        return entry.document;
    }
}

void deleteTemplateFiles(const fs::path &category, const std::string &displayName)
{
    // A name is one file name of this folder; anything that would leave it is refused.
    if (displayName.empty() || displayName == "." || displayName == ".." ||
        displayName.find('/') != std::string::npos)
        throw Error("Not a template name: " + displayName);
    // The extension is appended rather than replaced, so "card.v2" keeps its ".v2". The first
    // failure ends the loop with the earlier files already gone; a repeated call gets past them,
    // since removing a missing file is no error.
    for (const char *ext : {".vlx", ".jpg", ".vls"}) {
        const fs::path file = category / (displayName + ext);
        std::error_code ec;
        fs::remove(file, ec);
        if (ec)
            throw Error("Cannot delete " + file.string() + ": " + ec.message());
    }
}

std::vector<ThumbnailCell> thumbnailGrid(int count, int areaWidth, int z)
{
    // Any step but 2 counts as 1, which also keeps zero out of the divisions below.
    z = z == 2 ? 2 : 1;
    std::vector<ThumbnailCell> cells;
    cells.reserve(std::size_t(std::max(count, 0)));
    // At size 1 a row takes 98 pixels, 20 more than the caption's offset of 78; at size 2, without
    // captions, it takes 39.
    const int rowStep = z == 1 ? 98 : 78 / z;
    int x = 5, y = 5;
    for (int i = 0; i < count; ++i) {
        cells.push_back({x, y, 136 / z, 76 / z, x, y + 78});
        x += 138 / z;
        // Tested after a cell is placed, so even a very narrow area gets one per row. With a width
        // of 300 at size 1 the limit is 161: x goes 5, 143, then 281 wraps, giving two columns. At
        // size 2 the limit is 231 and four fit, at 5, 74, 143 and 212.
        if (x > areaWidth - 139 / z) {
            x = 5;
            y += rowStep;
        }
    }
    return cells;
}

} // namespace vellora
