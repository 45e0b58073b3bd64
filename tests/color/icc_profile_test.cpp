/*
 * Runs the profile scan, the lists filtered from it, path resolution and the soft-proof transform
 * on real ICC profiles. Small profiles are written to a temporary folder, while others are read
 * from system folders and must be installed there. One scan feeds the list functions, and the
 * index functions then work on a list. The proof tests look at packed pixels, in the last test
 * against lcms2 called directly.
 */
#include "color/icc_profile.h"
#include "color/proof_transform.h"

#include "support/files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <lcms2.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

namespace vellora {
namespace {

constexpr const char *kSrgb = "/usr/share/color/icc/colord/sRGB.icc";
constexpr const char *kCmyk = "/usr/share/color/icc/ghostscript/default_cmyk.icc";

// An sRGB profile of the given device class, written to a file.
void writeSrgbProfile(const std::string &path, cmsProfileClassSignature deviceClass)
{
    cmsHPROFILE h = cmsCreate_sRGBProfile();
    // Only the class tag changes; the colour data stays sRGB. Two such files therefore differ just
    // in what the list masks look at.
    cmsSetDeviceClass(h, deviceClass);
    ASSERT_TRUE(cmsSaveProfileToFile(h, path.c_str()));
    cmsCloseProfile(h);
}

bool listed(const std::vector<ProfileEntry> &list, const std::string &path)
{
    return std::any_of(list.begin(), list.end(), [&](const ProfileEntry &e) { return e.path == path; });
}

TEST(IccProfileTest, ListsSortProfilesBySpaceAndDeviceClassAndSkipWhatDoesNotOpen)
{
    test::TempDir dir;
    // The display profile sits one level down, so finding it shows that the scan enters
    // subfolders.
    std::filesystem::create_directories(dir.path() / "nested");
    const std::string display = dir.file("nested/display.icc");
    const std::string printer = dir.file("printer-rgb.icm");
    writeSrgbProfile(display, cmsSigDisplayClass);
    writeSrgbProfile(printer, cmsSigOutputClass);
    test::writeFile(dir.file("broken.icc"), "not a profile at all");
    // A FIFO named like a profile must neither block the listing nor appear in it.
    ASSERT_EQ(::mkfifo(dir.file("pipe.icc").c_str(), 0600), 0);

    const auto all = scanProfiles({dir.path().string(), "/usr/share/color/icc"});
    const auto rgb = profileList(all, ProfileSpace::Rgb, kRgbProfileMask);
    const auto cmyk = profileList(all, ProfileSpace::Cmyk, kCmykProfileMask);
    EXPECT_TRUE(listed(rgb, display));
    // The space alone would let this profile into the RGB list; it is the device class, output,
    // that the RGB mask turns away.
    EXPECT_FALSE(listed(rgb, printer)) << "an RGB output profile belongs in neither list";
    EXPECT_FALSE(listed(cmyk, printer));
    EXPECT_FALSE(listed(all, dir.file("broken.icc")));
    EXPECT_FALSE(listed(all, dir.file("pipe.icc")));
    EXPECT_TRUE(listed(rgb, kSrgb));
    EXPECT_TRUE(listed(cmyk, kCmyk));
    EXPECT_FALSE(listed(rgb, kCmyk));
    for (const auto &e : rgb)
        EXPECT_FALSE(e.description.empty()) << e.path;
}

TEST(IccProfileTest, WindowListsAreChosenByComponentNameAndAnswerTheSelectedPath)
{
    const auto all = scanProfiles({"/usr/share/color/icc"});
    struct Case {
        const char *name;
        ProfileSpace space;
    };
    for (const Case &c : {Case{"srgbprofil", ProfileSpace::Rgb}, Case{"srgbprofilnew", ProfileSpace::Rgb},
                          Case{"scmykprofil", ProfileSpace::Cmyk}, Case{"scmykprofilnew", ProfileSpace::Cmyk}}) {
        const auto list = profileListFor(all, c.name);
        ASSERT_FALSE(list.empty()) << c.name;
        for (const auto &e : list)
            EXPECT_EQ(e.space, c.space) << c.name << " " << e.path;
        EXPECT_EQ(selectedProfileFile(list, 0), list[0].path);
        // -1 stands for no selection, and the list size is the first index past the end; both give
        // an empty path instead of reading outside the list.
        EXPECT_EQ(selectedProfileFile(list, -1), "");
        EXPECT_EQ(selectedProfileFile(list, int(list.size())), "");
    }
    EXPECT_TRUE(profileListFor(all, "sintent").empty());
    // An RGB list starts on sRGB, whatever sorts before it; other lists on their first entry.
    const auto rgb = profileListFor(all, "srgbprofil");
    const int preferred = preferredProfileIndex(rgb);
    // This has to stop the test on -1, because the next line uses the index.
    ASSERT_GE(preferred, 0);
    // Dropping the first character lets both sRGB.icc and SRGB.icc match.
    EXPECT_EQ(std::filesystem::path(rgb[std::size_t(preferred)].path).filename().string().substr(1), "RGB.icc");
    EXPECT_EQ(preferredProfileIndex(profileListFor(all, "scmykprofil")), 0);
    EXPECT_EQ(preferredProfileIndex({}), -1);
}

TEST(IccProfileTest, DocumentPathsResolveToRegularFilesOrToTheSameNameInTheFolders)
{
    test::TempDir dir;
    const std::string own = dir.file("own.icc");
    writeSrgbProfile(own, cmsSigDisplayClass);
    const std::vector<std::string> folders{dir.path().string()};
    EXPECT_EQ(resolveProfilePath(own, folders), own);
    // A document made on another machine names a folder this one does not have.
    EXPECT_EQ(resolveProfilePath("C:\\Windows\\System32\\spool\\drivers\\color/own.icc", folders), own);
    // The folder lookup goes by file name only, so a name found nowhere gives an empty path, as an
    // empty input does.
    EXPECT_EQ(resolveProfilePath("/elsewhere/missing.icc", folders), "");
    EXPECT_EQ(resolveProfilePath("", folders), "");
    // A device is not a regular file, and reading /dev/zero to its end would never finish.
    EXPECT_EQ(IccProfile::open("/dev/zero"), nullptr);
}

TEST(ProofTransformTest, SoftProofPullsSaturatedBlueIntoTheCmykGamutAndKeepsAlpha)
{
    const ProofSettings s{kSrgb, kCmyk, piRelativeColorimetric, false};
    auto t = ProofTransform::build(s);
    ASSERT_NE(t, nullptr);
    // The top byte is alpha and the low byte is blue. The first three pixels are the same full
    // blue with alpha 255, 128 and 0, so any difference in their colour afterwards could come only
    // from alpha.
    Color32 px[4] = {0xFF0000FFu, 0x800000FFu, 0x000000FFu, 0xFF808080u};
    t->transformPixels(px, 4);
    EXPECT_NE(px[0], 0xFF0000FFu);
    EXPECT_EQ(px[0] >> 24, 0xFFu);
    EXPECT_EQ(px[1] >> 24, 0x80u);
    EXPECT_EQ(px[2] >> 24, 0x00u);
    // Equal colours give equal results whatever their alpha.
    EXPECT_EQ(px[0] & 0xFFFFFF, px[1] & 0xFFFFFF);
    // Even a fully transparent pixel is converted; its colour is not skipped or zeroed.
    EXPECT_EQ(px[0] & 0xFFFFFF, px[2] & 0xFFFFFF);

    // Wrong spaces and intents build nothing.
    EXPECT_EQ(ProofTransform::build({kCmyk, kSrgb, 0, false}), nullptr);
    // The ICC rendering intents are numbered 0 to 3, so 7 names none of them.
    EXPECT_EQ(ProofTransform::build({kSrgb, kCmyk, 7, false}), nullptr);

    // One transform per parameter set: the cache answers the same object again.
    clearProofTransformCache();
    const auto a = cachedProofTransform(s);
    EXPECT_EQ(a, cachedProofTransform(s));
    // The intent and the last flag both differ from s, so the cache has to treat them as part of
    // its key.
    EXPECT_NE(a, cachedProofTransform({kSrgb, kCmyk, piPerceptual, true}));
}

TEST(ProofTransformTest, RememberedColoursGiveWhatTheLibraryGivesPixelByPixel)
{
    auto t = ProofTransform::build({kSrgb, kCmyk, piPerceptual, true});
    ASSERT_NE(t, nullptr);
    // Many colours (more than the table holds, so slots collide), runs, repeats far apart.
    // Then flat areas: runs of 1 to 64 pixels of one colour under changing alpha, so whole
    // blocks of one colour start and end anywhere.
    std::vector<Color32> row(30000);
    // A fixed seed gives the same pixels on every run, so a failing index can be reproduced.
    std::uint32_t seed = 99;
    for (std::size_t i = 0; i < 20000; ++i) {
        seed = seed * 1664525u + 1013904223u;
        // Every seventh pixel repeats its neighbour, and other multiples of 11 repeat a much
        // earlier one: pixel 14 copies 13, and pixel 22 copies 11. The rest take a new value.
        row[i] = (i % 7 == 0 && i > 0) ? row[i - 1] : (i % 11 == 0 ? row[i / 2] : seed);
    }
    for (std::size_t i = 20000; i < row.size();) {
        seed = seed * 1664525u + 1013904223u;
        // The top six bits of seed give 0 to 63, so a run is 1 to 64 pixels long, cut short where
        // the row ends.
        const std::size_t run = std::min<std::size_t>(1 + (seed >> 26), row.size() - i);
        // When seed divides by 5 the previous colour goes on, which joins runs into areas longer
        // than 64. The mask clears alpha, which the next loop fills in.
        const Color32 rgb = (seed % 5 == 0 ? row[i - 1] : seed * 2654435761u) & 0xFFFFFFu;
        // The inner loop also advances i, which is why the outer loop has no step of its own.
        // Alpha is eight bits of seed taken at an offset that moves with k, so it changes inside a
        // run of one colour.
        for (std::size_t k = 0; k < run; ++k, ++i)
            row[i] = rgb | (Color32(seed >> (k % 24)) << 24);
    }
    std::vector<Color32> ours = row;
    // The 30 calls cut the row at fixed places, so a run of one colour can also be split between
    // two calls.
    for (std::size_t off = 0; off < ours.size(); off += 1000)
        t->transformPixels(ours.data() + off, 1000);

    cmsHPROFILE rgb = cmsOpenProfileFromFile(kSrgb, "r");
    cmsHPROFILE cmyk = cmsOpenProfileFromFile(kCmyk, "r");
    // The reference goes from sRGB back to sRGB with the CMYK profile as the simulated device.
    // Intent and black point compensation have to match the settings given to build above, or the
    // two results could not be equal.
    cmsHTRANSFORM direct =
        cmsCreateProofingTransform(rgb, TYPE_BGRA_8, rgb, TYPE_BGRA_8, cmyk, INTENT_PERCEPTUAL, INTENT_PERCEPTUAL,
                                   cmsFLAGS_SOFTPROOFING | cmsFLAGS_BLACKPOINTCOMPENSATION);
    ASSERT_NE(direct, nullptr);
    for (std::size_t i = 0; i < row.size(); ++i) {
        Color32 px = row[i];
        cmsDoTransform(direct, &px, &px, 1);
        ASSERT_EQ(ours[i] & 0xFFFFFFu, px & 0xFFFFFFu) << i;
        // Alpha is compared with the input row and not with px, because lcms2 leaves the extra
        // channel out of its conversion unless asked to copy it.
        ASSERT_EQ(ours[i] >> 24, row[i] >> 24) << i;
    }
    cmsDeleteTransform(direct);
    cmsCloseProfile(rgb);
    cmsCloseProfile(cmyk);
}

} // namespace
} // namespace vellora
