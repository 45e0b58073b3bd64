/*
 * Checks what the paper command lists and how it reports errors. Both tests point XDG_CONFIG_HOME
 * into a temporary folder; the listing test starts with that folder empty, sees the database file
 * appear there and then puts further queries to the same environment.
 */
#include "support/cli_runner.h"
#include "support/files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace vellora {
namespace {

namespace fs = std::filesystem;

using test::CliRun;
using test::runCli;

TEST(PaperCli, ListsFromTheShippedDatabaseCopiedOnFirstUse)
{
    test::TempDir dir;
    const test::Environment env{{"XDG_CONFIG_HOME", dir.file("config")}};
    CliRun vendors = runCli({"paper", "vendors"}, env);
    ASSERT_EQ(vendors.status, 0) << vendors.err;
    // Only the beginning is compared, so vendors may be added further down, but these four must
    // stay first and in this order.
    EXPECT_TRUE(vendors.out.starts_with("Standard\nAgipa\nAPLI\nAvery\n"));
    EXPECT_TRUE(fs::exists(dir.path() / "config/Tarnwick/Vellora/data/data2.EDB"));

    CliRun formats = runCli({"paper", "formats", "Russian"}, env);
    EXPECT_EQ(formats.out, "Russian A3 5x9\nRussian A4 5x9\n");
    CliRun layouts = runCli({"paper", "layouts", "staples eu bc supreme"}, env);
    // The numbers fill the sheet's width: 15 + 85 + 10 + 85 + 15 = 210 mm, the width of A4, so the
    // horizontal value comes first in both margins and gaps.
    EXPECT_EQ(layouts.out, "A4 2x5\tA4\t85x55 mm\tmargins 15,10\tgaps 10,0\n");
    CliRun json = runCli({"paper", "layouts", "Standard 85x55", "--json"}, env);
    EXPECT_TRUE(json.out.starts_with("[{\"name\": \"A4 2x5 centred\", \"vendor\": \"Standard\""));
    EXPECT_NE(json.out.find("\"cut\": true"), std::string::npos);
    CliRun jsonVendors = runCli({"paper", "vendors", "--json"}, env);
    EXPECT_TRUE(jsonVendors.out.starts_with("[\"Standard\", \"Agipa\""));
}

TEST(PaperCli, ErrorsPrintOneLineAndExitOne)
{
    test::TempDir dir;
    // The user's own data folder stays out of it, whatever a failing command might touch.
    const test::Environment env{{"XDG_CONFIG_HOME", dir.file("config")}};
    test::writeFile(dir.path() / "junk.EDB", "no database here, only a few words of plain text");
    const std::vector<std::string> cases[] = {
        {"paper", "vendors", "--db", dir.file("missing.EDB")},
        {"paper", "vendors", "--db", dir.file("junk.EDB")},
    };
    for (const auto &args : cases) {
        const CliRun r = runCli(args, env);
        EXPECT_EQ(r.status, 1) << testing::PrintToString(args);
        // Exactly one newline means the message must end with one and contain no other.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_TRUE(r.err.starts_with("vellora-cli paper: ")) << r.err;
    }
    // An unknown subcommand, a missing vendor and an option without its value are held to the exit
    // status alone.
    EXPECT_EQ(runCli({"paper", "frob"}, env).status, 1);
    EXPECT_EQ(runCli({"paper", "formats"}, env).status, 1);
    EXPECT_EQ(runCli({"paper", "vendors", "--db"}, env).status, 1);
}

} // namespace
} // namespace vellora
