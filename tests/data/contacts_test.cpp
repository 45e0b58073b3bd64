// The contact table on a real SQLite file, with CSV import and export through it.
#include "data/contacts.h"

#include "support/files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace vellora::data {
namespace {

namespace fs = std::filesystem;

// The fixture folder comes from a macro set by the build, so the tests do not depend on the
// working directory.
const fs::path kFixtures = fs::path(VELLORA_TEST_DATA_DIR) / "contacts";

ContactRecord person(const std::string &company, const std::string &name)
{
    ContactRecord r;
    r.set("COMPANY", company);
    r.set("NAME", name);
    return r;
}

// Returns the names of the records the table currently shows, so it reflects a filter that is set.
std::vector<std::string> names(const ContactTable &table) { return table.columnValues("NAME"); }

// The order of the members matters: file is built from dir, and contacts opens file. They are
// destroyed in reverse, so the table is gone before the directory object is.
struct ContactTableTest : ::testing::Test {
    test::TempDir dir;
    fs::path file = dir.path() / "data.EDB";
    ContactTable contacts = ContactTable::open(file);

    void addSample()
    {
        // Three companies differ by little: one is the beginning of the other two if case is
        // ignored. That lets the tests tell a whole-value filter from a search by beginning.
        contacts.importRecords({person("O'Brien & Sons", "Seán O'Brien"), person("o'brien", "Ann"),
                                person("O'Briens", "Bob"), person("Acme", "Zoe")});
    }
};

TEST_F(ContactTableTest, ANewFileHoldsTheTableWithEveryFieldAtItsSize)
{
    // The fixture has already created the file by opening it, so this looks at the result through
    // a second connection.
    Database db = Database::open(file);
    const std::vector<FieldDef> fields = db.fields("data.");
    ASSERT_EQ(fields.size(), contactTableFields().size());
    EXPECT_EQ(fields[0].name, "IDENTYFIKA");
    EXPECT_EQ(fields[0].type, FieldType::Float);
    EXPECT_EQ(fields[1].name, "COMPANY");
    EXPECT_EQ(fields[1].size, 200);
    EXPECT_EQ(fields.back().type, FieldType::Memo);
    EXPECT_EQ(contactShownFields().size(), 15u);
    EXPECT_EQ(contactShownFields().back(), "INFO3");
}

TEST_F(ContactTableTest, AnOldTableWith100CharacterFieldsIsWidenedAndKeepsItsRecords)
{
    const fs::path old = dir.path() / "old.EDB";
    {
        // The inner block ends the lifetime of the database and its table before the file is
        // opened again for widening.
        Database db = Database::create(old);
        // Starts from today's field list and shrinks the text fields, so names, types and order
        // match and the size is the one difference.
        std::vector<FieldDef> fields = contactTableFields();
        for (FieldDef &f : fields)
            if (f.type == FieldType::Text)
                f.size = 100;
        db.createTable("data.", fields);
        Table t = db.table("data.");
        t.append();
        t.setValue("COMPANY", std::string("Old Co"));
        t.setValue("NAME", std::string("Olga"));
        t.post();
    }
    // Opening is enough to widen the fields. No separate call is made for it.
    ContactTable widened = ContactTable::open(old);
    for (const FieldDef &f : Database::open(old).fields("data.")) {
        if (f.type == FieldType::Text) {
            EXPECT_EQ(f.size, 200) << f.name;
        }
    }
    ASSERT_EQ(widened.records().size(), 1u);
    EXPECT_EQ(widened.records()[0].get("NAME"), "Olga");
    // The wider field takes a value the old one refused.
    widened.table().edit();
    // 150 characters lie between the old limit of 100 and the new one of 200. The edit() before it
    // is needed, as a value cannot be set on a record that is not being edited.
    EXPECT_NO_THROW(widened.table().setValue("COMPANY", std::string(150, 'x')));
}

TEST(ContactTableFile, AFileThatIsNotADatabaseIsRefusedAndLeftAsItWas)
{
    test::TempDir dir;
    const fs::path file = dir.path() / "data.EDB";
    // 4096 identical bytes cannot begin with the header SQLite expects, though the size alone
    // would suit a database page.
    const std::string garbage(4096, '\x5A');
    test::writeFile(file, garbage);
    EXPECT_THROW((void)ContactTable::open(file), DatabaseError);
    // Refusing the file must not replace it with a fresh table, so the bytes are compared after
    // the failed open.
    EXPECT_EQ(test::readFileText(file), garbage);
}

TEST_F(ContactTableTest, FilterMatchesWholeValuesIgnoringCaseAndClearingShowsAll)
{
    addSample();
    contacts.filter(ContactTable::SearchField::Company, "O'Brien & Sons");
    EXPECT_EQ(names(contacts), std::vector<std::string>{"Seán O'Brien"});
    // A quote is an ordinary character: no partial match, no injected condition.
    contacts.filter(ContactTable::SearchField::Company, "o'BRIEN");
    // Ignoring case, the value equals "o'brien" alone. "O'Briens" and "O'Brien & Sons" merely
    // begin with it and stay out.
    EXPECT_EQ(names(contacts), std::vector<std::string>{"Ann"});
    contacts.filter(ContactTable::SearchField::Company, "x' OR '1'='1");
    EXPECT_TRUE(names(contacts).empty());
    contacts.filter(ContactTable::SearchField::Name, "zoe");
    EXPECT_EQ(names(contacts), std::vector<std::string>{"Zoe"});
    // An empty text clears the filter here. It does not look for records with an empty name.
    contacts.filter(ContactTable::SearchField::Name, "");
    EXPECT_EQ(names(contacts).size(), 4u);
}

TEST_F(ContactTableTest, SearchMovesToTheFirstRecordStartingWithTheText)
{
    addSample();
    // Moves off the first record, so the searches do not start from the state the import left.
    contacts.table().moveTo(3);
    EXPECT_TRUE(contacts.search(ContactTable::SearchField::Company, "O'BRIENS"));
    EXPECT_EQ(contacts.current().get("NAME"), "Bob");
    // The hit lies before the current record, Bob, so a search is not limited to what follows the
    // current position.
    EXPECT_TRUE(contacts.search(ContactTable::SearchField::Name, "se"));
    EXPECT_EQ(contacts.current().get("COMPANY"), "O'Brien & Sons");
    // Nothing found: the current record stays.
    EXPECT_FALSE(contacts.search(ContactTable::SearchField::Name, "Quentin"));
    EXPECT_EQ(contacts.current().get("NAME"), "Seán O'Brien");
}

TEST_F(ContactTableTest, ImportGivesFreshIdentifiersAndCancellingLeavesTheTableAsItWas)
{
    addSample();
    // The blank record makes five, the number that must remain after the cancelled import.
    contacts.appendBlank();
    std::vector<ContactRecord> many(1000, person("Bulk", "Row"));
    std::size_t calls = 0;
    EXPECT_THROW(contacts.importRecords(many,
                                        [&](std::size_t done, std::size_t total) {
                                            EXPECT_EQ(total, 1000u);
                                            // Returning false cancels. The first two calls pass,
                                            // as does a call that reports nothing done, so the
                                            // import stops after some rows were already handled
                                            // and has something to undo.
                                            return ++calls < 3 || done == 0;
                                        }),
                 ImportCancelled);
    EXPECT_EQ(contacts.records().size(), 5u);
    EXPECT_EQ(contacts.importRecords(many), 1000u);
    const auto all = contacts.records();
    ASSERT_EQ(all.size(), 1005u);
    // The identifiers run from 1 to 1005 without a gap, so the cancelled import used up none of
    // them.
    for (std::size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(all[i].get("IDENTYFIKA"), std::to_string(i + 1));
}

TEST_F(ContactTableTest, ARecordWithAValueLongerThanItsFieldStopsTheWholeImport)
{
    addSample();
    // The first two records are valid and come before the bad one. They must not stay behind when
    // the third, with 201 characters for a field of 200, is refused.
    std::vector<ContactRecord> records(3, person("Fine", "Row"));
    records[2].set("CITY", std::string(201, 'c'));
    EXPECT_THROW(contacts.importRecords(records), DatabaseError);
    EXPECT_EQ(contacts.records().size(), 4u);
}

TEST_F(ContactTableTest, CsvImportThenExportGivesTheSameFile)
{
    const fs::path source = kFixtures / "tricky.csv";
    // Reading and importing are separate steps: the whole file is parsed into records before the
    // table is touched.
    contacts.importRecords(readContactsCsv(source));
    const auto records = contacts.records();
    ASSERT_EQ(records.size(), 6u);
    EXPECT_EQ(records[0].get("COMPANY"), "O'Brien & Sons, Ltd.");
    EXPECT_EQ(records[0].get("STREET"), "12 \"Quay\" Street");
    EXPECT_EQ(records[0].get("TELEC"), "+353 1 555 0101");
    EXPECT_EQ(records[0].get("INFO"), "Printing since 1921\nFamily run");
    EXPECT_EQ(records[2].get("NAME"), "山田 太郎");
    EXPECT_EQ(records[3].get("INFO2"), "@mueller");
    // Export puts an apostrophe before a cell that starts with "=". As the export below must equal
    // the source, the file holds that apostrophe and reading has taken it off again.
    EXPECT_EQ(records[4].get("INFO"), "=SUM(A1,B1)");

    // This compares the text as a whole, so the order of columns, the quoting and the line ends
    // have to match too.
    EXPECT_EQ(contactsToCsv(records), test::readFileText(source));
}

TEST(ContactCsv, EncodingsAndDelimitersAreDetected)
{
    const ContactCsv legacy = readContactCsv(kFixtures / "legacy-1252.csv");
    EXPECT_EQ(legacy.encoding, TextEncoding::Windows1252);
    EXPECT_EQ(legacy.delimiter, ';');
    // The mapping is guessed from the header and then applied to the rows, so a caller could
    // change it in between.
    const auto records = contactsFromCsv(legacy, guessContactMapping(legacy.header));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].get("COMPANY"), "Bäckerei Groß");
    EXPECT_EQ(records[0].get("NAME"), "Jörg Weiß");
    EXPECT_EQ(records[0].get("TELEO"), "+49 30 5550100");
    EXPECT_EQ(records[0].get("EMAILO"), "jorg@example.de");
    EXPECT_EQ(records[1].get("NAME"), "Zoë Façade");

    const ContactCsv bom = parseContactCsv("\xEF\xBB\xBFNAME\tCITY\r\n\xC5\x81ukasz\tKrak\xC3\xB3w\r\n", "bom.csv");
    EXPECT_EQ(bom.encoding, TextEncoding::Utf8Bom);
    EXPECT_EQ(bom.delimiter, '\t');
    // The byte order mark must be removed before the header is split, or the first column would
    // carry it in its name and match no field.
    EXPECT_EQ(bom.header.front(), "NAME");
    EXPECT_EQ(contactsFromCsv(bom, guessContactMapping(bom.header))[0].get("CITY"), "Kraków");
}

TEST(ContactCsv, MappingFollowsFieldNamesCaptionsAndAddressBookColumns)
{
    const std::vector<std::string> header = {"First Name",     "Last Name",    "Company",        "Job Title",
                                             "Business Phone", "Mobile Phone", "E-mail Address", "Web Page",
                                             "Unknown",        "info 1"};
    const std::vector<int> mapping = guessContactMapping(header);
    // An entry of the mapping is an index into contactTableFields(), and a negative one marks a
    // column that is not imported.
    const auto field = [&](std::size_t c) {
        return mapping[c] < 0 ? std::string("-") : contactTableFields()[std::size_t(mapping[c])].name;
    };
    const std::vector<std::string> expected = {"NAME",  "NAME",   "COMPANY", "POSI", "TELEC",
                                               "TELEM", "EMAILO", "WWW",     "-",    "INFO1"};
    for (std::size_t c = 0; c < header.size(); ++c)
        EXPECT_EQ(field(c), expected[c]) << header[c];

    // First and last name land together; rows that fill nothing are skipped.
    ContactCsv csv = parseContactCsv("First Name,Last Name,Unknown\r\nAda,Lovelace,x\r\n,,y\r\n", "n.csv");
    const auto records = contactsFromCsv(csv, guessContactMapping(csv.header));
    // The second row has a value in the unmapped column alone, so it gives no record. In the
    // first, the two columns mapped to NAME are joined with a space in column order.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].get("NAME"), "Ada Lovelace");
}

TEST_F(ContactTableTest, MalformedCsvStopsWithTheLineAndLeavesTheTableAsItWas)
{
    addSample();
    struct Case {
        const char *file;
        const char *line;
    };
    for (const Case &c : {Case{"broken-quote.csv", "line 4"}, Case{"too-many-fields.csv", "line 3"}}) {
        SCOPED_TRACE(c.file);
        // The error is caught by hand because its message is checked as well: it must name the
        // line and the file. ADD_FAILURE covers the case that nothing is thrown.
        try {
            contacts.importRecords(readContactsCsv(kFixtures / c.file));
            ADD_FAILURE() << "no error";
        } catch (const DatabaseError &e) {
            EXPECT_NE(std::string(e.what()).find(c.line), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.file), std::string::npos) << e.what();
        }
        EXPECT_EQ(contacts.records().size(), 4u);
    }
    try {
        (void)parseContactCsv("NAME,CITY\r\nAnn,Oslo\r\n\r\nBob,\"Be\"rgen\r\n", "after-quote.csv");
        ADD_FAILURE() << "no error";
    } catch (const DatabaseError &e) {
        EXPECT_NE(std::string(e.what()).find("line 4"), std::string::npos) << e.what();
    }
    try {
        std::string wide;
        // Builds a header of 1001 columns, c0 to c1000, which is refused on the header line
        // itself.
        for (int c = 0; c < 1001; ++c)
            wide += (c ? ",c" : "c") + std::to_string(c);
        (void)parseContactCsv(wide + "\r\n", "wide.csv");
        ADD_FAILURE() << "no error";
    } catch (const DatabaseError &e) {
        EXPECT_NE(std::string(e.what()).find("wide.csv, line 1"), std::string::npos) << e.what();
    }
    // Parsing stands outside the try block because it must succeed. The 201 characters are refused
    // later, when the rows become records, and the line number has to be still known then.
    ContactCsv longValue = parseContactCsv("NAME\r\nAnn\r\n\"" + std::string(201, 'n') + "\"\r\n", "long.csv");
    try {
        (void)contactsFromCsv(longValue, guessContactMapping(longValue.header));
        ADD_FAILURE() << "no error";
    } catch (const DatabaseError &e) {
        EXPECT_NE(std::string(e.what()).find("line 3"), std::string::npos) << e.what();
    }
}

TEST(ContactCsv, ExportGuardsCellsASpreadsheetWouldRunAsFormulas)
{
    ContactRecord r;
    r.set("COMPANY", "=HYPERLINK(\"http://x\")");
    r.set("NAME", "-2+3");
    r.set("CITY", "Zürich");
    const std::string csv = contactsToCsv({r});
    // The apostrophe goes in front of the value first, and then the cell is quoted with its inner
    // quotes doubled. The city follows the company directly, so the columns keep the export's own
    // order and not the order in which the values were set.
    EXPECT_NE(csv.find("\"'=HYPERLINK(\"\"http://x\"\")\",Zürich"), std::string::npos) << csv;
    EXPECT_NE(csv.find(",'-2+3,"), std::string::npos) << csv;
}

TEST(ContactCsv, AFileThatIsNotRegularIsRefused)
{
    // /dev/zero never ends, so it has to be refused before reading: a reader waiting for the end
    // of the file would not return.
    EXPECT_THROW((void)readContactsCsv("/dev/zero"), DatabaseError);
    EXPECT_THROW((void)readContactsCsv(kFixtures / "missing.csv"), DatabaseError);
}

} // namespace
} // namespace vellora::data
