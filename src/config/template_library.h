#pragma once

#include "config/app_folders.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellora {

// What the template browser is showing, and so where it looks and what a click hands back.
enum class BrowserMode {
    LoadNew,    // "loadnew": open a document from the templates folder
    New,        // "nowy": start a new card from a shipped design
    Creator,    // "creator": load a template into the card creator
    CreatorNew, // "creatornew": load a plain layout into the card creator
    Textures,   // "textury": pick a texture picture
    Styles,     // "style": pick an effect style
};

[[nodiscard]] std::string_view browserModeName(BrowserMode mode);
[[nodiscard]] std::optional<BrowserMode> browserModeFromName(std::string_view name);

struct BrowserModeInfo {
    bool listsPictures; // lists "*.jpg" (else "*.vlx")
    bool loadFromFile;  // offers "Load from file..."
    bool canDelete;     // thumbnails carry "Delete file"
    bool sizeable;      // the window may be resized and maximised
    int group;          // modes of a group share the remembered category
};
[[nodiscard]] const BrowserModeInfo &browserModeInfo(BrowserMode mode);

// The folder whose subfolders are the categories of a mode.
[[nodiscard]] std::filesystem::path browserRoot(const AppFolders &folders, BrowserMode mode);

// The picture shown for a file without one: "noimage.jpg" of the application data folder,
// else the one shipped with the program.
[[nodiscard]] std::filesystem::path noImagePicture(const AppFolders &folders);

// The user's templates folder is filled from the shipped templates when it is needed: each
// shipped category is copied once, when the user has no folder of that name; nothing the
// user has is touched, and what the user deleted is not brought back. Returns false when
// the folder or a category could not be made (the browser then shows what there is).
bool ensureUserTemplates(const AppFolders &folders);

// The categories under a root: its subfolders, sorted by name without regard to case.
[[nodiscard]] std::vector<std::string> templateCategories(const std::filesystem::path &root);

struct TemplateEntry {
    std::string displayName;            // the file name without folder and extension
    std::filesystem::path file;         // the listed file
    std::filesystem::path document;     // category + name + ".vlx"
    std::filesystem::path thumbnail;    // category + name + ".jpg", or the no-image picture
    bool hasThumbnail = false;
};

// The files of a category a mode lists, sorted by name, each with its picture (the
// no-image picture when its own is missing).
[[nodiscard]] std::vector<TemplateEntry> listTemplates(const std::filesystem::path &category, BrowserMode mode,
                                                       const std::filesystem::path &noImage);

// What a click on an entry hands back: the document for the document modes, the picture
// for textures, the ".vls" file for styles.
[[nodiscard]] std::filesystem::path browserResult(const TemplateEntry &entry, BrowserMode mode);

// Deletes a template's document, picture and style file together (".vlx", ".jpg", ".vls").
// Throws Error naming the file that could not be removed; files that are not there are fine.
void deleteTemplateFiles(const std::filesystem::path &category, const std::string &displayName);

// Where the thumbnails and their captions stand in the grid, for the size step z (1
// large, 2 small) in an area `areaWidth` pixels wide.
struct ThumbnailCell {
    int x, y, width, height; // the picture
    int labelX, labelY;      // its caption, 136 pixels wide, shown only at size 1
};
[[nodiscard]] std::vector<ThumbnailCell> thumbnailGrid(int count, int areaWidth, int z);
inline constexpr int kThumbnailLabelWidth = 136;

} // namespace vellora
