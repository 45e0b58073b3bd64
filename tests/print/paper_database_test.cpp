/*
 * Exercises the paper database on small files written into a temporary folder for each test:
 * queries, editing, merging of update packages, and the copy made on first start. The helpers
 * write tables directly through data::Database, and the tests then open the result as a
 * PaperDatabase, so what is read back does not depend on the class's own saving. Tests that check
 * persistence open the file again. The data folder tests change environment variables, which
 * EnvOverride puts back at the end of each block.
 */
#include "print/paper_database.h"
#include "print/paper_files.h"

#include "support/files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace vellora {
namespace {

namespace fs = std::filesystem;
using data::FieldDef;
using data::FieldType;
using data::Value;

// Adds one record: append() begins it, the values are set by field name, and post() completes it,
// so the three steps must stay in this order. Fields not listed are not set.
void addRow(data::Table &t, const std::vector<std::pair<std::string, Value>> &values)
{
    t.append();
    for (const auto &[field, value] : values)
        t.setValue(field, value);
    t.post();
}

// Builds the values of one layout record with equal front and back margins. Lengths of the margins
// and gaps are in units of 36000 per mm, so 360000 is 10 mm, while DOCW and DOCH are plain mm.
// Text and integers are wrapped in std::string and std::int64_t so that each Value is made from
// exactly that type.
std::vector<std::pair<std::string, Value>> layoutRow(const std::string &vendor, const std::string &format,
                                                     const std::string &name, std::int64_t marginLeft)
{
    return {{"VENDOR", vendor},
            {"LOCNAME", format},
            {"NAME", name},
            {"DOCW", 85.0},
            {"DOCH", 55.0},
            {"units", std::string("mm")},
            {"PAPER", std::string("A4")},
            {"LANDSCAPE", std::string("False")},
            {"CUT", std::string("True")},
            {"MLEFT", marginLeft},
            {"MTOP", std::int64_t(360000)},
            {"BLEFT", marginLeft},
            {"BTOP", std::int64_t(360000)},
            {"GX", std::int64_t(0)},
            {"GY", std::int64_t(0)}};
}

// Vendors "Standard" and "Joe's"; formats "Joe's Cards", "Joe's Cards XL" and "Standard 85x55".
void fillPaperTables(data::Database &db)
{
    data::Table vendors = db.table("datavend");
    addRow(vendors, {{"VENDOR", std::string("Standard")}});
    addRow(vendors, {{"VENDOR", std::string("Joe's")}});
    data::Table formats = db.table("dataname");
    // Added before the shorter name on purpose: formats() must return them sorted, which the order
    // of insertion would not give.
    addRow(formats, {{"VENDOR", std::string("Joe's")}, {"LOCNAME", std::string("Joe's Cards XL")}});
    addRow(formats, {{"VENDOR", std::string("Standard")}, {"LOCNAME", std::string("Standard 85x55")}});
    addRow(formats, {{"VENDOR", std::string("Joe's")}, {"LOCNAME", std::string("Joe's Cards")}});
    data::Table layouts = db.table("data2");
    addRow(layouts, layoutRow("Joe's", "Joe's Cards", "A4 2x5", 720000));
    addRow(layouts, layoutRow("Standard", "Standard 85x55", "A4 2x5 centred", 720000));
    addRow(layouts, layoutRow("Joe's", "Joe's Cards XL", "A4 1x5", 360000));
    // The same format in capitals, so a query that ignores case finds two layouts and one that
    // respects it finds a single one.
    addRow(layouts, layoutRow("Joe's", "JOE'S CARDS", "Letter 2x5", 540000));
}

// Writes the test database and returns its path. The Database object ends with the function,
// before a test opens the file. Without the update table the file has only the three data tables,
// which lets a test show that a merge adds the missing one.
fs::path makePaperDatabase(const fs::path &folder, bool withUpdateTable = true)
{
    const fs::path file = folder / PaperDatabase::kFileName;
    data::Database db = data::Database::create(file);
    if (withUpdateTable) {
        PaperDatabase::createSchema(db);
    } else {
        db.createTable("datavend", PaperDatabase::vendorFields());
        db.createTable("dataname", PaperDatabase::formatFields());
        db.createTable("data2", PaperDatabase::layoutFields());
    }
    fillPaperTables(db);
    return file;
}

// An update package: one vendor, one format with one layout; its "data2" has a field the
// paper database lacks (EXTRA) and lacks one it has (BLEFT).
void makePackage(const fs::path &file, const std::string &id, const std::string &layoutName = "A4 3x3")
{
    data::Database db = data::Database::create(file);
    db.createTable("datavend", PaperDatabase::vendorFields());
    db.createTable("dataname", PaperDatabase::formatFields());
    std::vector<FieldDef> layoutFields;
    for (const FieldDef &f : PaperDatabase::layoutFields())
        if (f.name != "BLEFT")
            layoutFields.push_back(f);
    // Index 2 relies on the field order of layoutFields(); moving NAME there, or putting BLEFT
    // ahead of it, would change the wrong field.
    layoutFields[2].size = 0; // the package's NAME may be longer than ours
    layoutFields.push_back({"EXTRA", FieldType::Text, 20, false});
    db.createTable("data2", layoutFields);
    db.createTable("update", {{"VENDOR", FieldType::Text, 254, false}});

    data::Table vendors = db.table("datavend");
    addRow(vendors, {{"VENDOR", std::string("Newco")}});
    data::Table formats = db.table("dataname");
    addRow(formats, {{"VENDOR", std::string("Newco")}, {"LOCNAME", std::string("Newco 123")}});
    data::Table layouts = db.table("data2");
    auto row = layoutRow("Newco", "Newco 123", layoutName, 180000);
    // The value has to go along with the field, because this package's table has no BLEFT to set.
    std::erase_if(row, [](const auto &p) { return p.first == "BLEFT"; });
    row.emplace_back("EXTRA", std::string("ignored"));
    addRow(layouts, row);
    data::Table updates = db.table("update");
    // In the "update" table the VENDOR field holds the package's identifier, not a vendor;
    // mergeUpdate uses it to tell whether a package was applied before.
    addRow(updates, {{"VENDOR", id}});
}

TEST(PaperDatabase, VendorsFormatsAndLayouts)
{
    test::TempDir dir;
    PaperDatabase paper = PaperDatabase::open(makePaperDatabase(dir.path()));
    EXPECT_EQ(paper.vendors(), (std::vector<std::string>{"Standard", "Joe's"}));

    const auto formats = paper.formats("Joe's");
    ASSERT_EQ(formats.size(), 2u);
    EXPECT_EQ(formats[0].name, "Joe's Cards"); // LOCNAME order
    EXPECT_EQ(formats[1].name, "Joe's Cards XL");
    EXPECT_TRUE(paper.formats("Nobody").empty());

    // An apostrophe is matched as itself; case is ignored; the whole value must match.
    const auto layouts = paper.layouts("Joe's Cards");
    // One is stored under "Joe's Cards" and the other under "JOE'S CARDS".
    ASSERT_EQ(layouts.size(), 2u);
    EXPECT_EQ(layouts[0].name, "A4 2x5");
    EXPECT_EQ(layouts[0].marginLeft, 720000);
    EXPECT_DOUBLE_EQ(layouts[0].cardWidth, 85.0);
    EXPECT_TRUE(layouts[0].cut);
    EXPECT_FALSE(layouts[0].landscape);
    EXPECT_EQ(layouts[1].name, "Letter 2x5");
    EXPECT_EQ(paper.layouts("joe's cards").size(), 2u);
    EXPECT_EQ(paper.layouts("Joe's Cards XL").size(), 1u);
    // A mere beginning of the name finds nothing, although two formats start with it.
    EXPECT_TRUE(paper.layouts("Joe's").empty());
    // The quotes belong to the text looked for. If they ended it, the OR part would match every
    // record.
    EXPECT_TRUE(paper.layouts("Joe's Cards' OR '1'='1").empty());
}

TEST(PaperDatabase, LayoutEditAndDeleteLast)
{
    test::TempDir dir;
    const fs::path file = makePaperDatabase(dir.path());
    {
        // The block ends this object's life before the file is opened again, so the checks below
        // read what was stored and not what was held in memory.
        PaperDatabase paper = PaperDatabase::open(file);
        PaperLayout l = paper.layouts("Joe's Cards").at(0);
        l.paper = "Letter";
        l.landscape = true;
        l.cut = false;
        l.marginLeft = 15 * 36000;
        // Gaps may be negative; this one is -0.025 mm and must keep its sign in the file.
        l.gapY = -900;
        paper.saveLayout(l);
        // The id is taken before the filter changes, since deletion goes by id and not by position
        // in a list.
        const std::int64_t gone = paper.layouts("Joe's Cards").at(1).id;
        (void)paper.layouts("Standard 85x55"); // another filter: deleting finds the record anyway
        paper.deleteLayout(gone);
        // The record is already gone, so a second deletion is an error and not silently accepted.
        EXPECT_THROW(paper.deleteLayout(gone), PaperError);
    }
    PaperDatabase paper = PaperDatabase::open(file);
    const auto layouts = paper.layouts("Joe's Cards");
    ASSERT_EQ(layouts.size(), 1u);
    EXPECT_EQ(layouts[0].paper, "Letter");
    EXPECT_TRUE(layouts[0].landscape);
    EXPECT_FALSE(layouts[0].cut);
    EXPECT_EQ(layouts[0].marginLeft, 540000);
    EXPECT_EQ(layouts[0].gapY, -900);
}

TEST(PaperDatabase, MissingDatabaseFailsToOpen)
{
    test::TempDir dir;
    EXPECT_THROW(PaperDatabase::open(dir.path() / PaperDatabase::kFileName), data::DatabaseError);
}

TEST(PaperMerge, AppliedOnceAndThePackageDeletedEachTime)
{
    test::TempDir dir;
    // Starts without the "update" table, which the merge has to create to remember the identifier.
    const fs::path file = makePaperDatabase(dir.path(), false);
    PaperDatabase paper = PaperDatabase::open(file);
    // A folder without a package is the normal case and no error.
    EXPECT_FALSE(paper.mergeUpdate(dir.path()).packageFound);

    // The package file name differs in case from the one looked for.
    const fs::path package = dir.path() / "update.edb";
    makePackage(package, "2026-12 formats");
    PaperMergeResult first = paper.mergeUpdate(dir.path());
    EXPECT_TRUE(first.packageFound);
    EXPECT_TRUE(first.merged);
    EXPECT_TRUE(first.messages.empty());
    EXPECT_FALSE(fs::exists(package));
    EXPECT_TRUE(paper.database().tableExists("update"));

    EXPECT_EQ(paper.vendors(), (std::vector<std::string>{"Standard", "Joe's", "Newco"}));
    ASSERT_EQ(paper.formats("Newco").size(), 1u);
    const auto merged = paper.layouts("Newco 123");
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(merged[0].marginLeft, 180000);
    // An empty BLEFT is read as 0 in the layout struct; the next check shows that the record
    // itself holds null. That check reads the table's current record, so it relies on the
    // layouts() call above.
    EXPECT_EQ(merged[0].backLeft, 0); // missing in the package: left empty
    EXPECT_TRUE(data::isNull(paper.layoutTable().value("BLEFT")));
    EXPECT_FALSE(paper.layoutTable().hasField("EXTRA"));

    makePackage(package, "2026-12 formats"); // copied in again by the user
    PaperMergeResult second = paper.mergeUpdate(dir.path());
    EXPECT_TRUE(second.packageFound);
    // The identifier is already known, so nothing is copied, yet the package is still deleted.
    EXPECT_FALSE(second.merged);
    EXPECT_FALSE(fs::exists(package));
    EXPECT_EQ(paper.layouts("Newco 123").size(), 1u);
    EXPECT_EQ(paper.vendors().size(), 3u);

    // The identifier is kept across a restart.
    PaperDatabase reopened = PaperDatabase::open(file);
    makePackage(dir.path() / "UPDATE.EDB", "2026-12 formats");
    EXPECT_FALSE(reopened.mergeUpdate(dir.path()).merged);
    // Only the identifier is new. Rows are not compared with existing ones, so the same layout is
    // added again and the count below becomes 2.
    makePackage(dir.path() / "update.EDB", "2027-01 formats");
    EXPECT_TRUE(reopened.mergeUpdate(dir.path()).merged);
    EXPECT_EQ(reopened.layouts("Newco 123").size(), 2u);
}

TEST(PaperMerge, ARowThatDoesNotFitIsReportedAndStillPosted)
{
    test::TempDir dir;
    PaperDatabase paper = PaperDatabase::open(makePaperDatabase(dir.path()));
    // A name of 300 letters fits the package's NAME field but not the one in the paper database.
    makePackage(dir.path() / "update.EDB", "long names", std::string(300, 'L'));
    PaperMergeResult result = paper.mergeUpdate(dir.path());
    EXPECT_TRUE(result.merged);
    EXPECT_EQ(result.messages, (std::vector<std::string>{"Could not copy record from data2 to data2."}));
    const auto layouts = paper.layouts("Newco 123");
    ASSERT_EQ(layouts.size(), 1u);
    // The value that does not fit is left empty, not shortened, and the other fields of the row
    // are still copied.
    EXPECT_EQ(layouts[0].name, "");
    EXPECT_EQ(layouts[0].marginLeft, 180000);
}

TEST(PaperMerge, ABrokenPackageChangesNothing)
{
    test::TempDir dir;
    PaperDatabase paper = PaperDatabase::open(makePaperDatabase(dir.path()));
    const fs::path package = dir.path() / "update.EDB";
    test::writeFile(package, "not a database at all, but long enough to look like one might");
    EXPECT_THROW(paper.mergeUpdate(dir.path()), data::DatabaseError);
    EXPECT_EQ(paper.vendors().size(), 2u);

    fs::remove(package);
    {
        // The block closes the package before the merge opens it.
        data::Database db = data::Database::create(package);
        db.createTable("datavend", PaperDatabase::vendorFields()); // the other tables are missing
        data::Table t = db.table("datavend");
        // This row could be copied before the missing tables are noticed; the unchanged count of 2
        // vendors shows that nothing of it stays.
        addRow(t, {{"VENDOR", std::string("Half")}});
    }
    EXPECT_THROW(paper.mergeUpdate(dir.path()), data::DatabaseError);
    EXPECT_EQ(paper.vendors().size(), 2u);
    // A package that fails is kept, unlike one that was merged or already known.
    EXPECT_TRUE(fs::exists(package));
}

// --- data folder and the first start ---------------------------------------------------------

struct EnvOverride {
    // Sets the variable for the whole process, or removes it when value is null, until the object
    // ends. The old value is copied into a string first, because setenv may invalidate the pointer
    // from getenv.
    EnvOverride(const char *name, const char *value) : m_name(name)
    {
        const char *old = std::getenv(name);
        m_had = old != nullptr;
        if (old)
            m_old = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    // Restores the old state; m_had separates a variable that was empty from one that was not set,
    // which must be removed again.
    ~EnvOverride()
    {
        if (m_had)
            ::setenv(m_name.c_str(), m_old.c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
    }
    std::string m_name, m_old;
    bool m_had = false;
};

TEST(PaperFiles, DataFolderFollowsTheConfigHome)
{
    {
        EnvOverride xdg("XDG_CONFIG_HOME", "/somewhere/config");
        EXPECT_EQ(userDataFolder(), fs::path("/somewhere/config/Tarnwick/Vellora/data"));
    }
    {
        // A relative XDG_CONFIG_HOME does not count, so the path falls back to .config under HOME.
        EnvOverride xdg("XDG_CONFIG_HOME", "relative/ignored");
        EnvOverride home("HOME", "/home/someone");
        EXPECT_EQ(userDataFolder(), fs::path("/home/someone/.config/Tarnwick/Vellora/data"));
    }
    {
        // With neither variable set there is no folder to derive, and the call throws instead of
        // returning a relative path.
        EnvOverride xdg("XDG_CONFIG_HOME", nullptr);
        EnvOverride home("HOME", nullptr);
        EXPECT_THROW((void)userDataFolder(), PaperError);
    }
}

TEST(PaperFiles, FirstStartCopiesTheShippedDatabaseOnce)
{
    test::TempDir dir;
    const fs::path shipped = makePaperDatabase(dir.path());
    // None of these folders exists yet, so ensurePaperDatabase has to create the whole chain.
    const fs::path dataFolder = dir.path() / "config" / "Tarnwick" / "Vellora" / "data";
    const fs::path copy = ensurePaperDatabase(dataFolder, shipped);
    EXPECT_EQ(copy, dataFolder / "data2.EDB");
    {
        PaperDatabase paper = PaperDatabase::open(copy);
        EXPECT_EQ(paper.vendors().size(), 2u);
        paper.deleteLayout(paper.layouts("Joe's Cards").at(0).id);
    }
    // A later start keeps the user's own changes.
    EXPECT_EQ(ensurePaperDatabase(dataFolder, shipped), copy);
    // One of two layouts was deleted from the copy; a fresh copy of the shipped file would bring
    // the count back to 2.
    EXPECT_EQ(PaperDatabase::open(copy).layouts("Joe's Cards").size(), 1u);
    EXPECT_THROW(ensurePaperDatabase(dir.path() / "other", dir.path() / "missing.EDB"), PaperError);
    // A failed copy must leave no file, since a later start could take it for the user's database.
    EXPECT_FALSE(fs::exists(dir.path() / "other" / "data2.EDB"));
}

TEST(PaperFiles, FindFileIgnoringCasePrefersTheExactName)
{
    test::TempDir dir;
    EXPECT_FALSE(findFileIgnoringCase(dir.path(), "update.EDB"));
    test::writeFile(dir.path() / "UPDATE.edb", "x");
    EXPECT_EQ(findFileIgnoringCase(dir.path(), "update.EDB"), dir.path() / "UPDATE.edb");
    // Both spellings now exist side by side, which needs a file system that respects case.
    test::writeFile(dir.path() / "update.EDB", "x");
    EXPECT_EQ(findFileIgnoringCase(dir.path(), "update.EDB"), dir.path() / "update.EDB");
    // Ignoring case does not loosen the length: a name that is only a beginning finds nothing.
    EXPECT_FALSE(findFileIgnoringCase(dir.path(), "update.ED"));
}

} // namespace
} // namespace vellora
