/*
 * Drives the storage subcommands through the command line runner: two 5000-byte streams are put
 * into one file, listed, read back and removed, and then four bad calls are made. The steps share
 * one storage file and build on each other, so their order matters. Listed offsets are checked
 * against the computed directory size.
 */
#include "model/storage.h"

#include "support/cli_runner.h"
#include "support/files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vellora {
namespace {

using test::CliRun;
using test::runCli;
using Bytes = std::vector<std::uint8_t>;

Bytes pattern(std::size_t n, std::uint8_t seed)
{
    Bytes b(n);
    // i >> 8 shifts each block of 256 bytes by one, so neighbouring blocks differ: with seed 3,
    // byte 0 is 3 and byte 256 is 4.
    for (std::size_t i = 0; i < n; ++i)
        b[i] = std::uint8_t(seed + i * 7 + (i >> 8));
    return b;
}

TEST(StorageCli, PutLsCatRm)
{
    test::TempDir dir;
    const std::string f = dir.file("c.stor");
    const std::string source = dir.file("src.bin");
    test::writeFile(source, pattern(5000, 3));

    EXPECT_EQ(runCli({"storage", "put", f, "Image1", source}).status, 0);
    EXPECT_EQ(runCli({"storage", "put", f, "Index.xml", source}).status, 0);
    CliRun ls = runCli({"storage", "ls", f});
    ASSERT_EQ(ls.status, 0) << ls.err;
    const std::size_t d = 14 + Storage::banner().size();
    // Each directory entry takes 20 bytes plus its name, 6 for Image1 and 9 for Index.xml, and the
    // data follows the whole directory.
    const std::uint64_t first = d + 4 + (20 + 6) + (20 + 9);
    EXPECT_EQ(ls.out,
              "Image1\t" + std::to_string(first) + "\t5000\nIndex.xml\t" + std::to_string(first + 5000) + "\t5000\n");

    CliRun cat = runCli({"storage", "cat", f, "image1"});
    EXPECT_EQ(cat.status, 0);
    EXPECT_EQ(Bytes(cat.out.begin(), cat.out.end()), pattern(5000, 3));

    EXPECT_EQ(runCli({"storage", "rm", f, "IMAGE1"}).status, 0);
    // Removal drops the 26-byte entry and the 5000 data bytes, so the other stream moves 5026
    // bytes forward.
    EXPECT_EQ(runCli({"storage", "ls", f}).out, "Index.xml\t" + std::to_string(d + 4 + 29) + "\t5000\n");

    const struct {
        std::vector<std::string> args;
        std::string message;
    } failures[] = {
        {{"storage", "cat", f, "nothing"}, "Stream \"nothing\" not found in the storage"},
        {{"storage", "ls", source}, "File is not a storage file"},
        {{"storage", "ls", dir.file("none.stor")}, "No such file"},
        {{"storage", "frob", f}, "unknown action"},
    };
    for (const auto &c : failures) {
        const CliRun r = runCli(c.args);
        EXPECT_EQ(r.status, 1) << testing::PrintToString(c.args);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

} // namespace
} // namespace vellora
