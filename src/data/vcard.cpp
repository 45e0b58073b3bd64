/*
 * Converts between vCard text and contact records. Reading decodes the bytes to UTF-8, numbers the
 * physical lines, joins folded ones, parses each logical line into a property and hands it to a
 * builder that lives from BEGIN:VCARD to END:VCARD. The builder chooses the record's fields only
 * at the end, because the choices depend on properties that may come in any order. A structural
 * error or an overlong value throws DatabaseError with source and line, so no records are returned
 * from that input. Writing picks types that the reader maps back to the same fields.
 */
#include "data/vcard.h"

#include "base/cp1252.h"

#include <algorithm>
#include <cctype>

namespace vellora::data {

namespace {

// 256 shifted left by 20 bits is 268,435,456 bytes.
constexpr std::uint64_t kMaxVCardFileBytes = std::uint64_t(256) << 20;
// Counted in bytes, without the line break.
constexpr std::size_t kFoldOctets = 75;

std::string upper(std::string_view s)
{
    std::string out(s);
    // The cast matters: toupper is undefined for negative values, which bytes above 0x7F would be
    // where char is signed.
    for (char &c : out)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string lower(std::string_view s)
{
    std::string out(s);
    for (char &c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return std::string(s);
}

// One logical line taken apart. The value stays escaped because only then can splitRaw tell a
// separator from an escaped one. An empty name marks a property that was never seen, as
// CardBuilder does with N.
struct Property {
    std::size_t line = 0;
    std::string name;               // upper case, group removed
    std::vector<std::string> types; // lower case: TYPE values and 2.1's bare parameters
    std::string encoding;           // upper case
    std::string charset;            // upper case
    std::string valueType;          // lower case (VALUE=)
    std::string value;              // raw, still escaped
};

[[noreturn]] void malformed(const std::string &source, std::size_t line, const std::string &what)
{
    throw DatabaseError(source + ", line " + std::to_string(line) + ": " + what);
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

std::string decodeQuotedPrintable(std::string_view s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Both digits must be there and valid, otherwise the "=" is copied as plain text. "=C3=A9"
        // gives the two bytes of "é"; turning bytes into text is left to rawValue.
        if (s[i] == '=' && i + 2 < s.size() && hexDigit(s[i + 1]) >= 0 && hexDigit(s[i + 2]) >= 0) {
            out.push_back(char(hexDigit(s[i + 1]) * 16 + hexDigit(s[i + 2])));
            i += 2;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

// Splits a raw value on the separator where it is not escaped.
std::vector<std::string> splitRaw(std::string_view s, char separator)
{
    // Starts with one empty part, so callers can use front() even for an empty value.
    std::vector<std::string> parts(1);
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            // The backslash is kept with its character so that each part can still go through
            // unescape: "a\;b;c" splits into "a\;b" and "c".
            parts.back().push_back(s[i]);
            parts.back().push_back(s[++i]);
        } else if (s[i] == separator) {
            parts.emplace_back();
        } else {
            parts.back().push_back(s[i]);
        }
    }
    return parts;
}

// Must run after splitRaw, since it removes the marks that protect separators. An escaped n or N
// becomes a line break, another escaped character stands for itself, and a lone backslash at the
// end is kept.
std::string unescape(std::string_view s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            const char c = s[++i];
            out.push_back(c == 'n' || c == 'N' ? '\n' : c);
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

// The value's text. The file as a whole is UTF-8 by now; only quoted-printable bytes (2.1)
// still carry the charset their parameter names.
std::string rawValue(const Property &p)
{
    if (p.encoding != "QUOTED-PRINTABLE")
        return p.value;
    const std::string bytes = decodeQuotedPrintable(p.value);
    // A named charset other than UTF-8 or US-ASCII is read as Windows-1252. With no charset named,
    // decodeText works from the bytes.
    if (!p.charset.empty() && p.charset != "UTF-8" && p.charset != "UTF8" && p.charset != "US-ASCII")
        return cp1252ToUtf8(bytes);
    return decodeText(bytes).text;
}

// For example "item1.TEL;TYPE=WORK:123" gives the name TEL, the types {work} and the value 123.
// Only a missing colon or an empty name is an error; parameters with unknown keys are ignored.
Property parseLine(std::string_view line, std::size_t lineNo, const std::string &source)
{
    // The name and its parameters end at the first colon outside a quoted parameter value.
    std::size_t colon = std::string_view::npos;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ':' && !quoted) {
            colon = i;
            break;
        }
    }
    if (colon == std::string_view::npos)
        malformed(source, lineNo, "a property line without a colon");
    Property p;
    p.line = lineNo;
    p.value = std::string(line.substr(colon + 1));
    std::vector<std::string> parts;
    {
        std::string part;
        bool q = false;
        for (char c : line.substr(0, colon)) {
            // The quotes stay in the part for now; they only stop a ";" inside them from ending
            // it.
            if (c == '"')
                q = !q;
            if (c == ';' && !q) {
                parts.push_back(part);
                part.clear();
            } else {
                part.push_back(c);
            }
        }
        parts.push_back(part);
    }
    std::string name = upper(trim(parts.front()));
    // Drops a group prefix such as "item1.", which ties properties together but has no place in a
    // record.
    if (const auto dot = name.rfind('.'); dot != std::string::npos)
        name = name.substr(dot + 1);
    if (name.empty())
        malformed(source, lineNo, "a property without a name");
    p.name = name;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const std::string &param = parts[i];
        const auto eq = param.find('=');
        // Version 2.1 allows parameters without a key: "TEL;CELL:" must give the type cell, and a
        // bare encoding name must not end up among the types.
        if (eq == std::string::npos) {
            const std::string bare = upper(trim(param));
            if (bare == "QUOTED-PRINTABLE" || bare == "BASE64" || bare == "8BIT")
                p.encoding = bare;
            else
                p.types.push_back(lower(bare));
            continue;
        }
        const std::string key = upper(trim(param.substr(0, eq)));
        std::string value = param.substr(eq + 1);
        // Quotes go before the split at commas, so TYPE="work,voice" gives two types just as the
        // unquoted form does.
        value.erase(std::remove(value.begin(), value.end(), '"'), value.end());
        if (key == "TYPE") {
            for (const std::string &t : splitRaw(value, ','))
                p.types.push_back(lower(trim(t)));
        } else if (key == "ENCODING") {
            p.encoding = upper(trim(value));
        } else if (key == "CHARSET") {
            p.charset = upper(trim(value));
        } else if (key == "VALUE") {
            p.valueType = lower(trim(value));
        }
    }
    return p;
}

// The types are stored in lower case, so the argument must be in lower case too.
bool hasType(const Property &p, std::string_view type)
{
    return std::find(p.types.begin(), p.types.end(), type) != p.types.end();
}

std::string percentDecode(std::string_view s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // The same scheme as quoted-printable with "%" as the mark: "a%20b" becomes "a b", and an
        // incomplete sequence is copied.
        if (s[i] == '%' && i + 2 < s.size() && hexDigit(s[i + 1]) >= 0 && hexDigit(s[i + 2]) >= 0) {
            out.push_back(char(hexDigit(s[i + 1]) * 16 + hexDigit(s[i + 2])));
            i += 2;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

// Lines of a street address on one line.
std::string joinLines(std::string_view s)
{
    std::string out;
    for (const char c : s) {
        // Carriage returns are dropped, so a CR LF pair gives one ", ".
        if (c == '\n')
            out += ", ";
        else if (c != '\r')
            out.push_back(c);
    }
    return out;
}

std::size_t utf8Length(std::string_view s)
{
    std::size_t n = 0;
    for (char c : s)
        n += (std::uint8_t(c) & 0xC0) != 0x80;
    return n;
}

// Gathers one card's properties into a record.
class CardBuilder {
public:
    explicit CardBuilder(const std::string &source) : m_source(source) {}

    // Single values are taken at once, while phones, e-mails, addresses and logos are collected
    // for finish. A repeated FN or N replaces the earlier one; the properties passed to take keep
    // the first text that is not empty. Names not listed here are ignored.
    void add(const Property &p)
    {
        const std::string &n = p.name;
        if (n == "FN")
            m_fn = {p.line, unescape(rawValue(p))};
        else if (n == "N")
            m_n = p;
        else if (n == "ORG")
            take(m_org, p, unescape(splitRaw(rawValue(p), ';').front()));
        else if (n == "TITLE")
            take(m_title, p, unescape(rawValue(p)));
        else if (n == "ROLE")
            take(m_role, p, unescape(rawValue(p)));
        else if (n == "NOTE")
            take(m_note, p, unescape(rawValue(p)));
        else if (n == "URL")
            take(m_url, p, unescape(rawValue(p)));
        else if (n == "TEL")
            m_tels.push_back(p);
        else if (n == "EMAIL")
            m_emails.push_back(p);
        else if (n == "ADR")
            m_adrs.push_back(p);
        else if (n == "LOGO")
            m_logos.push_back(p);
        else if (n == "X-VELLORA-INFO1")
            take(m_info1, p, unescape(rawValue(p)));
        else if (n == "X-VELLORA-INFO2")
            take(m_info2, p, unescape(rawValue(p)));
    }

    // Call once, after the last add: it moves the record out of the builder.
    ContactRecord finish()
    {
        std::string name = m_fn.second;
        std::size_t nameLine = m_fn.first;
        if (!m_n.name.empty()) {
            // family;given;additional;prefix;suffix
            std::vector<std::string> parts = splitRaw(rawValue(m_n), ';');
            // Writers may leave out trailing parts; the resize makes all five indexes below valid.
            parts.resize(5);
            std::string built;
            // Puts the parts in spoken order: prefix, given, additional, family, suffix.
            // "Roe;Ann;;Dr.;" becomes "Dr. Ann Roe", with no double space for the empty part.
            for (int i : {3, 1, 2, 0, 4}) {
                const std::string part = trim(unescape(parts[std::size_t(i)]));
                if (!part.empty())
                    built += (built.empty() ? "" : " ") + part;
            }
            // FN wins when it has text. The built name replaces it when FN is empty, or when FN
            // only repeats the company and N is empty, which leaves the record without a name.
            if (name.empty() || (name == m_org.second && built.empty())) {
                name = built;
                nameLine = m_n.line;
            }
        } else if (name == m_org.second) {
            // A card of a company alone shows the company as its formatted name.
            name.clear();
        }
        set("NAME", name, nameLine);
        set("COMPANY", m_org.second, m_org.first);
        set("POSI", m_title.second.empty() ? m_role.second : m_title.second,
            m_title.second.empty() ? m_role.first : m_title.first);
        set("INFO", m_note.second, m_note.first);
        set("WWW", m_url.second, m_url.first);
        set("INFO1", m_info1.second, m_info1.first);
        set("INFO2", m_info2.second, m_info2.first);

        // The type sets the order of fields to try. Of two work numbers the first goes to TELEC
        // and the second to TELEO, if that is still empty. The cell test comes first, so a number
        // marked both work and cell goes to TELEM.
        for (const Property &p : m_tels) {
            std::string v = unescape(rawValue(p));
            if (v.starts_with("tel:"))
                v = v.substr(4);
            if (hasType(p, "cell"))
                place(v, p.line, {"TELEM", "TELEO"});
            else if (hasType(p, "work") || hasType(p, "fax"))
                place(v, p.line, {"TELEC", "TELEO", "TELEM"});
            else
                place(v, p.line, {"TELEO", "TELEM"});
        }
        for (const Property &p : m_emails) {
            std::string v = unescape(rawValue(p));
            if (v.starts_with("mailto:"))
                v = v.substr(7);
            if (hasType(p, "work"))
                place(v, p.line, {"EMAILC", "EMAILO"});
            else
                place(v, p.line, {"EMAILO", "EMAILC"});
        }
        // Picks the first address marked as work, or the first address of all when none is. The
        // pointer refers into m_adrs, which does not change here.
        const Property *adr = nullptr;
        for (const Property &p : m_adrs)
            if (!adr || (hasType(p, "work") && !hasType(*adr, "work")))
                adr = &p;
        if (adr) {
            // post office box;extended;street;locality;region;postal code;country
            std::vector<std::string> parts = splitRaw(rawValue(*adr), ';');
            // Guards the fixed indexes below against a short ADR value.
            parts.resize(7);
            std::string street = unescape(parts[2]);
            // Has to follow unescape, which is what produces the line breaks.
            street = joinLines(street);
            const std::string code = trim(unescape(parts[5]));
            const std::string locality = trim(unescape(parts[3]));
            set("STREET", trim(street), adr->line);
            set("CITY", code.empty() ? locality : locality.empty() ? code : code + " " + locality, adr->line);
        }
        for (const Property &p : m_logos) {
            const std::string v = unescape(rawValue(p));
            // A logo with an encoding carries its image in the card rather than a path, so it is
            // passed over.
            if (p.encoding.empty() && v.starts_with("file://")) {
                std::string path = percentDecode(v.substr(7));
                // file://host/path: only the local host's files are ours to open.
                if (path.starts_with("localhost/"))
                    path = path.substr(9);
                // A path that still starts with a host name fails this test, and the next logo is
                // tried.
                if (path.starts_with("/")) {
                    set("INFO3", path, p.line);
                    break;
                }
            }
        }
        return std::move(m_record);
    }

private:
    // An empty value does not fill the slot, so a later property of the same name still can.
    static void take(std::pair<std::size_t, std::string> &slot, const Property &p, std::string value)
    {
        if (slot.second.empty())
            slot = {p.line, std::move(value)};
    }

    void set(std::string_view field, const std::string &value, std::size_t line)
    {
        // The limit counts code points, not bytes. Overlong text is refused with the line of its
        // property instead of being cut.
        if (utf8Length(value) > std::size_t(kContactFieldSize))
            malformed(m_source, line,
                      "the value for " + std::string(field) + " is longer than " + std::to_string(kContactFieldSize) +
                          " characters");
        m_record.set(field, value);
    }

    void place(const std::string &value, std::size_t line, std::initializer_list<const char *> fields)
    {
        if (value.empty())
            return;
        // Depends on the order of calls, as a field filled by an earlier value is skipped. When
        // all the listed fields are taken, the value is left out of the record.
        for (const char *f : fields)
            if (m_record.get(f).empty()) {
                set(f, value, line);
                return;
            }
    }

    // Held by reference, so the string must outlive the builder; parseVCards passes its own
    // parameter.
    const std::string &m_source;
    ContactRecord m_record;
    // Each pair holds the line number for error messages and the unescaped text.
    std::pair<std::size_t, std::string> m_fn, m_org, m_title, m_role, m_note, m_url, m_info1, m_info2;
    Property m_n;
    std::vector<Property> m_tels, m_emails, m_adrs, m_logos;
};

// ---- writing --------------------------------------------------------------------------------

std::string escape(std::string_view s)
{
    std::string out;
    for (char c : s) {
        if (c == '\\' || c == ',' || c == ';')
            out.push_back('\\');
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        if (c == '\r')
            continue;
        out.push_back(c);
    }
    return out;
}

void appendFolded(std::string &out, std::string_view line)
{
    std::size_t room = kFoldOctets;
    // While this holds, line[cut] below is a valid index, the first byte of the next piece.
    while (line.size() > room) {
        std::size_t cut = room;
        // Never inside a UTF-8 sequence.
        while (cut > 1 && (std::uint8_t(line[cut]) & 0xC0) == 0x80)
            --cut;
        // The test for cut > 1 above means at least one byte is taken each time, so the loop ends
        // even on a run of continuation bytes.
        out.append(line.substr(0, cut));
        out.append("\r\n ");
        line.remove_prefix(cut);
        // Later pieces begin with the blank just written, which counts towards the limit: 75 bytes
        // first, then 74 plus the blank.
        room = kFoldOctets - 1;
    }
    out.append(line);
    out.append("\r\n");
}

std::string fileUri(const std::string &path)
{
    static const char *hex = "0123456789ABCDEF";
    std::string out = "file://";
    for (char c : path) {
        // The unsigned byte keeps the table index within 0 to 15. Paths are encoded byte by byte,
        // so "é" in UTF-8 becomes %C3%A9.
        const auto b = std::uint8_t(c);
        if (std::isalnum(b) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~')
            out.push_back(c);
        else {
            out.push_back('%');
            out.push_back(hex[b >> 4]);
            out.push_back(hex[b & 15]);
        }
    }
    return out;
}

} // namespace

std::vector<ContactRecord> parseVCards(std::string_view bytes, const std::string &source)
{
    // The lines below are views into this text, so it has to stay alive and unchanged until the
    // parsing ends.
    const DecodedText decoded = decodeText(bytes);
    const std::string &text = decoded.text;
    // Physical lines with their numbers.
    std::vector<std::pair<std::size_t, std::string_view>> lines;
    {
        std::size_t i = 0, number = 1;
        while (i < text.size()) {
            std::size_t end = text.find_first_of("\r\n", i);
            if (end == std::string::npos)
                end = text.size();
            lines.emplace_back(number++, std::string_view(text).substr(i, end - i));
            i = end;
            // CR LF is taken as one break, and a CR or LF alone also ends a line. Empty lines are
            // numbered too, which keeps error messages in step with the input.
            if (i < text.size() && text[i] == '\r')
                ++i;
            if (i < text.size() && text[i] == '\n')
                ++i;
        }
    }
    std::vector<ContactRecord> records;
    std::optional<CardBuilder> card;
    std::size_t cardLine = 0;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const std::size_t lineNo = lines[k].first;
        // The number is that of the first physical line, so an error in a folded property points
        // to its start.
        std::string logical(lines[k].second);
        // Unfolding: a line that starts with a blank goes on the line before it.
        while (k + 1 < lines.size() && !lines[k + 1].second.empty() &&
               (lines[k + 1].second[0] == ' ' || lines[k + 1].second[0] == '\t')) {
            // Only the one blank that marks the fold is removed; further blanks belong to the
            // value.
            logical.append(lines[k + 1].second.substr(1));
            ++k;
        }
        if (trim(logical).empty())
            continue;
        // 2.1's quoted-printable values go on after a line that ends in "=".
        if (upper(logical.substr(0, logical.find(':'))).find("QUOTED-PRINTABLE") != std::string::npos)
            while (!logical.empty() && logical.back() == '=' && k + 1 < lines.size()) {
                // The "=" goes before the next line is added, otherwise it could form a false hex
                // sequence with the text that follows. The check above looks only before the first
                // colon, so a value that mentions the encoding does not trigger this.
                logical.pop_back();
                logical.append(lines[++k].second);
            }
        const Property p = parseLine(logical, lineNo, source);
        if (p.name == "BEGIN" && upper(trim(p.value)) == "VCARD") {
            if (card)
                malformed(source, lineNo, "a card begins inside the card of line " + std::to_string(cardLine));
            card.emplace(source);
            cardLine = lineNo;
        } else if (p.name == "END" && upper(trim(p.value)) == "VCARD") {
            if (!card)
                malformed(source, lineNo, "END:VCARD without BEGIN:VCARD");
            ContactRecord r = card->finish();
            // Ends the builder's life so that the next BEGIN is accepted and starts with nothing
            // left over.
            card.reset();
            if (!r.isBlank())
                records.push_back(std::move(r));
        } else if (!card) {
            malformed(source, lineNo, "text outside a card");
        } else {
            card->add(p);
        }
    }
    // Reports the line of the opening BEGIN, since the end of the input would not show which card
    // is open.
    if (card)
        malformed(source, cardLine, "the card is not closed with END:VCARD");
    return records;
}

std::vector<ContactRecord> readVCards(const std::filesystem::path &path)
{
    // Only the file name, without its folders, appears in error messages.
    return parseVCards(readTextFileBytes(path, kMaxVCardFileBytes), path.filename().string());
}

std::string vCardsToText(const std::vector<ContactRecord> &records, VCardVersion version)
{
    const bool v4 = version == VCardVersion::V4;
    std::string out;
    // Each output line goes through here, so folding and the CR LF ending apply to all of them.
    const auto put = [&out](const std::string &line) { appendFolded(out, line); };
    for (const ContactRecord &r : records) {
        put("BEGIN:VCARD");
        put(v4 ? "VERSION:4.0" : "VERSION:3.0");
        const std::string &name = r.get("NAME");
        std::string given, family;
        // The last word is taken as the family name: "Ann Mary Roe" gives "Ann Mary" and "Roe". A
        // single word is all family name. Reading joins given and family again in the same order.
        if (const auto space = name.rfind(' '); space != std::string::npos) {
            given = name.substr(0, space);
            family = name.substr(space + 1);
        } else {
            family = name;
        }
        // FN may not be missing, so a record without a name shows its company. On reading, finish
        // sees that FN equals ORG and leaves NAME empty again.
        put("FN:" + escape(name.empty() ? r.get("COMPANY") : name));
        // Version 3.0 requires N even when it is empty, and then it reads "N:;;;;"; version 4.0
        // can do without it.
        if (!name.empty() || !v4)
            put("N:" + escape(family) + ";" + escape(given) + ";;;");
        const auto text = [&](const char *property, const char *field) {
            if (!r.get(field).empty())
                put(std::string(property) + ":" + escape(r.get(field)));
        };
        text("ORG", "COMPANY");
        text("TITLE", "POSI");
        // Each phone field gets the type whose first choice in finish is that same field, so the
        // three numbers return to their places even if one is empty.
        text(v4 ? "TEL;TYPE=work,voice" : "TEL;TYPE=WORK,VOICE", "TELEC");
        text(v4 ? "TEL;TYPE=home,voice" : "TEL;TYPE=HOME,VOICE", "TELEO");
        text(v4 ? "TEL;TYPE=cell" : "TEL;TYPE=CELL", "TELEM");
        text(v4 ? "EMAIL;TYPE=work" : "EMAIL;TYPE=INTERNET,WORK", "EMAILC");
        text(v4 ? "EMAIL;TYPE=home" : "EMAIL;TYPE=INTERNET,HOME", "EMAILO");
        if (!r.get("WWW").empty())
            put("URL:" + r.get("WWW"));
        // CITY goes whole into the locality part, with the postal code left empty. A city such as
        // "1010 Wien" is therefore read back unchanged.
        if (!r.get("STREET").empty() || !r.get("CITY").empty())
            put(std::string(v4 ? "ADR;TYPE=work" : "ADR;TYPE=WORK") + ":;;" + escape(r.get("STREET")) + ";" +
                escape(r.get("CITY")) + ";;;");
        text("NOTE", "INFO");
        text("X-VELLORA-INFO1", "INFO1");
        text("X-VELLORA-INFO2", "INFO2");
        // Only a whole path makes a file address another program can follow.
        if (r.get("INFO3").starts_with("/"))
            put(std::string(v4 ? "LOGO:" : "LOGO;VALUE=uri:") + fileUri(r.get("INFO3")));
        put("END:VCARD");
    }
    return out;
}

} // namespace vellora::data
