/*
 * Checks the template browser's file handling, the layout of its thumbnails and the page logic of
 * a wizard. The file tests build small folder trees in a temporary directory with touch, run one
 * library call on them and then look at the returned entries or at what is left on disk. A browser
 * mode decides which root is used, which files are listed and which file a chosen entry leads to.
 * The grid and wizard tests need no files and compare numbers, flags and captions directly.
 */
#include "base/error.h"
#include "config/card_creator.h"
#include "config/template_library.h"
#include "support/files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vellora {
namespace {

namespace fs = std::filesystem;

// Creates the parent folders first, so a test can name a nested file without building its folders.
// The content matters just where a test later asks whose copy of a file it finds.
void touch(const fs::path &p, const std::string &bytes = "x")
{
    fs::create_directories(p.parent_path());
    test::writeFile(p, bytes);
}

// Keeps the order of the entries, so comparing the result checks the sorting as well as the
// selection.
std::vector<std::string> names(const std::vector<TemplateEntry> &entries)
{
    std::vector<std::string> out;
    for (const TemplateEntry &e : entries)
        out.push_back(e.displayName);
    return out;
}

TEST(TemplateLibrary, ModesByNameWithTheirRootsAndWhatTheyList)
{
    AppFolders folders;
    folders.program = "/prog";
    folders.templates = "/docs/Vellora templates";
    const struct {
        const char *name;
        BrowserMode mode;
        fs::path root;
        bool pictures, fromFile, del;
        int group;
    } rows[] = {
        {"loadnew", BrowserMode::LoadNew, "/docs/Vellora templates", false, true, true, 0},
        {"nowy", BrowserMode::New, "/prog/new", true, false, true, 1},
        {"creator", BrowserMode::Creator, "/docs/Vellora templates", false, true, true, 0},
        {"creatornew", BrowserMode::CreatorNew, "/prog/newblank", false, true, true, 1},
        {"textury", BrowserMode::Textures, "/prog/textures", true, false, false, 2},
        {"style", BrowserMode::Styles, "/prog/styles", true, false, true, 3},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        // The lookup returns an optional, and comparing it with a plain mode also fails when it is
        // empty. The test stops for this row then, as the checks below would say nothing useful.
        ASSERT_EQ(browserModeFromName(r.name), r.mode);
        EXPECT_EQ(browserModeName(r.mode), r.name);
        EXPECT_EQ(browserRoot(folders, r.mode), r.root);
        const BrowserModeInfo &info = browserModeInfo(r.mode);
        EXPECT_EQ(info.listsPictures, r.pictures);
        EXPECT_EQ(info.loadFromFile, r.fromFile);
        EXPECT_EQ(info.canDelete, r.del);
        EXPECT_EQ(info.group, r.group);
    }
    // Mode names are matched with regard to case, unlike the field names of the contact table.
    EXPECT_FALSE(browserModeFromName("LoadNew").has_value());
}

TEST(TemplateLibrary, ListsTheModesFilesSortedWithTheirPicturesOrTheNoImagePicture)
{
    test::TempDir dir;
    const fs::path cat = dir.path() / "Business";
    touch(cat / "beta.vlx");
    touch(cat / "beta.jpg");
    touch(cat / "Alpha.vlx"); // no picture
    touch(cat / "gamma.jpg"); // a picture alone
    touch(cat / "notes.txt");
    fs::create_directories(cat / "sub.vlx"); // a folder is no file
    // This picture is not created on disk. The listing hands the path on as it was given.
    const fs::path none = dir.path() / "noimage.jpg";

    const auto docs = listTemplates(cat, BrowserMode::LoadNew, none);
    ASSERT_EQ(names(docs), (std::vector<std::string>{"Alpha", "beta"}));
    EXPECT_FALSE(docs[0].hasThumbnail);
    EXPECT_EQ(docs[0].thumbnail, none);
    EXPECT_EQ(docs[1].thumbnail, cat / "beta.jpg");
    EXPECT_EQ(docs[1].document, cat / "beta.vlx");
    EXPECT_EQ(browserResult(docs[1], BrowserMode::LoadNew), cat / "beta.vlx");

    const auto pictures = listTemplates(cat, BrowserMode::Styles, none);
    // A picture mode goes by the .jpg files instead: "gamma" appears and "Alpha" drops out.
    ASSERT_EQ(names(pictures), (std::vector<std::string>{"beta", "gamma"}));
    EXPECT_EQ(pictures[1].thumbnail, cat / "gamma.jpg");
    // The result is the entry's name with the extension the mode calls for. Neither gamma.vls nor
    // gamma.vlx exists here, so the path does not show that there is a file to open.
    EXPECT_EQ(browserResult(pictures[1], BrowserMode::Styles), cat / "gamma.vls");
    EXPECT_EQ(browserResult(pictures[1], BrowserMode::Textures), cat / "gamma.jpg");
    EXPECT_EQ(browserResult(pictures[1], BrowserMode::New), cat / "gamma.vlx");

    // A missing folder counts as an empty one and raises no error.
    EXPECT_TRUE(listTemplates(dir.path() / "missing", BrowserMode::LoadNew, none).empty());
    touch(dir.path() / "zeta" / "a.vlx");
    EXPECT_EQ(templateCategories(dir.path()), (std::vector<std::string>{"Business", "zeta"}));
}

TEST(TemplateLibrary, DeletingATemplateRemovesItsDocumentPictureAndStyleTogether)
{
    test::TempDir dir;
    // The last two names are near misses: card2.vlx shares the beginning of the name, and card.png
    // has the right name with an extension that does not belong to a template.
    for (const char *f : {"card.vlx", "card.jpg", "card.vls", "card2.vlx", "card.png"})
        touch(dir.path() / f);
    deleteTemplateFiles(dir.path(), "card");
    for (const char *gone : {"card.vlx", "card.jpg", "card.vls"})
        EXPECT_FALSE(fs::exists(dir.path() / gone)) << gone;
    EXPECT_TRUE(fs::exists(dir.path() / "card2.vlx"));
    EXPECT_TRUE(fs::exists(dir.path() / "card.png"));
    deleteTemplateFiles(dir.path(), "card"); // nothing left to delete is no error
    touch(dir.path() / "x.vlx");
    // A name that leads out of the given folder is refused. From "sub", "../x" would reach x.vlx
    // one level up, which has to be still there afterwards.
    EXPECT_THROW(deleteTemplateFiles(dir.path() / "sub", "../x"), Error);
    EXPECT_TRUE(fs::exists(dir.path() / "x.vlx"));
}

TEST(TemplateLibrary, ThumbnailGridWrapsAtTheAreaWidthInBothSizes)
{
    // Large: 136 x 76 pictures every 138 pixels, rows 98 apart, captions 78 below.
    const auto large = thumbnailGrid(5, 560, 1);
    // The count must be right before the entries are indexed below.
    ASSERT_EQ(large.size(), 5u);
    EXPECT_EQ(large[0].x, 5);
    EXPECT_EQ(large[0].y, 5);
    EXPECT_EQ(large[0].width, 136);
    EXPECT_EQ(large[0].height, 76);
    EXPECT_EQ(large[0].labelY, 83);
    EXPECT_EQ(large[1].x, 143);
    EXPECT_EQ(large[2].x, 281);
    // After the fourth (at 419, up to 555) x is 557, beyond 560 - 139: the fifth wraps.
    EXPECT_EQ(large[3].x, 419);
    EXPECT_EQ(large[3].y, 5);
    EXPECT_EQ(large[4].x, 5);
    EXPECT_EQ(large[4].y, 103);
    // Small: 68 x 38 every 69 pixels, rows 39 apart.
    const auto small = thumbnailGrid(9, 560, 2);
    EXPECT_EQ(small[0].width, 68);
    EXPECT_EQ(small[0].height, 38);
    EXPECT_EQ(small[1].x, 74);
    int rows = 0;
    // Eight pictures start at 5, 74 and so on up to 5 + 7 * 69 = 488, and the last ends at 556.
    // The ninth would start at 557, so it opens a second row at x = 5, which makes one change of y
    // in the whole list.
    for (std::size_t i = 1; i < small.size(); ++i)
        if (small[i].y != small[i - 1].y) {
            EXPECT_EQ(small[i].y - small[i - 1].y, 39);
            EXPECT_EQ(small[i].x, 5);
            ++rows;
        }
    EXPECT_EQ(rows, 1); // 8 a row in 560 pixels
    EXPECT_TRUE(thumbnailGrid(0, 560, 1).empty());
}

TEST(TemplateLibrary, TheUsersTemplatesFolderIsFilledOnceAndNeverOverwritten)
{
    test::TempDir dir;
    AppFolders folders;
    folders.program = dir.path() / "prog";
    folders.templates = dir.path() / "docs" / "Vellora templates";
    touch(folders.program / "templates" / "Classic" / "a.vlx", "shipped");
    touch(folders.program / "templates" / "Classic" / "a.jpg", "shipped");
    touch(folders.program / "templates" / "Minimal" / "b.vlx", "shipped");
    // This puts a category of the user's own in place before the first call, under a name that is
    // also shipped.
    touch(folders.templates / "Minimal" / "mine.vlx", "mine");
    ASSERT_TRUE(ensureUserTemplates(folders));
    // "Classic" did not exist on the user's side, so it is copied with its contents.
    EXPECT_EQ(test::readFileText(folders.templates / "Classic" / "a.vlx"), "shipped");
    EXPECT_TRUE(fs::exists(folders.templates / "Classic" / "a.jpg"));
    // The user's own category stays as the user left it.
    EXPECT_FALSE(fs::exists(folders.templates / "Minimal" / "b.vlx"));
    // One file is removed from a copied category, and the category that was the user's own goes
    // completely.
    fs::remove(folders.templates / "Classic" / "a.vlx");
    fs::remove_all(folders.templates / "Minimal");
    // A missing folder alone cannot be the reason to copy, or "Minimal" would now come back. What
    // was already dealt with has to be remembered between calls, including a category that was
    // skipped because the user had it.
    ASSERT_TRUE(ensureUserTemplates(folders));
    // Deletions stay deleted, a whole category too.
    EXPECT_FALSE(fs::exists(folders.templates / "Classic" / "a.vlx"));
    EXPECT_FALSE(fs::exists(folders.templates / "Minimal"));
    // A category a later version ships arrives.
    touch(folders.program / "templates" / "Nature" / "c.vlx", "shipped");
    ASSERT_TRUE(ensureUserTemplates(folders));
    EXPECT_TRUE(fs::exists(folders.templates / "Nature" / "c.vlx"));
}

TEST(WizardStepsTest, NextBackAndFinishFollowThePage)
{
    WizardSteps steps(4);
    EXPECT_EQ(steps.current(), 0);
    EXPECT_EQ(steps.last(), 3);
    // One row per page, in page order: the first has no way back, and the last offers finish in
    // place of next.
    const struct {
        bool finish, next, back;
    } expected[] = {{false, true, false}, {false, true, true}, {false, true, true}, {true, false, true}};
    EXPECT_FALSE(steps.next(false)); // the page's own check said no
    EXPECT_EQ(steps.current(), 0);
    for (int page = 0; page < 4; ++page) {
        SCOPED_TRACE(page);
        EXPECT_EQ(steps.current(), page);
        EXPECT_EQ(steps.finishEnabled(), expected[page].finish);
        EXPECT_EQ(steps.nextEnabled(), expected[page].next);
        EXPECT_EQ(steps.backEnabled(), expected[page].back);
        // next() moves on and returns true from pages 0, 1 and 2. On page 3 it returns false and
        // stays there, which is why prior() below leads to page 2.
        EXPECT_EQ(steps.next(), page < 3);
    }
    EXPECT_TRUE(steps.prior());
    EXPECT_EQ(steps.current(), 2);
    steps.reset();
    // After a reset the first page is current again, and going back from it is refused without
    // moving.
    EXPECT_FALSE(steps.prior());
    EXPECT_EQ(steps.current(), 0);
    EXPECT_EQ(WizardSteps(4, 1, 2).last(), 2);
}

TEST(WizardStepsTest, StepCaptionPutsInOnlyTheTwoNumbers)
{
    // The two trailing spaces belong to the caption.
    EXPECT_EQ(stepCaption("Step %d of %d", 2, 4), "Step 2 of 4  ");
    EXPECT_EQ(stepCaption("Schritt %d von %d", 1, 4), "Schritt 1 von 4  ");
    // The text is not used as a printf format: the first two %d are replaced in order, while %s,
    // %n and a third %d stay as they are. A translated text with stray placeholders can therefore
    // not read arguments that were not passed.
    EXPECT_EQ(stepCaption("%s %d %d %d %n", 3, 4), "%s 3 4 %d %n  ");
}

} // namespace
} // namespace vellora
