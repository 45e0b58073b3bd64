// Resources written into XML and a real container file and read back, for every storage
// kind; the XML forms; hostile embedded data; copies between resources and documents.
#include "model/resource_test_util.h"

#include "base/base64.h"
#include "model/resources/resource_error.h"
#include "model/storage.h"

#include <gtest/gtest.h>

namespace vellora {
namespace {

using test::decodedCopy;
using test::photoLike;
using test::pictureFile;
using test::readFileBytes;
using test::samePixels;
using test::TempDir;

// The trimmer is a fixture member because the resources are constructed with it: those declared in
// a test body are destroyed before the fixture, so the trimmer outlives them.
class ResourceFiling : public ::testing::Test {
protected:
    ResourceTrimmer trimmer;
    TempDir dir;
};

TEST_F(ResourceFiling, EveryStorageKindSurvivesAContainerFile)
{
    // Drawn with the same arguments as the External entry below, so the linked file holds the
    // picture that entry expects.
    const std::string linked = pictureFile(dir, "linked.png", photoLike(20, 14, 11));
    const std::string containerPath = dir.file("card.stor");
    // One row for each storage kind. comesBack is false where the picture has no home outside
    // memory and must be reported missing after reloading.
    struct Kind {
        ResourceStorage storage;
        Bitmap32 picture;
        bool comesBack;
    };
    std::vector<Kind> kinds;
    kinds.push_back({ResourceStorage::Embedded, photoLike(21, 13, 12, true), true});
    kinds.push_back({ResourceStorage::Archive, photoLike(22, 12, 13), true});
    kinds.push_back({ResourceStorage::External, photoLike(20, 14, 11), true});
    kinds.push_back({ResourceStorage::None, photoLike(9, 9, 14), false}); // memory only
    XmlDocument page = XmlDocument::withRoot("Page");
    {
        // This scope ends before the file is reopened, so the second half can only use what
        // reached the disk. The resources are declared after the container and so are destroyed
        // before it, as they hold a pointer to it.
        Storage container;
        std::vector<std::unique_ptr<BitmapResource>> resources;
        for (Kind &k : kinds) {
            auto r = std::make_unique<BitmapResource>(trimmer);
            r->setContainer(&container);
            if (k.storage == ResourceStorage::External) {
                // The storage kind is set before loading, so the file is linked from the start and
                // its bytes are not first taken in as embedded data.
                r->setStorage(ResourceStorage::External);
                r->loadFromFile(linked);
            } else {
                r->setStorage(k.storage);
                r->setBitmapNamed(&k.picture, ".png");
            }
            // Elements are added in the order of kinds; the reading loop relies on that to pair
            // each element with its row.
            r->saveToXml(page.root().addChild("Image"));
            resources.push_back(std::move(r));
        }
        const std::string xml = page.save(XmlLayout::Readable);
        container.writeStream("Page0001.xml",
                              std::span(reinterpret_cast<const std::uint8_t *>(xml.data()), xml.size()));
        // The container is written last, after the resources have been saved and the page XML
        // added, so that the file holds both the archived picture and the XML that refers to it.
        container.saveToFile(containerPath);
        std::vector<std::string> streams;
        for (auto &r : resources)
            r->listStreams(streams);
        ASSERT_EQ(streams.size(), 1u); // only the archived picture has a stream
        EXPECT_TRUE(Storage::isTempStreamName(streams[0]));
        EXPECT_TRUE(test::endsWith(streams[0], ".png"));
    }
    Storage reopened;
    reopened.openFile(containerPath);
    const std::vector<std::uint8_t> xml = reopened.readStream("Page0001.xml");
    const XmlDocument loaded = XmlDocument::parse(std::span<const std::uint8_t>(xml));
    std::size_t i = 0;
    for (XmlElement element : loaded.root().children("Image")) {
        const Kind &k = kinds[i++];
        SCOPED_TRACE(toString(k.storage));
        BitmapResource r(trimmer);
        // The container must be set before loading, since an archived resource finds its bytes
        // there.
        r.setContainer(&reopened);
        r.loadFromXml(element);
        EXPECT_EQ(r.storage(), k.storage);
        EXPECT_FALSE(r.isDataDirty()); // read from its home, nothing to store
        if (k.comesBack)
            EXPECT_TRUE(samePixels(decodedCopy(r), k.picture));
        else
            EXPECT_TRUE(r.isMissing());
    }
    // Without this count, a page that lost its elements would pass, because the loop would simply
    // run fewer times.
    EXPECT_EQ(i, kinds.size());
}

TEST_F(ResourceFiling, EmbeddedFormHasSizeFilterAndBase64Lines)
{
    // No container is set: embedded data lives in the XML and needs none.
    BitmapResource r(trimmer);
    const Bitmap32 picture = photoLike(30, 30, 15);
    r.setBitmapNamed(&picture, ".png");
    XmlDocument doc = XmlDocument::withRoot("Image");
    r.saveToXml(doc.root());
    const XmlElement root = doc.root();
    EXPECT_EQ(root.readString("ClassName", ""), "TdtpBitmapResource");
    EXPECT_EQ(root.readString("Storage", ""), "Embedded");
    EXPECT_EQ(root.readString("FileName", ""), ".png");
    EXPECT_TRUE(root.child("ArchiveName").isNull()); // empty: omitted
    const XmlElement data = root.child("Data");
    ASSERT_FALSE(data.isNull());
    // Size counts the decoded bytes, not the characters of the Base64 text.
    EXPECT_EQ(data.readInt("Size", 0), std::int32_t(r.dataSize()));
    EXPECT_EQ(data.readString("Filter", ""), "Base64");
    const std::string buffer = data.readString("Buffer", "");
    std::size_t lineStart = 0, lines = 0;
    // The loop goes one step past the text so that the last line, which has no line break after
    // it, is measured and counted too. The length test comes first, so that step reads no
    // character.
    for (std::size_t at = 0; at <= buffer.size(); ++at) {
        if (at == buffer.size() || buffer[at] == '\n') {
            EXPECT_LE(at - lineStart, 76u);
            lineStart = at + 1;
            ++lines;
        }
    }
    // The text must really be wrapped; one short line would satisfy the width limit without
    // showing anything about line breaks.
    EXPECT_GT(lines, 1u);
    EXPECT_EQ(base64Decode(buffer), r.data());
    // Saving again gives the same element, not a second "Data".
    r.saveToXml(doc.root());
    EXPECT_EQ(std::distance(doc.root().children("Data").begin(), doc.root().children("Data").end()), 1);
}

// An embedded "Data" element with the given filter, size and text.
XmlDocument embedded(const std::string &filter, std::int32_t size, const std::string &buffer)
{
    // Size and text are written independently of each other, so a caller can make them disagree on
    // purpose.
    XmlDocument doc = XmlDocument::withRoot("Image");
    XmlElement data = doc.root().addChild("Data");
    data.writeInt("Size", size, 0);
    data.writeString("Filter", filter, "");
    data.writeString("Buffer", buffer, "");
    doc.root().writeString("Storage", "Embedded", "");
    return doc;
}

TEST_F(ResourceFiling, EmbeddedDataDecodesBase64AndBinHexToExactlySizeBytes)
{
    // The Base64 form splits as "AH+A" for 00 7F 80 and "/xA=" for FF 10. The bytes include zero
    // and values above 0x7F, which text or signed handling would spoil.
    const std::vector<std::uint8_t> bytes{0x00, 0x7F, 0x80, 0xFF, 0x10};
    struct Case {
        std::string filter;
        std::int32_t size;
        std::string text;
        std::size_t expected;
    } cases[] = {
        {"Base64", 5, "AH+A\n  /xA=", 5},
        {"BinHex", 5, "007F80\r\n FF10", 5},
        {"BinHex", 3, "007F80FF10", 3}, // more text than Size: only Size bytes
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.filter + " " + c.text);
        const XmlDocument doc = embedded(c.filter, c.size, c.text);
        Resource r(trimmer);
        r.loadFromXml(doc.root());
        // The expected bytes are a prefix of the full list: with Size 3, "007F80FF10" must give 00
        // 7F 80 and drop the rest.
        EXPECT_EQ(r.data(), std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(c.expected)));
        EXPECT_FALSE(r.isDataDirty());
    }
}

TEST_F(ResourceFiling, HostileEmbeddedDataIsRefusedBeforeAllocating)
{
    // Filter names match by case, so "base64" is unknown. Four Base64 characters give at most 3
    // bytes and "0011" gives 2, so the stated sizes cannot be met. The last two rows have a size
    // that fits the text length, so the bad character itself is what gets reported.
    struct Case {
        std::string filter;
        std::int32_t size;
        std::string text;
        std::string message;
    } cases[] = {
        {"Hex", 4, "00112233", "Unsupported binary encoding"},
        {"base64", 3, "AAAA", "Unsupported binary encoding"},
        {"Base64", 2000000000, "AAAA", "Embedded data does not match its size"},
        {"Base64", -5, "AAAA", "Embedded data does not match its size"},
        {"BinHex", 3, "0011", "Embedded data does not match its size"},
        {"BinHex", 1, "0G", "Invalid BinHex text"},
        {"Base64", 3, "AA!A", "Invalid Base64 text"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.filter + " " + c.text);
        const XmlDocument doc = embedded(c.filter, c.size, c.text);
        Resource r(trimmer);
        try {
            r.loadFromXml(doc.root());
            // FAIL returns from the test instead of throwing, so the handler below cannot swallow
            // it.
            FAIL();
        } catch (const Error &e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        // A refused load must leave no partly decoded bytes behind.
        EXPECT_EQ(r.dataSize(), 0u);
    }
}

TEST_F(ResourceFiling, StorageNamesMatchExactly)
{
    BitmapResource r(trimmer);
    // None differs both from the embedded kind a new resource starts with and from Archive, so
    // either a reset or a match that ignores case would show.
    r.setStorage(ResourceStorage::None);
    XmlDocument doc = XmlDocument::withRoot("Image");
    doc.root().writeString("Storage", "archive", "");
    r.loadFromXml(doc.root());
    EXPECT_EQ(r.storage(), ResourceStorage::None); // unknown name: the kind stays
    doc.root().writeString("Storage", "Archive", "");
    r.loadFromXml(doc.root());
    EXPECT_EQ(r.storage(), ResourceStorage::Archive);
}

TEST_F(ResourceFiling, ArchiveUsesTheFullPathAsStreamNameAndReadsItBack)
{
    Storage container;
    const Bitmap32 picture = photoLike(10, 8, 16);
    const std::string path = pictureFile(dir, "b.png", picture);
    BitmapResource r(trimmer);
    r.setContainer(&container);
    r.loadFromFile(path); // embedded, dirty
    // Changing the kind moves the bytes into the container at once, without a call to flush(),
    // which is why the resource is no longer dirty afterwards.
    r.setStorage(ResourceStorage::Archive);
    EXPECT_EQ(r.archiveName(), r.fileName());
    EXPECT_TRUE(container.streamExists(r.fileName()));
    EXPECT_EQ(container.readStream(r.fileName()), readFileBytes(path));
    EXPECT_FALSE(r.isDataDirty());
    // Released completely, then read back from the container on demand.
    r.release();
    // State 0 means nothing is held in memory, yet the resource is not missing, because its stream
    // can still be read.
    EXPECT_EQ(r.state(), 0);
    EXPECT_FALSE(r.isMissing());
    EXPECT_TRUE(samePixels(decodedCopy(r), picture));
}

TEST_F(ResourceFiling, UnreadableArchiveStreamLeavesTheResourceEmpty)
{
    // The container stays empty, so the stream named below does not exist. Loading must not throw;
    // it drops the name, and drawing gets an empty picture.
    Storage container;
    XmlDocument doc = XmlDocument::withRoot("Image");
    doc.root().writeString("ArchiveName", "TMP0000001.png", "");
    doc.root().writeString("Storage", "Archive", "");
    BitmapResource r(trimmer);
    r.setContainer(&container);
    r.loadFromXml(doc.root());
    EXPECT_EQ(r.state(), 0);
    EXPECT_EQ(r.archiveName(), "");
    EXPECT_TRUE(r.isMissing());
    EXPECT_EQ(decodedCopy(r).width(), 0);
}

TEST_F(ResourceFiling, ArchivedPictureClearedDeletesItsStream)
{
    Storage container;
    BitmapResource r(trimmer);
    r.setContainer(&container);
    r.setStorage(ResourceStorage::Archive);
    const Bitmap32 picture = photoLike(6, 6, 17);
    r.setBitmap(&picture);
    // The name is kept here because clearing the picture also empties archiveName(), and the
    // stream could not be looked up afterwards.
    const std::string name = r.archiveName();
    ASSERT_TRUE(container.streamExists(name));
    // No picture any more: the empty data deletes the stream when flushed.
    r.setObject(nullptr);
    EXPECT_FALSE(container.streamExists(name));
    EXPECT_EQ(r.archiveName(), "");
}

TEST_F(ResourceFiling, CopiesStoreTheirOwnBytes)
{
    // One target shares the source's container, where a reused stream name would collide; the
    // other lacks the source's stream, so a copied name alone would lead nowhere.
    Storage first, second;
    const Bitmap32 picture = photoLike(12, 12, 18);
    BitmapResource source(trimmer);
    source.setContainer(&first);
    source.setStorage(ResourceStorage::Archive);
    source.setBitmapNamed(&picture, ".png");
    const std::string sourceStream = source.archiveName();

    for (Storage *target : {&first, &second}) {
        SCOPED_TRACE(target == &first ? "same document" : "other document");
        BitmapResource copy(trimmer);
        copy.setContainer(target);
        copy.assign(source);
        EXPECT_EQ(copy.storage(), ResourceStorage::Archive);
        // The copy takes over the storage kind but has not yet stored its bytes, so it stays dirty
        // until flush() gives it a stream.
        EXPECT_TRUE(copy.isDataDirty());
        copy.flush();
        // A stream of its own: deleting the source's stream cannot take the copy's picture.
        EXPECT_NE(copy.archiveName(), "");
        EXPECT_NE(copy.archiveName(), sourceStream);
        EXPECT_EQ(target->readStream(copy.archiveName()), source.data());
        // Releasing drops what is in memory, so the comparison reads the copy's own stream.
        copy.release();
        EXPECT_TRUE(samePixels(decodedCopy(copy), picture));
    }

    // Embedded copies travel through the XML.
    BitmapResource embeddedSource(trimmer);
    embeddedSource.setBitmapNamed(&picture, ".png");
    BitmapResource embeddedCopy(trimmer);
    // Neither resource has a container, so the copy must work without one and bring the file name
    // along.
    embeddedCopy.assign(embeddedSource);
    EXPECT_EQ(embeddedCopy.data(), embeddedSource.data());
    EXPECT_EQ(embeddedCopy.fileName(), ".png");
}

} // namespace
} // namespace vellora
