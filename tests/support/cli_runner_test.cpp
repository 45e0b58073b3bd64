/*
 * Checks the runner against real programs: small /bin/sh scripts whose output, exit status or
 * signal is known beforehand, and then the built command-line tool. Between them the tests cover
 * argument passing, separate streams, the environment, large output, signals and a failed start.
 */
#include "support/cli_runner.h"

#include <gtest/gtest.h>

#include <csignal>

namespace vellora::test {
namespace {

TEST(CliRunner, ArgumentsReachTheProgramAsTheyAreWithoutAShell)
{
    // Each argument printed between bars: a shell would split, unquote or expand them.
    const std::vector<std::string> args = {"a b", "it's", "\"quoted\"", "$HOME", "*", "; exit 7", ""};
    // With -c, the word after the script becomes $0. The extra "sh" fills that place, so the
    // arguments under test start at $1 and "$@" yields them all.
    const CliRun r = runProgram("/bin/sh", [&] {
        std::vector<std::string> all{"-c", "printf '%s|' \"$@\"", "sh"};
        all.insert(all.end(), args.begin(), args.end());
        return all;
    }());
    EXPECT_EQ(r.status, 0) << r.err;
    // The empty last argument accounts for the second of the two closing bars.
    EXPECT_EQ(r.out, "a b|it's|\"quoted\"|$HOME|*|; exit 7||");
}

TEST(CliRunner, KeepsOutputErrorsStatusAndEnvironmentApart)
{
    // PROBE is a variable laid over the environment, and HOME shows that an override wins over an
    // inherited value.
    const CliRun r =
        runProgram("/bin/sh", {"-c", "printf 'out:%s' \"$PROBE\"; printf 'err:%s' \"$HOME\" >&2; cat; exit 3"},
                   {{"PROBE", "a value"}, {"HOME", "/nowhere"}});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.out, "out:a value"); // `cat` read an empty standard input
    EXPECT_EQ(r.err, "err:/nowhere");
}

TEST(CliRunner, LargeOutputOnBothStreamsDoesNotStall)
{
    // More than a pipe holds on each stream, so reading one while the other fills would hang.
    const CliRun r =
        runProgram("/bin/sh", {"-c", "i=0; while [ $i -lt 4000 ]; do echo 0123456789abcdef; echo fedcba9876543210 >&2; "
                                     "i=$((i+1)); done"});
    EXPECT_EQ(r.status, 0);
    // Sixteen characters and a newline make 17 bytes, so 4000 rounds put 68000 bytes on each
    // stream, more than the usual 65536 of a Linux pipe.
    EXPECT_EQ(r.out.size(), 4000u * 17);
    EXPECT_EQ(r.err.size(), 4000u * 17);
}

TEST(CliRunner, ReportsASignalAndAProgramThatCannotStart)
{
    // $$ is the shell's own process id, so the signal ends the very program being waited for and
    // status keeps its -1.
    const CliRun r = runProgram("/bin/sh", {"-c", "kill -TERM $$"});
    EXPECT_EQ(r.status, -1);
    EXPECT_EQ(r.signal, SIGTERM);
    EXPECT_THROW(runProgram("/nonexistent/program", {}), std::runtime_error);
}

TEST(CliRunner, RunsTheBuiltCli)
{
    const CliRun version = runCli({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(version.out.starts_with("vellora-cli ")) << version.out;
    EXPECT_EQ(version.err, "");
    const CliRun unknown = runCli({"frobnicate"});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_EQ(unknown.out, "");
    EXPECT_TRUE(unknown.err.starts_with("vellora-cli: unknown command 'frobnicate'\n")) << unknown.err;
}

} // namespace
} // namespace vellora::test
