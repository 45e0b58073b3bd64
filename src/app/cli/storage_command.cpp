/*
 * Lists, prints, stores or removes named streams in a container file. The argument count is
 * checked per action before the container is opened. Changes are made to the opened storage in
 * memory and reach the disk through saveToFile, so an error before that call leaves the container
 * file as it was.
 */
#include "cli_command.h"

#include "model/storage.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>

namespace vellora::cli {

namespace {

namespace fs = std::filesystem;

void requireFile(const fs::path &file)
{
    // The error code keeps a failing lookup from throwing its own exception type; it ends in the
    // same message as a missing file.
    std::error_code ec;
    if (!fs::exists(file, ec))
        throw StorageError("No such file: " + file.string());
}

std::vector<std::uint8_t> readWholeFile(const fs::path &file)
{
    requireFile(file);
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw StorageError("Cannot open file \"" + file.string() + "\"");
    // The extra parentheses around the first iterator stop the line from being parsed as a
    // function declaration.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw StorageError("Cannot read file \"" + file.string() + "\"");
    return bytes;
}

int runStorage(const std::vector<std::string> &args, std::ostream &out)
{
    if (args.size() < 2)
        throw UsageError{"an action and a container file are needed"};
    const std::string &action = args[0];
    const fs::path file = args[1];
    // Counts the action itself: "ls FILE" is 2, "cat FILE NAME" is 3, "put FILE NAME SOURCE" is 4.
    // Zero marks an unknown action.
    const std::size_t expected = action == "ls" ? 2 : action == "put" ? 4 : action == "cat" || action == "rm" ? 3 : 0;
    if (expected == 0)
        throw UsageError{"unknown action '" + action + "'"};
    if (args.size() != expected)
        throw UsageError{"wrong number of arguments for '" + action + "'"};

    Storage storage;
    // put is exempt, so its container need not exist yet.
    if (action != "put")
        requireFile(file);
    storage.openFile(file);

    if (action == "ls") {
        for (const StorageItem &item : storage.items())
            out << item.name << '\t' << item.offset << '\t' << item.size << '\n';
    } else if (action == "cat") {
        const std::vector<std::uint8_t> bytes = storage.readStream(args[2]);
        out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    } else if (action == "put") {
        // The source is read completely before the save, so an unreadable source never leads to a
        // rewritten container.
        storage.writeStream(args[2], readWholeFile(args[3]));
        storage.saveToFile(file);
    } else {
        if (!storage.streamExists(args[2]))
            throw StorageError("Stream \"" + args[2] + "\" not found in the storage");
        storage.deleteStream(args[2]);
        storage.saveToFile(file);
    }
    // Flushed before the test because buffered output may fail only when it is really written, for
    // example into a full disk.
    out.flush();
    if (!out)
        throw StorageError("Cannot write the output");
    return 0;
}

const CommandRegistration registration{Command{
    "storage",
    "ls|cat|put|rm FILE [NAME] [SOURCE]",
    "list, print, store or remove the named streams of a container file (.stor, unwrapped)",
    runStorage,
}};

} // namespace

} // namespace vellora::cli
