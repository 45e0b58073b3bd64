// The three forms of a resource and the moves between them, locking, and coding through
// handlers; all without files.
#include "model/resource_test_util.h"

#include "model/resources/resource_error.h"
#include "raster/raster_error.h"

#include <gtest/gtest.h>

namespace vellora {
namespace {

using test::decodedCopy;
using test::photoLike;
using test::samePixels;

// Googletest builds a new fixture for each test, so the trimmer starts out with no resources in
// it. As a fixture member it also outlives the resources that the test bodies declare as locals
// and attach to it.
class ResourceState : public ::testing::Test {
protected:
    ResourceTrimmer trimmer; // not started: nothing is released behind the test's back
};

// Constructing a resource is enough to list it with its trimmer, hence the count of 1. decodedCopy
// turns a null bitmap into a default Bitmap32, so an empty resource shows up as width 0 and not as
// a crash.
TEST_F(ResourceState, NewResourceIsEmptyAndEmbedded)
{
    BitmapResource r(trimmer);
    EXPECT_EQ(r.storage(), ResourceStorage::Embedded);
    EXPECT_EQ(r.state(), 0);
    EXPECT_EQ(decodedCopy(r).width(), 0);
    EXPECT_TRUE(r.isMissing());
    EXPECT_EQ(trimmer.resourceCount(), 1u);
}

// The refused unlock must not touch the count. Had it left -1 behind, the two locks after it would
// reach only 1 instead of 2.
TEST_F(ResourceState, UnbalancedUnlockIsRefusedAndLeavesTheLockUsable)
{
    BitmapResource r(trimmer);
    try {
        r.unlock();
        FAIL() << "unlock without lock";
    } catch (const ResourceError &e) {
        EXPECT_STREQ(e.what(), "Access count mismatch");
    }
    r.lock();
    r.lock();
    EXPECT_EQ(r.accessCount(), 2);
    r.unlock();
    r.unlock();
    EXPECT_EQ(r.accessCount(), 0);
}

// setBitmap encodes before it returns, which is why state 2 goes together with an unmodified
// bitmap and dirty data: the bytes match the picture but have not been stored elsewhere. A
// resource without a name takes ".hck" here.
TEST_F(ResourceState, SetBitmapEncodesAtOnceAndNamesHck)
{
    BitmapResource r(trimmer);
    int bitmapChanges = 0;
    r.setOnBitmapChange([&](Resource &) { ++bitmapChanges; });
    const Bitmap32 picture = photoLike(40, 30, 2, true);
    r.setBitmap(&picture);
    EXPECT_EQ(r.fileName(), ".hck");
    EXPECT_EQ(r.state(), 2);
    EXPECT_FALSE(r.isBitmapModified());
    EXPECT_TRUE(r.isDataDirty());
    EXPECT_GT(r.dataSize(), 0u);
    EXPECT_GE(bitmapChanges, 1);
    // Four bytes for each pixel: 40 * 30 * 4 = 4800.
    EXPECT_EQ(r.bitmapMemory(), 40u * 30u * 4u);

    // Released (embedded: down to its bytes) and decoded again from them: lossless.
    r.release();
    EXPECT_EQ(r.state(), 1);
    EXPECT_EQ(r.bitmapMemory(), 0u);
    EXPECT_TRUE(samePixels(decodedCopy(r), picture));
    EXPECT_EQ(r.state(), 2);
}

// The lock is held across both calls, because the pointers may be compared only while the decoded
// form cannot be released. Equal addresses for the bitmap and for its pixels rule out both a
// second decode and a copy.
TEST_F(ResourceState, SecondAccessReturnsTheSamePixelsWithoutCopying)
{
    BitmapResource r(trimmer);
    r.setBitmapObject(photoLike(64, 64));
    ResourceLock lock(r);
    const Bitmap32 *first = r.bitmap();
    const Color32 *pixels = first->bits();
    const Bitmap32 *second = r.bitmap();
    EXPECT_EQ(first, second);
    EXPECT_EQ(second->bits(), pixels);
}

TEST_F(ResourceState, SetBitmapObjectTakesThePixelsOver)
{
    BitmapResource r(trimmer);
    Bitmap32 picture = photoLike(16, 8);
    // Taken before the move, since picture no longer owns the buffer afterwards. Finding the same
    // address in the resource proves that the pixels were moved.
    const Color32 *pixels = picture.bits();
    r.setBitmapObject(std::move(picture));
    ResourceLock lock(r);
    EXPECT_EQ(r.bitmap()->bits(), pixels);
}

// release() under a lock does nothing and raises no error. The same call takes effect once the
// inner scope has dropped the lock.
TEST_F(ResourceState, LockedResourceIsNotReleased)
{
    BitmapResource r(trimmer);
    const Bitmap32 picture = photoLike(8, 8);
    r.setBitmap(&picture);
    {
        ResourceLock lock(r);
        r.release();
        EXPECT_EQ(r.state(), 2);
    }
    r.release();
    EXPECT_EQ(r.state(), 1);
}

// loadFromXml only stores the bytes, giving state 1, and does not look at whether they form the
// picture that the .png name promises. The failure therefore comes from the first bitmap() call.
// After it the resource is back in its encoded form, with its state unchanged and no bitmap memory
// counted.
TEST_F(ResourceState, DecodingErrorLeavesNoBitmapAndReachesTheCaller)
{
    BitmapResource r(trimmer);
    XmlDocument doc = XmlDocument::withRoot("R");
    XmlElement data = doc.root().addChild("Data");
    data.writeInt("Size", 4, 0);
    data.writeString("Filter", "Base64", "");
    data.writeString("Buffer", "AAECAw==", "");
    doc.root().writeString("FileName", "broken.png", "");
    doc.root().writeString("Storage", "Embedded", "");
    r.loadFromXml(doc.root());
    EXPECT_EQ(r.state(), 1);
    {
        ResourceLock lock(r);
        EXPECT_THROW(r.bitmap(), RasterError);
    }
    EXPECT_EQ(r.state(), 1);
    EXPECT_EQ(r.bitmapMemory(), 0u);
}

// Decoding ahead takes three steps: prepareDecode hands out the encoded data, decodePrepared works
// on that alone, and adoptDecoded puts the result into the resource if its data are still the
// same. The two pictures differ in size, 40 x 30 and 20 x 10, so taking a stale result could not
// go unnoticed.
TEST_F(ResourceState, ADecodeMadeAheadIsTakenOnlyWhileTheDataStayTheSame)
{
    test::TempDir dir;
    const Bitmap32 first = photoLike(40, 30), second = photoLike(20, 10);
    const std::string a = test::pictureFile(dir, "a.png", first), b = test::pictureFile(dir, "b.png", second);

    BitmapResource r(trimmer);
    r.loadFromFile(a);
    // Drops the decoded form but keeps the data, whatever form loading left. prepareDecode returns
    // null for a resource that is already decoded.
    r.setState(1);
    ASSERT_EQ(r.state(), 1);
    const auto prepared = r.prepareDecode();
    ASSERT_NE(prepared, nullptr);
    Resource::decodePrepared(*prepared);
    ASSERT_NE(prepared->object, nullptr);
    EXPECT_EQ(r.state(), 1); // decoding the copy leaves the resource alone
    r.adoptDecoded(*prepared);
    EXPECT_EQ(r.state(), 2);
    EXPECT_TRUE(samePixels(decodedCopy(r), first));
    EXPECT_EQ(r.prepareDecode(), nullptr); // decoded already

    // Another picture arrived meanwhile: the old decode is dropped, the new data decode.
    r.setState(1);
    const auto stale = r.prepareDecode();
    ASSERT_NE(stale, nullptr);
    Resource::decodePrepared(*stale);
    r.loadFromFile(b);
    r.adoptDecoded(*stale);
    EXPECT_TRUE(samePixels(decodedCopy(r), second));

    // Data that do not decode leave nothing to take; the owner's decoding reports them.
    r.setState(1);
    const auto broken = r.prepareDecode();
    ASSERT_NE(broken, nullptr);
    // Cuts the data down to the length of the PNG signature, with no image after it.
    // decodePrepared does not throw; a null object is its sign of failure.
    broken->data.resize(8);
    Resource::decodePrepared(*broken);
    EXPECT_EQ(broken->object, nullptr);
}

TEST_F(ResourceState, ClearEmptiesEverythingAndReportsTheBitmapGone)
{
    BitmapResource r(trimmer);
    const Bitmap32 picture = photoLike(8, 8);
    r.setBitmapNamed(&picture, ".png");
    EXPECT_EQ(r.fileName(), ".png");
    int changes = 0;
    // Installed after the picture is set, so the count covers clear() alone and can be checked for
    // exactly one call.
    r.setOnBitmapChange([&](Resource &) { ++changes; });
    r.clear();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(r.state(), 0);
    EXPECT_EQ(r.fileName(), "");
    EXPECT_FALSE(r.isDataDirty());
    // Setting no bitmap clears too.
    r.setBitmap(&picture);
    r.setBitmap(nullptr);
    EXPECT_EQ(r.state(), 0);
}

// A decoded form that is not a picture: the text of the data.
struct TextObject final : ResourceObject {
    std::string text;
    std::uint64_t memoryBytes() const override { return text.size(); }
};

// Three resources cover the cases: no handlers, both handlers, and an encoder only. setObject
// encodes at once, so a missing encoder is reported there, while a missing decoder is noticed only
// when object() needs the decoded form back.
TEST_F(ResourceState, PlainResourceCodesThroughItsHandlersOrNotAtAll)
{
    Resource plain(trimmer);
    try {
        plain.setObject(std::make_unique<TextObject>());
        FAIL();
    } catch (const ResourceError &e) {
        EXPECT_STREQ(e.what(), "No method for object storing defined");
    }
    EXPECT_EQ(plain.state(), 2);
    EXPECT_TRUE(plain.isBitmapModified()); // the object is kept, nothing lost

    Resource coded(trimmer);
    int decodes = 0;
    coded.setEncodeHandler([](Resource &, const ResourceObject &o, std::vector<std::uint8_t> &out) {
        // The cast relies on this resource being given nothing but TextObject instances; the
        // handler receives the base type and makes no check.
        const std::string &t = static_cast<const TextObject &>(o).text;
        out.assign(t.begin(), t.end());
    });
    coded.setDecodeHandler([&](Resource &, std::span<const std::uint8_t> d) {
        ++decodes;
        auto o = std::make_unique<TextObject>();
        o->text.assign(d.begin(), d.end());
        return o;
    });
    auto text = std::make_unique<TextObject>();
    text->text = "metafile";
    coded.setObject(std::move(text));
    // One byte for each character of "metafile".
    EXPECT_EQ(coded.dataSize(), 8u);
    coded.release();
    EXPECT_EQ(coded.state(), 1);
    {
        ResourceLock lock(coded);
        EXPECT_EQ(static_cast<TextObject *>(coded.object())->text, "metafile");
    }
    // Storing and releasing call no decoder; the one decode comes from object() after the release.
    EXPECT_EQ(decodes, 1);

    Resource undecodable(trimmer);
    undecodable.setEncodeHandler([](Resource &, const ResourceObject &, std::vector<std::uint8_t> &out) {
        // Any bytes will do. They let release() drop the object and leave encoded data that
        // object() then has to decode.
        out = {1, 2, 3};
    });
    undecodable.setObject(std::make_unique<TextObject>());
    undecodable.release();
    ResourceLock lock(undecodable);
    try {
        undecodable.object();
        FAIL();
    } catch (const ResourceError &e) {
        EXPECT_STREQ(e.what(), "No method for object loading defined");
    }
}

} // namespace
} // namespace vellora
