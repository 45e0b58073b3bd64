/*
 * Lays out a fixed one-page card by adding shapes to the document passed in. The page is sized and
 * created first, then come the background, the band, the logo and the texts. Each text goes
 * through placeText, which hands the shape to the document and returns a reference, so the caller
 * can still set what only that shape type offers. The selection is cleared at the end.
 */
#include "app/samples/text_card.h"

#include "app/samples/polygon_card.h"
#include "model/document.h"
#include "model/page.h"
#include "shapes/polygon_shape_kinds.h"
#include "shapes/text/polygon_memo.h"
#include "shapes/text/text_shape.h"

namespace vellora {

namespace {

template <class T>
T &placeText(Document &doc, const char *name, float left, float top, const char16_t *text, const char *font,
             float height, Color color, std::uint8_t style = 0)
{
    // The reference is taken before the move, because owned is empty afterwards. Moving a
    // unique_ptr passes on the pointer and leaves the object where it is, so s stays valid for as
    // long as the document keeps the shape.
    auto owned = std::make_unique<T>();
    T &s = *owned;
    s.setName(name);
    s.setBounds(left, top, 10, 10);
    doc.addShape(std::move(owned));
    s.setFontName(font);
    s.setFontStyle(style);
    s.setFontHeight(height);
    s.setFontColor(color);
    s.setText(text);
    return s;
}

} // namespace

void buildTextCard(Document &doc)
{
    doc.setDefaultPageWidth(kTextCardWidth);
    doc.setDefaultPageHeight(kTextCardHeight);
    // The page count has to be set before page(0) is fetched, as the pointer is dereferenced
    // without a check.
    doc.setPageCount(1);
    Page &page = *doc.page(0);
    page.setName("Front");
    doc.setCurrentPageIndex(0);
    doc.setFontEmbedding(true);

    const Color ink = rgbColor(30, 40, 70);
    const Color accent = rgbColor(40, 60, 110);
    auto back = std::make_unique<RectangleShape>();
    back->setName("background");
    back->setBounds(0, 0, kTextCardWidth, kTextCardHeight);
    back->setFillColor(rgbColor(250, 248, 242));
    back->setUseOutline(false);
    doc.addShape(std::move(back));
    auto band = std::make_unique<RectangleShape>();
    band->setName("band");
    // The band starts at 47 and is 8 high, so it ends at 55, exactly the card's lower edge. The
    // greeting at 48.5 sits inside it, which is why that text is white.
    band->setBounds(0, 47, kTextCardWidth, 8);
    band->setFillColor(accent);
    band->setUseOutline(false);
    doc.addShape(std::move(band));

    addPolygonLogo(doc, 6, 6);

    placeText<TextShape>(doc, "name", 33, 6, u"Amelia Hartwell", "Times New Roman", 5.2f, ink, fsBold);
    placeText<TextShape>(doc, "title", 33, 13.5f, u"Senior Product Designer", "Arial", 2.8f, accent, fsItalic);
    // Placed with empty text, then filled line by line through the returned MemoShape reference.
    auto &contact = placeText<MemoShape>(doc, "contact", 33, 20, u"", "Arial", 2.4f, ink);
    contact.setLines({u"Tel +44 117 496 0321", u"amelia.hartwell@northwind.example",
                      u"14 Harbour Lane, Bristol BS1 4QA", u"www.northwind.example"});
    auto &company = placeText<PolygonMemo>(doc, "company", 5, 33, u"NORTHWIND\r\nSTUDIO", "Arial", 4.2f,
                                           rgbColor(250, 200, 40), fsBold);
    company.setFontUseOutline(true);
    company.setFontOutlineWidth(0.35f);
    company.setFontOutlineColor(accent);
    // The escapes spell a dash and Arabic letters, which keeps the source plain ASCII; the chosen
    // font has glyphs for both scripts.
    placeText<TextShape>(doc, "greeting", 33, 48.5f,
                         u"Welcome \u2014 \u0623\u0647\u0644\u0627 \u0648\u0633\u0647\u0644\u0627", "DejaVu Sans", 3.2f,
                         rgbColor(255, 255, 255));
    doc.clearSelection();
}

} // namespace vellora
