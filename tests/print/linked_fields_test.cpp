/*
 * Tests how shapes are tied to contact fields by name and tag, and how a page is filled from a
 * record. The first test pins the mapping from edit names to fields and the order of the list
 * offered for texts. The second puts linked and unlinked shapes on one page, fills it through a
 * lookup, and checks which shapes were reported and which were left alone.
 */
#include "print/linked_fields.h"

#include "base/utf16.h"
#include "model/document.h"
#include "model/page.h"
#include "model/resources/bitmap_resource.h"
#include "raster/image_filer.h"
#include "shapes/picture/bitmap_shape.h"
#include "shapes/text/polygon_text.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <map>

namespace vellora::print {
namespace {

TEST(LinkedFields, OnlyThePanelsEditNamesPickAField)
{
    struct Case {
        const char *name;
        const char *field;
    };
    // Letter case is ignored, but otherwise the name must match exactly: number 16, a missing
    // number or a trailing space gives null.
    const Case cases[] = {{"sDBEdit6", "NAME"}, {"SDBEDIT1", "COMPANY"}, {"sdbedit15", "INFO3"},
                          {"sDBEdit16", nullptr}, {"sDBEdit", nullptr},   {"MainWindow", nullptr},
                          {"", nullptr},          {"sDBEdit6 ", nullptr}};
    for (const Case &c : cases) {
        const ContactField *f = fieldForEditName(c.name);
        if (c.field) {
            ASSERT_NE(f, nullptr) << c.name;
            EXPECT_EQ(f->field, c.field) << c.name;
        } else {
            EXPECT_EQ(f, nullptr) << c.name;
        }
    }
    // The text panel's list: the company block, then the person's; no logo.
    const auto &list = textLinkFields();
    // The order is not numeric: sDBEdit11 directly follows sDBEdit5, so code must not derive a
    // position from the number in the name.
    ASSERT_EQ(list.size(), 14u);
    EXPECT_EQ(list[4].editName, "sDBEdit5");
    EXPECT_EQ(list[5].editName, "sDBEdit11");
    EXPECT_EQ(list[7].field, "NAME");
    EXPECT_EQ(list[13].editName, "sDBEdit14");
}

TEST(LinkedFields, FillsLinkedTextsAndTheLogoKeepingItsSize)
{
    test::TempDir dir;
    Bitmap32 logo(40, 20);
    logo.clear(kBlack32);
    saveBitmapToFile(dir.file("logo.png"), logo);

    Document doc;
    // The raw pointer is taken before the move, because the document owns the shape afterwards.
    auto addText = [&](const char *name, int tag, const char16_t *text) {
        auto shape = std::make_unique<PolygonText>();
        shape->setName(name);
        shape->setTag(tag);
        shape->setText(text);
        PolygonText *raw = shape.get();
        doc.addShape(std::move(shape));
        return raw;
    };
    // A text is filled when it has a known name, tag 1 and a value in the record. Each of the next
    // three shapes fails exactly one of these conditions.
    PolygonText *name = addText("sDBEdit6", 1, u"old");
    PolygonText *unlinked = addText("sDBEdit6", 0, u"stays");
    PolygonText *foreign = addText("frmMain", 1, u"stays too");
    PolygonText *company = addText("sDBEdit1", 1, u"old company");
    auto picture = std::make_unique<BitmapShape>();
    picture->setName("sDBEdit15");
    picture->setTag(1);
    picture->setBounds(5, 5, 30, 12);
    BitmapShape *pic = picture.get();
    doc.addShape(std::move(picture));

    std::map<std::string, std::string> record = {{"NAME", "Zoë O'Brien"}, {"INFO3", dir.file("logo.png")}};
    // The record is captured by reference, so the changed INFO3 paths further down reach the same
    // lookup.
    auto lookup = [&](std::string_view field) -> std::optional<std::string> {
        auto it = record.find(std::string(field));
        if (it == record.end())
            return std::nullopt;
        return it->second;
    };
    const auto filled = fillLinkedShapes(*doc.currentPage(), lookup);
    ASSERT_EQ(filled.size(), 2u);
    EXPECT_EQ(filled[0].shape, name);
    EXPECT_EQ(filled[1].shape, pic);
    EXPECT_EQ(utf16ToUtf8(name->text()), "Zoë O'Brien");
    EXPECT_EQ(unlinked->text(), u"stays");
    EXPECT_EQ(foreign->text(), u"stays too");
    EXPECT_EQ(company->text(), u"old company"); // no value in the record
    ASSERT_NE(pic->pictureResource().bitmap(), nullptr);
    EXPECT_EQ(pic->pictureResource().bitmap()->width(), 40);
    // The logo is 2:1 and the box 30 by 12, which is 2.5:1, so a fill that adapted the box to the
    // picture would show here.
    EXPECT_FLOAT_EQ(pic->docWidth(), 30);
    EXPECT_FLOAT_EQ(pic->docHeight(), 12);

    // A logo path that is no picture file leaves the picture as it was.
    for (const std::string &bad : {std::string("/dev/zero"), dir.file("missing.png"), dir.path().string()}) {
        // A device, a missing file and a directory are tried in turn; the width of 40 shows that
        // the first logo is still in place.
        record["INFO3"] = bad;
        fillLinkedShapes(*doc.currentPage(), lookup);
        ASSERT_NE(pic->pictureResource().bitmap(), nullptr) << bad;
        EXPECT_EQ(pic->pictureResource().bitmap()->width(), 40) << bad;
    }
}

} // namespace
} // namespace vellora::print
