/*
 * Checks the text a code carries in each content mode, first by calling buildCodeContent directly
 * and then by filling a document page. Both tests read contact fields through the lookup that
 * lookupOf makes from a map, in which a missing key and an empty value remain different answers.
 * The page test takes its expected text from buildCodeContent, so the exact strings are pinned in
 * the first test alone.
 */
#include "print/code_content.h"

#include "model/document.h"
#include "model/page.h"
#include "shapes/code/code_shape.h"

#include <gtest/gtest.h>

#include <map>

namespace vellora::print {
namespace {

// The lambda copies the map, so a lookup made from a temporary, as in lookupOf({}), stays usable
// after that temporary is gone.
FieldLookup lookupOf(const std::map<std::string, std::string> &record)
{
    return [record](std::string_view field) -> std::optional<std::string> {
        auto it = record.find(std::string(field));
        if (it == record.end())
            return std::nullopt;
        return it->second;
    };
}

// COMPANY holds separators that must be escaped, EMAILO has spaces to trim, and TELEC is present
// but empty, so it must produce no TEL line.
const std::map<std::string, std::string> kRecord = {
    {"NAME", "Anna Maria Petrova"},
    {"POSI", "Head of Design"},
    {"COMPANY", "Kowalski, Nowak; Partners"},
    {"TELEO", "+48 (22) 555-0101"},
    {"TELEM", "600 100 200"},
    {"TELEC", ""},
    {"EMAILO", " anna@example.org "},
    {"EMAILC", "office@example.org"},
    {"WWW", "example.org"},
    {"STREET", "Długa 5"},
    {"CITY", "Warszawa"},
};

TEST(CodeContent, BuildsEachRecordModeFromTheContactFields)
{
    const FieldLookup lookup = lookupOf(kRecord);
    EXPECT_EQ(buildCodeContent(CodeContentMode::VCard, lookup),
              "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Petrova;Anna Maria;;;\r\nFN:Anna Maria Petrova\r\n"
              "ORG:Kowalski\\, Nowak\\; Partners\r\nTITLE:Head of Design\r\n"
              "TEL;TYPE=WORK,VOICE:+48 (22) 555-0101\r\nTEL;TYPE=CELL:600 100 200\r\n"
              "EMAIL;TYPE=INTERNET,PREF:anna@example.org\r\nEMAIL;TYPE=INTERNET:office@example.org\r\n"
              "URL:https://example.org\r\nADR;TYPE=WORK:;;Długa 5;Warszawa;;;\r\nEND:VCARD\r\n");
    // Here the colon of the URL is escaped as well, and so is the comma joining street and city,
    // while the comma between family and given names stays a bare separator.
    EXPECT_EQ(buildCodeContent(CodeContentMode::MeCard, lookup),
              "MECARD:N:Petrova,Anna Maria;ORG:Kowalski\\, Nowak\\; Partners;TEL:+48 (22) 555-0101;"
              "TEL:600 100 200;EMAIL:anna@example.org;URL:https\\://example.org;ADR:Długa 5\\, Warszawa;;");
    EXPECT_EQ(buildCodeContent(CodeContentMode::WebAddress, lookup), "https://example.org");
    EXPECT_EQ(buildCodeContent(CodeContentMode::Email, lookup), "mailto:anna@example.org");
    // Spaces, brackets and the hyphen are dropped but the leading plus is kept.
    EXPECT_EQ(buildCodeContent(CodeContentMode::Telephone, lookup), "tel:+48225550101");
    EXPECT_EQ(buildCodeContent(CodeContentMode::FreeText, lookup), "");

    // Fallbacks and what an empty record gives.
    const FieldLookup sparse = lookupOf({{"WWW", "http://a.example"}, {"EMAILC", "c@example.org"}, {"TELEC", "12"}});
    // An address that already has a scheme gets no second one.
    EXPECT_EQ(buildCodeContent(CodeContentMode::WebAddress, sparse), "http://a.example");
    EXPECT_EQ(buildCodeContent(CodeContentMode::Email, sparse), "mailto:c@example.org");
    EXPECT_EQ(buildCodeContent(CodeContentMode::Telephone, sparse), "tel:12");
    EXPECT_EQ(buildCodeContent(CodeContentMode::Email, lookupOf({})), "");
}

TEST(CodeContent, CodesInRecordModesFollowTheRecord)
{
    Document doc;
    auto vcard = std::make_unique<CodeShape>();
    vcard->setContentMode(CodeContentMode::VCard);
    CodeShape *follows = vcard.get();
    doc.addShape(std::move(vcard));
    auto free = std::make_unique<CodeShape>();
    free->setContent("typed by hand");
    CodeShape *stays = free.get();
    doc.addShape(std::move(free));

    const auto filled = fillLinkedShapes(*doc.currentPage(), lookupOf(kRecord));
    ASSERT_EQ(filled.size(), 1u);
    EXPECT_EQ(filled[0].shape, follows);
    // The content is built from several fields, so no single contact field is reported.
    EXPECT_EQ(filled[0].field, nullptr);
    EXPECT_EQ(follows->content(), buildCodeContent(CodeContentMode::VCard, lookupOf(kRecord)));
    EXPECT_EQ(stays->content(), "typed by hand");
}

} // namespace
} // namespace vellora::print
