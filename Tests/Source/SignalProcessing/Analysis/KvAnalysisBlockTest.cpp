/*
 * Pins down the byte image of one KvAnalysisBlock, so that a change to its fields shows up here
 * before it reaches stored records. One test compares the size and the field offsets with fixed
 * numbers. The other fills a block, copies it into a byte array and reads that array back with the
 * two helpers, which turn bytes and floats into comparable 32-bit patterns.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "SignalProcessing/Analysis/KvAnalysisBuffer.h"

using KV::Data::KvAnalysisBlock;

namespace
{
// Each byte is widened to unsigned before its shift; otherwise it would be promoted to int, and a
// top byte of 0x80 or more would shift into the sign bit. Bytes 04 03 02 01 give 0x01020304 on a
// host of either byte order.
std::uint32_t readLittleEndian32(const std::uint8_t* bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
           (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

// Copying the bytes gives the float's exact bit pattern without the undefined behaviour of reading
// it through an integer pointer.
std::uint32_t bitsOf(float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}
} // namespace

// The record is also the analysis cache file's record: its layout is fixed.
TEST(KvAnalysisBlockTest, RecordHasTheFixedFortyFourByteLayout)
{
    // The last field starts at 40 and takes 4 bytes, so 44 also rules out padding at the end.
    EXPECT_EQ(sizeof(KvAnalysisBlock), 44u);
    struct Field
    {
        const char* name;
        std::size_t offset;
        std::size_t expected;
    };
    const std::array<Field, 11> fields{{
        {"block_start", offsetof(KvAnalysisBlock, block_start), 0},
        {"outside_audio", offsetof(KvAnalysisBlock, outside_audio), 4},
        {"average_radius", offsetof(KvAnalysisBlock, average_radius), 8},
        {"min_width_index", offsetof(KvAnalysisBlock, min_width_index), 12},
        {"min_width", offsetof(KvAnalysisBlock, min_width), 16},
        {"max_half_width_index", offsetof(KvAnalysisBlock, max_half_width_index), 20},
        {"max_half_width", offsetof(KvAnalysisBlock, max_half_width), 24},
        {"max_velocity_index", offsetof(KvAnalysisBlock, max_velocity_index), 28},
        {"max_velocity", offsetof(KvAnalysisBlock, max_velocity), 32},
        {"min_land_index", offsetof(KvAnalysisBlock, min_land_index), 36},
        {"min_land", offsetof(KvAnalysisBlock, min_land), 40},
    }};
    for (const auto& field : fields)
        EXPECT_EQ(field.offset, field.expected) << field.name;
}

TEST(KvAnalysisBlockTest, StoredBytesAreLittleEndianWithZeroPadding)
{
    KvAnalysisBlock block;
    block.block_start = 0x01020304;
    block.outside_audio = 1;
    block.average_radius = 146.5f;
    block.min_width_index = -2;
    block.min_width = 0.0244f;
    block.max_half_width_index = 0x7fffffff;
    block.max_half_width = 0.08f;
    block.max_velocity_index = 96;
    block.max_velocity = 12.5f;
    block.min_land_index = 1000;
    block.min_land = std::numeric_limits<float>::infinity();

    std::array<std::uint8_t, 44> bytes{};
    std::memcpy(bytes.data(), &block, bytes.size());

    // 0x01020304 has four different bytes, so any wrong order shows: the lowest, 0x04, must come
    // first.
    EXPECT_EQ(bytes[0], 0x04);
    EXPECT_EQ(bytes[1], 0x03);
    EXPECT_EQ(bytes[2], 0x02);
    EXPECT_EQ(bytes[3], 0x01);
    EXPECT_EQ(bytes[4], 1);
    // Bytes 5 to 7 lie between the flag's first byte and average_radius at 8 and must read zero.
    EXPECT_EQ(bytes[5], 0);
    EXPECT_EQ(bytes[6], 0);
    EXPECT_EQ(bytes[7], 0);
    // 146.5 = 0x43128000, +infinity = 0x7f800000 (IEEE 754 single precision).
    EXPECT_EQ(readLittleEndian32(&bytes[8]), 0x43128000u);
    // -2 in two's complement is 0xfffffffe.
    EXPECT_EQ(readLittleEndian32(&bytes[12]), 0xfffffffeu);
    EXPECT_EQ(readLittleEndian32(&bytes[16]), bitsOf(0.0244f));
    EXPECT_EQ(readLittleEndian32(&bytes[20]), 0x7fffffffu);
    EXPECT_EQ(readLittleEndian32(&bytes[28]), 96u);
    // 12.5 is 1.5625 * 2^3: exponent field 130 and fraction 0x480000 make 0x41480000.
    EXPECT_EQ(readLittleEndian32(&bytes[32]), 0x41480000u);
    EXPECT_EQ(readLittleEndian32(&bytes[36]), 1000u);
    EXPECT_EQ(readLittleEndian32(&bytes[40]), 0x7f800000u);
}
