// Contact files from arbitrary bytes, as CSV and as vCards. What a CSV gives must export and
// read back to the same records; exported cards must read again.
#include "data/contacts.h"
#include "data/vcard.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace vellora::data;
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    try {
        const ContactCsv csv = parseContactCsv(bytes, "fuzz.csv");
        const std::vector<ContactRecord> records = contactsFromCsv(csv, guessContactMapping(csv.header));
        const ContactCsv again = parseContactCsv(contactsToCsv(records), "again.csv");
        if (contactsFromCsv(again, guessContactMapping(again.header)) != records)
            std::abort();
    } catch (const DatabaseError &) {
    }
    try {
        const std::vector<ContactRecord> cards = parseVCards(bytes, "fuzz.vcf");
        for (VCardVersion version : {VCardVersion::V3, VCardVersion::V4})
            (void)parseVCards(vCardsToText(cards, version), "again.vcf");
    } catch (const DatabaseError &) {
    }
    return 0;
}
