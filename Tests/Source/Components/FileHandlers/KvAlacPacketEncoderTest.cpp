/*
 * Tests the ALAC packet encoder by decoding what it makes. A table of signals is turned into
 * interleaved samples, encoded one packet at a time, and compared exactly after the project's
 * decoder and, for compressed packets, after FFmpeg. Further tests fix the cookie bytes, the
 * refusal of unsupported formats and oversized packets, and the choice between compressed and
 * verbatim coding. Decoders are set up from the encoder's own cookie, so the encoder must be
 * initialized first.
 */
#include "Components/FileHandlers/KvAlacPacketDecoder.h"
#include "Components/FileHandlers/KvAlacPacketEncoder.h"
#include "Source/Components/FileHandlers/KvAlacTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace
{
using namespace KV::FileHandlers;
using namespace KV::Test;

struct SignalCase
{
    const char* name;
    int frames;
    // A plain function pointer, so the lambdas in the table can't capture anything; randomness has
    // to come in through the generator argument.
    std::int32_t (*sample)(int frame, int channel, std::mt19937& random);
};

// The values stay inside 32 bits before each cast: the sine peaks at 1.9e9, below 2^31, and the
// ramp ends at -1.2e9 + 3.0e5 * 999 * 2 = -600600000. The steps take three levels per channel, for
// example (2 - 1) * 65536 * 2 + 17 = 131089 on channel 1 from frame 1400. The first entry must
// stay a smooth full packet, because a later test picks it by index.
const SignalCase SignalCases[] = {
    {"smooth_full_packet", 4096,
     [](int i, int c, std::mt19937&)
     { return static_cast<std::int32_t>(1.9e9 * std::sin(0.001 * i + c)); }},
    {"smooth_partial_packet", 1000,
     [](int i, int c, std::mt19937&)
     { return static_cast<std::int32_t>(-1.2e9 + 3.0e5 * i * (c + 1)); }},
    {"single_frame", 1, [](int, int c, std::mt19937&) { return c == 0 ? INT32_MIN : INT32_MAX; }},
    {"silence_zero_runs", 4096, [](int, int, std::mt19937&) { return 0; }},
    {"steps_with_runs", 4096,
     [](int i, int c, std::mt19937&) { return static_cast<std::int32_t>(((i / 700) % 3 - 1) * 65536 * (c + 1) + 17); }},
    {"small_noise_on_offset", 4095,
     [](int, int c, std::mt19937& random)
     { return static_cast<std::int32_t>(8.0e8 * (c ? -1 : 1) + static_cast<int>(random() % 2000000) - 1000000); }},
};

// The generator restarts from the same seed on each call, so a case gives the same samples in each
// run and each test. Channels vary fastest, which makes the result interleaved.
std::vector<std::int32_t> makeSignal(const SignalCase& signal)
{
    std::mt19937 random(7);
    std::vector<std::int32_t> interleaved;
    for (int i = 0; i < signal.frames; ++i)
        for (int c = 0; c < 2; ++c)
            interleaved.push_back(signal.sample(i, c, random));
    return interleaved;
}

TEST(KvAlacPacketEncoderTest, CookieHoldsTheConfigurationOfA32BitStereoStream)
{
    KvAlacPacketEncoder encoder = makeEncoder();
    std::vector<std::uint8_t> cookie;
    EXPECT_EQ(encoder.getMagicCookieSize(2), 24);
    encoder.getMagicCookie(cookie);
    EXPECT_EQ(cookie, ExpectedCookie);
}

TEST(KvAlacPacketEncoderTest, RefusesWhatTheStreamNeverUses)
{
    KvAlacPacketEncoder encoder;
    encoder.setFrameSize(4096);
    EXPECT_NE(encoder.initialize(KvAlacStreamDescription::appleLossless(96000.0, 2, 24, 4096)), 0);
    EXPECT_NE(encoder.initialize(KvAlacStreamDescription::appleLossless(96000.0, 1, 32, 4096)), 0);
    KvAlacPacketEncoder ready = makeEncoder();
    std::vector<std::int32_t> too_many(2 * 4097, 0);
    // Sized for 4097 frames, so the output room is not what makes the call below fail.
    std::vector<std::uint8_t> packet(static_cast<std::size_t>(KvAlacPacketEncoder::getMaximumPacketBytes(4097)));
    // Goes in as the input size in bytes, here 2 * 4097 * 4 = 32776, and comes back from a
    // successful encode as the packet size.
    std::int32_t bytes = static_cast<std::int32_t>(too_many.size() * 4);
    const auto pcm = KvAlacStreamDescription::linearPcm(96000.0, 2, 32);
    EXPECT_NE(ready.encode(pcm, pcm, too_many.data(), packet.data(), bytes), 0);
}

// Every packet the coder makes decodes to the exact input, through our
// decoder and, where the packet is compressed, through FFmpeg's own.
TEST(KvAlacPacketEncoderTest, PacketsDecodeExactlyAndFfmpegReadsTheCompressedOnes)
{
    // One encoder, one decoder and one FFmpeg context serve all signals in turn, so anything
    // carried over from one packet that spoils the next shows up as a mismatch.
    KvAlacPacketEncoder encoder = makeEncoder();
    std::vector<std::uint8_t> cookie;
    encoder.getMagicCookie(cookie);
    FfmpegAlac ffmpeg(cookie);
    KvAlacPacketDecoder decoder;
    ASSERT_EQ(decoder.initialize(cookie.data(), static_cast<int>(cookie.size())), 0);

    for (const SignalCase& signal : SignalCases)
    {
        SCOPED_TRACE(signal.name);
        const std::vector<std::int32_t> input = makeSignal(signal);
        const std::vector<std::uint8_t> packet = encodePacket(encoder, input);
        // The escape bit follows 3 + 4 + 12 + 1 + 2 = 22 head bits, which puts it in byte 2 at
        // mask 0x02.
        const bool compressed = (packet[2] & 0x02) == 0; // escape bit of the pair head
        const int verbatim_bytes = KvAlacPacketEncoder::getMaximumPacketBytes(signal.frames);
        if (compressed)
        {
            EXPECT_LT(static_cast<int>(packet.size()), verbatim_bytes);
            EXPECT_EQ(ffmpeg.decode(packet), input);
        }

        // Filled with a pattern rather than zeros; otherwise the silent signal would match even if
        // the decoder wrote nothing.
        std::vector<std::int32_t> out(2 * 4096, 0x5A5A5A5A);
        int frames = -1;
        ASSERT_EQ(decoder.decode(packet.data(), static_cast<int>(packet.size()), out.data(), 4096, frames), 0);
        ASSERT_EQ(frames, signal.frames);
        out.resize(input.size());
        EXPECT_EQ(out, input);
    }
}

TEST(KvAlacPacketEncoderTest, SmoothSignalsAreCompressedAndNoiseFallsBackToVerbatim)
{
    KvAlacPacketEncoder encoder = makeEncoder();
    const std::vector<std::uint8_t> smooth = encodePacket(encoder, makeSignal(SignalCases[0]));
    EXPECT_LT(smooth.size(), 0.75 * KvAlacPacketEncoder::getMaximumPacketBytes(4096));

    std::mt19937 random(3);
    std::vector<std::int32_t> noise(2 * 4096);
    for (auto& value : noise)
        value = static_cast<std::int32_t>(random());
    const std::vector<std::uint8_t> packet = encodePacket(encoder, noise);
    // The size follows from 23 head bits, 8192 * 32 sample bits and 3 end bits: 262170 bits,
    // rounded up to 32772 bytes.
    EXPECT_EQ(static_cast<int>(packet.size()), 32772) << "4096 verbatim frames without a count";
    EXPECT_EQ(packet[2] & 0x02, 0x02) << "escape bit";
}
} // namespace
