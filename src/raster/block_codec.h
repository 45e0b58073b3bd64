#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vellora {

// The program's own lossless block codec: delta, class code, run-length code and class
// code again. The block records every length it needs, so it can be expanded alone.
[[nodiscard]] std::vector<std::uint8_t> compressBlock(const std::uint8_t *data, std::size_t size);

// Undoes compressBlock. Any damage (lengths, offsets or codes outside the block, or an
// expanded size above maxSize) throws RasterError("Unable to decompress").
[[nodiscard]] std::vector<std::uint8_t> expandBlock(const std::uint8_t *block, std::size_t blockSize,
                                                    std::size_t maxSize);
// The same into a buffer whose memory may be reused.
void expandBlockInto(const std::uint8_t *block, std::size_t blockSize, std::size_t maxSize,
                     std::vector<std::uint8_t> &out);

// The stages, exposed so each can be checked against its own vectors.
namespace block_codec {
void deltaEncode(std::uint8_t *data, std::size_t size);
void deltaDecode(std::uint8_t *data, std::size_t size);
void classEncode(const std::uint8_t *data, std::size_t size, std::vector<std::uint8_t> &out);
// Decodes a class-coded block of blockSize bytes whose stated size may not exceed maxSize.
void classDecode(const std::uint8_t *block, std::size_t blockSize, std::size_t maxSize, std::vector<std::uint8_t> &out);
// The same with a work buffer whose memory may be reused.
void classDecode(const std::uint8_t *block, std::size_t blockSize, std::size_t maxSize, std::vector<std::uint8_t> &out,
                 std::vector<std::uint8_t> &scratch);
void runLengthEncode(const std::uint8_t *data, std::size_t size, std::vector<std::uint8_t> &out);
// Decodes at most maxSize bytes.
void runLengthDecode(const std::uint8_t *data, std::size_t size, std::size_t maxSize, std::vector<std::uint8_t> &out);
// Worst-case outputs of the coders for n input bytes.
[[nodiscard]] constexpr std::uint64_t classBound(std::uint64_t n) { return n + n / 4 + 272; }
[[nodiscard]] constexpr std::uint64_t runLengthBound(std::uint64_t n) { return n + (n + 2) / 3 + 2; }
} // namespace block_codec

} // namespace vellora
