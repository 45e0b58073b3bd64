/*
 * Checks the temporary directory's lifetime and the file helpers' round trip, including bytes that
 * text handling would alter and paths that cannot be read or written.
 */
#include "support/files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <optional>

namespace vellora::test {
namespace {

namespace fs = std::filesystem;

TEST(TempDir, IsEmptyAndOwnAndGoesWithEverythingInIt)
{
    fs::path kept;
    {
        // Both directories exist at the same time, so a shared path would show. The inner scope
        // destroys them before the final check, which is why the path is copied to kept.
        TempDir a, b;
        EXPECT_NE(a.path(), b.path());
        ASSERT_TRUE(fs::is_directory(a.path()));
        EXPECT_TRUE(fs::is_empty(a.path()));
        EXPECT_EQ(fs::path(a.file("x.bin")), a.path() / "x.bin");
        fs::create_directories(a.path() / "sub" / "deeper");
        writeFile(a.path() / "sub" / "deeper" / "f", "data");
        kept = a.path();
    }
    EXPECT_FALSE(fs::exists(kept));
}

TEST(Files, WholeFilesRoundTripByteForByteAndFailuresNameTheFile)
{
    TempDir dir;
    // The length is given because the text starts with a zero byte; without it the string would
    // end there and be empty.
    const std::string bytes("\0\x01\xFF\r\n\x1A text", 11);
    writeFile(dir.path() / "a", bytes);
    EXPECT_EQ(readFileText(dir.path() / "a"), bytes);
    EXPECT_EQ(readFileBytes(dir.path() / "a"), std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    writeFile(dir.path() / "a", std::vector<std::uint8_t>{1, 2}); // replaces, not appends
    EXPECT_EQ(readFileText(dir.path() / "a"), "\x01\x02");

    // The second path is the directory itself, which exists but must still be refused.
    for (const fs::path &bad : {dir.path() / "missing", dir.path()}) {
        try {
            readFileText(bad);
            ADD_FAILURE() << bad;
        } catch (const std::runtime_error &e) {
            EXPECT_NE(std::string(e.what()).find(bad.string()), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(writeFile(dir.path() / "no" / "such" / "folder", "x"), std::runtime_error);
}

} // namespace
} // namespace vellora::test
