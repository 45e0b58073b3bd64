// vCard files as address books write them, read into contact records and written back.
#include "data/vcard.h"

#include "support/files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <map>

namespace vellora::data {
namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = fs::path(VELLORA_TEST_DATA_DIR) / "contacts";

using Fields = std::map<std::string, std::string>;

// Every non-empty shown field of the record.
Fields filled(const ContactRecord &r)
{
    // Comparing two such maps catches a wrong value and also a field that should have stayed
    // empty, while an expected map can leave empty fields out. A field that contactShownFields()
    // does not list is not compared.
    Fields out;
    for (const std::string &f : contactShownFields())
        if (!r.get(f).empty())
            out[f] = r.get(f);
    return out;
}

TEST(VCardRead, AddressBookExportsFillTheRightFields)
{
    struct Case {
        const char *file;
        // One map per card, in file order. apple-contacts.vcf holds two cards, and the second
        // expects no NAME, so a company's name must not turn up there as a person's.
        std::vector<Fields> expected;
    };
    const std::vector<Case> cases = {
        {"apple-contacts.vcf",
         {{{"NAME", "Dr. Johnny Q. Appleseed"},
           {"COMPANY", "Orchard Print Works"},
           {"POSI", "Head of Sales"},
           {"EMAILC", "johnny@orchard.example"},
           {"EMAILO", "johnny.home@mail.example"},
           {"TELEM", "+1 (408) 555-0147"},
           {"TELEC", "+1 (408) 555-0100"},
           {"TELEO", "+1 (408) 555-0199"},
           {"STREET", "1 Orchard Way, Building 4"},
           {"CITY", "95014 Cupertino"},
           {"WWW", "https://orchard.example"},
           {"INFO", "Met at the print fair, booth 12. Prefers matte card stock and asks for proofs by mail."}},
          {{"COMPANY", "Zürcher Papeterie AG"},
           {"TELEC", "+41 44 555 01 02"},
           {"STREET", "Bahnhofstrasse 1"},
           {"CITY", "8001 Zürich"}}}},
        {"google-contacts.vcf",
         {{{"NAME", "Maria José García"},
           {"COMPANY", "Imprenta Sol"},
           {"POSI", "Diseñadora"},
           {"EMAILO", "mj.garcia@mail.example"},
           {"TELEM", "+34 600 555 010"},
           {"STREET", "Calle Mayor 3"},
           {"CITY", "28013 Madrid"},
           {"WWW", "http://imprenta-sol.example"}}}},
        {"thunderbird-4.vcf",
         {{{"NAME", "Liu Yang"},
           {"COMPANY", "北京印务"},
           {"POSI", "经理"},
           {"EMAILC", "liu.yang@yinwu.example"},
           {"TELEC", "+86-10-5555-0100"},
           {"TELEM", "+86-138-5555-0101"},
           {"INFO3", "/home/liu/Pictures/yinwu logo.png"}}}},
        {"outlook-21.vcf",
         {{{"NAME", "Jürgen Müller"},
           {"COMPANY", "Druckerei Müller"},
           {"TELEC", "030 5550100"},
           {"EMAILO", "juergen@druckerei.example"},
           {"INFO", "Erste Zeile\r\nZweite Zeile mit Grüßen"}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const std::vector<ContactRecord> records = readVCards(kFixtures / c.file);
        // Stops before the loop could index past the end of c.expected. Being an ASSERT it also
        // ends the test, so the files after this one are not read.
        ASSERT_EQ(records.size(), c.expected.size());
        for (std::size_t i = 0; i < records.size(); ++i)
            EXPECT_EQ(filled(records[i]), c.expected[i]) << "card " << i + 1;
    }
}

TEST(VCardRead, MalformedFilesStopWithTheLine)
{
    struct Case {
        std::string bytes;
        const char *line;
    };
    const std::vector<Case> cases = {
        {test::readFileText(kFixtures / "unclosed.vcf"), "line 5"},
        {test::readFileText(kFixtures / "no-colon.vcf"), "line 4"},
        {"BEGIN:VCARD\r\nFN:A\r\nBEGIN:VCARD\r\n", "line 3"},
        {"FN:Loose\r\n", "line 1"},
        {"BEGIN:VCARD\nFN:A\nEND:VCARD\n\nEND:VCARD\n", "line 5"},
        {"BEGIN:VCARD\nNOTE:" + std::string(201, 'x') + "\nEND:VCARD\n", "line 2"},
    };
    for (const Case &c : cases) {
        try {
            (void)parseVCards(c.bytes, "cards.vcf");
            // Reached when parsing returned without an error; the loop then goes on to the next
            // case. An exception other than DatabaseError passes the handler below and fails the
            // whole test.
            ADD_FAILURE() << "no error for " << c.bytes;
        } catch (const DatabaseError &e) {
            EXPECT_NE(std::string(e.what()).find(std::string("cards.vcf, ") + c.line), std::string::npos) << e.what();
        }
    }
}

TEST(VCardWrite, BothVersionsReadBackToTheSameRecords)
{
    ContactRecord r;
    r.set("NAME", "Seán O'Brien");
    // Semicolon and comma are separators in a vCard, so this name comes back whole if the writer
    // escapes them and the reader undoes it.
    r.set("COMPANY", "O'Brien; Sons, Ltd.");
    r.set("POSI", "Director");
    r.set("TELEC", "+353 1 555 0101");
    r.set("TELEO", "+353 1 555 0199");
    r.set("TELEM", "+353 86 555 0102");
    r.set("EMAILC", "info@obrien.example");
    r.set("EMAILO", "sean@obrien.example");
    r.set("WWW", "https://obrien.example/a,b");
    r.set("STREET", "12 Quay Street");
    r.set("CITY", "Dublin");
    // The line break and the backslash (one character, though written as two here) need escaping
    // in the file, and the length forces the folding that the 75-byte check below measures.
    r.set("INFO", "Two lines\nand a backslash \\ in a note long enough to be folded across several lines of the file");
    // Greek letters take two bytes each in UTF-8, so this value is much longer in bytes than in
    // characters. A fold that lost or added a byte would show in the comparison.
    r.set("INFO1", "Κωνσταντίνος Παπαδόπουλος — Αθηναϊκή Τυπογραφία και Εκδόσεις, Οδός Ερμού");
    r.set("INFO2", "😀");
    r.set("INFO3", "/home/sean/logo files/obrien.png");
    ContactRecord companyOnly;
    companyOnly.set("COMPANY", "Acme");
    for (VCardVersion version : {VCardVersion::V3, VCardVersion::V4}) {
        const std::string text = vCardsToText({r, companyOnly}, version);
        SCOPED_TRACE(text);
        EXPECT_NE(text.find(version == VCardVersion::V4 ? "VERSION:4.0\r\n" : "VERSION:3.0\r\n"), std::string::npos);
        std::size_t start = 0;
        // Measures the bytes between one CRLF and the next, without the line break itself; start
        // moves two past end to skip that CRLF.
        for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
            EXPECT_LE(end - start, 75u);
        const std::vector<ContactRecord> back = parseVCards(text, "out.vcf");
        ASSERT_EQ(back.size(), 2u);
        EXPECT_EQ(filled(back[0]), filled(r));
        EXPECT_EQ(filled(back[1]), filled(companyOnly));
    }
    test::TempDir dir;
    test::writeFile(dir.path() / "out.vcf", vCardsToText({r}, VCardVersion::V4));
    // at(0) throws on an empty list, which fails the test instead of reading past the end.
    EXPECT_EQ(filled(readVCards(dir.path() / "out.vcf").at(0)), filled(r));
}

} // namespace
} // namespace vellora::data
