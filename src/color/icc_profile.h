#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vellora {

// The colour spaces the profile lists tell apart.
enum class ProfileSpace : std::uint8_t { Other, Rgb, Cmyk };

// Device classes as bits of a class mask.
enum ProfileClassBit : std::uint32_t {
    pcInput = 1,      // "scnr"
    pcDisplay = 2,    // "mntr"
    pcColorSpace = 4, // "spac"
    pcOutput = 8,     // "prtr"
    pcAbstract = 16,  // "abst"
};
// The masks of the RGB lists (input, display, colour space) and the CMYK lists (colour
// space, output).
constexpr std::uint32_t kRgbProfileMask = pcInput | pcDisplay | pcColorSpace;
constexpr std::uint32_t kCmykProfileMask = pcColorSpace | pcOutput;

// Profiles are small; anything beyond this is not a profile worth opening.
constexpr std::uint64_t kMaxProfileBytes = std::uint64_t(64) << 20;

// An ICC profile opened read-only. Profiles are read only from regular files of bounded
// size, so a path naming a FIFO or a device can neither block nor exhaust memory.
class IccProfile {
public:
    ~IccProfile();
    IccProfile(const IccProfile &) = delete;
    IccProfile &operator=(const IccProfile &) = delete;

    // Null when the file is not a regular file, is too large or does not parse.
    [[nodiscard]] static std::unique_ptr<IccProfile> open(const std::string &path);
    [[nodiscard]] static std::unique_ptr<IccProfile> fromBytes(const std::vector<std::uint8_t> &bytes);

    ProfileSpace space() const;
    // The device class as a ProfileClassBit; 0 for classes the lists never take.
    std::uint32_t classBit() const;
    // The product description (English when the profile has several).
    std::string description() const;

    void *handle() const { return m_handle; }

private:
    explicit IccProfile(void *handle) : m_handle(handle) {}
    void *m_handle;
};

// One entry of a profile list: what the user sees and the file behind it.
struct ProfileEntry {
    std::string description;
    std::string path;
    ProfileSpace space = ProfileSpace::Other;
    std::uint32_t classBit = 0;
};

// The folders searched for profiles: /usr/share/color/icc and the user's
// $XDG_DATA_HOME/icc (by default ~/.local/share/icc).
std::vector<std::string> profileFolders();

// Every profile file ("*.ic*") under the folders, recursively, in a stable order (sorted
// by path within each folder). Files that do not open are left out.
std::vector<ProfileEntry> scanProfiles(const std::vector<std::string> &folders = profileFolders());

// The profiles of one list: those of the colour space whose device class is in the mask.
std::vector<ProfileEntry> profileList(const std::vector<ProfileEntry> &all, ProfileSpace space,
                                      std::uint32_t classMask);

// The list a profile choice of the windows shows, recognised by the component's name:
// "srgbprofil" and "srgbprofilnew" take the RGB profiles of kRgbProfileMask, "scmykprofil"
// and "scmykprofilnew" the CMYK profiles of kCmykProfileMask; any other name gets nothing.
std::vector<ProfileEntry> profileListFor(const std::vector<ProfileEntry> &all, std::string_view componentName);

// The path of the entry at `index`, or empty when nothing (or nothing valid) is selected.
std::string selectedProfileFile(const std::vector<ProfileEntry> &list, int index);

// The entry a list starts on: an sRGB profile in an RGB list when there is one (what a
// card made on screen is in), otherwise the first; -1 for an empty list.
int preferredProfileIndex(const std::vector<ProfileEntry> &list);

// The file to open for a profile path a document names: the path itself when it is a
// readable regular file, otherwise a profile of the same file name in the profile folders
// (documents travel between machines whose folders differ); empty when neither exists.
std::string resolveProfilePath(const std::string &path, const std::vector<std::string> &folders = profileFolders());

// Switches the colour library's error reports off: a damaged profile is a missing entry,
// never a message or an abort. Called by everything here before opening profiles.
void silenceColorLibrary();

} // namespace vellora
