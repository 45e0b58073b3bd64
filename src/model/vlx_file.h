#pragma once

#include "gfx/bitmap32.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace vellora {

class Document;

// Document files: the container wrapped in one zlib stream, with a JPEG picture of the
// front page beside each saved file.

// Inflating stops here; a file that would grow beyond it is refused (1 GiB by default).
inline constexpr std::uint64_t kDefaultVlxInflateCap = std::uint64_t(1) << 30;

std::vector<std::uint8_t> deflateVlx(std::span<const std::uint8_t> container);
// Throws DocumentError when the bytes are no zlib stream or inflate beyond maxBytes.
std::vector<std::uint8_t> inflateVlx(std::span<const std::uint8_t> bytes,
                                     std::uint64_t maxBytes = kDefaultVlxInflateCap);

// The picture beside a document: its name with the extension replaced by ".jpg"; empty
// when that would be the document itself.
std::filesystem::path vlxThumbnailPath(const std::filesystem::path &document);
// The front page fitted into 270 × 150 pixels (150 × 270 for a tall default page), opaque.
Bitmap32 makeVlxThumbnail(Document &document);

// Writes the document file (never leaving a half-written one) and then the thumbnail,
// whose failure is ignored.
void saveVlxFile(Document &document, const std::filesystem::path &file);
// Reads a document file: as a container first, inflated when that fails (old files hold
// the container as it is). The second attempt's error reaches the caller. A file with
// fewer than two pages is completed with default pages (front and back).
void loadVlxFile(Document &document, const std::filesystem::path &file, std::uint64_t maxBytes = kDefaultVlxInflateCap);

} // namespace vellora
