#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vellora {

// A deflate encoder for Sub-filtered picture rows: the only matches it looks for are runs of
// one byte (distance 1), which is where a drawn picture's redundancy lies once filtered, and
// it keeps no window, no hash chains and no lazy matching. Every block gets Huffman codes
// built from its own counts. The output is raw deflate (no zlib header or checksum).
//
// Parts of one stream may be encoded apart: a part finished with last == false ends on a
// byte boundary after an empty stored block and never refers back past its start, so parts
// joined in order, the last one finished with last == true, are one valid deflate stream.
class RleDeflater {
public:
    RleDeflater();

    // Takes more input; runs continue across calls.
    void add(const std::uint8_t *data, std::size_t size);
    // Ends the part: the final block if last, else an empty stored block that byte-aligns.
    void finish(bool last);

    // The bytes written so far (whole bytes only until finish).
    const std::uint8_t *data() const { return m_out.data(); }
    std::size_t size() const { return m_size; }
    // Hands the written bytes over; the deflater is empty after it.
    std::vector<std::uint8_t> take();

    // Longest run a match covers.
    static constexpr int kMaxRun = 258;

private:
    // A token is a literal byte (0..255) or kMatchBase + run length (3..258).
    static constexpr std::uint16_t kMatchBase = 256;
    static constexpr int kTokenKinds = kMatchBase + kMaxRun + 1;
    // Tokens per block: enough for the code tables to pay off, few enough to follow
    // changes in the picture.
    static constexpr std::size_t kBlockTokens = 16384;

    void token(std::uint16_t t)
    {
        m_tokens[m_tokenCount++] = t;
        ++m_histogram[t];
        if (m_tokenCount == kBlockTokens)
            flushBlock(false);
    }
    void literals(const std::uint8_t *bytes, std::size_t count);
    void endRun();
    void flushBlock(bool last);
    void reserve(std::size_t bytes);
    void putBits(std::uint64_t bits, unsigned count);
    void alignToByte();

    std::uint16_t m_tokens[kBlockTokens];
    std::size_t m_tokenCount = 0;
    std::uint32_t m_histogram[kTokenKinds] = {};
    int m_prev = -1; // the byte a run repeats; none before the first
    int m_run = 0;   // repeats of m_prev not yet written

    std::vector<std::uint8_t> m_out;
    std::size_t m_size = 0;
    std::uint64_t m_bits = 0;
    unsigned m_bitCount = 0;
};

} // namespace vellora
