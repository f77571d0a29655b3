/*
 * Writes audio through the lossless format into a memory block, reads it back and compares the
 * samples, then alters bytes of such blocks to see what the reader refuses. The tests rely on one
 * layout: magic at byte 0, version at 4, frame count at 8, scale at 16, cookie at 24, and from
 * byte 48 packets that each start with a four-byte length. Helpers write, read and take apart a
 * stream, so that a test can check both the stored bytes and the samples that return.
 */
#include "Components/FileHandlers/KvLosslessAudioFormat.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
// The largest 32-bit sample value. One step of a stored sample is worth scale / FullScale, which
// is the unit the tolerances below are counted in.
constexpr double FullScale = 2147483647.0;

// The channels differ so that a swap or a mix-up shows. The right one adds a pattern of 13 values
// from 0 to 0.012, and at frame 0 it is -0.5 * level while the left is 0, so even a single frame
// has a peak.
juce::AudioBuffer<double> makeAudio(int frames, double level)
{
    juce::AudioBuffer<double> audio(2, frames);
    for (int i = 0; i < frames; ++i)
    {
        audio.setSample(0, i, level * std::sin(0.0031 * i));
        audio.setSample(1, i, -0.5 * level * std::cos(0.017 * i) + 0.001 * ((i * 7919) % 13));
    }
    return audio;
}

std::int32_t readLeInt32(const std::uint8_t* p)
{
    // The top byte becomes unsigned before its shift, because a value of 0x80 or more moved up 24
    // bits does not fit a signed int.
    return static_cast<std::int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24));
}

// The byte counts of the packets after the 48-byte header, walked by hand.
std::vector<int> packetLengths(const juce::MemoryBlock& stream)
{
    std::vector<int> lengths;
    const auto* bytes = static_cast<const std::uint8_t*>(stream.getData());
    std::size_t position = KvLosslessAudioFormat::HeaderBytes;
    while (position + 4 <= stream.getSize())
    {
        const int length = readLeInt32(bytes + position);
        lengths.push_back(length);
        position += 4 + static_cast<std::size_t>(length);
    }
    EXPECT_EQ(position, stream.getSize()) << "packets end with the stream";
    return lengths;
}

template <typename TYPE>
juce::MemoryBlock writeStream(const juce::AudioBuffer<TYPE>& audio, int frames, double rate = 96000.0)
{
    juce::MemoryBlock block;
    {
        // The inner scope ends the writer first and the stream after it, both before the block is
        // returned. The stream trims the block to the bytes written only when it is flushed or
        // destroyed; until then the block may be larger than its content.
        juce::MemoryOutputStream stream(block, false);
        KvLosslessAudioFormat format;
        // The stream lives on the stack, so the writer must not delete it.
        std::unique_ptr<KvLosslessAudioFormat::Writer> writer(format.createWriterFor(&stream, rate, 2, 32));
        EXPECT_NE(writer, nullptr);
        if (writer)
        {
            EXPECT_EQ(writer->write(audio, frames), frames);
        }
    }
    return block;
}

// Returns -1 when no reader could be made, and otherwise what the read returns. The tests use the
// difference: -1 for a refused header, 0 for a good header whose first packet fails.
template <typename TYPE>
int readStream(const juce::MemoryBlock& block, juce::AudioBuffer<TYPE>& out)
{
    juce::MemoryInputStream stream(block, false);
    KvLosslessAudioFormat format;
    std::unique_ptr<KvLosslessAudioFormat::Reader> reader(format.createReaderFor(&stream));
    if (!reader)
        return -1;
    return reader->read(out);
}

double storedScale(const juce::MemoryBlock& block)
{
    double scale = 0.0;
    std::memcpy(&scale, static_cast<const char*>(block.getData()) + 16, 8); // little-endian host
    return scale;
}

class KvLosslessAudioFormatRoundTrip : public ::testing::TestWithParam<int>
{
};

TEST_P(KvLosslessAudioFormatRoundTrip, DoubleSamplesComeBackWithinFiveSteps)
{
    const int frames = GetParam();
    const double level = 0.73;
    const juce::AudioBuffer<double> audio = makeAudio(frames, level);
    const juce::MemoryBlock block = writeStream(audio, frames);

    // Header: magic, version 1, frame count, scale = peak / 0.9, cookie.
    const auto* bytes = static_cast<const std::uint8_t*>(block.getData());
    ASSERT_GE(block.getSize(), 48u);
    EXPECT_EQ(std::memcmp(bytes, "!LAF\x01\x00\x00\x00", 8), 0);
    std::int64_t count = 0;
    std::memcpy(&count, bytes + 8, 8);
    EXPECT_EQ(count, frames);
    double peak = 0.0;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < frames; ++i)
            peak = std::max(peak, std::abs(audio.getSample(c, i)));
    const double scale = storedScale(block);
    // Dividing by 0.9 puts the loudest sample at nine tenths of full scale. With one frame at
    // level 0.73 the peak is 0.365, from the right channel, and the scale about 0.4056.
    EXPECT_DOUBLE_EQ(scale, frames > 0 ? peak / 0.9 : 0.0);
    // The length is stored high byte first: 4096 is 00 00 10 00, so its third byte is 0x10.
    EXPECT_EQ(bytes[24 + 2], 0x10) << "frame length 4096 in the cookie";

    // One packet per 4096 frames and always a last one, empty or not.
    const std::vector<int> lengths = packetLengths(block);
    // 4095 frames give one packet, 4096 give two with the second empty, and 8193 give three with a
    // single frame in the last.
    ASSERT_EQ(static_cast<int>(lengths.size()), frames / 4096 + 1);

    // Starts with the wrong shape on purpose: the read has to resize the buffer to two channels
    // and the stored frame count.
    juce::AudioBuffer<double> out(1, 3);
    ASSERT_EQ(readStream(block, out), frames);
    ASSERT_EQ(out.getNumChannels(), 2);
    ASSERT_EQ(out.getNumSamples(), frames);
    const double tolerance = 5.0 * scale / FullScale;
    double worst = 0.0;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < frames; ++i)
            worst = std::max(worst, std::abs(out.getSample(c, i) - audio.getSample(c, i)));
    // With no frames both the worst error and the tolerance are 0, and the strict comparison would
    // fail without the tiny addend.
    EXPECT_LT(worst, tolerance + 1e-300);
}

INSTANTIATE_TEST_SUITE_P(FrameCounts, KvLosslessAudioFormatRoundTrip,
                         ::testing::Values(0, 1, 4095, 4096, 8192, 8193));

TEST(KvLosslessAudioFormatTest, FloatSamplesComeBackWithinOneStep)
{
    juce::AudioBuffer<float> audio(2, 5000);
    for (int i = 0; i < 5000; ++i)
    {
        audio.setSample(0, i, static_cast<float>(0.25 * std::sin(0.01 * i)));
        audio.setSample(1, i, static_cast<float>(-0.4 + 0.0001 * i));
    }
    const juce::MemoryBlock block = writeStream(audio, 5000);
    const double scale = storedScale(block);
    juce::AudioBuffer<float> out;
    ASSERT_EQ(readStream(block, out), 5000);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 5000; ++i)
        {
            const double expected = audio.getSample(c, i);
            // Allows one stored step, the relative rounding of a float, and a small floor for
            // samples near zero.
            ASSERT_NEAR(out.getSample(c, i), expected, scale / FullScale + 1e-7 * std::abs(expected) + 1e-12);
        }
}

TEST(KvLosslessAudioFormatTest, SamplesPastTheCountStillSetTheScale)
{
    juce::AudioBuffer<double> audio = makeAudio(100, 0.1);
    audio.setSample(1, 99, -0.45);
    const juce::MemoryBlock block = writeStream(audio, 50);
    // The first 50 frames stay below 0.1, so a scale of 0.5 can come only from frame 99, which is
    // not written.
    EXPECT_DOUBLE_EQ(storedScale(block), 0.45 / 0.9);
    juce::AudioBuffer<double> out;
    EXPECT_EQ(readStream(block, out), 50);
}

TEST(KvLosslessAudioFormatTest, SilenceHasScaleZeroAndReadsBackAsZeros)
{
    juce::AudioBuffer<double> zeros(2, 4100);
    zeros.clear();
    // The marked round has to come first: setSample removes the mark that clear() set, and nothing
    // sets it again.
    for (const bool marked_clear : {true, false})
    {
        if (!marked_clear)
            zeros.setSample(0, 0, 0.0); // the same zeros, without the clear mark
        const juce::MemoryBlock block = writeStream(zeros, 4100);
        EXPECT_EQ(storedScale(block), 0.0);
        juce::AudioBuffer<double> out(2, 4100);
        // Ones in the buffer beforehand show up in the magnitude if the read leaves old samples
        // standing.
        for (int i = 0; i < 4100; ++i)
            out.setSample(0, i, 1.0);
        ASSERT_EQ(readStream(block, out), 4100);
        EXPECT_EQ(out.getMagnitude(0, 4100), 0.0);
    }
}

TEST(KvLosslessAudioFormatTest, WriterAndReaderAreRefusedForWhatTheFormatDoesNotCarry)
{
    KvLosslessAudioFormat format;
    juce::MemoryOutputStream sink;
    for (const double rate : {88200.0, 22050.0, 0.0})
        EXPECT_EQ(format.createWriterFor(&sink, rate, 2, 32), nullptr) << rate;
    EXPECT_EQ(format.createWriterFor(&sink, 48000.0, 2, 24), nullptr);
    EXPECT_EQ(format.createWriterFor(nullptr, 48000.0, 2, 32), nullptr);
    // Checked before the accepted writers below use the same sink: a refusal must not have put out
    // a single byte.
    EXPECT_EQ(sink.getDataSize(), 0u);
    for (const double rate : {44100.0, 48000.0, 96000.0, 192000.0})
    {
        std::unique_ptr<KvLosslessAudioFormat::Writer> writer(format.createWriterFor(&sink, rate, 2, 32));
        EXPECT_NE(writer, nullptr) << rate;
    }

    juce::MemoryBlock block = writeStream(makeAudio(10, 0.5), 10);
    static_cast<char*>(block.getData())[1] = 'X';
    juce::AudioBuffer<double> out;
    EXPECT_EQ(readStream(block, out), -1) << "wrong magic";

    block = writeStream(makeAudio(10, 0.5), 10);
    static_cast<char*>(block.getData())[4] = 2;
    EXPECT_EQ(readStream(block, out), 10) << "another version is read all the same";

    // Thirty bytes keep magic, count and scale whole and end inside the cookie, which starts at
    // 24. The changed version is still in the block, but the line above showed that it does not
    // stop a read.
    juce::MemoryBlock short_header(block.getData(), 30);
    EXPECT_EQ(readStream(short_header, out), -1) << "codec configuration cut short";
}

// Counts and lengths from a crafted stream never size a buffer or a copy
// beyond what the stream holds.
TEST(KvLosslessAudioFormatTest, CraftedCountsAndPacketLengthsAreRefused)
{
    const juce::MemoryBlock good = writeStream(makeAudio(9000, 0.5), 9000);
    auto withInt64 = [&good](std::size_t offset, std::int64_t value)
    {
        juce::MemoryBlock copy = good;
        std::memcpy(static_cast<char*>(copy.getData()) + offset, &value, 8);
        return copy;
    };
    auto withInt32 = [&good](std::size_t offset, std::int32_t value)
    {
        juce::MemoryBlock copy = good;
        std::memcpy(static_cast<char*>(copy.getData()) + offset, &value, 4);
        return copy;
    };
    juce::AudioBuffer<double> out;

    for (const std::int64_t count : {std::int64_t{-1}, std::int64_t{1} << 40, std::int64_t{INT_MAX},
                                     static_cast<std::int64_t>(good.getSize())})
        EXPECT_EQ(readStream(withInt64(8, count), out), -1) << "frame count " << count;

    // Packet lengths: larger than the packet buffer, or running past the end.
    for (const std::int32_t length : {INT_MAX, 4 * 2 * 4096 + 9, -5})
        EXPECT_EQ(readStream(withInt32(48, length), out), 0) << "packet length " << length;
    juce::MemoryBlock tiny = writeStream(makeAudio(10, 0.5), 10);
    // 30000 is below the 32768 bytes of a full raw packet, so it is the end of this ten-frame
    // stream that has to stop it.
    const std::int32_t past_end = 30000;
    std::memcpy(static_cast<char*>(tiny.getData()) + 48, &past_end, 4);
    EXPECT_EQ(readStream(tiny, out), 0) << "packet running past the end";

    // A header that promises fewer frames than the packets carry: reading
    // stops at the buffer's end instead of writing past it.
    EXPECT_EQ(readStream(withInt64(8, 10), out), 0);
    EXPECT_EQ(out.getNumSamples(), 10);

    // Cut anywhere inside the packets: the frames of whole packets only.
    juce::MemoryBlock cut(good.getData(), good.getSize() - 100);
    // 9000 frames are packets of 4096, 4096 and 808. The cut falls in the last, which leaves 2 *
    // 4096 = 8192.
    EXPECT_EQ(readStream(cut, out), 8192);
}
} // namespace
