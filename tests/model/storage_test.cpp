/*
 * Checks a container of named byte streams: the bytes it saves, how it places blocks while being
 * edited, and how it behaves on files, on damaged input and when a write fails. Two layouts
 * matter. A saved container is compact, with header, banner, directory and then the data without
 * gaps, while the working layout puts the directory straight after the header and leaves it room
 * to grow. Layout tests read numbers from the raw bytes with the small helpers here, so an error
 * shared by the container's reader and writer still shows.
 */
#include "model/storage.h"

#include "support/files.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

namespace vellora {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(std::string_view s) { return Bytes(s.begin(), s.end()); }

Bytes pattern(std::size_t n, std::uint8_t seed)
{
    // The multiple of 7 alone repeats after 256 bytes; adding i >> 8 breaks that, so data shifted
    // by 256 does not compare equal. With seed 1, byte 0 is 1 and byte 256 is 2. Different seeds
    // tell the streams apart.
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = std::uint8_t(seed + i * 7 + (i >> 8));
    return b;
}

std::uint64_t le64At(const Bytes &b, std::size_t at)
{
    // Starts at the highest byte and shifts it up as the lower ones follow. All eight bytes from
    // at onwards must exist.
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = v << 8 | b[at + std::size_t(i)];
    return v;
}

std::uint32_t le32At(const Bytes &b, std::size_t at)
{
    // Pads the four bytes with zeros at the high end, which leaves the value unchanged.
    return std::uint32_t(le64At(Bytes{b[at], b[at + 1], b[at + 2], b[at + 3], 0, 0, 0, 0}, 0));
}

void putLe32At(Bytes &b, std::size_t at, std::uint32_t v)
{
    // Lowest byte first, in place. A 64-bit field takes two calls, at its offset and 4 bytes
    // further on.
    for (int i = 0; i < 4; ++i)
        b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}

TEST(Storage, EmptyCompactContainerIsHeaderBannerAndZeroCount)
{
    Storage s;
    const Bytes bytes = s.saveToBytes();
    const std::string banner = Storage::banner();
    // 14 bytes of header, the banner, and a 4-byte stream count. The header is the magic in bytes
    // 0 to 3, the version in byte 4, one more byte, and the directory's offset in bytes 6 to 13.
    ASSERT_EQ(bytes.size(), 14 + banner.size() + 4);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "STOR");
    EXPECT_EQ(bytes[4], 1);
    EXPECT_EQ(bytes[5], 1);
    EXPECT_EQ(le64At(bytes, 6), 14 + banner.size());
    EXPECT_EQ(std::string(bytes.begin() + 14, bytes.begin() + 14 + long(banner.size())), banner);
    EXPECT_TRUE(banner.starts_with("\r\nCreated with Vellora - Info: "));
    // The zero byte at the end belongs to the banner and to its size. It is added as a char
    // because a string literal would stop in front of it.
    EXPECT_TRUE(banner.ends_with(std::string("\r\n") + '\0'));
    EXPECT_EQ(le32At(bytes, bytes.size() - 4), 0u);
}

TEST(Storage, CompactLayoutPlacesBlocksAfterTheDirectoryInOrder)
{
    Storage s;
    s.writeStream("Index.xml", bytesOf("<a/>"));
    s.writeStream("Page0000.xml", bytesOf("page zero"));
    const Bytes bytes = s.saveToBytes();
    const std::size_t d = 14 + Storage::banner().size();
    ASSERT_EQ(le32At(bytes, d), 2u);
    // A directory entry is an 8-byte offset, an 8-byte size, a 4-byte name length and the name, so
    // 20 bytes plus 9 or 12 characters. The data starts after the count and both entries, at d +
    // 65.
    const std::uint64_t first = d + 4 + (20 + 9) + (20 + 12);
    EXPECT_EQ(le64At(bytes, d + 4), first);
    EXPECT_EQ(le64At(bytes, d + 12), 4u);
    EXPECT_EQ(le32At(bytes, d + 20), 9u);
    // The second entry starts at d + 33, after the count and the 29 bytes of the first.
    EXPECT_EQ(le64At(bytes, d + 24 + 9), first + 4);
    EXPECT_EQ(bytes.size(), first + 4 + 9);
    EXPECT_EQ(std::string(bytes.end() - 13, bytes.end()), "<a/>page zero");
}

// Each case patches one byte of a good container. The magic is case-sensitive, versions 0 and 1
// load, and higher ones are refused as coming from the future.
TEST(Storage, MagicAndVersionRules)
{
    Storage source;
    source.writeStream("a", bytesOf("xyz"));
    const Bytes good = source.saveToBytes();
    struct Case {
        std::size_t at;
        std::uint8_t value;
        const char *message; // nullptr: accepted
    } cases[] = {
        {0, 'X', "File is not a storage file"},
        {3, 'r', "File is not a storage file"},
        {4, 2, "File is wrong (future) version"},
        {4, 255, "File is wrong (future) version"},
        {4, 0, nullptr},
        {4, 1, nullptr},
        {5, 77, nullptr}, // the second header byte is ignored
    };
    for (const Case &c : cases) {
        Bytes bytes = good;
        bytes[c.at] = c.value;
        Storage s;
        if (c.message) {
            try {
                s.loadFromBytes(bytes);
                ADD_FAILURE() << "accepted byte " << int(c.value) << " at " << c.at;
            } catch (const StorageError &e) {
                EXPECT_STREQ(e.what(), c.message);
            }
            EXPECT_EQ(s.streamCount(), 0);
        } else {
            s.loadFromBytes(bytes);
            EXPECT_EQ(s.readStream("a"), bytesOf("xyz"));
        }
    }
}

TEST(Storage, DamagedDirectoriesAreRejectedAndLeaveTheContainerCleared)
{
    Storage source;
    source.writeStream("first", pattern(300, 1));
    source.writeStream("second", pattern(200, 2));
    const Bytes good = source.saveToBytes();
    const std::size_t d = 14 + Storage::banner().size();

    std::vector<std::pair<const char *, Bytes>> cases;
    cases.emplace_back("truncated in the data", Bytes(good.begin(), good.end() - 50));
    cases.emplace_back("truncated in the header", Bytes(good.begin(), good.begin() + 9));
    // The count and the first entry, with its 5-letter name, end at d + 29, so the cut leaves a
    // single byte of the second entry.
    cases.emplace_back("truncated in the directory", Bytes(good.begin(), good.begin() + long(d) + 30));
    {
        Bytes b = good;
        // Patches the low half of the directory offset; the high half is already 0.
        putLe32At(b, 6, std::uint32_t(good.size() + 100));
        cases.emplace_back("directory offset past the end", b);
    }
    {
        Bytes b = good;
        putLe32At(b, d, 0x80000000u);
        cases.emplace_back("count of 2^31", b);
    }
    {
        Bytes b = good;
        // The name length sits 16 bytes into the entry, after the offset and the size.
        putLe32At(b, d + 4 + 16, 0xFFFFFFF0u);
        cases.emplace_back("name length past the end", b);
    }
    {
        Bytes b = good;
        putLe32At(b, d + 4 + 8, 0xFFFFFFFFu);
        putLe32At(b, d + 4 + 12, 0xFFFFFFFFu);
        cases.emplace_back("stream size of 2^64 - 1", b);
    }
    {
        Bytes b = good;
        // Both halves together give 2^64 - 256. Adding the stream's 300 bytes wraps round to 44,
        // which would pass a plain test of offset plus size against the file size.
        putLe32At(b, d + 4, 0xFFFFFF00u);
        putLe32At(b, d + 8, 0xFFFFFFFFu);
        cases.emplace_back("offset that overflows with its size", b);
    }

    test::TempDir dir;
    for (const auto &[what, bytes] : cases) {
        SCOPED_TRACE(what);
        Storage s;
        // Content from before the load must be gone after a failure too, so that nobody takes old
        // streams for those of the damaged container.
        s.writeStream("kept?", bytesOf("no"));
        EXPECT_THROW(s.loadFromBytes(bytes), StorageError);
        EXPECT_EQ(s.streamCount(), 0);

        const fs::path file = dir.path() / "damaged.stor";
        test::writeFile(file, bytes);
        EXPECT_THROW(s.openFile(file), StorageError);
        EXPECT_EQ(s.streamCount(), 0);
        EXPECT_TRUE(s.fileName().empty());
        EXPECT_THROW(s.openDirect(file), StorageError);
        EXPECT_FALSE(s.directMode());
    }
}

// Any damage to a container's bytes gives either a readable container or the error,
// never a crash or an allocation driven by the damaged numbers.
TEST(Storage, MutatedContainersLoadOrFailCleanly)
{
    Storage source;
    source.writeStream("Index.xml", pattern(40, 1));
    source.writeStream("Page0000.xml", pattern(300, 2));
    source.writeStream("Image", pattern(900, 3));
    const Bytes good = source.saveToBytes();
    const std::size_t d = 14 + Storage::banner().size();
    // The fixed seed makes a failing round repeatable.
    std::mt19937 rng(12345);
    for (int round = 0; round < 3000; ++round) {
        Bytes bytes = good;
        const int flips = 1 + int(rng() % 4);
        for (int f = 0; f < flips; ++f) {
            // Mostly the header and directory, where the numbers are.
            const std::size_t at = rng() % 4 ? rng() % (d + 100) : rng() % bytes.size();
            bytes[at] = std::uint8_t(rng());
        }
        // About one round in eight also cuts the container short, possibly down to nothing.
        if (rng() % 8 == 0)
            bytes.resize(rng() % bytes.size());
        Storage s;
        try {
            s.loadFromBytes(bytes);
        } catch (const StorageError &) {
            // A refusal is a valid outcome, provided that no half-read directory stays behind.
            EXPECT_EQ(s.streamCount(), 0);
            continue;
        }
        for (const StorageItem &item : s.items()) {
            // Whatever was accepted must lie inside the bytes given, otherwise reading it would
            // run past the end.
            EXPECT_LE(item.offset + item.size, bytes.size());
            EXPECT_EQ(s.readStream(item.name).size(), item.size);
        }
        s.writeStream("added", pattern(50, 9)); // and it can still be edited and saved
        Storage copy;
        copy.loadFromBytes(s.saveToBytes());
        EXPECT_EQ(copy.readStream("added"), pattern(50, 9));
    }
}

TEST(Storage, GrownStreamMovesAndASmallerOneFillsTheGap)
{
    Storage s;
    s.writeStream("A", pattern(100, 1));
    s.writeStream("B", pattern(100, 2));
    s.writeStream("C", pattern(100, 3));
    auto items = s.items();
    // The first block leaves room for the directory to grow.
    const std::uint64_t base = 12 + 512;
    EXPECT_EQ(items[0].offset, base);
    EXPECT_EQ(items[1].offset, base + 100);
    EXPECT_EQ(items[2].offset, base + 200);

    // 150 bytes do not fit between 624 and C at 724, so the stream goes to the end at 824 and
    // leaves a gap of 100. D takes 60 of that gap; the 40 left are too few for E, which goes
    // behind the moved stream at 974.
    s.writeStream("b", pattern(150, 4)); // same stream, other case, larger: moves
    items = s.items();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[1].offset, base + 300);
    EXPECT_EQ(items[1].size, 150u);

    s.writeStream("D", pattern(60, 5)); // first fit: the gap B left
    EXPECT_EQ(s.items()[3].offset, base + 100);
    s.writeStream("E", pattern(60, 6)); // the rest of that gap is too small
    EXPECT_EQ(s.items()[4].offset, base + 450);

    s.writeStream("C", pattern(40, 7)); // smaller: overwritten in place
    EXPECT_EQ(s.items()[2].offset, base + 200);
    const std::pair<const char *, Bytes> expected[] = {
        {"A", pattern(100, 1)}, {"B", pattern(150, 4)}, {"C", pattern(40, 7)},
        {"D", pattern(60, 5)},  {"E", pattern(60, 6)},
    };
    for (const auto &[name, bytes] : expected)
        EXPECT_EQ(s.readStream(name), bytes) << name;
}

TEST(Storage, DirectoryGrowingOverTheFirstBlockMovesIt)
{
    Storage s;
    s.writeStream("first", pattern(64, 9));
    const std::uint64_t at = s.items()[0].offset;
    // Enough long names to push the directory past the first block's start.
    std::string longName(100, 'n');
    for (int i = 0; i < 6; ++i) {
        // A different first letter makes six separate names; equal ones would overwrite a single
        // stream and the directory would not grow.
        longName[0] = char('a' + i);
        s.writeStream(longName, pattern(10, std::uint8_t(i)));
    }
    const auto items = s.items();
    EXPECT_GT(items[0].offset, at);
    // Header and count take 18 bytes, the first entry 25 and the six long ones 120 each, 763 in
    // all. The first block started at 524, so it has to move before the directory is written over
    // it.
    EXPECT_GE(items[0].offset, 6 + 12 + (20 + 5) + 6 * (20 + 100));
    EXPECT_EQ(s.readStream("first"), pattern(64, 9));
    // The result still reads back after a save.
    Storage copy;
    copy.loadFromBytes(s.saveToBytes());
    EXPECT_EQ(copy.readStream("FIRST"), pattern(64, 9));
}

TEST(Storage, NamesDifferingOnlyInCaseAddressOneStream)
{
    Storage s;
    s.writeStream("Index.xml", bytesOf("one"));
    s.writeStream("INDEX.XML", bytesOf("two"));
    // Case folding must cover the accented letters of windows-1252: C4 and E4 are one letter, as
    // are 8A and 9A. A later write under another spelling replaces the data but keeps the first
    // name.
    s.writeStream("\xC4rger\x8A", bytesOf("three")); // windows-1252 capitals
    s.writeStream("\xE4rger\x9A", bytesOf("four"));
    EXPECT_EQ(s.streamCount(), 2);
    EXPECT_EQ(s.streamName(0), "Index.xml");
    EXPECT_EQ(s.readStream("index.Xml"), bytesOf("two"));
    EXPECT_EQ(s.readStream("\xC4RGER\x9A"), bytesOf("four"));
    EXPECT_EQ(s.indexOfStream("\xE4RGER\x8A"), 1);
    EXPECT_FALSE(s.streamExists("Index.xm"));
    // An index out of range gives an empty name and no exception.
    EXPECT_EQ(s.streamName(5), "");
    EXPECT_EQ(s.streamName(-1), "");
}

TEST(Storage, MissingStreamMessageAndDeleteRename)
{
    Storage s;
    s.writeStream("a", pattern(10, 1));
    s.writeStream("b", pattern(20, 2));
    s.writeStream("c", pattern(30, 3));
    try {
        s.readStream("zz");
        ADD_FAILURE();
    } catch (const StorageError &e) {
        EXPECT_STREQ(e.what(), "Stream \"zz\" not found in the storage");
    }
    s.deleteStream("B");
    // Deleting or renaming an unknown stream does nothing, whereas reading one throws.
    s.deleteStream("unknown");
    s.renameStream("C", "Renamed");
    s.renameStream("unknown", "x");
    ASSERT_EQ(s.streamCount(), 2);
    // With b gone, the stream after it has moved up to index 1.
    EXPECT_EQ(s.streamName(1), "Renamed");
    Storage copy;
    copy.loadFromBytes(s.saveToBytes());
    EXPECT_EQ(copy.readStream("a"), pattern(10, 1));
    EXPECT_EQ(copy.readStream("renamed"), pattern(30, 3));
    EXPECT_FALSE(copy.streamExists("b"));
}

TEST(Storage, UniqueAndTemporaryStreamNames)
{
    Storage s;
    const std::string name = s.uniqueStreamName(".png");
    // The prefix TMP, seven digits and the extension. The test for temporary names wants the
    // prefix in capitals, although looking up a stream ignores case.
    ASSERT_EQ(name.size(), 3 + 7 + 4);
    EXPECT_TRUE(name.starts_with("TMP"));
    EXPECT_TRUE(name.ends_with(".png"));
    for (char c : name.substr(3, 7))
        EXPECT_TRUE(c >= '0' && c <= '9');
    EXPECT_TRUE(Storage::isTempStreamName(name));
    EXPECT_FALSE(Storage::isTempStreamName("tmp123"));
    EXPECT_FALSE(Storage::isTempStreamName("TM"));
}

TEST(Storage, OpenFileServesReadsFromTheSourceAndSavesOverItWhileOpen)
{
    test::TempDir dir;
    const fs::path file = dir.path() / "card.stor";
    {
        Storage s;
        s.writeStream("Index.xml", bytesOf("<index/>"));
        s.writeStream("Image1", pattern(70000, 5));
        s.saveToFile(file);
    }
    Storage s;
    s.openFile(file);
    EXPECT_EQ(s.fileName(), file);
    ASSERT_EQ(s.streamCount(), 2);
    // The stream's bytes are still served from the opened file, which is what makes saving over
    // that same file delicate.
    EXPECT_TRUE(s.items()[1].inSource);
    EXPECT_EQ(s.readStream("image1"), pattern(70000, 5));

    s.writeStream("Index.xml", bytesOf("<index changed='1'/>"));
    s.writeStream("Page0000.xml", bytesOf("<page/>"));
    s.saveToFile(file); // the file is still held open for reading
    // After the save the container no longer counts as opened from a file, yet the image it had
    // not changed must still be readable.
    EXPECT_TRUE(s.fileName().empty());
    EXPECT_EQ(s.readStream("Image1"), pattern(70000, 5));

    Storage reopened;
    reopened.openFile(file);
    ASSERT_EQ(reopened.streamCount(), 3);
    EXPECT_EQ(reopened.readStream("Index.xml"), bytesOf("<index changed='1'/>"));
    EXPECT_EQ(reopened.readStream("Image1"), pattern(70000, 5));
    EXPECT_EQ(reopened.readStream("Page0000.xml"), bytesOf("<page/>"));
    // A compact file has no gaps: its size is exactly what the directory accounts for.
    const auto items = reopened.items();
    EXPECT_EQ(fs::file_size(file), items.back().offset + items.back().size);
}

// A missing file is not an error, but the earlier content goes all the same and no file name is
// taken over.
TEST(Storage, OpeningAMissingFileLeavesAnEmptyContainer)
{
    test::TempDir dir;
    Storage s;
    s.writeStream("x", bytesOf("1"));
    s.openFile(dir.path() / "missing.stor");
    EXPECT_EQ(s.streamCount(), 0);
    EXPECT_TRUE(s.fileName().empty());
}

TEST(Storage, WorkingStreamSpillsToATemporaryFileAndBack)
{
    test::TempDir dir;
    // Sends temporary files into the test's own folder, where the check of the parent path expects
    // them.
    const test::ScopedEnv tmp("TMPDIR", dir.path().string());

    Storage s;
    // 1000 bytes fit within the limit of 4096 and stay in memory; the 20000 that follow do not,
    // and everything held so far moves into the file with them.
    s.setMemoryCache(4096);
    s.writeStream("small", pattern(1000, 1));
    EXPECT_EQ(s.temporaryFileName(), "");
    s.writeStream("large", pattern(20000, 2));
    const std::string temp = s.temporaryFileName();
    ASSERT_FALSE(temp.empty());
    EXPECT_EQ(fs::path(temp).parent_path(), dir.path());
    EXPECT_TRUE(fs::path(temp).filename().string().starts_with("~TMP"));
    struct stat st {};
    ASSERT_EQ(::stat(temp.c_str(), &st), 0);
    // Only the owner may read or write the temporary file, as it holds the user's content.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(s.readStream("small"), pattern(1000, 1));
    EXPECT_EQ(s.readStream("large"), pattern(20000, 2));
    Storage copy;
    copy.loadFromBytes(s.saveToBytes());
    EXPECT_EQ(copy.readStream("large"), pattern(20000, 2));

    // Clearing deletes the temporary file and returns to memory, with the limit still in force.
    s.clear();
    EXPECT_FALSE(fs::exists(temp));
    EXPECT_EQ(s.temporaryFileName(), "");
    s.writeStream("again", pattern(100, 3)); // memory again
    EXPECT_EQ(s.temporaryFileName(), "");

    // Lowering the limit below what is held moves it out at once.
    s.setMemoryCache(10);
    EXPECT_FALSE(s.temporaryFileName().empty());
    EXPECT_EQ(s.readStream("again"), pattern(100, 3));
}

// The 3000 bytes pass the limit of 2000, and the folder for the temporary file does not exist. The
// first stream is lost as well: after a failed spill the container is empty, not half filled.
TEST(Storage, FailedSpillClearsTheContainerWithItsMessage)
{
    const test::ScopedEnv tmp("TMPDIR", "/nonexistent/folder/for/storage/test");
    Storage s;
    s.setMemoryCache(2000);
    s.writeStream("a", pattern(10, 1));
    try {
        s.writeStream("b", pattern(3000, 2));
        ADD_FAILURE();
    } catch (const StorageError &e) {
        EXPECT_STREQ(e.what(), "Unable to create temporary file");
    }
    EXPECT_EQ(s.streamCount(), 0);
}

TEST(Storage, DirectModeWritesTheWorkingLayoutIntoTheFile)
{
    test::TempDir dir;
    const fs::path file = dir.path() / "direct.stor";
    {
        Storage s;
        // AutoSave has to be on before the name is set; the two together switch to direct mode.
        s.setAutoSave(true);
        s.setFileName(file);
        EXPECT_TRUE(s.directMode());
        s.writeStream("A", bytesOf("hello"));
        s.saveToFile(file); // its own file: nothing to do
    }
    const Bytes bytes = test::readFileBytes(file);
    // The directory follows the 14-byte header with no banner between. Its count is at 14 and the
    // first entry at 18, whose offset of 524 plus the 5 bytes of data gives the file size of 529.
    EXPECT_EQ(le64At(bytes, 6), 14u);
    EXPECT_EQ(le32At(bytes, 14), 1u);
    EXPECT_EQ(le64At(bytes, 18), 12u + 512u);
    ASSERT_EQ(bytes.size(), 12u + 512u + 5u);
    EXPECT_EQ(std::string(bytes.end() - 5, bytes.end()), "hello");

    // A compact file opened directly is edited in place and keeps its other streams.
    const fs::path compact = dir.path() / "compact.stor";
    {
        Storage s;
        s.writeStream("keep", pattern(5000, 1));
        s.writeStream("change", pattern(100, 2));
        s.saveToFile(compact);
    }
    {
        Storage s;
        s.openDirect(compact);
        // Growing from 100 to 300 bytes forces the stream to move inside a file that was written
        // without gaps, and the 5000 bytes beside it must not suffer.
        s.writeStream("change", pattern(300, 3));
        s.deleteStream("nothing");
        s.writeStream("new", pattern(10, 4));
    }
    {
        Storage check;
        check.openFile(compact);
        EXPECT_EQ(check.readStream("keep"), pattern(5000, 1));
        EXPECT_EQ(check.readStream("change"), pattern(300, 3));
        EXPECT_EQ(check.readStream("new"), pattern(10, 4));
    }

    // Switching AutoSave off re-opens the same file for reading.
    Storage toggled;
    toggled.setAutoSave(true);
    toggled.setFileName(compact);
    toggled.setAutoSave(false);
    EXPECT_FALSE(toggled.directMode());
    EXPECT_EQ(toggled.fileName(), compact);
    EXPECT_TRUE(toggled.items()[0].inSource);
}

// The hold works between two containers in one process, and it keeps out readers as well as
// writers. Clearing the writer lets go of the file.
TEST(Storage, DirectModeHoldsTheFileAgainstOtherWriters)
{
    test::TempDir dir;
    const fs::path file = dir.path() / "held.stor";
    Storage writer;
    writer.openDirect(file);
    Storage other;
    EXPECT_THROW(other.openDirect(file), StorageError);
    EXPECT_THROW(other.openFile(file), StorageError);
    writer.clear();
    EXPECT_NO_THROW(other.openFile(file));
}

TEST(Storage, ReentryFromInsideAnOperationIsRefused)
{
    Storage s;
    s.writeStream("a", bytesOf("1"));
    try {
        // The callback runs while the save is still in progress, so even a plain lookup from
        // inside it is refused. The error passes out through saveToStream, and the lookup
        // afterwards shows that the lock went with it.
        s.saveToStream([&s](const std::uint8_t *, std::size_t) { (void)s.indexOfStream("a"); });
        ADD_FAILURE();
    } catch (const StorageError &e) {
        EXPECT_STREQ(e.what(), "Warning: recursive call to sdStorage from event");
    }
    EXPECT_EQ(s.indexOfStream("a"), 0); // the lock was released
}

// A write that fails half-way (file size limit reached) must leave the old file as it was.
TEST(Storage, FailureMidSaveLeavesTheOldFileByteIdentical)
{
    test::TempDir dir;
    const fs::path file = dir.path() / "old.stor";
    {
        Storage s;
        s.writeStream("Index.xml", pattern(3000, 1));
        s.saveToFile(file);
    }
    const Bytes before = test::readFileBytes(file);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // In a child, so the limit cannot leak into the rest of the suite.
        std::signal(SIGXFSZ, SIG_IGN);
        // The limit of 200000 bytes lets the old 3000-byte content through but not the stream of
        // 1000000. With SIGXFSZ ignored, a write past the limit returns an error and does not kill
        // the process, so the container can report it.
        struct rlimit limit {
            200000, 200000
        };
        ::setrlimit(RLIMIT_FSIZE, &limit);
        int status = 3;
        try {
            Storage s;
            s.openFile(file);
            s.writeStream("Big", pattern(1000000, 7));
            s.saveToFile(file);
            status = 0;
        } catch (const StorageError &) {
            status = 1;
        }
        // Leaves without running destructors or exit handlers. Otherwise the child would remove
        // the temporary folder that the parent still needs and go on as a second test run.
        std::_Exit(status);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child ended by a signal has no exit status to compare, so that case fails here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(test::readFileBytes(file), before);
    // Nothing half-written stays behind.
    int entries = 0;
    for ([[maybe_unused]] const auto &e : fs::directory_iterator(dir.path()))
        ++entries;
    // The old file is the one entry allowed.
    EXPECT_EQ(entries, 1);
}

TEST(Storage, SavingKeepsThePermissionsOfTheReplacedFile)
{
    test::TempDir dir;
    const fs::path file = dir.path() / "perm.stor";
    Storage s;
    s.saveToFile(file);
    // Sets a mode that differs from what a new file would normally get, so that the second save
    // has something to preserve.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    s.writeStream("a", bytesOf("x"));
    s.saveToFile(file);
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

} // namespace
} // namespace vellora

namespace vellora {
namespace {

TEST(StorageEmptyStreams, AnEmptyStreamReadsBackAsNothing)
{
    // An empty stream has no bytes behind it in a fresh container; reading it must not touch
    // memory at all (the sanitiser build checks that).
    Storage storage;
    storage.writeStream("Empty.xml", {});
    EXPECT_TRUE(storage.streamExists("Empty.xml"));
    EXPECT_TRUE(storage.readStream("Empty.xml").empty());
    Storage reopened;
    const std::vector<std::uint8_t> bytes = storage.saveToBytes();
    // The empty entry has to survive a save too, and is found under a name in other case.
    reopened.loadFromBytes(bytes);
    EXPECT_TRUE(reopened.readStream("empty.xml").empty());
}

// Opening a pipe for reading normally blocks until someone opens it for writing. Nobody does here,
// so an open that waits would hang the test where a refusal is expected.
TEST(StorageEmptyStreams, AFifoIsRefusedWithoutWaitingForAWriter)
{
    test::TempDir folder;
    const fs::path fifo = folder.path() / "pipe.vlx";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    Storage storage;
    EXPECT_THROW(storage.openFile(fifo), Error);
    EXPECT_THROW(storage.openDirect(fifo), Error);
}

} // namespace
} // namespace vellora
