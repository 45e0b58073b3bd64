/*
 * Builds the text of a two-dimensional or contact code from a record's fields. All fields are read
 * and trimmed once into a Record, and the chosen mode then formats that record without going back
 * to the lookup. A missing field and a blank one both end up as an empty string, so the formatters
 * test for emptiness alone. The vCard and MECARD forms have separate escaping rules, and the web,
 * mail and telephone forms give an empty text when their fields hold nothing to use.
 */
#include "print/code_content.h"

#include "shapes/code/code_shape.h"

#include <algorithm>
#include <cctype>

namespace vellora::print {

namespace {

std::string field(const FieldLookup &lookup, std::string_view name)
{
    std::optional<std::string> v = lookup(name);
    if (!v)
        return {};
    // Surrounding blanks are never part of a name or a number.
    const auto first = v->find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = v->find_last_not_of(" \t\r\n");
    return v->substr(first, last - first + 1);
}

// vCard text values: backslash, comma, semicolon and line breaks escaped.
std::string vcardEscape(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '\\' || c == ',' || c == ';')
            out += '\\', out += c;
        else if (c == '\r') {
            // A CRLF pair counts as one break, so the line feed is skipped and a single \n escape
            // is written.
            if (i + 1 < s.size() && s[i + 1] == '\n')
                ++i;
            out += "\\n";
        } else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

// MECARD values: backslash, semicolon, comma, colon and double quote escaped; breaks as spaces.
std::string mecardEscape(std::string_view s)
{
    std::string out;
    for (char c : s) {
        if (c == '\\' || c == ';' || c == ',' || c == ':' || c == '"')
            out += '\\', out += c;
        else if (c == '\r' || c == '\n')
            out += ' ';
        else
            out += c;
    }
    return out;
}

// The family name is the last word of the full name, the rest the given names.
std::pair<std::string, std::string> splitName(const std::string &full)
{
    // The name arrives trimmed, so the last space always has a word after it. "Anna Maria Smith"
    // gives the family name "Smith" and the given names "Anna Maria"; a single word becomes the
    // family name with no given name.
    const auto space = full.find_last_of(' ');
    if (space == std::string::npos)
        return {full, {}};
    std::string given = full.substr(0, space);
    while (!given.empty() && given.back() == ' ')
        given.pop_back();
    return {full.substr(space + 1), given};
}

// A telephone number as a tel: URI wants: digits, with a leading + kept.
std::string dialable(std::string_view number)
{
    std::string out;
    for (char c : number) {
        if (c >= '0' && c <= '9')
            out += c;
        else if (c == '+' && out.empty())
            out += c;
    }
    return out;
}

// Looks for a colon with nothing but scheme characters before it. "mailto:a" passes, while in
// "site/a:b" the slash comes before the colon, so the text has no scheme.
bool hasScheme(std::string_view url)
{
    const auto colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return false;
    return std::all_of(url.begin(), url.begin() + std::ptrdiff_t(colon), [](char c) {
        // The cast is needed because isalnum is undefined for negative char values, which UTF-8
        // bytes can be.
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    });
}

struct Record {
    std::string name, position, company, companyPhone, phone1, phone2, email, companyEmail, web, street, city;

    explicit Record(const FieldLookup &lookup)
        : name(field(lookup, "NAME")), position(field(lookup, "POSI")), company(field(lookup, "COMPANY")),
          companyPhone(field(lookup, "TELEC")), phone1(field(lookup, "TELEO")), phone2(field(lookup, "TELEM")),
          email(field(lookup, "EMAILO")), companyEmail(field(lookup, "EMAILC")), web(field(lookup, "WWW")),
          street(field(lookup, "STREET")), city(field(lookup, "CITY"))
    {
    }
    const std::string &firstEmail() const { return email.empty() ? companyEmail : email; }
    // The person's own numbers come first and the company's is the last resort.
    const std::string &firstPhone() const { return !phone1.empty() ? phone1 : !phone2.empty() ? phone2 : companyPhone; }
    std::string webAddress() const { return web.empty() || hasScheme(web) ? web : "https://" + web; }
};

std::string vcard(const Record &r)
{
    std::string out = "BEGIN:VCARD\r\nVERSION:3.0\r\n";
    // Expects a value that is already escaped, unlike item in mecard, which escapes for itself.
    auto line = [&](std::string_view key, const std::string &value) {
        if (!value.empty())
            out.append(key).append(":").append(value).append("\r\n");
    };
    const auto [family, given] = splitName(r.name);
    // N and FN are written even when empty, because vCard 3.0 requires both. N has five parts
    // split by bare semicolons, so each part is escaped on its own: "Anna Smith" gives
    // "N:Smith;Anna;;;".
    out += "N:" + vcardEscape(family) + ";" + vcardEscape(given) + ";;;\r\n";
    out += "FN:" + vcardEscape(r.name.empty() ? r.company : r.name) + "\r\n";
    line("ORG", vcardEscape(r.company));
    line("TITLE", vcardEscape(r.position));
    line("TEL;TYPE=WORK,VOICE", vcardEscape(r.phone1));
    line("TEL;TYPE=CELL", vcardEscape(r.phone2));
    line("TEL;TYPE=WORK,FAX", vcardEscape(r.companyPhone));
    line("EMAIL;TYPE=INTERNET,PREF", vcardEscape(r.email));
    line("EMAIL;TYPE=INTERNET", vcardEscape(r.companyEmail));
    line("URL", vcardEscape(r.webAddress()));
    // ADR has seven parts. Street and city are the third and fourth, and the others stay empty but
    // keep their semicolons.
    if (!r.street.empty() || !r.city.empty())
        out += "ADR;TYPE=WORK:;;" + vcardEscape(r.street) + ";" + vcardEscape(r.city) + ";;;\r\n";
    out += "END:VCARD\r\n";
    return out;
}

std::string mecard(const Record &r)
{
    std::string out = "MECARD:";
    auto item = [&](std::string_view key, const std::string &value) {
        if (!value.empty())
            out.append(key).append(":").append(mecardEscape(value)).append(";");
    };
    const auto [family, given] = splitName(r.name);
    // Written without item, which would escape the comma that separates family and given name.
    if (!r.name.empty())
        out += "N:" + mecardEscape(family) + (given.empty() ? "" : "," + mecardEscape(given)) + ";";
    item("ORG", r.company);
    item("TEL", r.phone1);
    item("TEL", r.phone2);
    item("TEL", r.companyPhone);
    item("EMAIL", r.firstEmail());
    item("URL", r.webAddress());
    // Street and city form one value here, so the comma that joins them is escaped by item.
    std::string address = r.street;
    if (!r.city.empty())
        address += (address.empty() ? "" : ", ") + r.city;
    item("ADR", address);
    // Each entry has closed itself with a semicolon; this further one ends the whole record.
    out += ";";
    return out;
}

} // namespace

std::string buildCodeContent(CodeContentMode mode, const FieldLookup &lookup)
{
    const Record r(lookup);
    switch (mode) {
    case CodeContentMode::VCard:
        return vcard(r);
    case CodeContentMode::MeCard:
        return mecard(r);
    case CodeContentMode::WebAddress:
        return r.webAddress();
    case CodeContentMode::Email:
        // The prefix is added only to a real address, so callers can take an empty result as
        // nothing to encode.
        return r.firstEmail().empty() ? std::string() : "mailto:" + r.firstEmail();
    case CodeContentMode::Telephone: {
        const std::string number = dialable(r.firstPhone());
        return number.empty() ? std::string() : "tel:" + number;
    }
    case CodeContentMode::FreeText:
        break;
    }
    return {};
}

} // namespace vellora::print
