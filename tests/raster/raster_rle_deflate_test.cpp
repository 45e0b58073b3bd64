#include "raster/rle_deflate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include <zlib.h>

namespace vellora {
namespace {

using Bytes = std::vector<std::uint8_t>;

// zlib's inflate on raw deflate data; fails the test on any error or trailing data.
Bytes inflateRaw(const Bytes &deflated, std::size_t expected)
{
    z_stream z{};
    EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
    Bytes out(expected + 16);
    z.next_in = const_cast<Bytef *>(deflated.data());
    z.avail_in = uInt(deflated.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    const int status = inflate(&z, Z_FINISH);
    EXPECT_EQ(status, Z_STREAM_END);
    EXPECT_EQ(z.avail_in, 0u) << "bytes left after the final block";
    out.resize(z.total_out);
    inflateEnd(&z);
    return out;
}

// Parts deflated apart, each fed in pieces of the given size, joined into one stream.
Bytes deflateParts(const std::vector<Bytes> &parts, std::size_t piece)
{
    Bytes joined;
    for (std::size_t p = 0; p < parts.size(); ++p) {
        RleDeflater deflater;
        const Bytes &in = parts[p];
        for (std::size_t at = 0; at < in.size(); at += piece)
            deflater.add(in.data() + at, std::min(piece, in.size() - at));
        deflater.finish(p + 1 == parts.size());
        const Bytes out = deflater.take();
        joined.insert(joined.end(), out.begin(), out.end());
    }
    return joined;
}

Bytes runsOfEveryLength()
{
    // Runs of 1 to 600 bytes (across the longest match, 258, and its multiples), each of a
    // value different from the run before.
    Bytes b;
    for (int run = 1; run <= 600; ++run)
        b.insert(b.end(), std::size_t(run), std::uint8_t(run % 2 ? run & 0xFF : 0));
    return b;
}

Bytes randomBytes(std::size_t n, unsigned seed, int values)
{
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto &v : b)
        v = std::uint8_t(rng() % unsigned(values));
    return b;
}

// Counts in a Fibonacci series: a plain Huffman code would need codes far longer than the
// fifteen bits deflate allows.
Bytes fibonacciCounts()
{
    Bytes b;
    std::size_t a = 1, c = 1;
    for (int symbol = 0; symbol < 26; ++symbol) {
        b.insert(b.end(), a, std::uint8_t(symbol * 7));
        a = std::exchange(c, a + c);
    }
    std::shuffle(b.begin(), b.end(), std::mt19937(9));
    return b;
}

// What a drawn picture looks like once Sub-filtered: mostly zero, the odd edge, noise in
// a photo.
Bytes filteredLike(std::size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    Bytes b(n, 0);
    for (std::size_t i = 0; i < n; i += 1 + rng() % 3000)
        b[i] = std::uint8_t(rng());
    for (std::size_t i = n / 3; i < n / 2; ++i)
        b[i] = std::uint8_t(rng() % 7);
    return b;
}

TEST(RleDeflate, InflatesToTheInputWhateverItsShape)
{
    const struct {
        const char *name;
        Bytes input;
    } cases[] = {
        {"nothing", {}},
        {"one byte", {42}},
        {"two equal bytes", {7, 7}},
        {"one long run", Bytes(1000000, 0)},
        {"runs of every length", runsOfEveryLength()},
        {"random bytes", randomBytes(300000, 1, 256)},
        // Few values: codes far shorter than eight bits, and long ones for the rare values.
        {"skewed values", randomBytes(200000, 2, 3)},
        {"Fibonacci counts", fibonacciCounts()},
        {"filtered picture", filteredLike(3000000, 3)},
    };
    for (const auto &c : cases)
        for (const std::size_t piece : {std::size_t(1) << 30, std::size_t(1000), std::size_t(1)}) {
            if (piece == 1 && c.input.size() > 300000)
                continue;
            const Bytes deflated = deflateParts({c.input}, piece);
            EXPECT_EQ(inflateRaw(deflated, c.input.size()), c.input) << c.name << ", pieces of " << piece;
        }
}

TEST(RleDeflate, PartsDeflatedApartJoinIntoOneStream)
{
    // A run that would cross from one part into the next, an empty part, and parts of one byte.
    const std::vector<Bytes> parts = {Bytes(5000, 9), Bytes(5000, 9), {}, {1}, filteredLike(400000, 4), {2}};
    Bytes whole;
    for (const Bytes &p : parts)
        whole.insert(whole.end(), p.begin(), p.end());
    EXPECT_EQ(inflateRaw(deflateParts(parts, 4096), whole.size()), whole);
}

TEST(RleDeflate, RunsAndSkewedBytesCompressWell)
{
    const Bytes filtered = filteredLike(3000000, 5);
    const Bytes deflated = deflateParts({filtered}, 1 << 20);
    // A bound, not a figure: within a few percent of zlib's best on the same bytes.
    uLongf zlibSize = compressBound(uLong(filtered.size()));
    Bytes zlibOut(zlibSize);
    ASSERT_EQ(compress2(zlibOut.data(), &zlibSize, filtered.data(), uLong(filtered.size()), 9), Z_OK);
    EXPECT_LT(double(deflated.size()), 1.1 * double(zlibSize));
    // Incompressible bytes grow by little.
    const Bytes random = randomBytes(500000, 6, 256);
    EXPECT_LT(deflateParts({random}, 1 << 20).size(), random.size() + random.size() / 50);
}

} // namespace
} // namespace vellora
