/*
 * Finds ICC profiles on disk, opens them through Little CMS and prepares the lists the user
 * chooses from. scanProfiles walks the folders, opens each candidate briefly and keeps only its
 * description, path, colour space and class; the lists are then filtered from those entries
 * without touching the files again. Indexes refer to a filtered list, not to the full scan.
 * resolveProfilePath searches the same kind of folder tree, but by file name alone.
 */
#include "color/icc_profile.h"

#include "base/regular_file.h"

#include <lcms2.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace vellora {

void silenceColorLibrary()
{
    // The handler is set for the whole process, so once is enough; call_once also makes threads
    // arriving together wait until it is in place.
    static std::once_flag once;
    std::call_once(once, [] { cmsSetLogErrorHandler(nullptr); });
}

IccProfile::~IccProfile()
{
    if (m_handle)
        cmsCloseProfile(static_cast<cmsHPROFILE>(m_handle));
}

std::unique_ptr<IccProfile> IccProfile::fromBytes(const std::vector<std::uint8_t> &bytes)
{
    silenceColorLibrary();
    // The upper limit also ensures that the size fits the 32-bit count passed below.
    if (bytes.empty() || bytes.size() > kMaxProfileBytes)
        return nullptr;
    // Little CMS copies the block when it opens a profile for reading, so the caller may free the
    // bytes afterwards, as open() does.
    cmsHPROFILE h = cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size()));
    if (!h)
        return nullptr;
    // The constructor is private, which rules out make_unique. From here on the object owns the
    // handle and its destructor closes it.
    return std::unique_ptr<IccProfile>(new IccProfile(h));
}

std::unique_ptr<IccProfile> IccProfile::open(const std::string &path)
{
    std::vector<std::uint8_t> bytes;
    if (readRegularFileBytes(path, bytes, kMaxProfileBytes) != RegularFileResult::Ok)
        return nullptr;
    return fromBytes(bytes);
}

ProfileSpace IccProfile::space() const
{
    switch (cmsGetColorSpace(static_cast<cmsHPROFILE>(m_handle))) {
    case cmsSigRgbData:
        return ProfileSpace::Rgb;
    case cmsSigCmykData:
        return ProfileSpace::Cmyk;
    default:
        return ProfileSpace::Other;
    }
}

std::uint32_t IccProfile::classBit() const
{
    switch (cmsGetDeviceClass(static_cast<cmsHPROFILE>(m_handle))) {
    case cmsSigInputClass:
        return pcInput;
    case cmsSigDisplayClass:
        return pcDisplay;
    case cmsSigColorSpaceClass:
        return pcColorSpace;
    case cmsSigOutputClass:
        return pcOutput;
    case cmsSigAbstractClass:
        return pcAbstract;
    default:
        return 0;
    }
}

std::string IccProfile::description() const
{
    auto h = static_cast<cmsHPROFILE>(m_handle);
    // The first call has no buffer and only returns the size needed, terminator included, so a
    // size of 1 means an empty text.
    const cmsUInt32Number n = cmsGetProfileInfoASCII(h, cmsInfoDescription, "en", "US", nullptr, 0);
    if (n <= 1 || n > 4096)
        return {};
    std::string text(n, '\0');
    cmsGetProfileInfoASCII(h, cmsInfoDescription, "en", "US", text.data(), n);
    // Cuts the terminator off; left in, it would make a blank description look non-empty and
    // scanProfiles would not fall back to the file name.
    text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
    return text;
}

std::vector<std::string> profileFolders()
{
    std::vector<std::string> folders{"/usr/share/color/icc"};
    // A relative XDG_DATA_HOME is ignored and the HOME folder is used instead. With neither
    // variable usable, only the system folder remains.
    if (const char *xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
        folders.push_back(std::string(xdg) + "/icc");
    else if (const char *home = std::getenv("HOME"); home && *home)
        folders.push_back(std::string(home) + "/.local/share/icc");
    return folders;
}

namespace {

namespace fs = std::filesystem;

bool isProfileName(const fs::path &p)
{
    // "*.ic*": .icc and .icm in any case.
    std::string ext = p.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    // Only the start of the extension is compared, so ".ico" passes too; scanProfiles drops such a
    // file when it does not open as a profile.
    return ext.size() >= 3 && ext.compare(0, 3, ".ic") == 0;
}

std::vector<std::string> profileFiles(const std::string &folder)
{
    std::vector<std::string> files;
    std::error_code ec;
    // A missing folder sets ec here and gives an empty list. An error while walking ends the loop
    // but keeps the files found so far.
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
    // A folder tree with a link loop must not keep the listing busy forever.
    for (int guard = 0; !ec && it != end && guard < 100000; it.increment(ec), ++guard) {
        // Entries directly in the folder have depth 0. Anything deeper than 16 is skipped, and
        // folders there are not entered.
        if (it.depth() > 16) {
            it.disable_recursion_pending();
            continue;
        }
        // A separate error code lets one file that cannot be examined be passed over without
        // ending the walk.
        std::error_code fec;
        if (it->is_regular_file(fec) && isProfileName(it->path()))
            files.push_back(it->path().string());
    }
    // Directory order is unspecified; sorting keeps the list stable and decides which of several
    // equal file names resolveProfilePath meets first.
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

std::vector<ProfileEntry> scanProfiles(const std::vector<std::string> &folders)
{
    std::vector<ProfileEntry> out;
    for (const std::string &folder : folders)
        for (const std::string &file : profileFiles(folder)) {
            // The profile is closed again at the end of each round, so a long scan never holds
            // more than one open.
            auto profile = IccProfile::open(file);
            if (!profile)
                continue;
            ProfileEntry e;
            e.path = file;
            e.space = profile->space();
            e.classBit = profile->classBit();
            e.description = profile->description();
            if (e.description.empty())
                e.description = fs::path(file).filename().string();
            out.push_back(std::move(e));
        }
    return out;
}

std::vector<ProfileEntry> profileList(const std::vector<ProfileEntry> &all, ProfileSpace space, std::uint32_t classMask)
{
    std::vector<ProfileEntry> out;
    for (const ProfileEntry &e : all)
        if (e.space == space && e.space != ProfileSpace::Other && (e.classBit & classMask) != 0)
            out.push_back(e);
    return out;
}

std::vector<ProfileEntry> profileListFor(const std::vector<ProfileEntry> &all, std::string_view componentName)
{
    if (componentName == "srgbprofil" || componentName == "srgbprofilnew")
        return profileList(all, ProfileSpace::Rgb, kRgbProfileMask);
    if (componentName == "scmykprofil" || componentName == "scmykprofilnew")
        return profileList(all, ProfileSpace::Cmyk, kCmykProfileMask);
    return {};
}

std::string selectedProfileFile(const std::vector<ProfileEntry> &list, int index)
{
    if (index < 0 || std::size_t(index) >= list.size())
        return {};
    return list[std::size_t(index)].path;
}

int preferredProfileIndex(const std::vector<ProfileEntry> &list)
{
    if (list.empty())
        return -1;
    // An sRGB file is looked for only while the entries are RGB; a CMYK list leaves at its first
    // entry and starts on index 0.
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].space != ProfileSpace::Rgb)
            break;
        std::string name = fs::path(list[i].path).filename().string();
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (name == "srgb.icc" || name == "srgb.icm")
            return int(i);
    }
    return 0;
}

std::string resolveProfilePath(const std::string &path, const std::vector<std::string> &folders)
{
    if (path.empty())
        return {};
    if (isRegularFile(path))
        return path;
    // A path ending in a slash has no file name and resolves to nothing.
    const std::string name = fs::path(path).filename().string();
    if (name.empty())
        return {};
    // Earlier folders win. The whole name must match, including case, and the file is not opened
    // here, so the caller still has to handle one that does not parse.
    for (const std::string &folder : folders)
        for (const std::string &file : profileFiles(folder))
            if (fs::path(file).filename() == name)
                return file;
    return {};
}

} // namespace vellora
