#pragma once

#include "data/contacts.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vellora::data {

// vCard files (RFC 2426 for 3.0, RFC 6350 for 4.0; the 2.1 form older phones and mail
// programs write is read too), one contact per card. The usual properties meet the contact
// fields:
//   FN (or N)          NAME           ORG (first part)   COMPANY
//   TITLE (or ROLE)    POSI           NOTE               INFO
//   URL                WWW            ADR (work first)   STREET, CITY (postal code and locality)
//   TEL work or fax    TELEC          TEL cell           TELEM        other TEL   TELEO
//   EMAIL work         EMAILC         other EMAIL        EMAILO
//   LOGO as a file: URI INFO3         X-VELLORA-INFO1/2  INFO1, INFO2
enum class VCardVersion { V3, V4 };

// Every card of the text. A card left open, a property line without a colon, END without
// BEGIN or a card inside a card is a DatabaseError naming the source and the line.
[[nodiscard]] std::vector<ContactRecord> parseVCards(std::string_view bytes, const std::string &sourceName);
[[nodiscard]] std::vector<ContactRecord> readVCards(const std::filesystem::path &path);

// The records as cards of that version, CR LF line ends, lines folded at 75 octets.
[[nodiscard]] std::string vCardsToText(const std::vector<ContactRecord> &records, VCardVersion version);

} // namespace vellora::data
