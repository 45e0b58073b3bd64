/*
 * Packs a byte block without loss in four stages and unpacks it by running their inverses
 * backwards. The class stage ranks byte values by frequency and writes a self-describing block: a
 * header, a value table, two-bit classes, then separate streams of 8-bit, 4-bit and 1-bit codes.
 * It runs twice, because its first output still holds runs that the run-length stage shortens
 * before the second pass. The decoders check lengths and offsets against the block and a size
 * limit passed down by the caller, and throw on damage. Each stage reads one buffer and fills
 * another, except the delta stage, which works in place.
 */
#include "raster/block_codec.h"

#include "raster/raster_error.h"
#include "raster/raster_io.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <utility>

namespace vellora {
namespace block_codec {

namespace {

[[noreturn]] void corrupt() { throw RasterError(raster_msg::kUnableToDecompress); }

constexpr std::size_t kHeaderSize = 13; // n, 1-bit offset, 4-bit offset, t
// Ranks map to classes as follows: rank 0 is class 0 and has no code, ranks 1 to 2 are class 1
// with a 1-bit code, ranks 3 to 18 are class 2 with a 4-bit code, and ranks 19 to 255 are class 3
// with an 8-bit code. The last class 3 code is therefore 255 - 19 = 236. Encoder and decoder both
// depend on these limits, so changing one changes the format.
constexpr int kFirstClass2Rank = 3;
constexpr int kFirstClass3Rank = 19;
constexpr int kLastClass3Code = 236;

} // namespace

// Replaces each byte by its difference from the one before, modulo 256, so 10, 12, 11 becomes 10,
// 2, 255. The first byte is taken against 0 and stays as it is.
void deltaEncode(std::uint8_t *data, std::size_t size)
{
    std::uint8_t previous = 0;
    for (std::size_t i = 0; i < size; ++i) {
        // The original byte is saved before it is overwritten, because the next difference needs
        // it and not the delta.
        const std::uint8_t current = data[i];
        data[i] = std::uint8_t(current - previous);
        previous = current;
    }
}

// Inverse of deltaEncode: a running sum that wraps at 256, so 10, 2, 255 gives 10, 12 and then 267
// - 256 = 11.
void deltaDecode(std::uint8_t *data, std::size_t size)
{
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < size; ++i) {
        sum = std::uint8_t(sum + data[i]);
        data[i] = sum;
    }
}

// Writes one class-coded block into out, replacing its contents. A symbol costs 2 bits for its
// class plus 0, 1, 4 or 8 code bits, so the most frequent value takes 2 bits in all and a rare one
// 10. The data must not lie in out, which is resized and filled while data is still being read.
void classEncode(const std::uint8_t *data, std::size_t size, std::vector<std::uint8_t> &out)
{
    // The header keeps the size in 32 bits. The same limit keeps the 32-bit histogram counters
    // from overflowing.
    if (size > std::numeric_limits<std::uint32_t>::max())
        throw RasterError(raster_msg::kUnableToCompress);
    // Four histograms break the store-to-load dependency on runs of one value.
    std::array<std::array<std::uint32_t, 256>, 4> partial{};
    std::size_t i = 0;
    for (; i + 4 <= size; i += 4) {
        ++partial[0][data[i]];
        ++partial[1][data[i + 1]];
        ++partial[2][data[i + 2]];
        ++partial[3][data[i + 3]];
    }
    for (; i < size; ++i)
        ++partial[0][data[i]];
    std::array<std::uint64_t, 256> count{};
    for (int v = 0; v < 256; ++v)
        count[v] = std::uint64_t(partial[0][v]) + partial[1][v] + partial[2][v] + partial[3][v];

    // The ranking must be exactly this exchange order: ties are broken by it, and the
    // table it yields is part of the format.
    std::array<std::uint8_t, 256> valueAt;
    for (int r = 0; r < 256; ++r)
        valueAt[r] = std::uint8_t(r);
    // The counts end up in descending order, which the search for t below relies on. The work is
    // fixed at 32640 comparisons whatever the block size.
    for (int a = 0; a < 255; ++a)
        for (int b = 255; b > a; --b)
            if (count[valueAt[a]] < count[valueAt[b]])
                std::swap(valueAt[a], valueAt[b]);
    // t is the last table index. The search starts at rank 19, so the table holds at least 20
    // entries, and since counts descend, the first zero means that the later ranks are unused too.
    // With 25 distinct values, ranks 0 to 24 are in use, t is 25 and 26 bytes are stored; with all
    // 256 values in use t stays 255.
    int t = 255;
    for (int r = kFirstClass3Rank; r < 256; ++r)
        if (count[valueAt[r]] == 0) {
            t = r;
            break;
        }

    std::array<std::uint8_t, 256> classOf{}, codeOf{};
    // Number of symbols in classes 1, 2 and 3, which fixes the length of each code stream before
    // anything is written.
    std::uint64_t k1 = 0, k2 = 0, k3 = 0;
    for (int r = 0; r < 256; ++r) {
        const std::uint8_t v = valueAt[r];
        if (r == 0) {
            classOf[v] = 0;
        } else if (r < kFirstClass2Rank) {
            classOf[v] = 1;
            codeOf[v] = std::uint8_t(r - 1);
            k1 += count[v];
        } else if (r < kFirstClass3Rank) {
            classOf[v] = 2;
            codeOf[v] = std::uint8_t(r - kFirstClass2Rank);
            k2 += count[v];
        } else {
            classOf[v] = 3;
            codeOf[v] = std::uint8_t(r - kFirstClass3Rank);
            k3 += count[v];
        }
    }

    // Each stream is given its length divided down plus one byte, so it has a spare byte when the
    // division is exact. For 10 bytes holding three values 6, 3 and 1 times, t is 19 and k1 is 4:
    // classes start at 33, 8-bit codes at 36, 4-bit codes at 36, 1-bit codes at 37, and the block
    // ends at 38.
    const std::size_t classStart = kHeaderSize + 1 + std::size_t(t);
    const std::size_t codes8 = classStart + size / 4 + 1;
    const std::size_t codes4 = codes8 + std::size_t(k3);
    const std::size_t codes1 = codes4 + std::size_t(k2 / 2) + 1;
    const std::size_t end = codes1 + std::size_t(k1 / 8) + 1;
    // Both stored offsets lie below end, so this one test keeps them within their 32-bit header
    // fields.
    if (end > std::numeric_limits<std::uint32_t>::max())
        throw RasterError(raster_msg::kUnableToCompress);
    // The zero fill is needed: the last, partly used class byte is built with OR, and a class byte
    // left spare must have a defined value.
    out.assign(end, 0);
    std::uint8_t *block = out.data();
    setU32(block, std::uint32_t(size));
    setU32(block + 4, std::uint32_t(codes1));
    setU32(block + 8, std::uint32_t(codes4));
    block[12] = std::uint8_t(t);
    std::memcpy(block + kHeaderSize, valueAt.data(), std::size_t(t) + 1);

    // Classes four to a byte, then the codes of each class appended without branches
    // (every store lands; only the matching pointer advances), then the small codes packed.
    std::uint8_t *classes = block + classStart;
    const std::size_t whole = size / 4;
    for (std::size_t q = 0; q < whole; ++q) {
        const std::uint8_t *v = data + 4 * q;
        // The first symbol sits in the lowest two bits. Classes 1, 0, 3, 2 give 1 + 0 + 48 + 128 =
        // 177.
        classes[q] = std::uint8_t(classOf[v[0]] | (classOf[v[1]] << 2) | (classOf[v[2]] << 4) | (classOf[v[3]] << 6));
    }
    for (std::size_t k = whole * 4; k < size; ++k)
        classes[k >> 2] |= std::uint8_t(classOf[data[k]] << ((k & 3) * 2));

    // One byte more than the number of codes, because the loop below stores through each pointer
    // even after its last real code.
    std::vector<std::uint8_t> small1(std::size_t(k1) + 1), small2(std::size_t(k2) + 1);
    std::uint8_t *q1 = small1.data(), *q2 = small2.data();
    // The spare store after the last 8-bit code lands on the first byte of the 4-bit
    // stream, which is written afterwards.
    std::uint8_t *q3 = block + codes8;
    for (std::size_t k = 0; k < size; ++k) {
        const std::uint8_t v = data[k];
        const std::uint8_t c = classOf[v];
        const std::uint8_t code = codeOf[v];
        *q1 = code;
        q1 += c == 1;
        *q2 = code;
        q2 += c == 2;
        *q3 = code;
        q3 += c == 3;
    }
    std::uint8_t *p4 = block + codes4;
    // When k2 is even, the last packed byte reads this element, which may still hold a stray store
    // from the loop above. Clearing it makes the block depend on the data alone.
    small2[std::size_t(k2)] = 0;
    for (std::size_t j = 0; j < std::size_t(k2 / 2) + 1; ++j)
        p4[j] = std::uint8_t(small2[2 * j] | ((2 * j + 1 < k2 ? small2[2 * j + 1] : 0) << 4));
    std::uint8_t *p1 = block + codes1;
    for (std::size_t j = 0; j < std::size_t(k1 / 8) + 1; ++j) {
        std::uint8_t byte = 0;
        // The first code goes into bit 0. When k1 is a multiple of 8 the last byte has no codes
        // and is written as 0.
        for (std::size_t b = 0; b < 8 && 8 * j + b < k1; ++b)
            byte |= std::uint8_t(small1[8 * j + b] << b);
        p1[j] = byte;
    }
}

// Decodes in three passes: count the classes, turn each code stream into byte values, then merge
// the streams in symbol order. The damage checks come before out is resized, so a damaged block
// leaves out as it was, while scratch may have changed. Neither buffer may hold the block itself.
void classDecode(const std::uint8_t *block, std::size_t blockSize, std::size_t maxSize, std::vector<std::uint8_t> &out,
                 std::vector<std::uint8_t> &scratch)
{
    // Thirteen header bytes and at least one table byte must be present before the fields are
    // read.
    if (blockSize < kHeaderSize + 1)
        corrupt();
    const std::uint64_t n = getU32(block);
    const std::uint64_t codes1 = getU32(block + 4);
    const std::uint64_t codes4 = getU32(block + 8);
    const int t = block[12];
    // Checked before anything is allocated. The class counts add up to n, so this limit also
    // bounds the work buffer.
    if (n > maxSize)
        corrupt();
    const std::uint64_t classStart = kHeaderSize + 1 + std::uint64_t(t);
    // Only the bytes that hold classes are required here. The encoder's spare byte, present when n
    // is a multiple of 4, is not demanded.
    const std::uint64_t classBytes = (n + 3) / 4;
    if (classStart + classBytes > blockSize)
        corrupt();
    const std::uint8_t *classes = block + classStart;

    // Count the classes first so that every code stream can be checked against the
    // block before a single byte is decoded.
    std::uint64_t k[4] = {0, 0, 0, 0};
    {
        // For each class byte, how many of its four symbols fall in each class. Byte 177 holds
        // classes 1, 0, 3, 2 and gives one of each.
        static const auto perByte = [] {
            std::array<std::array<std::uint8_t, 4>, 256> table{};
            for (int b = 0; b < 256; ++b)
                for (int s = 0; s < 4; ++s)
                    ++table[b][(b >> (2 * s)) & 3];
            return table;
        }();
        const std::uint64_t whole = n / 4;
        for (std::uint64_t i = 0; i < whole; ++i) {
            const auto &c = perByte[classes[i]];
            k[0] += c[0];
            k[1] += c[1];
            k[2] += c[2];
            k[3] += c[3];
        }
        // The last class byte may be partly used; its unused upper bits are not counted, whatever
        // they hold.
        for (std::uint64_t i = whole * 4; i < n; ++i)
            ++k[(classes[i >> 2] >> ((i & 3) * 2)) & 3];
    }
    // The start of the 8-bit codes is not stored, so it must be derived exactly as classEncode
    // does, spare class byte included.
    const std::uint64_t codes8 = classStart + n / 4 + 1;
    // The sums are done in 64 bits, so a large stored 32-bit offset cannot wrap past the test. A
    // stream without codes is not tested, as its offset is never read through.
    if ((k[3] && codes8 + k[3] > blockSize) || (k[2] && codes4 + (k[2] + 1) / 2 > blockSize) ||
        (k[1] && codes1 + (k[1] + 7) / 8 > blockSize))
        corrupt();
    // Ranks past the table are damage.
    std::array<std::int16_t, 256> rankValue;
    // The value -1 marks a rank that has no table entry. Real values are 0 to 255, so only a
    // missing rank has the sign bit set.
    rankValue.fill(-1);
    for (int r = 0; r <= t; ++r)
        rankValue[r] = block[kHeaderSize + r];

    // Each code stream becomes its byte values first, checked as a whole ...
    std::vector<std::uint8_t> &values = scratch;
    // The extra byte per stream keeps all three start pointers inside the buffer even when every
    // stream is empty.
    values.resize(std::size_t(k[1] + k[2] + k[3]) + 3);
    std::uint8_t *values1 = values.data();
    std::uint8_t *values2 = values1 + k[1] + 1;
    std::uint8_t *values3 = values2 + k[2] + 1;
    // Collects the sign bits of all looked-up values, so one test after the loops finds a bad code
    // without a branch per symbol.
    int bad = 0;
    const std::uint8_t *p1 = block + codes1;
    for (std::uint64_t j = 0; j < k[1]; ++j) {
        const std::int16_t v = rankValue[1 + ((p1[j >> 3] >> (j & 7)) & 1)];
        bad |= v;
        values1[j] = std::uint8_t(v);
    }
    const std::uint8_t *p4 = block + codes4;
    for (std::uint64_t j = 0; j < k[2]; ++j) {
        const std::int16_t v = rankValue[kFirstClass2Rank + ((p4[j >> 1] >> ((j & 1) * 4)) & 15)];
        bad |= v;
        values2[j] = std::uint8_t(v);
    }
    const std::uint8_t *p8 = block + codes8;
    for (std::uint64_t j = 0; j < k[3]; ++j) {
        const int code = p8[j];
        const std::int16_t v = rankValue[kFirstClass3Rank + std::min(code, kLastClass3Code)];
        // Codes above 236 would name ranks past 255. The lookup is clamped to stay inside the
        // table, and the difference turns negative to record the damage: code 240 gives -4.
        bad |= v | (kLastClass3Code - code);
        values3[j] = std::uint8_t(v);
    }
    if (bad < 0)
        corrupt();

    // ... then merged in input order without branches: a class byte tells, for each of
    // its four symbols, the stream and the position within the byte's share of it.
    struct Group {
        std::uint8_t stream[4];
        std::uint8_t offset[4];
        std::uint8_t count[4];
    };
    // Example: byte 133 holds classes 1, 1, 0, 2, so stream is 1, 1, 0, 2, offset is 0, 1, 0, 0,
    // and count tells the merge to move on by 2 in stream 1 and by 1 in stream 2.
    static const auto groups = [] {
        std::array<Group, 256> table{};
        for (int b = 0; b < 256; ++b) {
            Group &g = table[std::size_t(b)];
            for (int s = 0; s < 4; ++s) {
                const int c = (b >> (2 * s)) & 3;
                g.stream[s] = std::uint8_t(c);
                // Class 0 has a single shared source byte, so its offset must stay 0 however often
                // the class occurs.
                g.offset[s] = c == 0 ? 0 : g.count[c];
                ++g.count[c];
            }
        }
        return table;
    }();
    out.resize(std::size_t(n));
    std::uint8_t *dst = out.data();
    const std::uint8_t value0 = std::uint8_t(rankValue[0]);
    const std::uint8_t *source[4] = {&value0, values1, values2, values3};
    const std::uint64_t whole = n / 4;
    for (std::uint64_t q = 0; q < whole; ++q) {
        const Group &g = groups[classes[q]];
        std::uint8_t *d = dst + 4 * q;
        d[0] = source[g.stream[0]][g.offset[0]];
        d[1] = source[g.stream[1]][g.offset[1]];
        d[2] = source[g.stream[2]][g.offset[2]];
        d[3] = source[g.stream[3]][g.offset[3]];
        // The pointers advance after all four lookups, because the offsets are relative to the
        // start of the group. source[0] stays on its one byte.
        source[1] += g.count[1];
        source[2] += g.count[2];
        source[3] += g.count[3];
    }
    // The last one to three symbols are taken singly, as a group lookup would write four bytes and
    // run past the end of out.
    for (std::uint64_t i = whole * 4; i < n; ++i) {
        const unsigned c = (classes[i >> 2] >> ((i & 3) * 2)) & 3;
        dst[i] = *source[c];
        if (c)
            ++source[c];
    }
}

namespace {

// Writes data[from, to) as pieces of up to 127 bytes, each after a control byte of 1 to 127 that
// gives its length. An empty range writes nothing.
void putLiterals(const std::uint8_t *data, std::size_t from, std::size_t to, std::vector<std::uint8_t> &out)
{
    while (from < to) {
        const std::size_t piece = std::min<std::size_t>(127, to - from);
        out.push_back(std::uint8_t(piece));
        out.insert(out.end(), data + from, data + from + piece);
        from += piece;
    }
}

// Writes a repeat of 2 to 127 copies as control byte 1 - copies, that is -1 to -126, followed by
// the value. A length of 128 is split into 126 and 2, not 127 and 1.
void putRepeats(std::uint8_t value, std::size_t length, std::vector<std::uint8_t> &out)
{
    while (length > 0) {
        std::size_t piece = std::min<std::size_t>(127, length);
        // A lone byte left over cannot be a repeat of its own.
        if (length - piece == 1)
            --piece;
        // A length of 1 goes out as a one-byte literal, since 1 - 1 would give control byte 0, for
        // which the decoder produces nothing.
        if (piece == 1) {
            out.push_back(1);
            out.push_back(value);
        } else {
            out.push_back(std::uint8_t(1 - int(piece)));
            out.push_back(value);
        }
        length -= piece;
    }
}

} // namespace

// Scans with a window of three bytes: three equal bytes open a repeat, the first different byte
// closes it. Since out is cleared first, data must not point into it.
void runLengthEncode(const std::uint8_t *data, std::size_t size, std::vector<std::uint8_t> &out)
{
    out.clear();
    out.reserve(std::size_t(runLengthBound(size)));
    // Too short for the window. An empty input still writes one control byte 0, which decodes to
    // nothing.
    if (size < 3) {
        out.push_back(std::uint8_t(size));
        out.insert(out.end(), data, data + size);
        return;
    }
    bool repeating = false;
    std::size_t start = 0;
    for (std::size_t pos = 0; pos + 2 < size; ++pos) {
        if (!repeating) {
            if (data[pos] == data[pos + 1] && data[pos + 1] == data[pos + 2]) {
                putLiterals(data, start, pos, out);
                start = pos;
                repeating = true;
            }
        } else if (data[pos + 2] != data[pos + 1]) {
            // The repeat stops one byte short of the run, and the run's last byte opens the next
            // literal stretch. For A A A B C this writes a repeat of two A, then the literals A B
            // C.
            putRepeats(data[start], pos + 1 - start, out);
            start = pos + 1;
            repeating = false;
        }
    }
    if (repeating)
        putRepeats(data[start], size - start, out);
    else
        putLiterals(data, start, size, out);
}

// Reads a signed control byte at a time: positive copies that many bytes, negative repeats the
// next byte, zero is skipped. Output never grows past maxSize, so the subtractions from it cannot
// wrap.
void runLengthDecode(const std::uint8_t *data, std::size_t size, std::size_t maxSize, std::vector<std::uint8_t> &out)
{
    out.clear();
    // The output is at most 127/2 times the input; reserve for the usual ratio only.
    out.reserve(std::min<std::size_t>(maxSize, size + size / 2));
    std::size_t pos = 0;
    while (pos < size) {
        const int control = std::int8_t(data[pos++]);
        if (control > 0) {
            if (std::size_t(control) > size - pos || std::size_t(control) > maxSize - out.size())
                corrupt();
            out.insert(out.end(), data + pos, data + pos + control);
            pos += std::size_t(control);
        } else if (control < 0) {
            // -127 and -128 lie outside the range putRepeats writes and count as damage, as does a
            // repeat whose value byte is missing.
            if (control < -126 || pos >= size)
                corrupt();
            const std::size_t copies = std::size_t(1 - control);
            if (copies > maxSize - out.size())
                corrupt();
            out.insert(out.end(), copies, data[pos++]);
        }
    }
}

} // namespace block_codec

std::vector<std::uint8_t> compressBlock(const std::uint8_t *data, std::size_t size)
{
    using namespace block_codec;
    // Works on a copy because the delta stage changes its data in place. From here work and
    // classed take turns as input and output, so no stage reads the buffer it fills.
    std::vector<std::uint8_t> work(data, data + size);
    deltaEncode(work.data(), work.size());
    std::vector<std::uint8_t> classed;
    classEncode(work.data(), work.size(), classed);
    runLengthEncode(classed.data(), classed.size(), work);
    classEncode(work.data(), work.size(), classed);
    return classed;
}

void block_codec::classDecode(const std::uint8_t *block, std::size_t blockSize, std::size_t maxSize,
                              std::vector<std::uint8_t> &out)
{
    std::vector<std::uint8_t> scratch;
    classDecode(block, blockSize, maxSize, out, scratch);
}

namespace {

// Work buffers of the expansion, kept per thread so that repeated decoding does not
// fault in fresh memory every time; large ones are given back after use.
struct ExpandScratch {
    std::vector<std::uint8_t> runs, classed, values;
};

// Limit in bytes, 64 MiB, for the three buffers together.
constexpr std::size_t kScratchKeep = std::size_t(64) << 20;

} // namespace

void expandBlockInto(const std::uint8_t *block, std::size_t blockSize, std::size_t maxSize,
                     std::vector<std::uint8_t> &out)
{
    using namespace block_codec;
    thread_local ExpandScratch scratch;
    // Its destructor also runs when a decoder throws, so a damaged block cannot leave oversized
    // buffers behind in the thread.
    struct Trim {
        ExpandScratch &s;
        ~Trim()
        {
            if (s.runs.capacity() + s.classed.capacity() + s.values.capacity() > kScratchKeep)
                s = ExpandScratch();
        }
    } trim{scratch};
    // The limits are worked out from the inside: a result of maxSize bytes needs a first class
    // block of at most innerBound, and its run-length form at most outerBound. Larger intermediate
    // sizes are refused as damage.
    const std::uint64_t innerBound = classBound(maxSize);
    const std::uint64_t outerBound = runLengthBound(innerBound);
    classDecode(block, blockSize, std::size_t(std::min<std::uint64_t>(outerBound, SIZE_MAX)), scratch.runs,
                scratch.values);
    runLengthDecode(scratch.runs.data(), scratch.runs.size(),
                    std::size_t(std::min<std::uint64_t>(innerBound, SIZE_MAX)), scratch.classed);
    // The values buffer can serve both class decodes, since its contents are not needed after each
    // one. runs and classed must stay separate, because each is the input of the step that fills
    // the next.
    classDecode(scratch.classed.data(), scratch.classed.size(), maxSize, out, scratch.values);
    deltaDecode(out.data(), out.size());
}

std::vector<std::uint8_t> expandBlock(const std::uint8_t *block, std::size_t blockSize, std::size_t maxSize)
{
    std::vector<std::uint8_t> out;
    expandBlockInto(block, blockSize, maxSize, out);
    return out;
}

} // namespace vellora
