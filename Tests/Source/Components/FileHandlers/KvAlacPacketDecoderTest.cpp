/*
 * Tests the ALAC packet decoder on packets packed bit by bit, so its results don't depend on the
 * project's own encoder. The first test holds packets that must decode, from three counted frames
 * to none, and shows that FFmpeg refuses two of them. The second holds counts, cut packets and
 * cookies that must be refused. A decoder is given its 24-byte cookie before its first packet, and
 * decode reports the frame count through its last argument.
 */
#include "Components/FileHandlers/KvAlacPacketDecoder.h"
#include "Source/Components/FileHandlers/KvAlacTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

namespace
{
using namespace KV::FileHandlers;
using namespace KV::Test;

// The kinds FFmpeg refuses, made by hand: verbatim 32-bit pairs, with and
// without a frame count, and packets of no frames.
TEST(KvAlacPacketDecoderTest, DecodesHandMadeVerbatimAndEmptyPackets)
{
    KvAlacPacketDecoder decoder;
    ASSERT_EQ(decoder.initialize(ExpectedCookie.data(), 24), 0);
    FfmpegAlac ffmpeg(ExpectedCookie);

    const std::vector<std::int32_t> values = {INT32_MIN, INT32_MAX, -1, 0, 123456789, -987654321};
    BitPacker partial;
    partial.pairHead(true, 3, 0, true);
    for (std::int32_t v : values)
        partial.put(static_cast<std::uint32_t>(v), 32);
    partial.end();
    EXPECT_TRUE(ffmpeg.decode(partial.bytes).empty()) << "FFmpeg refuses full-width verbatim pairs";

    std::vector<std::int32_t> out(2 * 4096, 0);
    int frames = -1;
    ASSERT_EQ(decoder.decode(partial.bytes.data(), static_cast<int>(partial.bytes.size()), out.data(), 4096, frames), 0);
    ASSERT_EQ(frames, 3);
    EXPECT_EQ(std::vector<std::int32_t>(out.begin(), out.begin() + 6), values);

    BitPacker full;
    // With no count in the head, the packet stands for the cookie's frame length, so exactly 2 *
    // 4096 words must follow.
    full.pairHead(false, 0, 0, true);
    for (int i = 0; i < 2 * 4096; ++i)
        full.put(static_cast<std::uint32_t>(i) * 524287u - 77u, 32);
    full.end();
    ASSERT_EQ(decoder.decode(full.bytes.data(), static_cast<int>(full.bytes.size()), out.data(), 4096, frames), 0);
    ASSERT_EQ(frames, 4096);
    // The last word is the right channel of frame 4095: 8191 * 524287 - 77 = 4294434740, or
    // -532556 as a signed value. It is right only if the reader stayed bit-aligned through the
    // whole packet.
    EXPECT_EQ(out[8191], static_cast<std::int32_t>(8191u * 524287u - 77u));

    BitPacker empty;
    empty.pairHead(true, 0, 0, true);
    empty.end();
    EXPECT_TRUE(ffmpeg.decode(empty.bytes).empty()) << "FFmpeg refuses elements of no frames";
    // Room for no frames is valid here, and frames must drop from the 4096 left by the previous
    // call.
    ASSERT_EQ(decoder.decode(empty.bytes.data(), static_cast<int>(empty.bytes.size()), out.data(), 0, frames), 0);
    EXPECT_EQ(frames, 0);

    BitPacker end_only;
    end_only.end();
    ASSERT_EQ(decoder.decode(end_only.bytes.data(), static_cast<int>(end_only.bytes.size()), out.data(), 0, frames), 0);
    EXPECT_EQ(frames, 0);
}

TEST(KvAlacPacketDecoderTest, RefusesCraftedCountsAndShortPackets)
{
    KvAlacPacketDecoder decoder;
    ASSERT_EQ(decoder.initialize(ExpectedCookie.data(), 24), 0);
    std::vector<std::int32_t> out(2 * 4096, 0);
    int frames = -1;

    struct Crafted
    {
        const char* name;
        std::uint32_t count;
        // Counts stereo frames, not single values: the loop below packs two words for each.
        int samples_present;
        int max_frames;
    };
    // A count of 2^32 - 1 turns into -1 in a signed int and would slip under a plain upper limit.
    // For the cut samples, 100 frames need 55 + 6400 = 6455 bits, while the 99 packed ones fill
    // 800 bytes, 6400 bits, so the padding can't hide the gap.
    const Crafted cases[] = {
        {"count beyond the frame length", 5000, 5000, 4096},
        {"count beyond the caller's room", 10, 10, 9},
        {"count of 2^32 - 1", 0xFFFFFFFFu, 4, 4096},
        {"samples cut short", 100, 99, 4096},
    };
    for (const Crafted& c : cases)
    {
        SCOPED_TRACE(c.name);
        BitPacker packet;
        packet.pairHead(true, c.count, 0, true);
        for (int i = 0; i < 2 * c.samples_present; ++i)
            packet.put(0x11111111u, 32);
        packet.end();
        // The room is exactly what max_frames allows, so ASan sees any write past it.
        std::vector<std::int32_t> room(2 * static_cast<std::size_t>(c.max_frames));
        EXPECT_NE(decoder.decode(packet.bytes.data(), static_cast<int>(packet.bytes.size()), room.data(), c.max_frames,
                                 frames),
                  0);
        EXPECT_EQ(frames, 0);
    }

    // Only the pair head's first bytes.
    const std::uint8_t truncated[] = {0x20, 0x00};
    // Two bytes give 16 of the head's 23 bits, ending before the size flag and the escape bit.
    EXPECT_NE(decoder.decode(truncated, 2, out.data(), 4096, frames), 0);

    KvAlacPacketDecoder oversized;
    std::vector<std::uint8_t> cookie = ExpectedCookie;
    cookie[1] = 0x01; // frame length 2^24 + 4096
    EXPECT_NE(oversized.initialize(cookie.data(), 24), 0);
    KvAlacPacketDecoder sixteen_bit;
    cookie = ExpectedCookie;
    // Byte 5 is the bit depth, 32 in the expected cookie.
    cookie[5] = 16;
    EXPECT_NE(sixteen_bit.initialize(cookie.data(), 24), 0);
}
} // namespace
