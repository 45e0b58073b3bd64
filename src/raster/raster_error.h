#pragma once

#include "base/error.h"

namespace vellora {

// Every failure of reading or writing a picture. The texts below are the system's own
// and are shown to the user as they stand.
class RasterError : public Error {
public:
    explicit RasterError(const std::string &message) : Error(message) {}
};

namespace raster_msg {
inline constexpr const char *kInputBitmapNotAssigned = "Input bitmap not assigned";
inline constexpr const char *kUnknownFormat = "Unknown raster format \"%s\"";
inline constexpr const char *kCannotSaveFormat = "Cannot save format \"%s\"";
inline constexpr const char *kMethodNotImplemented = "Method not implemented";
inline constexpr const char *kStreamLoadingNotImplemented = "Loading from stream is not implemented";
inline constexpr const char *kNonExistingPage = "Requested non-existing page";
inline constexpr const char *kStreamUnassigned = "Stream to read/write is unassigned";
inline constexpr const char *kUnableToCompress = "Unable to compress";
inline constexpr const char *kUnableToDecompress = "Unable to decompress";
inline constexpr const char *kNoSuitableCodec = "No suitable codec found";
inline constexpr const char *kImageCorrupted = "Image file is corrupted";
inline constexpr const char *kLibraryNotLoaded = "Library for image format not loaded";
// Outcomes the adapters report for damaged or oversized pictures.
inline constexpr const char *kImageTooLarge = "Image is too large";
inline constexpr const char *kInvalidBitmap = "Invalid bitmap data";
inline constexpr const char *kUnableToOpenFile = "Unable to open file";
inline constexpr const char *kErrorInBitmapData = "Error in bitmap data";
inline constexpr const char *kCannotWriteFile = "Cannot write file \"%s\"";
inline constexpr const char *kCannotOpenFile = "Cannot open file \"%s\"";
inline constexpr const char *kStreamWriteFailed = "Cannot write picture data";
} // namespace raster_msg

// The message with its one "%s" replaced by arg.
[[nodiscard]] std::string rasterMessage(const char *format, const std::string &arg);

} // namespace vellora
