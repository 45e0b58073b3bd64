/*
 * Keeps a card template as a live preview, takes in a paper size, typed contact data and a
 * typeface, and builds the finished card from them. The setters store a choice in a member and
 * apply it to the preview at once, while buildCard() reads the template file again and replays the
 * stored choices on the fresh document. loadTemplate() has to come before buildCard(), which
 * throws without a path, and it replaces the paper, data and typeface chosen earlier. The step
 * counter and its caption do not depend on the documents.
 */
#include "config/card_creator.h"

#include "base/error.h"
#include "base/utf16.h"
#include "model/document.h"
#include "model/page.h"
#include "model/xml.h"
#include "print/linked_fields.h"
#include "shapes/text/polygon_text.h"

#include <algorithm>

namespace vellora {

namespace {

// Every text of both sides that the creator's typeface and data reach.
template <class F>
void forEachText(const Document &doc, F &&f)
{
    for (int p = 0; p < doc.pageCount(); ++p) {
        Page *page = doc.page(p);
        if (!page)
            continue;
        page->ensureLoaded();
        for (int i = 0; i < page->childCount(); ++i)
            if (auto *text = dynamic_cast<PolygonText *>(page->child(i)))
                f(*text);
    }
}

} // namespace

// ---- wizard steps -----------------------------------------------------------------------

WizardSteps::WizardSteps(int pageCount, int first, int last)
    : m_first(std::max(first, 0)), m_last(last < 0 ? pageCount - 1 : std::min(last, pageCount - 1)),
      m_current(m_first)
{
}

bool WizardSteps::next(bool allowed)
{
    if (!allowed || m_current >= m_last)
        return false;
    ++m_current;
    return true;
}

bool WizardSteps::prior(bool allowed)
{
    if (!allowed || m_current <= m_first)
        return false;
    --m_current;
    return true;
}

std::string stepCaption(std::string_view format, int current, int count)
{
    // Only the two numbers are put in: a "%" anything else in a language's text stays as
    // it is, so a translation cannot make the formatting read past its arguments.
    std::string out;
    const int numbers[2] = {current, count};
    int used = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        // With 2 and 4, "Step %d of %d" becomes "Step 2 of 4" plus the two blanks; a third "%d"
        // would stay as written.
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 'd' && used < 2) {
            out += std::to_string(numbers[used++]);
            ++i;
        } else {
            out += format[i];
        }
    }
    return out + "  ";
}

// ---- reading cards ----------------------------------------------------------------------

std::unique_ptr<Document> readCardFile(const std::filesystem::path &file, CardSetup &card)
{
    CardDocument loaded = loadCardDocument(file);
    std::unique_ptr<Document> doc = std::move(loaded.document);
    // The file's items go into a copy, so a throw on the way leaves the caller's card as it was.
    CardSetup read = card;
    read.takeIndexItems(loaded.indexItems);
    read.takeBleed(*doc);
    read.takeCardSize(*doc);
    if (read.paperVendor.empty())
        read.paperVendor = "Standard";
    // The standard name is that of the card's size, so it is asked for only after takeCardSize().
    if (read.paperModel.empty())
        read.paperModel = read.standardPaperLabel(DisplayUnit::Millimetre);
    card = read;
    return doc;
}

void fitCardSides(Document &doc, const CardSetup &card)
{
    // The size goes to both sides at once; the background and the outlines are handled on
    // the side being shown, so each side is shown in turn.
    const int shown = doc.currentPageIndex();
    for (int p = std::min(doc.pageCount(), 2) - 1; p >= 0; --p) {
        doc.setCurrentPageIndex(p);
        card.rebuildPageSize(doc);
    }
    doc.setCurrentPageIndex(shown < 0 ? 0 : shown);
    doc.clearSelection();
}

// ---- the creator ------------------------------------------------------------------------

CardCreator::CardCreator() : m_preview(std::make_unique<Document>())
{
    m_preview->setPageCount(1);
    m_preview->setCurrentPageIndex(0);
}

CardCreator::~CardCreator() = default;

void CardCreator::loadTemplate(const std::filesystem::path &file)
{
    // The new state is gathered in locals and put into the members at the end, so a file that
    // fails to load or fit leaves the previous template in use.
    CardSetup card;
    std::unique_ptr<Document> doc = readCardFile(file, card);
    fitCardSides(*doc, card);
    doc->setCurrentPageIndex(0);
    std::map<std::string, std::string> values;
    forEachText(*doc, [&values](PolygonText &text) {
        if (!print::isLinked(text))
            return;
        // emplace keeps the first text found for an edit: when two pages link the same one with
        // different texts, the earlier page wins.
        if (const print::ContactField *f = print::fieldForEditName(text.name()))
            values.emplace(std::string(f->editName), utf16ToUtf8(text.text()));
    });
    m_preview = std::move(doc);
    m_path = file;
    m_card = card;
    m_values = std::move(values);
    // With no typeface chosen, fontName() reports the one of the new template.
    m_font.clear();
}

void CardCreator::setPaper(const std::string &vendor, const std::string &paper, float width, float height)
{
    // Written as a negated comparison so that NaN is refused along with zero and negative sizes.
    if (!(width > 0) || !(height > 0))
        return;
    m_card.paperVendor = vendor;
    m_card.paperModel = paper;
    m_card.cardWidth = width;
    m_card.cardHeight = height;
    fitCardSides(*m_preview, m_card);
}

std::vector<std::string> CardCreator::linkedEdits() const
{
    std::vector<std::string> out;
    // Walking the field table gives the table's order; the map would sort "sDBEdit10" before
    // "sDBEdit2".
    for (const print::ContactField &f : print::textLinkFields())
        if (m_values.count(std::string(f.editName)))
            out.emplace_back(f.editName);
    return out;
}

std::string CardCreator::value(std::string_view edit) const
{
    // The map is keyed by the table's own spelling of the name, so the lookup goes through the
    // table first.
    const print::ContactField *f = print::fieldForEditName(edit);
    if (!f)
        return {};
    const auto it = m_values.find(std::string(f->editName));
    return it == m_values.end() ? std::string() : it->second;
}

void CardCreator::setValue(std::string_view edit, const std::string &text)
{
    const print::ContactField *f = print::fieldForEditName(edit);
    if (!f)
        return;
    // Stored before applying, since applyTo() reads the map; the other stored values are applied
    // again along with this one.
    m_values[std::string(f->editName)] = text;
    applyTo(*m_preview);
}

std::string CardCreator::fontName() const
{
    if (!m_font.empty())
        return m_font;
    std::string found;
    forEachText(*m_preview, [&found](PolygonText &text) {
        // The walk cannot be stopped early, so this test is what keeps the first name found.
        if (found.empty())
            found = text.fontName();
    });
    return found;
}

void CardCreator::setFontName(const std::string &family)
{
    if (family.empty())
        return;
    m_font = family;
    applyTo(*m_preview);
}

void CardCreator::applyTo(Document &doc) const
{
    if (!m_font.empty())
        forEachText(doc, [this](PolygonText &text) {
            if (text.fontName() != m_font)
                text.setFontName(m_font);
        });
    // The typed data reach the card the way a contact record does.
    const print::FieldLookup lookup = [this](std::string_view field) -> std::optional<std::string> {
        const print::ContactField *f = print::fieldByName(field);
        if (!f)
            return std::nullopt;
        const auto it = m_values.find(std::string(f->editName));
        // A missing entry and an empty one differ: an edit the user cleared answers with an empty
        // string, one never stored with nullopt.
        if (it == m_values.end())
            return std::nullopt;
        return it->second;
    };
    for (int p = 0; p < doc.pageCount(); ++p)
        if (Page *page = doc.page(p)) {
            page->ensureLoaded();
            (void)print::fillLinkedShapes(*page, lookup);
        }
}

std::unique_ptr<Document> CardCreator::buildCard() const
{
    if (m_path.empty())
        throw Error("No template chosen");
    // readCardFile() overwrites this copy with the file's own size, and the copy is then dropped.
    // The fitting uses m_card, so a template of 85 × 54 with a chosen paper of 90 × 50 is fitted
    // to 90 × 50.
    CardSetup read = m_card;
    std::unique_ptr<Document> doc = readCardFile(m_path, read);
    fitCardSides(*doc, m_card);
    applyTo(*doc);
    doc->setCurrentPageIndex(0);
    doc->clearSelection();
    return doc;
}

} // namespace vellora
