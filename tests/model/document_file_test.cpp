/*
 * Tests the path of a document to its stored form and back: an index stream, an XML stream per
 * page and a bitmap per thumbnail, held together in a Storage container. Most tests build a small
 * file in memory with makeFile, load it into a fresh Document, change something and compare
 * streams by name before and after. Page i holds i + 1 shapes named after the page, so a child
 * count or a name tells whose content was really read. Opening a document leaves its pages unread,
 * so tests call ensureLoaded or make a page current before they look at its shapes.
 */
#include "model/document.h"
#include "model/storage.h"
#include "model/xml.h"
#include "support/shape_test_host.h"

#include <gtest/gtest.h>

#include <map>

namespace vellora {
namespace {

class DocumentFile : public ::testing::Test {
protected:
    // Page streams name the class of a shape, such as TestRectShape, so the test classes are
    // registered before a test reads any page back.
    void SetUp() override { test::registerTestShapes(); }

    // A document of n pages, page i holding i + 1 rectangles named after their page.
    static std::vector<std::uint8_t> makeFile(int pages)
    {
        Document doc;
        // A new document already has one page, so this sets the total rather than adding to it.
        doc.setPageCount(pages);
        for (int i = 0; i < pages; ++i) {
            // addShape puts the shape on the current page, so the index has to move first.
            doc.setCurrentPageIndex(i);
            for (int k = 0; k <= i; ++k) {
                auto s = std::make_unique<test::RectTestShape>();
                // Only the left edge differs within a page: the third page gets shapes at 5, 6 and
                // 7, which lets a test tell them apart after loading.
                s->setBounds(5 + k, 5, 20, 10);
                s->setName("p" + std::to_string(i + 1));
                doc.addShape(std::move(s));
            }
        }
        return doc.saveToBytes();
    }

    // Copies the streams' contents into a map, so a snapshot stays as it was while the container
    // changes, and lookups don't depend on stream order.
    static std::map<std::string, std::vector<std::uint8_t>> streams(Storage &storage)
    {
        std::map<std::string, std::vector<std::uint8_t>> out;
        for (int i = 0; i < storage.streamCount(); ++i)
            out[storage.streamName(i)] = storage.readStream(storage.streamName(i));
        return out;
    }

    // The iterator pair copies byte for byte, so a zero byte would not cut the string short.
    static std::string text(const std::vector<std::uint8_t> &bytes) { return {bytes.begin(), bytes.end()}; }
};

TEST_F(DocumentFile, SavedLoadedAndSavedAgainIsByteIdentical)
{
    const std::vector<std::uint8_t> first = makeFile(3);
    Document doc;
    doc.loadFromBytes(first);
    EXPECT_EQ(doc.pageCount(), 3);
    EXPECT_FALSE(doc.isModified());
    // No page has been asked for yet, so this save has to carry the page streams over without
    // their shapes being used.
    EXPECT_EQ(doc.saveToBytes(), first);
    // Reading every page changes nothing either.
    for (int i = 0; i < 3; ++i)
        doc.page(i)->ensureLoaded();
    // The last page, index 2, must have three shapes; this also shows that the pages really were
    // read before the second comparison.
    ASSERT_EQ(doc.page(2)->childCount(), 3);
    EXPECT_EQ(doc.page(2)->child(0)->name(), "p3");
    EXPECT_EQ(doc.saveToBytes(), first);
}

TEST_F(DocumentFile, OpeningReadsTheIndexAndThumbnailsAndPagesOnDemand)
{
    Document doc;
    doc.loadFromBytes(makeFile(4));
    // Page 0 is checked as well: being current after a load is not enough to have it read.
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(doc.page(i)->isLoaded()) << i;
        EXPECT_TRUE(doc.page(i)->hasThumbnail()) << i;
    }
    // Making a page current reads that page and leaves its neighbour alone.
    doc.setCurrentPageIndex(2);
    EXPECT_TRUE(doc.page(2)->isLoaded());
    EXPECT_FALSE(doc.page(1)->isLoaded());
}

TEST_F(DocumentFile, EditingOnePageRewritesOnlyItsPageAndThumbnail)
{
    Document doc;
    doc.loadFromBytes(makeFile(3));
    const auto before = streams(doc.container());
    // shape(0) looks on the current page, so this choice decides which stream the edit will touch.
    doc.setCurrentPageIndex(1);
    doc.shape(0)->setDocLeft(40);
    // The returned bytes aren't needed; the save brings the document's own container up to date,
    // and that is what gets compared.
    doc.saveToBytes();
    const auto after = streams(doc.container());
    for (const char *same : {"Page0001.xml", "Thumb0001.bmp", "Page0003.xml", "Thumb0003.bmp"})
        EXPECT_EQ(after.at(same), before.at(same)) << same;
    EXPECT_NE(after.at("Page0002.xml"), before.at("Page0002.xml"));
    EXPECT_NE(after.at("Thumb0002.bmp"), before.at("Thumb0002.bmp"));
    EXPECT_NE(text(after.at("Page0002.xml")).find("<DocLeft>40</DocLeft>"), std::string::npos);
}

TEST_F(DocumentFile, DeletingAPageRenumbersTheStreamsAfterIt)
{
    Document doc;
    doc.loadFromBytes(makeFile(4));
    const auto before = streams(doc.container());
    // Indexes count from zero and stream names from one, so index 1 is Page0002.xml. The streams
    // are renamed at once, without a save in between.
    doc.deletePage(1);
    EXPECT_EQ(doc.pageCount(), 3);
    const auto after = streams(doc.container());
    EXPECT_EQ(after.count("Page0004.xml"), 0u);
    EXPECT_EQ(after.count("Thumb0004.bmp"), 0u);
    EXPECT_EQ(after.at("Page0001.xml"), before.at("Page0001.xml"));
    // The old third and fourth pages each move down one number, their thumbnails with them, and
    // number four disappears.
    EXPECT_EQ(after.at("Page0002.xml"), before.at("Page0003.xml"));
    EXPECT_EQ(after.at("Page0003.xml"), before.at("Page0004.xml"));
    EXPECT_EQ(after.at("Thumb0002.bmp"), before.at("Thumb0003.bmp"));
    EXPECT_EQ(after.at("Thumb0003.bmp"), before.at("Thumb0004.bmp"));
    // The unread pages still find their own content under the new numbers.
    doc.page(1)->ensureLoaded();
    doc.page(2)->ensureLoaded();
    // Index 2 is now the former fourth page, recognisable by its four shapes.
    ASSERT_EQ(doc.page(2)->childCount(), 4);
    EXPECT_EQ(doc.page(1)->childCount(), 3);
    EXPECT_EQ(doc.page(2)->child(0)->name(), "p4");
}

TEST_F(DocumentFile, InsertingAPageMovesTheLaterStreamsUp)
{
    Document doc;
    doc.loadFromBytes(makeFile(2));
    const auto before = streams(doc.container());
    doc.insertPage(1);
    EXPECT_EQ(doc.currentPageIndex(), 1);
    const auto after = streams(doc.container());
    // The old second page has moved to number three, and the inserted page gets no stream until
    // the document is saved.
    EXPECT_EQ(after.count("Page0002.xml"), 0u);
    EXPECT_EQ(after.at("Page0003.xml"), before.at("Page0002.xml"));
    doc.page(2)->ensureLoaded();
    ASSERT_EQ(doc.page(2)->childCount(), 2);
    EXPECT_EQ(doc.page(2)->child(1)->name(), "p2");
    // The document has three pages by now, so position 5 lies past the end.
    EXPECT_THROW(doc.insertPage(5), DocumentError);
    try {
        doc.insertPage(-1);
    } catch (const DocumentError &e) {
        EXPECT_STREQ(e.what(), "Cannot insert a page at that position");
    }
}

TEST_F(DocumentFile, WithoutStoredThumbnailsASaveWritesAndDeletesNone)
{
    Document doc;
    doc.loadFromBytes(makeFile(2));
    doc.setStoreThumbnails(false);
    // Changes the first page, so that the save has a page to write whose stored thumbnail no
    // longer matches.
    doc.shape(0)->setDocLeft(33);
    doc.saveToBytes();
    auto after = streams(doc.container());
    EXPECT_EQ(after.count("Thumb0001.bmp"), 1u); // the old one stays

    Document fresh;
    fresh.setStoreThumbnails(false);
    fresh.saveToBytes();
    // A document that never had thumbnails gets its page stream but no bitmap.
    EXPECT_FALSE(fresh.container().streamExists("Thumb0001.bmp"));
    EXPECT_TRUE(fresh.container().streamExists("Page0001.xml"));
}

TEST_F(DocumentFile, HighestPageStreamGivesThePageCountAndMissingPagesReportTheContainer)
{
    Document source;
    source.saveToBytes();
    Storage &s = source.container();
    // Leaves a container whose single page stream carries number seven, with one to six absent.
    s.renameStream("Page0001.xml", "Page0007.xml");
    s.deleteStream("Thumb0001.bmp");
    // Saves the container directly; going through the document would bring its own idea of the
    // pages back in.
    const std::vector<std::uint8_t> bytes = s.saveToBytes();
    Document doc;
    doc.loadFromBytes(bytes);
    // The count comes from the highest number, not from how many streams there are, which is one.
    EXPECT_EQ(doc.pageCount(), 7);
    EXPECT_EQ(doc.currentPageIndex(), 0);
    std::string message;
    try {
        // A gap does not stop the document from opening; the error appears when the absent page is
        // read.
        doc.page(0)->ensureLoaded();
    } catch (const Error &e) {
        message = e.what();
    }
    EXPECT_EQ(message, "Stream \"Page0001.xml\" not found in the storage");
    EXPECT_NO_THROW(doc.page(6)->ensureLoaded());
    EXPECT_THROW(doc.page(3)->ensureLoaded(), Error);
}

TEST_F(DocumentFile, PagesBeyondTheDocumentLimitAreNotMade)
{
    Document source;
    source.saveToBytes();
    source.container().renameStream("Page0001.xml", "Page9999.xml");
    const std::vector<std::uint8_t> bytes = source.container().saveToBytes();
    Document doc;
    doc.loadFromBytes(bytes);
    // An excessive number in a file is cut to the limit, whereas setPageCount throws for a count
    // above it.
    EXPECT_EQ(doc.pageCount(), kMaxPageCount);
}

TEST_F(DocumentFile, IndexValuesSurviveIncludingThoseEqualToTheOldWrittenDefaults)
{
    Document doc;
    // Black and zero are easily mistaken for "not set". If the writer left them out, the reader
    // would fall back on its own default, for example 10 for the left margin.
    doc.setDefaultPageColor(rgbColor(0, 0, 0));
    doc.setDefaultMarginLeft(0);
    doc.setDefaultGridSize(0);
    doc.setDefaultGridColor(0);
    doc.setShowMargins(false);
    doc.setThumbnailSize(40, 30);
    doc.setDefaultPageWidth(90);
    doc.onSaveAdditionalInfo.connect([](XmlElement &root) { root.writeString("PaperVendor", "Acme", ""); });
    const auto bytes = doc.saveToBytes();
    Document back;
    std::string vendor;
    // The listener has to be connected before the load, because the event is raised while the
    // index is being read.
    back.onLoadAdditionalInfo.connect([&](XmlElement &root) { vendor = root.readString("PaperVendor", ""); });
    back.loadFromBytes(bytes);
    EXPECT_EQ(colorValue(back.defaultPageColor()), 0u);
    EXPECT_FLOAT_EQ(back.defaultMarginLeft(), 0);
    // The top margin was not set, so its default of 10 must survive beside the stored zero on the
    // left.
    EXPECT_FLOAT_EQ(back.defaultMarginTop(), 10);
    EXPECT_FLOAT_EQ(back.defaultGridSize(), 0);
    EXPECT_EQ(back.defaultGridColor(), 0u);
    EXPECT_FALSE(back.showMargins());
    EXPECT_EQ(back.thumbnailWidth(), 40);
    EXPECT_FLOAT_EQ(back.defaultPageWidth(), 90);
    // The new default width had also reached the existing page, so 90 has to come back from the
    // page as well as from the index.
    back.page(0)->ensureLoaded();
    EXPECT_FLOAT_EQ(back.page(0)->docWidth(), 90);
    EXPECT_EQ(vendor, "Acme");
}

TEST_F(DocumentFile, BrokenContainersLeaveTheOpenDocumentAndGiveTheirMessages)
{
    Document doc;
    doc.addShape(std::make_unique<test::RectTestShape>());
    // Loads the bytes, compares the error text and then checks that the shape added above is still
    // there. A load must therefore fail before it gives up the current contents.
    auto expectMessage = [&](std::span<const std::uint8_t> bytes, const std::string &message) {
        try {
            doc.loadFromBytes(bytes);
            ADD_FAILURE() << "loaded";
        } catch (const Error &e) {
            EXPECT_EQ(e.what(), message);
        }
        EXPECT_EQ(doc.shapeCount(), 1);
    };
    Storage empty;
    // An index that exists but is empty gives a different message from one that is absent, as the
    // next case shows.
    empty.writeStream("Index.xml", {});
    expectMessage(empty.saveToBytes(), "No index found in archive");
    Storage none;
    none.writeStream("Page0001.xml", std::vector<std::uint8_t>{'<', 'a', '/', '>'});
    expectMessage(none.saveToBytes(), "Stream \"Index.xml\" not found in the storage");
    const std::vector<std::uint8_t> junk{'n', 'o', 't', ' ', 'a', ' ', 'f', 'i', 'l', 'e'};
    EXPECT_THROW(doc.loadFromBytes(junk), Error);
    EXPECT_EQ(doc.shapeCount(), 1);
    try {
        doc.loadFromFile("/nonexistent/card.vlx");
    } catch (const Error &e) {
        EXPECT_STREQ(e.what(), "Cannot find file \"/nonexistent/card.vlx\"");
    }
}

TEST_F(DocumentFile, SaveAndLoadReportProgressAndClearUndo)
{
    Document doc;
    doc.setPageCount(2);
    doc.addShape(std::make_unique<test::RectTestShape>());
    EXPECT_GT(doc.undoStack().undoCount(), 0);
    std::vector<std::pair<int, float>> seen;
    // Keeps the count and fraction of save reports and ignores other kinds of progress.
    doc.onProgress.connect([&](ProgressType t, int count, int, float f) {
        if (t == ptSave)
            seen.emplace_back(count, f);
    });
    const auto bytes = doc.saveToBytes();
    // Saving empties the undo history, which held at least the added shape.
    EXPECT_EQ(doc.undoStack().undoCount(), 0);
    EXPECT_FALSE(doc.isModified());
    ASSERT_FALSE(seen.empty());
    // Progress starts at a tenth rather than zero and must end at exactly one.
    EXPECT_FLOAT_EQ(seen.front().second, 0.1f);
    EXPECT_FLOAT_EQ(seen.back().second, 1.0f);
    EXPECT_EQ(seen.back().first, 2);
}

TEST_F(DocumentFile, SavingToAFileReplacesItWhole)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "vellora_docfile_test";
    std::filesystem::create_directories(dir);
    const auto path = dir / "card.stor";
    Document doc;
    doc.addShape(std::make_unique<test::RectTestShape>());
    doc.saveToFile(path);
    Document back;
    back.loadFromFile(path);
    EXPECT_EQ(back.shapeCount(), 1);
    // back was loaded from this path and still refers to the file, so the save must not destroy
    // what it may yet have to read.
    back.addShape(std::make_unique<test::RectTestShape>());
    back.saveToFile(path); // over the file it reads from
    // A third document reads the result, so the check rests on the file and not on what back holds
    // in memory.
    Document again;
    again.loadFromFile(path);
    EXPECT_EQ(again.shapeCount(), 2);
    std::filesystem::remove_all(dir);
}

TEST_F(DocumentFile, ANewDefaultSizeReachesPagesNotReadYet)
{
    // Opening reads no page; the back is never viewed before the card's format changes.
    Document doc;
    doc.loadFromBytes(makeFile(2));
    // If a page were loaded already, the test would prove nothing about unread ones, so it stops
    // here.
    ASSERT_FALSE(doc.page(0)->isLoaded());
    ASSERT_FALSE(doc.page(1)->isLoaded());
    doc.setDefaultPageWidth(90);
    doc.setDefaultPageHeight(50);
    const std::vector<std::uint8_t> bytes = doc.saveToBytes();
    // The second page was never viewed, yet the save has to write the new width into its stream.
    EXPECT_NE(text(doc.container().readStream("Page0002.xml")).find("<DocWidth>90</DocWidth>"), std::string::npos);

    Document back;
    back.loadFromBytes(bytes);
    EXPECT_FLOAT_EQ(back.defaultPageWidth(), 90);
    for (int i = 0; i < 2; ++i) {
        Page &p = *back.page(i);
        p.ensureLoaded();
        EXPECT_FLOAT_EQ(p.docWidth(), 90) << i;
        EXPECT_FLOAT_EQ(p.docHeight(), 50) << i;
        // Resizing must not lose or move content: the shapes keep their number, names, left edges
        // of 5 + k and width of 20.
        ASSERT_EQ(p.childCount(), i + 1) << i;
        for (int k = 0; k <= i; ++k) {
            EXPECT_EQ(p.child(k)->name(), "p" + std::to_string(i + 1));
            EXPECT_FLOAT_EQ(p.child(k)->docLeft(), float(5 + k));
            EXPECT_FLOAT_EQ(p.child(k)->docWidth(), 20);
        }
    }
}

TEST_F(DocumentFile, PageStreamsAreCompactWhileTheIndexAndClipboardTextAreReadable)
{
    Document doc;
    doc.loadFromBytes(makeFile(2));
    for (const char *name : {"Page0001.xml", "Page0002.xml"}) {
        const std::string page = text(doc.container().readStream(name));
        EXPECT_EQ(page.find('\n'), std::string::npos) << name;
        // Parsing and saving again in the same layout must reproduce the text exactly, which is
        // stricter than looking for line breaks.
        EXPECT_EQ(XmlDocument::parse(std::string_view(page)).save(XmlLayout::Compact), page) << name;
    }
    const std::string index = text(doc.container().readStream("Index.xml"));
    EXPECT_EQ(XmlDocument::parse(std::string_view(index)).save(XmlLayout::Readable), index);
    // The readable layout breaks lines with CR LF and indents by two spaces.
    EXPECT_NE(index.find("\r\n  <"), std::string::npos);

    doc.shape(0)->select(true);
    const std::string clip = doc.copySelectionToText();
    EXPECT_NE(clip.find("\r\n  <shape>"), std::string::npos);
    // The snapshot the clipboard text carries holds its XML compact, like page streams.
    const std::string snapshot = doc.shape(0)->saveToString();
    EXPECT_NE(snapshot.find("<ClassName>TestRectShape</ClassName>"), std::string::npos);
    EXPECT_EQ(snapshot.find('\n'), std::string::npos);
}

TEST_F(DocumentFile, PageStreamsWrittenReadableByOlderVersionsStillLoad)
{
    const std::vector<std::uint8_t> current = makeFile(2);
    Storage storage;
    storage.loadFromBytes(current);
    std::map<std::string, std::vector<std::uint8_t>> compact;
    for (const char *name : {"Page0001.xml", "Page0002.xml"}) {
        compact[name] = storage.readStream(name);
        const std::string readable =
            XmlDocument::parse(std::span<const std::uint8_t>(compact[name])).save(XmlLayout::Readable);
        // Makes sure the stream really has the readable form before it replaces the compact one;
        // otherwise the load below would test nothing new.
        ASSERT_NE(readable.find("\r\n  <"), std::string::npos);
        storage.writeStream(name, {reinterpret_cast<const std::uint8_t *>(readable.data()), readable.size()});
    }
    Document doc;
    doc.loadFromBytes(storage.saveToBytes());
    for (int i = 0; i < 2; ++i) {
        Page &p = *doc.page(i);
        p.ensureLoaded();
        ASSERT_EQ(p.childCount(), i + 1) << i;
        EXPECT_EQ(p.child(i)->name(), "p" + std::to_string(i + 1));
        EXPECT_FLOAT_EQ(p.child(i)->docLeft(), float(5 + i));
    }
    // Written again, they take the current form.
    doc.setSaveAll();
    doc.saveToBytes();
    for (const char *name : {"Page0001.xml", "Page0002.xml"})
        EXPECT_EQ(doc.container().readStream(name), compact[name]) << name;
}

} // namespace
} // namespace vellora
