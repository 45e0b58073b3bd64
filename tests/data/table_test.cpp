/*
 * Exercises the database layer directly: tables, records, filters, indexes, restructuring and
 * transactions on a real file, and the case folding of text. The fixture writes four contacts and
 * closes its handles, and each test on it opens the file again, so it works with what was stored.
 * A record is changed by append or edit, then setValue, then post or cancel, while moving and
 * filtering act on the table's current view. Several tests reopen the file at the end to check
 * what was really written and not just what the handle shows.
 */
#include "data/database.h"
#include "data/text_fold.h"

#include "support/files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace vellora::data {
namespace {

namespace fs = std::filesystem;

// The tests address fields by position as well as by name, for example 1 for NAME and 5 for
// ACTIVE, so the order must not change.
const std::vector<FieldDef> kContactFields = {
    {"COMPANY", FieldType::Text, 40, true}, {"NAME", FieldType::Text, 20, false},
    {"NOTES", FieldType::Memo, 0, false},   {"AGE", FieldType::Integer, 0, false},
    {"HEIGHT", FieldType::Float, 0, false}, {"ACTIVE", FieldType::Boolean, 0, false},
};

// Posts the record before returning, so a test that adds a contact inside a transaction has no
// edit pending when the transaction ends.
void addContact(Table &t, const std::string &company, const std::string &name, Value age = {})
{
    t.append();
    t.setValue("COMPANY", company);
    t.setValue("NAME", name);
    t.setValue("AGE", age);
    t.post();
}

class TableTest : public ::testing::Test {
protected:
    // The database and table are local, so they are gone before a test opens the file itself.
    void SetUp() override
    {
        Database db = Database::create(dir.path() / "data.EDB");
        db.createTable("data.", kContactFields);
        Table t = db.table("DATA.");
        addContact(t, "Joe's Cards", "Joe", std::int64_t(40));
        addContact(t, "Acme", "Zoe", std::int64_t(30));
        // The age is given as text on purpose: the integer field has to convert it, which the
        // filter on 25 relies on.
        addContact(t, "acme", "Ann", std::string("25"));
        addContact(t, "\xC3\x84rger GmbH",
                   "\xC3\x9C"
                   "li"); // Ärger GmbH, Üli
    }
    fs::path file() const { return dir.path() / "data.EDB"; }
    test::TempDir dir;
};

TEST_F(TableTest, TablesAndFieldsAreFoundWithoutRegardToCase)
{
    Database db = Database::open(file());
    EXPECT_TRUE(db.tableExists("Data."));
    // The dot is part of the table's name, so "data" is a different name and not a shorter form.
    EXPECT_FALSE(db.tableExists("data"));
    Table t = db.table("DATA.");
    // The table reports the name it was created with, not the spelling used to open it.
    EXPECT_EQ(t.name(), "data.");
    EXPECT_EQ(t.fieldIndex("company"), 0);
    EXPECT_EQ(t.fieldIndex("Active"), 5);
    // Asking for the index of an unknown field gives -1, but reading its value throws, as seen
    // below.
    EXPECT_EQ(t.fieldIndex("missing"), -1);
    ASSERT_EQ(t.fields().size(), kContactFields.size());
    EXPECT_EQ(t.fields()[1].type, FieldType::Text);
    EXPECT_EQ(t.fields()[1].size, 20);
    EXPECT_EQ(t.fields()[2].type, FieldType::Memo);
    EXPECT_EQ(t.fields()[5].type, FieldType::Boolean);
    EXPECT_THROW((void)db.table("nothing"), DatabaseError);
    EXPECT_THROW((void)t.value("nothing"), DatabaseError);
    EXPECT_EQ(t.recordCount(), 4u);
    // A newly opened table stands on its first record without a call to first().
    EXPECT_EQ(t.text("Name"), "Joe");
    EXPECT_EQ(t.integer("age"), 40);
}

TEST_F(TableTest, FiltersMatchWholeValuesAsBoundParameters)
{
    Database db = Database::open(file());
    Table t = db.table("data.");
    const struct {
        const char *value;
        bool caseInsensitive;
        std::size_t count;
    } cases[] = {
        {"Joe's Cards", true, 1},
        {"joe's cards", true, 1},
        {"Joe", true, 0},
        {"acme", true, 2},
        {"acme", false, 1},
        {"ACME", false, 0},
        {"' OR '1'='1", true, 0},
        {"\xC3\xA4RGER gmbh", true, 1},
        {"", true, 0},
    };
    for (const auto &c : cases) {
        // The cases turn on whole values: "Joe" does not find "Joe's Cards", and "acme" finds two
        // records or one depending on case. An empty value is compared like the others and matches
        // nothing here. Removing the filter takes clearFilter().
        t.setFilter("company", std::string(c.value), c.caseInsensitive);
        EXPECT_EQ(t.recordCount(), c.count) << c.value;
    }
    t.setFilter("COMPANY", std::string("Joe's Cards"));
    EXPECT_EQ(t.text("NAME"), "Joe");
    t.setFilter("AGE", std::int64_t(25)); // stored from the text "25"
    EXPECT_EQ(t.text("NAME"), "Ann");
    t.clearFilter();
    EXPECT_EQ(t.recordCount(), 4u);
    EXPECT_FALSE(t.filtered());
}

TEST_F(TableTest, IndexOrderAndLocate)
{
    Database db = Database::open(file());
    Table t = db.table("data.");
    t.setIndexField("COMPANY");
    std::vector<std::string> names;
    // The names are collected in index order, which shows how records with equal companies are
    // arranged.
    for (t.first(); !t.eof(); t.next())
        names.push_back(t.text("NAME"));
    // "Acme" and "acme" are equal without case and keep table order; "Ä" folds to "ä".
    EXPECT_EQ(names, (std::vector<std::string>{"Zoe", "Ann", "Joe",
                                               "\xC3\x9C"
                                               "li"}));

    // An empty field name drops the index and returns to table order.
    t.setIndexField("");
    EXPECT_TRUE(t.locate("NAME", std::string("ann")));
    EXPECT_EQ(t.text("COMPANY"), "acme");
    // The first option ignores case and the second accepts a value that merely starts with the
    // text. With both off, "ann" does not match "Ann".
    EXPECT_FALSE(t.locate("NAME", std::string("ann"), {false, false}));
    EXPECT_EQ(t.text("NAME"), "Ann"); // a failed locate stays put
    EXPECT_TRUE(t.locate("COMPANY", std::string("JOE'"), {true, true}));
    EXPECT_EQ(t.text("NAME"), "Joe");
    EXPECT_FALSE(t.locate("COMPANY", std::string("JOE'"), {true, false}));
    t.setFilter("COMPANY", std::string("acme"));
    // Locate looks at the filtered records, so Joe cannot be found while the company is limited to
    // "acme".
    EXPECT_FALSE(t.locate("NAME", std::string("Joe")));
}

TEST_F(TableTest, EditPostCancelDelete)
{
    {
        // The block closes the table and database, so the checks after it read from the file.
        Database db = Database::open(file());
        Table t = db.table("data.");
        ASSERT_TRUE(t.locate("NAME", std::string("Zoe")));
        t.edit();
        t.setValue("NOTES", std::string("long memo text ") + std::string(500, 'x'));
        // Text is converted to the type of the field: "True" reads back as a boolean and "1.75" as
        // a number.
        t.setValue("ACTIVE", std::string("True"));
        t.setValue("HEIGHT", std::string("1.75"));
        t.next(); // moving on posts the pending edit
        EXPECT_EQ(t.state(), Table::State::Browse);

        ASSERT_TRUE(t.locate("NAME", std::string("Joe")));
        t.edit();
        t.setValue("NAME", std::string("Changed"));
        // Cancelling throws away the values set since edit(), and the record shows the stored name
        // again.
        t.cancel();
        EXPECT_EQ(t.text("NAME"), "Joe");

        ASSERT_TRUE(t.locate("NAME", std::string("Ann")));
        t.deleteRecord();
        EXPECT_EQ(t.recordCount(), 3u);
        EXPECT_THROW(t.setValue("NAME", std::string("x")), DatabaseError); // not editing
    }
    Database db = Database::open(file());
    Table t = db.table("data.");
    ASSERT_EQ(t.recordCount(), 3u);
    ASSERT_TRUE(t.locate("NAME", std::string("Zoe")));
    EXPECT_TRUE(t.boolean("ACTIVE"));
    EXPECT_DOUBLE_EQ(t.number("HEIGHT"), 1.75);
    // The text is 15 characters plus 500, so the memo field held it uncut although its declared
    // size is 0.
    EXPECT_EQ(t.text("NOTES").size(), 515u);
    EXPECT_FALSE(t.locate("NAME", std::string("Ann")));
    EXPECT_TRUE(t.locate("NAME", std::string("Joe")));
}

TEST_F(TableTest, ValuesAFieldCannotHoldAreRefused)
{
    Database db = Database::open(file());
    Table t = db.table("data.");
    t.append();
    EXPECT_THROW(t.setValue("NAME", std::string(21, 'n')), DatabaseError);
    EXPECT_NO_THROW(t.setValue("NAME", std::string(20, 'n')));
    // The size counts characters, not bytes: the umlaut takes two bytes, so this value has 21
    // bytes and still fits into 20.
    EXPECT_NO_THROW(t.setValue("NAME", std::string("\xC3\xA4").append(19, 'a'))); // 20 characters
    EXPECT_THROW(t.setValue("AGE", std::string("twelve")), DatabaseError);
    // A number with a fraction is refused and not rounded to an integer.
    EXPECT_THROW(t.setValue("AGE", 1.5), DatabaseError);
    EXPECT_THROW(t.setValue("ACTIVE", std::string("maybe")), DatabaseError);
    EXPECT_THROW(t.setValue("HEIGHT", std::string("1.2.3")), DatabaseError);
    // The refused values leave the new record pending. Cancelling drops it, so the count is back
    // at 4.
    t.cancel();
    EXPECT_EQ(t.recordCount(), 4u);
}

TEST_F(TableTest, RestructureWidensTextAndAddsFields)
{
    Database db = Database::open(file());
    std::vector<FieldDef> wider = kContactFields;
    wider[1].size = 60;
    wider.push_back({"EMAIL", FieldType::Text, 80, true});
    // The list describes the whole table as it should become, not just the changes. Existing
    // records stay, and their new field is null.
    db.restructure("DATA.", wider);
    Table t = db.table("data.");
    EXPECT_EQ(t.fields()[1].size, 60);
    ASSERT_EQ(t.recordCount(), 4u);
    EXPECT_EQ(t.text("NAME"), "Joe");
    EXPECT_TRUE(isNull(t.value("EMAIL")));
    t.edit();
    t.setValue("NAME", std::string(60, 'w'));
    t.setValue("EMAIL", std::string("joe@example.org"));
    t.post();
    t.setFilter("email", std::string("JOE@example.org"));
    EXPECT_EQ(t.recordCount(), 1u);

    std::vector<FieldDef> narrower = wider;
    narrower[1].size = 10;
    // Narrowing NAME to 10 is refused while the first record holds 60 characters in it.
    EXPECT_THROW(db.restructure("data.", narrower), DatabaseError);
    // Leaves out COMPANY. A list that lacks an existing field is refused, so a forgotten entry
    // cannot discard its data.
    std::vector<FieldDef> dropped(wider.begin() + 1, wider.end());
    EXPECT_THROW(db.restructure("data.", dropped), DatabaseError);
    // Neither refused call may have cost records.
    EXPECT_EQ(db.table("data.").recordCount(), 4u);
}

TEST_F(TableTest, TransactionsCommitOrRollBack)
{
    Database db = Database::open(file());
    {
        Transaction work = db.transaction();
        Table t = db.table("data.");
        addContact(t, "Lost", "Nobody");
        // The new record is visible inside its own transaction. When the object goes out of scope
        // without commit(), the record disappears.
        EXPECT_EQ(t.recordCount(), 5u);
    } // not committed
    EXPECT_EQ(db.table("data.").recordCount(), 4u);
    {
        Transaction outer = db.transaction();
        Table t = db.table("data.");
        addContact(t, "Kept", "Somebody");
        {
            // The inner transaction ends without a commit, which undoes its own record but leaves
            // the outer one usable. "Kept" is then stored by the outer commit, giving 4 + 1 = 5.
            Transaction inner = db.transaction();
            addContact(t, "Inner", "Rolled back");
        }
        outer.commit();
    }
    // A second connection sees committed data alone, so this shows what reached the file.
    Database again = Database::open(file());
    Table t = again.table("data.");
    EXPECT_EQ(t.recordCount(), 5u);
    EXPECT_TRUE(t.locate("COMPANY", std::string("kept")));
    EXPECT_FALSE(t.locate("COMPANY", std::string("inner")));
}

TEST(Database, FilesThatAreNotDatabasesAreReported)
{
    test::TempDir dir;
    const fs::path junk = dir.path() / "junk.EDB";
    test::writeFile(junk, "this is not a database, just some text that is long enough to have a header");
    try {
        (void)Database::open(junk); // only the error it raises matters
        ADD_FAILURE();
    } catch (const DatabaseError &e) {
        EXPECT_NE(std::string(e.what()).find("not a database"), std::string::npos) << e.what();
    }
    EXPECT_THROW(Database::open(dir.path() / "missing.EDB"), DatabaseError);
    // A failed open must not leave an empty file behind. Making a new one is the task of create().
    EXPECT_FALSE(fs::exists(dir.path() / "missing.EDB"));
    Database db = Database::create(dir.path() / "new.EDB");
    db.createTable("t", {{"A", FieldType::Text, 10, false}});
    // Table names clash without regard to case, and so do the field names "A" and "a" below.
    EXPECT_THROW(db.createTable("T", {{"A", FieldType::Text, 10, false}}), DatabaseError);
    EXPECT_THROW(db.createTable("u", {{"A"}, {"a"}}), DatabaseError);
}

TEST(TextFold, FoldsCapitalsOfTheCommonScripts)
{
    // The multiplication sign lies among the Latin capitals but is no letter. Adding 32 to that
    // whole range, which is right for its neighbours, would turn it into a division sign, so it
    // has to be left out. Bytes that are not UTF-8 pass through unchanged. Some literals are split
    // because a following "D" or "d" would be read as part of the hex escape.
    const std::pair<const char *, const char *> cases[] = {
        {"ABCxyz", "abcxyz"},
        {"\xC3\x84\xC3\x96\xC3\x9C\xC3\x97", "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x97"}, // ÄÖÜ×
        {"\xC5\x81\xC3\x93"
         "D\xC5\xB9",
         "\xC5\x82\xC3\xB3"
         "d\xC5\xBA"},                                            // ŁÓDŹ
        {"\xD0\x9C\xD0\x98\xD0\xA0", "\xD0\xBC\xD0\xB8\xD1\x80"}, // МИР
        {"\xCE\xA9", "\xCF\x89"},                                 // Ω
        {"\xFF\xC3", "\xFF\xC3"},                                 // not UTF-8
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(foldText(in), out) << in;
}

} // namespace
} // namespace vellora::data
