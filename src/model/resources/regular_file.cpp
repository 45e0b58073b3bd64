/*
 * Turns the result code of the underlying file read into a ResourceError that names the path, so
 * callers get either success or an exception. Checking and reading go through the same call and
 * share the same messages.
 */
#include "model/resources/regular_file.h"

#include "model/resources/resource_error.h"

namespace vellora {

namespace {

void throwFor(RegularFileResult result, const std::string &path)
{
    switch (result) {
    case RegularFileResult::Ok:
        return;
    case RegularFileResult::Missing:
        throw ResourceError(resourceMessage(resource_msg::kFileDoesNotExist, path));
    case RegularFileResult::NotRegular:
        throw ResourceError(resourceMessage(resource_msg::kNotRegularFile, path));
    case RegularFileResult::TooLarge:
        throw ResourceError(resourceMessage(resource_msg::kFileTooLarge, path));
    // Leaves the switch for the throw below, which also covers a value outside the listed ones.
    case RegularFileResult::Unreadable:
        break;
    }
    throw ResourceError(resourceMessage(resource_msg::kCannotReadFile, path));
}

} // namespace

void checkRegularFile(const std::string &path, std::uint64_t maxBytes)
{
    std::vector<std::uint8_t> unused;
    throwFor(readRegularFileBytes(path, unused, maxBytes, false), path);
}

void readRegularFile(const std::string &path, std::vector<std::uint8_t> &out, std::uint64_t maxBytes)
{
    throwFor(readRegularFileBytes(path, out, maxBytes), path);
}

} // namespace vellora
