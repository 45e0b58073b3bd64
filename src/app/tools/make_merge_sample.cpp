// Writes a copy of a card whose texts are linked to contact fields, for merging records:
// the texts named "name" and "title" become the name and the position, the "contact" texts
// in page order the phone, e-mail, web address and street. Linked texts are outline texts,
// so each becomes one in the same place, font and colour.
#include "app/builtins.h"
#include "model/document.h"
#include "model/page.h"
#include "model/vlx_file.h"
#include "print/linked_fields.h"
#include "shapes/text/polygon_text.h"
#include "shapes/text/text_shape.h"

#include <exception>
#include <iostream>

int main(int argc, char **argv)
{
    vellora::registerBuiltins();
    if (argc != 3) {
        std::cerr << "usage: make_merge_sample CARD.vlx OUT.vlx\n";
        return 1;
    }
    try {
        vellora::Document doc;
        vellora::loadVlxFile(doc, argv[1]);
        vellora::Page &front = *doc.page(0);
        front.ensureLoaded();
        const char *contacts[] = {"sDBEdit8", "sDBEdit10", "sDBEdit5", "sDBEdit3"};
        int contact = 0, linked = 0;
        for (int i = 0; i < front.childCount(); ++i) {
            vellora::Shape &s = *front.child(i);
            const char *edit = s.name() == "name"                     ? "sDBEdit6"
                               : s.name() == "title"                  ? "sDBEdit7"
                               : s.name() == "contact" && contact < 4 ? contacts[contact++]
                                                                      : nullptr;
            if (!edit)
                continue;
            auto *plain = dynamic_cast<vellora::TextBaseShape *>(&s);
            if (!plain)
                continue;
            auto text = std::make_unique<vellora::PolygonText>();
            text->setFontName(plain->fontName());
            text->setFontHeight(plain->fontHeight());
            text->setFontStyle(plain->fontStyle());
            text->setFontColor(plain->fontColor());
            text->setText(plain->text());
            text->setPosition(plain->docLeft(), plain->docTop());
            text->setName(edit);
            text->setTag(vellora::print::kLinkedTag);
            front.deleteChild(i);
            front.insertChild(i, std::move(text));
            ++linked;
        }
        if (linked == 0)
            throw std::runtime_error("the card has no texts named name, title or contact");
        vellora::saveVlxFile(doc, argv[2]);
    } catch (const std::exception &e) {
        std::cerr << "make_merge_sample: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
