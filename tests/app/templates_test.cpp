/*
 * Checks the card templates in the resource directory against the code that reads and generates
 * them. Files are found by walking the set directories, opened, drawn and compared with the JPEG
 * picture stored for each, and the list of designs is matched with the files in both directions. A
 * last test fills the linked text shapes from one sample record and checks their text and position
 * on both sides. The comparison helper and the file lister are shared between tests.
 */
#include "app/samples/template_designs.h"
#include "base/utf16.h"
#include "config/template_library.h"
#include "model/document.h"
#include "model/page.h"
#include "model/vlx_file.h"
#include "print/linked_fields.h"
#include "raster/jpeg_format.h"
#include "shapes/text/polygon_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace vellora {
namespace {

namespace fs = std::filesystem;

const fs::path kResources = VELLORA_RESOURCES_DIR;

Bitmap32 readJpeg(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    Bitmap32 bitmap;
    JpegFormat().readStream(&in, bitmap, 0, {});
    return bitmap;
}

// A JPEG thumbnail is its rendering less what the encoder dropped: close on average, and
// only the odd pixel of a sharp edge far off. A wrong colour, a missing or moved shape or a
// missing font shows in both figures.
void expectLikeThumbnail(const Bitmap32 &rendered, const Bitmap32 &shipped, const std::string &what)
{
    // ASSERT returns from this helper alone, so the calling test goes on. Equal sizes are needed
    // because both bitmaps are read at the same x and y below.
    ASSERT_EQ(rendered.width(), shipped.width()) << what;
    ASSERT_EQ(rendered.height(), shipped.height()) << what;
    double sum = 0;
    int far = 0;
    for (int y = 0; y < rendered.height(); ++y)
        for (int x = 0; x < rendered.width(); ++x) {
            const Color32 a = rendered.pixel(x, y), b = shipped.pixel(x, y);
            int worst = 0;
            // Only the three low bytes are compared; the top byte of the colour is left out.
            for (int shift : {0, 8, 16}) {
                const int d = std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
                sum += d;
                worst = std::max(worst, d);
            }
            // The comparison adds 0 or 1, so a pixel counts once however many channels are off:
            // differences of 65, 0, 0 count, while 64, 64, 64 do not.
            far += worst > 64;
        }
    const double pixels = double(rendered.width()) * rendered.height();
    // Each pixel added three differences, hence the factor 3. An empty bitmap gives 0/0, a NaN,
    // and both checks then fail.
    EXPECT_LT(sum / (pixels * 3), 6.0) << what << ": the rendering differs from its thumbnail";
    EXPECT_LT(far / pixels, 0.01) << what << ": too many pixels far from the thumbnail";
}

std::vector<fs::path> shippedFiles(const char *set)
{
    std::vector<fs::path> out;
    for (const auto &e : fs::recursive_directory_iterator(kResources / set))
        if (e.path().extension() == ".vlx")
            out.push_back(e.path());
    // Directory iteration order is unspecified; sorting makes every run visit the files in the
    // same order.
    std::sort(out.begin(), out.end());
    return out;
}

// A record with longer values than the samples, as a user's own may be.
const std::map<std::string, std::string> kRecord = {
    {"COMPANY", "Harbourside Consulting Ltd"},
    {"CITY", "Kingston KT1 2AB"},
    {"STREET", "221 Riverside Road"},
    {"TELEC", "+44 20 7946 0000"},
    {"WWW", "www.harbourside.example"},
    {"EMAILC", "info@harbourside.example"},
    {"INFO", "Clear advice since 1998"},
    {"NAME", "Katarzyna Wi\xC5\x9Bniewska"},
    {"POSI", "Head of Client Services"},
    {"TELEO", "+44 20 7946 0958"},
    {"TELEM", "+44 7700 900 123"},
    {"EMAILO", "k.wisniewska@harbourside.example"},
};

TEST(ShippedTemplates, EnoughTwoSidedTemplatesInEnoughCategoriesEachWithItsPicture)
{
    const std::vector<std::string> categories = templateCategories(kResources / "templates");
    EXPECT_GE(categories.size(), 5u);
    std::size_t count = 0;
    for (const std::string &c : categories) {
        const auto entries = listTemplates(kResources / "templates" / c, BrowserMode::LoadNew, {});
        EXPECT_GE(entries.size(), 3u) << c;
        for (const TemplateEntry &e : entries)
            EXPECT_TRUE(e.hasThumbnail) << e.file;
        count += entries.size();
    }
    // Five categories of three would give only 15, so the total is a separate demand.
    EXPECT_GE(count, 30u);
    // The browser's other document sets: designs to start from, plain layouts for the creator.
    EXPECT_FALSE(listTemplates(kResources / "new" / "Landscape", BrowserMode::New, {}).empty());
    EXPECT_FALSE(listTemplates(kResources / "newblank" / "Plain", BrowserMode::CreatorNew, {}).empty());
    EXPECT_TRUE(fs::is_regular_file(kResources / "noimage.jpg"));
}

TEST(ShippedTemplates, EveryTemplateOpensAndRendersLikeItsThumbnail)
{
    for (const char *set : {"templates", "new", "newblank"})
        for (const fs::path &file : shippedFiles(set)) {
            SCOPED_TRACE(file.string());
            Document doc;
            ASSERT_NO_THROW(loadVlxFile(doc, file));
            EXPECT_EQ(doc.pageCount(), 2);
            // shapeCount is read with the back as current page, and the front is made current
            // again before the thumbnail is drawn.
            doc.setCurrentPageIndex(1);
            EXPECT_GT(doc.shapeCount(), 0) << "the back is empty";
            doc.setCurrentPageIndex(0);
            expectLikeThumbnail(makeVlxThumbnail(doc), readJpeg(vlxThumbnailPath(file)), file.filename().string());
        }
}

TEST(ShippedTemplates, TheShippedFilesAreWhatTheGeneratorMakes)
{
    std::set<fs::path> generated;
    for (const TemplateDesign &design : templateDesigns()) {
        const fs::path file = kResources / design.set / design.category / (design.name + ".vlx");
        SCOPED_TRACE(file.string());
        // Paths are compared by their elements, not by looking at the disk, so both sides must be
        // put together from kResources and the set name in the same way.
        generated.insert(file);
        ASSERT_TRUE(fs::is_regular_file(file)) << "run make samples";
        Document doc;
        buildTemplate(design, doc, kResources.string());
        // The comparison is by picture, not by bytes: a freshly built document is drawn and held
        // against the stored thumbnail.
        expectLikeThumbnail(makeVlxThumbnail(doc), readJpeg(vlxThumbnailPath(file)), design.name);
    }
    for (const char *set : {"templates", "new", "newblank"})
        for (const fs::path &file : shippedFiles(set))
            EXPECT_TRUE(generated.count(file)) << file << " is made by no design";
}

TEST(ShippedTemplates, AnyRecordGivesACardWhoseTextsAreTheRecordsAndStayOnTheCard)
{
    // The map has no lookup by string_view, so the name is copied to a string first. Unknown
    // fields give nullopt.
    const print::FieldLookup lookup = [](std::string_view field) -> std::optional<std::string> {
        const auto it = kRecord.find(std::string(field));
        return it == kRecord.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    for (const char *set : {"templates", "new", "newblank"})
        for (const fs::path &file : shippedFiles(set)) {
            SCOPED_TRACE(file.string());
            // A new document for each file keeps filled texts from carrying over.
            Document doc;
            loadVlxFile(doc, file);
            std::set<std::string> frontFields;
            for (int p = 0; p < 2; ++p) {
                doc.setCurrentPageIndex(p);
                Page &page = *doc.page(p);
                const auto filled = print::fillLinkedShapes(page, lookup);
                EXPECT_FALSE(filled.empty()) << "side " << p << " shows no contact data";
                for (int i = 0; i < page.childCount(); ++i) {
                    const auto *text = dynamic_cast<const PolygonText *>(page.child(i));
                    if (!text || !print::isLinked(*text))
                        continue;
                    const print::ContactField *field = print::fieldForEditName(text->name());
                    ASSERT_NE(field, nullptr) << text->name();
                    if (p == 0)
                        frontFields.insert(std::string(field->field));
                    // at() throws for a field that kRecord lacks, so a template linked to a field
                    // outside the record fails here too.
                    EXPECT_EQ(utf16ToUtf8(text->text()), kRecord.at(std::string(field->field)));
                    const float w = doc.pageWidth(), h = doc.pageHeight();
                    EXPECT_GE(text->docLeft(), 0) << field->field;
                    EXPECT_GE(text->docTop(), 0) << field->field;
                    // The bounds are taken after filling, so they show what the longer record
                    // values do to the shape.
                    EXPECT_LE(text->docLeft() + text->docWidth(), w) << field->field << " runs off the card";
                    EXPECT_LE(text->docTop() + text->docHeight(), h) << field->field;
                }
            }
            EXPECT_TRUE(frontFields.count("NAME")) << "the front has no linked name";
        }
}

} // namespace
} // namespace vellora
