/*
 * Fills in a business card template and checks the card that comes out. The fixture saves a small
 * two-sided template to disk; each test loads it into a CardCreator, types values by field name
 * and then looks at the live preview or at the document from buildCard. Texts are tied to fields
 * by their name together with tag 1. Loading has to come first, since building without a template
 * throws.
 */
#include "base/error.h"
#include "config/card_creator.h"
#include "model/document.h"
#include "model/page.h"
#include "model/vlx_file.h"
#include "shapes/polygon_shape_kinds.h"
#include "shapes/text/polygon_text.h"
#include "support/files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace vellora {
namespace {

namespace fs = std::filesystem;

PolygonText &addText(Document &doc, const char *name, int tag, const char16_t *text)
{
    auto owned = std::make_unique<PolygonText>();
    // The reference is taken before owned is moved away. It stays good because only the pointer
    // moves, not the shape, which the document then holds.
    PolygonText &t = *owned;
    t.setName(name);
    t.setTag(tag);
    t.setBounds(5, 5, 10, 10);
    doc.addShape(std::move(owned));
    t.setFontName("Liberation Sans");
    t.setFontHeight(3);
    t.setText(text);
    return t;
}

// A card whose front links a name and a position, with a Name that is no field, a text of
// its own and a card outline; its back links the name again.
fs::path writeTemplate(const fs::path &file)
{
    Document doc;
    doc.setDefaultPageWidth(90);
    doc.setDefaultPageHeight(50.8f);
    doc.setPageCount(2);
    // addShape puts a shape on the current page, so this index decides which side the following
    // shapes land on.
    doc.setCurrentPageIndex(0);
    auto back = std::make_unique<RectangleShape>();
    back->setName("tlo");
    back->setBounds(0, 0, 90, 50.8f);
    doc.addShape(std::move(back));
    addText(doc, "sDBEdit6", 1, u"Sample Name");
    addText(doc, "sDBEdit7", 1, u"Sample Position");
    // It has the tag of a linked text but a name that matches no field, while motto below has an
    // ordinary name and tag 0. Neither may be filled in.
    addText(doc, "sDBEdit99", 1, u"Not a field");
    addText(doc, "motto", 0, u"Our motto");
    auto outline = std::make_unique<RectangleShape>();
    outline->setName("obwd");
    outline->setBounds(0, 0, 90, 50.8f);
    doc.addShape(std::move(outline));
    doc.setCurrentPageIndex(1);
    // The upper-case spelling checks that a text is matched to its field without regard to case.
    addText(doc, "SDBEDIT6", 1, u"Sample Name");
    doc.setCurrentPageIndex(0);
    saveVlxFile(doc, file);
    return file;
}

std::u16string textOf(Document &doc, int page, const char *name)
{
    Page &p = *doc.page(page);
    // Children are counted only after the page is loaded, as a page read from a file may not have
    // its shapes yet.
    p.ensureLoaded();
    for (int i = 0; i < p.childCount(); ++i)
        if (p.child(i)->name() == name)
            if (auto *t = dynamic_cast<PolygonText *>(p.child(i)))
                return t->text();
    // A marker text keeps a missing shape apart from one whose text is empty.
    return u"<none>";
}

bool hasShape(Document &doc, int page, const char *name)
{
    Page &p = *doc.page(page);
    p.ensureLoaded();
    for (int i = 0; i < p.childCount(); ++i)
        if (p.child(i)->name() == name)
            return true;
    return false;
}

struct CardCreatorTest : ::testing::Test {
    test::TempDir dir;
    // Members are built in order, so dir has to stand above file, whose initialiser writes into
    // it. They are destroyed in reverse, which removes the folder last.
    fs::path file = writeTemplate(dir.path() / "two-fields.vlx");
    CardCreator creator;
};

TEST_F(CardCreatorTest, ATemplateShowsOnlyTheEditsItsLinkedTextsName)
{
    EXPECT_FALSE(creator.hasTemplate());
    creator.loadTemplate(file);
    EXPECT_EQ(creator.templatePath(), file);
    EXPECT_EQ(creator.linkedEdits(), (std::vector<std::string>{"sDBEdit6", "sDBEdit7"}));
    // Before anything is typed, a field's value is the text found in the template, and the lookup
    // ignores case.
    EXPECT_EQ(creator.value("sdbedit6"), "Sample Name");
    EXPECT_EQ(creator.value("sDBEdit99"), "");
    EXPECT_EQ(creator.fontName(), "Liberation Sans");
    // A template without paper items is a standard card of its size.
    EXPECT_EQ(creator.card().paperVendor, "Standard");
    // The model name is built from the page size, 90 by 50.8, with a comma as the decimal sign.
    EXPECT_EQ(creator.card().paperModel, "Standard 90x50,8");
}

TEST_F(CardCreatorTest, TypingFillsEveryLinkedTextOfThatFieldOnBothSides)
{
    creator.loadTemplate(file);
    creator.setValue("sDBEdit6", "Ada Lovelace");
    EXPECT_EQ(textOf(creator.preview(), 0, "sDBEdit6"), u"Ada Lovelace");
    EXPECT_EQ(textOf(creator.preview(), 1, "SDBEDIT6"), u"Ada Lovelace");
    EXPECT_EQ(textOf(creator.preview(), 0, "sDBEdit7"), u"Sample Position");
    creator.setValue("sDBEdit99", "ignored"); // no such field: nothing reached
    EXPECT_EQ(textOf(creator.preview(), 0, "sDBEdit99"), u"Not a field");
}

TEST_F(CardCreatorTest, FinishingGivesTheTemplateAtTheChosenSizeWithWhatWasTyped)
{
    creator.loadTemplate(file);
    creator.setPaper("Standard", "Standard 85x55", 85, 55);
    // The preview takes the new size at once, before any card is built.
    EXPECT_FLOAT_EQ(creator.preview().pageWidth(), 85);
    creator.setValue("sDBEdit6", "Ada Lovelace");
    creator.setValue("sDBEdit7", "Analyst");
    creator.setFontName("DejaVu Serif");

    std::unique_ptr<Document> card = creator.buildCard();
    ASSERT_EQ(card->pageCount(), 2);
    for (int p = 0; p < 2; ++p) {
        EXPECT_FLOAT_EQ(card->page(p)->docWidth(), 85);
        EXPECT_FLOAT_EQ(card->page(p)->docHeight(), 55);
    }
    EXPECT_FLOAT_EQ(card->defaultPageWidth(), 85);
    EXPECT_EQ(textOf(*card, 0, "sDBEdit6"), u"Ada Lovelace");
    EXPECT_EQ(textOf(*card, 0, "sDBEdit7"), u"Analyst");
    EXPECT_EQ(textOf(*card, 1, "SDBEDIT6"), u"Ada Lovelace");
    EXPECT_EQ(textOf(*card, 0, "motto"), u"Our motto");
    EXPECT_EQ(textOf(*card, 0, "sDBEdit99"), u"Not a field");
    EXPECT_FALSE(hasShape(*card, 0, "obwd")); // the card outline is gone
    card->setCurrentPageIndex(0);
    for (int i = 0; i < card->shapeCount(); ++i) {
        Shape *s = card->shape(i);
        if (s->name() == "tlo") {
            // The background filled the old page, so it has to fill the new one: width goes from
            // 90 to 85 and height from 50.8 to 55. The two directions scale by different factors.
            EXPECT_FLOAT_EQ(s->docWidth(), 85);
            EXPECT_FLOAT_EQ(s->docHeight(), 55);
        }
        if (auto *t = dynamic_cast<PolygonText *>(s)) {
            // The chosen font reaches every text on the front, even motto and sDBEdit99, whose
            // words stay as they were.
            EXPECT_EQ(t->fontName(), "DejaVu Serif") << s->name();
        }
    }
    EXPECT_EQ(creator.card().paperModel, "Standard 85x55");
    // The template file itself is untouched.
    Document again;
    // Reading the file again from disk shows that typing and building worked on copies.
    loadVlxFile(again, file);
    EXPECT_EQ(textOf(again, 0, "sDBEdit6"), u"Sample Name");
}

TEST_F(CardCreatorTest, ATemplateThatFailsLeavesThePreviousOne)
{
    EXPECT_THROW((void)creator.buildCard(), Error);
    creator.loadTemplate(file);
    creator.setValue("sDBEdit6", "Ada Lovelace");
    const fs::path broken = dir.path() / "broken.vlx";
    test::writeFile(broken, std::string("not a card"));
    // One file has unreadable content and the next does not exist. Both loads must throw before
    // the path, the typed values or the preview are replaced, as the lines below check.
    EXPECT_ANY_THROW(creator.loadTemplate(broken));
    EXPECT_ANY_THROW(creator.loadTemplate(dir.path() / "missing.vlx"));
    EXPECT_EQ(creator.templatePath(), file);
    EXPECT_EQ(creator.value("sDBEdit6"), "Ada Lovelace");
    EXPECT_EQ(textOf(creator.preview(), 0, "sDBEdit6"), u"Ada Lovelace");
}

} // namespace
} // namespace vellora
