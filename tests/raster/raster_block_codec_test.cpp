#include "raster/block_codec.h"
#include "raster/raster_error.h"
#include "raster/raster_io.h"

#include "support/raster_pictures.h"

#include <gtest/gtest.h>

#include <random>

namespace vellora {
namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::uint8_t A = 0x41, B = 0x42, C = 0x43;

Bytes rle(const Bytes &in)
{
    Bytes out;
    block_codec::runLengthEncode(in.data(), in.size(), out);
    return out;
}

Bytes unrle(const Bytes &in, std::size_t max = 1 << 20)
{
    Bytes out;
    block_codec::runLengthDecode(in.data(), in.size(), max, out);
    return out;
}

std::uint8_t neg(int c) { return std::uint8_t(std::int8_t(c)); }

TEST(RasterBlockCodec, RunLengthVectors)
{
    struct Case {
        Bytes in;
        Bytes out;
    } cases[] = {
        {{A, A, A, A, B}, {neg(-2), A, 2, A, B}},
        {{A, A, A, B, B, B, C, C, C}, {neg(-1), A, 1, A, neg(-1), B, 1, B, neg(-2), C}},
        {{}, {0}},
        {{A, B}, {2, A, B}},
        {{A, A, A}, {neg(-2), A}},
        {{B, A, A, A}, {1, B, neg(-2), A}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(rle(c.in), c.out);
        EXPECT_EQ(unrle(c.out), c.in);
    }
}

TEST(RasterBlockCodec, LongRunsSplitWithoutLeavingALoneByte)
{
    // 128 equal bytes: 127 would leave one, so 126 + 2.
    const Bytes in(128, A);
    EXPECT_EQ(rle(in), (Bytes{neg(-125), A, neg(-1), A}));
    EXPECT_EQ(unrle(rle(in)), in);
    // 300 distinct-ish bytes: literal pieces of at most 127.
    Bytes lit(300);
    for (std::size_t i = 0; i < lit.size(); ++i)
        lit[i] = std::uint8_t(i * 7 + (i >> 3));
    const Bytes coded = rle(lit);
    EXPECT_EQ(coded[0], 127);
    EXPECT_EQ(coded[128], 127);
    EXPECT_EQ(coded[256], 300 - 254);
    EXPECT_EQ(unrle(coded), lit);
}

TEST(RasterBlockCodec, RunLengthWorstCaseStaysInBound)
{
    Bytes in;
    for (int i = 0; i < 3000; ++i)
        in.insert(in.end(), 3, std::uint8_t(i & 1 ? A : B));
    const Bytes coded = rle(in);
    EXPECT_LE(coded.size(), block_codec::runLengthBound(in.size()));
    EXPECT_EQ(unrle(coded), in);
}

TEST(RasterBlockCodec, ClassCodeLayout)
{
    // Counts: A×5, B×2, C×1 → ranks A=0, B=1, C=2; every other value keeps its place
    // order among the zero counts as the exchange sort leaves it.
    const Bytes in{A, B, A, C, A, A, B, A};
    Bytes block;
    block_codec::classEncode(in.data(), in.size(), block);
    const std::uint32_t n = getU32(&block[0]);
    const std::uint32_t off1 = getU32(&block[4]);
    const std::uint32_t off4 = getU32(&block[8]);
    const int t = block[12];
    EXPECT_EQ(n, 8u);
    EXPECT_EQ(t, 19); // rank 19 is the first zero count from 19 on
    EXPECT_EQ(block[13], A);
    EXPECT_EQ(block[14], B);
    EXPECT_EQ(block[15], C);
    const std::size_t classStart = 14 + std::size_t(t);
    // Classes 0 1 0 1 | 0 0 1 0, lowest pair first, plus the filling byte.
    EXPECT_EQ(block[classStart], 0b01000100);
    EXPECT_EQ(block[classStart + 1], 0b00010000);
    EXPECT_EQ(block[classStart + 2], 0);
    // No class-3 bytes, no class-2 bytes: the 4-bit stream is one filling byte.
    EXPECT_EQ(off4, classStart + 3);
    EXPECT_EQ(off1, off4 + 1);
    // 1-bit codes B=0, C=1, B=0: lowest bit first.
    EXPECT_EQ(block[off1], 0b010);
    EXPECT_EQ(block.size(), off1 + 1u);

    Bytes back;
    block_codec::classDecode(block.data(), block.size(), 100, back);
    EXPECT_EQ(back, in);
}

TEST(RasterBlockCodec, RankingFollowsTheExchangeOrder)
{
    // Equal counts: the exchange order decides. With only 0x05 and 0xF0 present once
    // each, 0xF0 (found from the top) is moved to rank 0 first.
    const Bytes in{0x05, 0xF0};
    Bytes block;
    block_codec::classEncode(in.data(), in.size(), block);
    EXPECT_EQ(block[13], 0xF0);
    EXPECT_EQ(block[14], 0x05);
    Bytes back;
    block_codec::classDecode(block.data(), block.size(), 100, back);
    EXPECT_EQ(back, in);
}

TEST(RasterBlockCodec, RoundTripsRandomFlatAndPhotoLikeData)
{
    std::mt19937 rng(7);
    Bytes random(100003);
    for (auto &b : random)
        b = std::uint8_t(rng());
    const Bytes flat(65536, 0x80);
    const Bitmap32 photo = test::photoLike(301, 203, 3, true);
    const Bytes photoBytes(reinterpret_cast<const std::uint8_t *>(photo.bits()),
                           reinterpret_cast<const std::uint8_t *>(photo.bits()) + 301 * 203 * 4);
    for (const Bytes &data : {random, flat, photoBytes, Bytes{}, Bytes{1}, Bytes{1, 2, 3, 4, 5}}) {
        const Bytes block = compressBlock(data.data(), data.size());
        EXPECT_EQ(expandBlock(block.data(), block.size(), data.size()), data);
    }
    EXPECT_LT(compressBlock(flat.data(), flat.size()).size(), 2000u);
}

TEST(RasterBlockCodec, DamagedBlocksFailCleanly)
{
    const Bitmap32 photo = test::photoLike(64, 48, 5, true);
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(photo.bits());
    const std::size_t size = 64 * 48 * 4;
    const Bytes block = compressBlock(bytes, size);
    // Every truncation fails.
    for (std::size_t cut = 0; cut < block.size(); cut += 1 + cut / 16)
        EXPECT_THROW((void)expandBlock(block.data(), cut, size), RasterError) << cut;
    // A block that expands to more than asked for fails.
    EXPECT_THROW((void)expandBlock(block.data(), block.size(), size - 1), RasterError);
    // Bit flips either fail with RasterError or give some bytes of at most the size.
    std::mt19937 rng(11);
    for (int i = 0; i < 2000; ++i) {
        Bytes damaged = block;
        damaged[rng() % damaged.size()] ^= std::uint8_t(1u << (rng() % 8));
        try {
            EXPECT_LE(expandBlock(damaged.data(), damaged.size(), size).size(), size);
        } catch (const RasterError &) {
        }
    }
}

TEST(RasterBlockCodec, HostileLengthsAreRefusedBeforeAllocating)
{
    // n = 0xFFFFFFFF with a tiny block.
    Bytes block(40, 0);
    setU32(&block[0], 0xFFFFFFFFu);
    block[12] = 19;
    EXPECT_THROW((void)expandBlock(block.data(), block.size(), 1 << 20), RasterError);
    // Offsets outside the block.
    const Bytes data(1000, 3);
    Bytes good;
    block_codec::classEncode(data.data(), data.size(), good);
    Bytes bad;
    Bytes out;
    Bytes mixed{1, 2, 2, 3, 3, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22};
    block_codec::classEncode(mixed.data(), mixed.size(), good);
    for (int field : {4, 8}) {
        bad = good;
        setU32(&bad[std::size_t(field)], 0x7FFFFFF0);
        EXPECT_THROW(block_codec::classDecode(bad.data(), bad.size(), 1000, out), RasterError);
    }
    // A run-length control that copies past the input.
    const Bytes runs{100, 1, 2};
    EXPECT_THROW(unrle(runs), RasterError);
}

} // namespace
} // namespace vellora
