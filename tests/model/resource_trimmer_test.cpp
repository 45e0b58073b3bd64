// The trimmer's choice of what to release, what it must leave alone, and its worker
// thread running against a thread that uses resources.
#include "model/resource_test_util.h"

#include "model/storage.h"

#include <gtest/gtest.h>

#include <thread>

namespace vellora {
namespace {

using test::decodedCopy;
using test::photoLike;
using test::samePixels;

// n embedded pictures, each used once in order (so the last is the newest).
std::vector<std::unique_ptr<BitmapResource>> usedInOrder(ResourceTrimmer &trimmer, int n, int side)
{
    std::vector<std::unique_ptr<BitmapResource>> list;
    for (int i = 0; i < n; ++i) {
        auto r = std::make_unique<BitmapResource>(trimmer);
        const Bitmap32 picture = photoLike(side, side, std::uint32_t(i + 1));
        r->setBitmap(&picture);
        list.push_back(std::move(r));
    }
    return list;
}

std::vector<int> states(const std::vector<std::unique_ptr<BitmapResource>> &list)
{
    std::vector<int> out;
    for (const auto &r : list)
        out.push_back(r->state());
    return out;
}

TEST(ResourceTrimmer, KeepsTheTenMostRecentlyUsedDecoded)
{
    ResourceTrimmer trimmer;
    auto list = usedInOrder(trimmer, 12, 8);
    EXPECT_EQ(trimmer.order().front(), list.back().get());
    trimmer.workerTrim();
    std::vector<int> expected(12, 2);
    expected[0] = expected[1] = 1; // embedded: back to their bytes
    EXPECT_EQ(states(list), expected);

    // Using one of them decodes it again and makes it the newest: the oldest kept goes.
    EXPECT_TRUE(samePixels(decodedCopy(*list[0]), photoLike(8, 8, 1)));
    EXPECT_EQ(trimmer.order().front(), list[0].get());
    trimmer.workerTrim();
    expected[0] = 2;
    expected[2] = 1;
    EXPECT_EQ(states(list), expected);
}

TEST(ResourceTrimmer, ResourcesJoinTheProcessWideTrimmerByDefault)
{
    BitmapResource resource;
    EXPECT_EQ(&resource.trimmer(), &ResourceTrimmer::global());
    EXPECT_TRUE(ResourceTrimmer::global().isRunning()); // stopped again at exit
    const auto listed = ResourceTrimmer::global().order();
    EXPECT_NE(std::find(listed.begin(), listed.end(), &resource), listed.end());
}

TEST(ResourceTrimmer, TenOrFewerResourcesAreNeverTrimmed)
{
    ResourceTrimmer trimmer;
    auto list = usedInOrder(trimmer, 10, 8);
    trimmer.workerTrim();
    trimmer.trimNow();
    EXPECT_EQ(states(list), std::vector<int>(10, 2));
}

TEST(ResourceTrimmer, MemoryBudgetKeepsFewerWhenPicturesAreLarge)
{
    ResourceTrimmer::Settings settings;
    settings.memoryBudget = 3 * 64 * 64 * 4; // about three decoded pictures
    ResourceTrimmer trimmer(settings);
    auto list = usedInOrder(trimmer, 12, 64);
    trimmer.workerTrim();
    const std::vector<int> now = states(list);
    // The newest ones are kept until the sum passes the budget; everything older goes.
    EXPECT_EQ(now[11], 2);
    EXPECT_EQ(now[10], 2);
    EXPECT_EQ(std::count(now.begin(), now.end(), 2), 3);
    EXPECT_EQ(now[8], 1);
}

TEST(ResourceTrimmer, WorkerLeavesDirtyAndLockedResourcesAlone)
{
    ResourceTrimmer trimmer;
    Storage container;
    const Bitmap32 picture = photoLike(8, 8, 40);
    // The four oldest: archived bytes not yet in a container (dirty), a changed object
    // that could not be encoded (modified), a locked picture, and a fresh embedded one
    // (its dirty bytes stay in memory anyway, so releasing its bitmap needs no write).
    BitmapResource dirtyArchive(trimmer);
    dirtyArchive.setStorage(ResourceStorage::Archive);
    dirtyArchive.setBitmap(&picture);
    ASSERT_TRUE(dirtyArchive.isDataDirty());
    Resource unencodable(trimmer);
    struct Blob final : ResourceObject {};
    EXPECT_THROW(unencodable.setObject(std::make_unique<Blob>()), Error);
    ASSERT_TRUE(unencodable.isBitmapModified());
    BitmapResource locked(trimmer);
    locked.setBitmap(&picture);
    BitmapResource embedded(trimmer);
    embedded.setBitmap(&picture);
    ASSERT_TRUE(embedded.isDataDirty());
    auto newer = usedInOrder(trimmer, 10, 8);

    locked.lock();
    trimmer.workerTrim();
    EXPECT_EQ(dirtyArchive.state(), 2);
    EXPECT_TRUE(dirtyArchive.isDataDirty());
    EXPECT_EQ(unencodable.state(), 2);
    EXPECT_TRUE(unencodable.isBitmapModified());
    EXPECT_EQ(locked.state(), 2);
    EXPECT_EQ(embedded.state(), 1);
    EXPECT_FALSE(embedded.data().empty());
    EXPECT_EQ(states(newer), std::vector<int>(10, 2));

    // On the document's own thread a trim may write: the archived bytes go to the
    // container and the picture is released completely.
    dirtyArchive.setContainer(&container);
    trimmer.trimNow();
    EXPECT_EQ(dirtyArchive.state(), 0);
    EXPECT_TRUE(container.streamExists(dirtyArchive.archiveName()));
    EXPECT_EQ(locked.state(), 2);
    locked.unlock();
    EXPECT_TRUE(samePixels(decodedCopy(dirtyArchive), picture));
}

TEST(ResourceTrimmer, WorkerTrimsAfterEnoughUses)
{
    ResourceTrimmer::Settings settings;
    settings.minInterval = std::chrono::milliseconds(0);
    settings.pollInterval = std::chrono::milliseconds(1);
    ResourceTrimmer trimmer(settings);
    auto list = usedInOrder(trimmer, 12, 8);
    trimmer.start();
    // Fewer than 21 uses since the last trim: the worker waits.
    for (int i = 0; i < 5; ++i)
        decodedCopy(*list[std::size_t(i)]);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(trimmer.workerTrims(), 0u);
    {
        // Held so that the trim sees all uses at once, as during a page load.
        std::lock_guard hold(trimmer);
        for (int round = 0; round < 3; ++round)
            for (auto &r : list)
                decodedCopy(*r);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (trimmer.workerTrims() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    trimmer.stop();
    ASSERT_GE(trimmer.workerTrims(), 1u);
    const std::vector<int> now = states(list);
    EXPECT_EQ(std::count(now.begin(), now.end(), 1), 2);
}

// Run under ThreadSanitizer by `make test-tsan`: the worker trims continuously while
// another thread locks, decodes and unlocks resources.
TEST(ResourceTrimmer, WorkerRacesAThreadThatDecodes)
{
    ResourceTrimmer::Settings settings;
    settings.minInterval = std::chrono::milliseconds(0);
    settings.pollInterval = std::chrono::milliseconds(0);
    settings.minTouches = 1;
    ResourceTrimmer trimmer(settings);
    Storage container;
    std::vector<std::unique_ptr<BitmapResource>> list;
    for (int i = 0; i < 1000; ++i) {
        auto r = std::make_unique<BitmapResource>(trimmer);
        r->setContainer(&container);
        if (i % 2)
            r->setStorage(ResourceStorage::Archive);
        const Bitmap32 picture = photoLike(4, 4, std::uint32_t(i));
        r->setBitmapNamed(&picture, ".png");
        list.push_back(std::move(r));
    }
    trimmer.start();
    int decoded = 0;
    std::thread user([&] {
        for (auto &r : list) {
            ResourceLock lock(*r);
            const Bitmap32 *b = r->bitmap();
            if (b && b->width() == 4 && b->pixel(1, 1) == photoLike(4, 4, std::uint32_t(&r - list.data())).pixel(1, 1))
                ++decoded;
        }
    });
    user.join();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (trimmer.workerTrims() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    trimmer.stop();
    EXPECT_EQ(decoded, 1000);
    EXPECT_GE(trimmer.workerTrims(), 1u);
    trimmer.workerTrim(); // the uses after the worker's last trim
    std::size_t released = 0;
    for (auto &r : list)
        released += r->bitmapMemory() == 0;
    EXPECT_EQ(released, 990u);
}

} // namespace
} // namespace vellora
