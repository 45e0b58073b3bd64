#pragma once

#include "config/page_setup.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vellora {

class Document;

// The page rules of a wizard: Next and Back move one page within [first, last], each may be
// vetoed; Finish is enabled exactly on the last page, Next exactly when Finish is not, Back
// above the first page.
class WizardSteps {
public:
    // `last` -1 means the last page.
    explicit WizardSteps(int pageCount, int first = 0, int last = -1);

    int current() const { return m_current; }
    int first() const { return m_first; }
    int last() const { return m_last; }
    // True when the page changed; `allowed` is the answer of the step's own check.
    bool next(bool allowed = true);
    bool prior(bool allowed = true);
    void reset() { m_current = m_first; }

    bool finishEnabled() const { return m_current == m_last; }
    bool nextEnabled() const { return !finishEnabled(); }
    bool backEnabled() const { return m_current > m_first; }

private:
    int m_first, m_last, m_current;
};

// The step caption: the language's format (two "%d": this step and the number of steps)
// followed by two blanks.
[[nodiscard]] std::string stepCaption(std::string_view format, int current, int count);

// The card creator's document side: the template it shows, the card size chosen for it, the
// personal data typed for its linked texts and the typeface, and the card that comes of
// them. The card is started from the template file afresh, so the preview's own changes
// (its size, the outlines it removed) never leak into it.
class CardCreator {
public:
    static constexpr int kPageTemplate = 0, kPageSize = 1, kPageData = 2, kPageFinish = 3, kPageCount = 4;

    CardCreator();
    ~CardCreator();

    Document &preview() { return *m_preview; }
    const std::filesystem::path &templatePath() const { return m_path; }
    bool hasTemplate() const { return !m_path.empty(); }
    const CardSetup &card() const { return m_card; }

    // Reads a template into the preview as the editor reads files. A file that fails
    // throws and leaves the previous template, its data and its size in place.
    void loadTemplate(const std::filesystem::path &file);

    // The card size of a paper; the preview is resized (its background fitted, its card
    // outlines removed).
    void setPaper(const std::string &vendor, const std::string &paper, float width, float height);

    // The contact edits ("sDBEdit1" ... "sDBEdit14") the template's linked texts name, in
    // the order the personal-data page shows them.
    [[nodiscard]] std::vector<std::string> linkedEdits() const;
    // What the user typed for an edit (at first the template's own text).
    [[nodiscard]] std::string value(std::string_view edit) const;
    // Sets the text of every linked text naming that edit, on both sides.
    void setValue(std::string_view edit, const std::string &text);

    // The typeface of the template's first text; empty without texts.
    [[nodiscard]] std::string fontName() const;
    // Gives every text of the card that typeface.
    void setFontName(const std::string &family);
    bool fontChosen() const { return !m_font.empty(); }

    // Applies the typed data and the chosen typeface to a document of the same template.
    void applyTo(Document &document) const;
    // The finished card: the template read afresh, sized to the chosen paper, with what was
    // typed and the chosen typeface. Throws when there is no template or it cannot be read.
    [[nodiscard]] std::unique_ptr<Document> buildCard() const;

private:
    std::unique_ptr<Document> m_preview;
    std::filesystem::path m_path;
    CardSetup m_card;
    std::map<std::string, std::string> m_values; // canonical edit name → text
    std::string m_font;
};

// Reads a document file into a fresh document, taking the paper items and the bleed into
// `card` (an empty vendor becomes "Standard", an empty paper the standard name of its size).
std::unique_ptr<Document> readCardFile(const std::filesystem::path &file, CardSetup &card);
// Sizes both sides to the card: the backgrounds fitted, the card outlines removed.
void fitCardSides(Document &document, const CardSetup &card);

} // namespace vellora
