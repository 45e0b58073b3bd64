#pragma once

#include "base/error.h"

#include <string>

namespace vellora {

// Failures of image resources. The texts are the system's own, shown as they stand.
class ResourceError : public Error {
public:
    explicit ResourceError(const std::string &message) : Error(message) {}
};

namespace resource_msg {
inline constexpr const char *kNoLoadingMethod = "No method for object loading defined";
inline constexpr const char *kNoStoringMethod = "No method for object storing defined";
inline constexpr const char *kAccessCountMismatch = "Access count mismatch";
inline constexpr const char *kFileDoesNotExist = "File does not exist: %s";
inline constexpr const char *kUnsupportedEncoding = "Unsupported binary encoding";
// Refusals of paths and sizes that come from documents.
inline constexpr const char *kNotRegularFile = "Not a regular file: %s";
inline constexpr const char *kFileTooLarge = "File is too large: %s";
inline constexpr const char *kCannotReadFile = "Cannot read file: %s";
inline constexpr const char *kEmbeddedSizeMismatch = "Embedded data does not match its size";
inline constexpr const char *kInvalidBinHex = "Invalid BinHex text";
} // namespace resource_msg

// The message with its "%s" replaced by arg.
inline std::string resourceMessage(const char *format, const std::string &arg)
{
    std::string text(format);
    const auto at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, arg);
    return text;
}

} // namespace vellora
