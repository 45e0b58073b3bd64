#include "raster/rle_deflate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <numeric>
#include <queue>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vellora {

namespace {

constexpr int kLitLenSymbols = 286;
constexpr int kEndOfBlock = 256;
constexpr int kCodeLengthSymbols = 19;
constexpr unsigned kMaxLitLenBits = 15;
constexpr unsigned kMaxCodeLengthBits = 7;

// Length symbol (257..285) and its extra bits for a match length of 3..258.
struct LengthCode {
    std::uint16_t symbol;
    std::uint8_t extraBits;
    std::uint16_t extra;
};

constexpr std::array<LengthCode, 259> makeLengthCodes()
{
    constexpr int base[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                              31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    constexpr int bits[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    std::array<LengthCode, 259> codes{};
    for (int length = 3; length <= 258; ++length) {
        int i = 28;
        while (base[i] > length)
            --i;
        codes[std::size_t(length)] = {std::uint16_t(257 + i), std::uint8_t(bits[i]), std::uint16_t(length - base[i])};
    }
    return codes;
}

constexpr std::array<LengthCode, 259> kLengthCodes = makeLengthCodes();

constexpr std::uint8_t kCodeLengthOrder[kCodeLengthSymbols] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                               11, 4,  12, 3, 13, 2, 14, 1, 15};

// Huffman code lengths of at most maxBits for the given counts; unused symbols get 0. The
// code is always complete: a lone used symbol is paired with an unused one, since not every
// reader takes a code of one symbol.
void buildLengths(const std::uint32_t *counts, int symbols, unsigned maxBits, std::uint8_t *lengths)
{
    std::fill(lengths, lengths + symbols, std::uint8_t(0));
    std::vector<int> used;
    used.reserve(std::size_t(symbols));
    for (int s = 0; s < symbols; ++s)
        if (counts[s] > 0)
            used.push_back(s);
    if (used.size() < 2) {
        const int a = used.empty() ? 0 : used[0];
        lengths[a] = 1;
        lengths[a == 0 ? 1 : 0] = 1;
        return;
    }

    // The plain Huffman tree: leaves first, then every merged node; a node's depth is its
    // parent's plus one, and parents are made after their children.
    const std::size_t leaves = used.size();
    std::vector<int> parent(2 * leaves - 1, -1);
    using Entry = std::pair<std::uint64_t, int>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
    for (std::size_t i = 0; i < leaves; ++i)
        queue.emplace(counts[used[i]], int(i));
    int next = int(leaves);
    while (queue.size() > 1) {
        const Entry a = queue.top();
        queue.pop();
        const Entry b = queue.top();
        queue.pop();
        parent[std::size_t(a.second)] = parent[std::size_t(b.second)] = next;
        queue.emplace(a.first + b.first, next++);
    }
    std::vector<unsigned> depth(parent.size(), 0);
    for (int n = next - 2; n >= 0; --n)
        depth[std::size_t(n)] = depth[std::size_t(parent[std::size_t(n)])] + 1;

    // How many leaves at each length, the longest folded into maxBits; then lengths are
    // moved one level down until the code fits again (Kraft sum exactly one).
    std::vector<unsigned> perLength(maxBits + 1, 0);
    for (std::size_t i = 0; i < leaves; ++i)
        ++perLength[std::min(depth[i], maxBits)];
    std::uint64_t kraft = 0;
    for (unsigned l = 1; l <= maxBits; ++l)
        kraft += std::uint64_t(perLength[l]) << (maxBits - l);
    while (kraft > (std::uint64_t(1) << maxBits)) {
        --perLength[maxBits];
        for (unsigned l = maxBits - 1; l > 0; --l)
            if (perLength[l] > 0) {
                --perLength[l];
                perLength[l + 1] += 2;
                break;
            }
        --kraft;
    }

    // The most frequent symbols take the shortest lengths.
    std::stable_sort(used.begin(), used.end(), [counts](int a, int b) { return counts[a] > counts[b]; });
    std::size_t i = 0;
    for (unsigned l = 1; l <= maxBits; ++l)
        for (unsigned k = 0; k < perLength[l]; ++k)
            lengths[used[i++]] = std::uint8_t(l);
}

// Canonical codes for the lengths, bit-reversed: deflate sends Huffman codes from their
// first bit, and the bit writer fills from the lowest bit.
void buildCodes(const std::uint8_t *lengths, int symbols, std::uint16_t *codes)
{
    unsigned perLength[16] = {};
    for (int s = 0; s < symbols; ++s)
        ++perLength[lengths[s]];
    perLength[0] = 0;
    unsigned nextCode[16] = {};
    unsigned code = 0;
    for (int l = 1; l < 16; ++l) {
        code = (code + perLength[l - 1]) << 1;
        nextCode[l] = code;
    }
    for (int s = 0; s < symbols; ++s) {
        const unsigned l = lengths[s];
        if (l == 0) {
            codes[s] = 0;
            continue;
        }
        unsigned c = nextCode[l]++, reversed = 0;
        for (unsigned b = 0; b < l; ++b, c >>= 1)
            reversed = (reversed << 1) | (c & 1);
        codes[s] = std::uint16_t(reversed);
    }
}

// How many bytes at the start of data equal value.
inline std::size_t countRepeats(const std::uint8_t *data, std::size_t size, std::uint8_t value)
{
    const std::uint64_t pattern = 0x0101010101010101ull * value;
    std::size_t n = 0;
    while (n + 8 <= size) {
        std::uint64_t word;
        std::memcpy(&word, data + n, 8);
        const std::uint64_t diff = word ^ pattern;
        if (diff != 0)
            return n + std::size_t(std::countr_zero(diff) / 8);
        n += 8;
    }
    while (n < size && data[n] == value)
        ++n;
    return n;
}

} // namespace

RleDeflater::RleDeflater() = default;

// Where the first run worth a match starts in [from, size): a byte followed by three more
// of its kind (from >= 1, the byte before from being its first). Near the end, where fewer
// than 18 bytes are left, the scan stops early and the caller goes on byte by byte.
static inline std::size_t nextRun(const std::uint8_t *data, std::size_t from, std::size_t size)
{
    std::size_t j = from;
#if defined(__SSE2__)
    auto load = [data](std::size_t at) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + at)); };
    for (; j + 18 <= size; j += 16) {
        const __m128i before = load(j - 1), here = load(j), next = load(j + 1), last = load(j + 2);
        const __m128i run = _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(here, before), _mm_cmpeq_epi8(next, here)),
                                          _mm_cmpeq_epi8(last, next));
        const unsigned found = unsigned(_mm_movemask_epi8(run));
        if (found != 0)
            return j + unsigned(std::countr_zero(found));
    }
#endif
    return j;
}

void RleDeflater::add(const std::uint8_t *data, std::size_t size)
{
    std::size_t i = 0;
    while (i < size) {
        if (data[i] == m_prev) {
            std::size_t repeats = countRepeats(data + i, size - i, std::uint8_t(m_prev));
            i += repeats;
            while (repeats > 0) {
                const std::size_t take = std::min<std::size_t>(repeats, std::size_t(kMaxRun - m_run));
                m_run += int(take);
                repeats -= take;
                if (m_run == kMaxRun)
                    endRun();
            }
            continue;
        }
        if (m_run > 0)
            endRun();
        // Bytes up to the next run long enough for a match are literals, however many.
        const std::size_t end = nextRun(data, i + 1, size);
        literals(data + i, end - i);
        m_prev = data[end - 1];
        i = end;
    }
}

void RleDeflater::literals(const std::uint8_t *bytes, std::size_t count)
{
    while (count > 0) {
        const std::size_t take = std::min(count, kBlockTokens - m_tokenCount);
        std::uint16_t *out = m_tokens + m_tokenCount;
        for (std::size_t k = 0; k < take; ++k)
            out[k] = bytes[k];
        for (std::size_t k = 0; k < take; ++k)
            ++m_histogram[bytes[k]];
        m_tokenCount += take;
        bytes += take;
        count -= take;
        if (m_tokenCount == kBlockTokens)
            flushBlock(false);
    }
}

// Short runs cost less as literals than as a match.
void RleDeflater::endRun()
{
    if (m_run >= 3) {
        const auto t = std::uint16_t(kMatchBase + m_run);
        m_run = 0;
        token(t);
        return;
    }
    const int run = m_run;
    m_run = 0;
    for (int k = 0; k < run; ++k)
        token(std::uint16_t(m_prev));
}

void RleDeflater::finish(bool last)
{
    endRun();
    if (last || m_tokenCount > 0)
        flushBlock(last);
    if (!last) {
        // An empty stored block: three header bits, then byte alignment and the lengths
        // 0 and ~0.
        reserve(8);
        putBits(0, 3);
        alignToByte();
        putBits(0xFFFF0000u, 32);
    } else {
        alignToByte();
    }
    m_prev = -1;
}

std::vector<std::uint8_t> RleDeflater::take()
{
    m_out.resize(m_size);
    m_size = 0;
    return std::move(m_out);
}

void RleDeflater::reserve(std::size_t bytes)
{
    // Eight bytes of slack: putBits stores whole words.
    if (m_out.size() < m_size + bytes + 8)
        m_out.resize(std::max(m_out.size() * 2, m_size + bytes + 8));
}

inline void RleDeflater::putBits(std::uint64_t bits, unsigned count)
{
    m_bits |= bits << m_bitCount;
    m_bitCount += count;
    if (m_bitCount >= 32) {
        const auto word = std::uint32_t(m_bits);
        std::memcpy(m_out.data() + m_size, &word, 4);
        m_size += 4;
        m_bits >>= 32;
        m_bitCount -= 32;
    }
}

void RleDeflater::alignToByte()
{
    while (m_bitCount > 0) {
        m_out[m_size++] = std::uint8_t(m_bits);
        m_bits >>= 8;
        m_bitCount = m_bitCount > 8 ? m_bitCount - 8 : 0;
    }
    m_bits = 0;
}

void RleDeflater::flushBlock(bool last)
{
    std::uint32_t counts[kLitLenSymbols] = {};
    for (int t = 0; t < 256; ++t)
        counts[t] = m_histogram[t];
    for (int length = 3; length <= kMaxRun; ++length)
        counts[kLengthCodes[std::size_t(length)].symbol] += m_histogram[kMatchBase + length];
    counts[kEndOfBlock] = 1;

    std::uint8_t lengths[kLitLenSymbols];
    buildLengths(counts, kLitLenSymbols, kMaxLitLenBits, lengths);
    std::uint16_t codes[kLitLenSymbols];
    buildCodes(lengths, kLitLenSymbols, codes);
    int litLenCount = kLitLenSymbols;
    while (litLenCount > 257 && lengths[litLenCount - 1] == 0)
        --litLenCount;

    // Distance 1 is the only distance: codes 0 and 1 of one bit each (a complete code),
    // code 0 being the bit 0.
    constexpr int kDistanceCount = 2;
    const std::uint8_t distanceLengths[kDistanceCount] = {1, 1};

    // The code lengths, run-length coded with symbols 16 (repeat the last 3-6 times),
    // 17 (3-10 zeros) and 18 (11-138 zeros).
    std::uint8_t all[kLitLenSymbols + kDistanceCount];
    std::memcpy(all, lengths, std::size_t(litLenCount));
    std::memcpy(all + litLenCount, distanceLengths, kDistanceCount);
    const int allCount = litLenCount + kDistanceCount;
    struct Item {
        std::uint8_t symbol, extra;
    };
    Item items[kLitLenSymbols + kDistanceCount];
    int itemCount = 0;
    std::uint32_t clCounts[kCodeLengthSymbols] = {};
    auto item = [&](int symbol, int extra) {
        items[itemCount++] = {std::uint8_t(symbol), std::uint8_t(extra)};
        ++clCounts[symbol];
    };
    for (int i = 0; i < allCount;) {
        const std::uint8_t value = all[i];
        int run = 1;
        while (i + run < allCount && all[i + run] == value)
            ++run;
        i += run;
        if (value == 0) {
            while (run >= 11) {
                const int n = std::min(run, 138);
                item(18, n - 11);
                run -= n;
            }
            if (run >= 3) {
                item(17, run - 3);
                run = 0;
            }
        } else {
            item(value, 0);
            --run;
            while (run >= 3) {
                const int n = std::min(run, 6);
                item(16, n - 3);
                run -= n;
            }
        }
        for (; run > 0; --run)
            item(value, 0);
    }
    std::uint8_t clLengths[kCodeLengthSymbols];
    buildLengths(clCounts, kCodeLengthSymbols, kMaxCodeLengthBits, clLengths);
    std::uint16_t clCodes[kCodeLengthSymbols];
    buildCodes(clLengths, kCodeLengthSymbols, clCodes);
    int clCount = kCodeLengthSymbols;
    while (clCount > 4 && clLengths[kCodeLengthOrder[clCount - 1]] == 0)
        --clCount;

    // Worst case: the header, then 15 + 5 + 1 bits a token.
    reserve(640 + (m_tokenCount * 21 + 7) / 8);
    putBits(last ? 1 : 0, 1);
    putBits(2, 2); // dynamic Huffman codes
    putBits(unsigned(litLenCount - 257), 5);
    putBits(unsigned(kDistanceCount - 1), 5);
    putBits(unsigned(clCount - 4), 4);
    for (int i = 0; i < clCount; ++i)
        putBits(clLengths[kCodeLengthOrder[i]], 3);
    for (int i = 0; i < itemCount; ++i) {
        const Item &it = items[i];
        putBits(clCodes[it.symbol], clLengths[it.symbol]);
        if (it.symbol == 16)
            putBits(it.extra, 2);
        else if (it.symbol == 17)
            putBits(it.extra, 3);
        else if (it.symbol == 18)
            putBits(it.extra, 7);
    }

    // Each kind of token as one bit string: a match is its length code, the extra bits and
    // the one-bit distance code 0.
    struct Bits {
        std::uint32_t bits;
        std::uint32_t count;
    };
    Bits table[kTokenKinds];
    for (int t = 0; t < 256; ++t)
        table[t] = {codes[t], lengths[t]};
    for (int length = 3; length <= kMaxRun; ++length) {
        if (m_histogram[kMatchBase + length] == 0)
            continue;
        const LengthCode &lc = kLengthCodes[std::size_t(length)];
        const unsigned n = lengths[lc.symbol];
        table[kMatchBase + length] = {std::uint32_t(codes[lc.symbol]) | (std::uint32_t(lc.extra) << n),
                                      n + lc.extraBits + 1};
    }
    // The hot loop keeps the bit buffer in registers: stores through a byte pointer could
    // otherwise alias the members and force them back to memory on every token.
    {
        std::uint64_t bits = m_bits;
        unsigned count = m_bitCount;
        std::uint8_t *out = m_out.data() + m_size;
        const std::uint16_t *tokens = m_tokens;
        for (std::size_t i = 0, n = m_tokenCount; i < n; ++i) {
            const Bits b = table[tokens[i]];
            bits |= std::uint64_t(b.bits) << count;
            count += b.count;
            if (count >= 32) {
                const auto word = std::uint32_t(bits);
                std::memcpy(out, &word, 4);
                out += 4;
                bits >>= 32;
                count -= 32;
            }
        }
        m_bits = bits;
        m_bitCount = count;
        m_size = std::size_t(out - m_out.data());
    }
    putBits(codes[kEndOfBlock], lengths[kEndOfBlock]);

    m_tokenCount = 0;
    std::memset(m_histogram, 0, sizeof m_histogram);
}

} // namespace vellora
