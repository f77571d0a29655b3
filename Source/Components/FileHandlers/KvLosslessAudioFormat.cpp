/*
 * Stores floating-point stereo as scaled 32-bit integers in Apple Lossless packets and turns them
 * back. The writer's constructor puts out magic and version; one call of write() then adds frame
 * count, scale, codec configuration and length-prefixed packets, because the scale depends on the
 * buffer's peak. The reader's constructor takes the same fields in the same order and leaves the
 * stream at the first packet for read(). Both keep a status that is zero while things go well, and
 * the factory methods hand out an object just when its constructor left it at zero.
 */
#include "Components/FileHandlers/KvLosslessAudioFormat.h"

#include "Utilities/KvAssertUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

using KV::FileHandlers::KvAlacPacketDecoder;
using KV::FileHandlers::KvAlacPacketEncoder;
using KV::FileHandlers::KvAlacSpecificConfig;
using KV::FileHandlers::KvAlacStreamDescription;

namespace
{
constexpr char Magic[4] = {'!', 'L', 'A', 'F'};
constexpr int Version = 1;
constexpr int StatusBadMagic = -1;
constexpr int StatusShortConfiguration = -24;
constexpr int StatusFrameCountCorrupt = -2;
constexpr int MinimumBytesPerFrame = 2;

// Integer part of a scaled sample; values outside the integer range (only a
// non-finite sample gets there) are pinned instead of overflowing.
std::int64_t truncateToInteger(double value)
{
    // NaN passes through std::clamp unchanged, and converting it to an integer is undefined.
    if (std::isnan(value))
        return 0;
    // The lower limit stops one short of the 32-bit minimum, so the dithering converter can still
    // subtract 1 and fit an int32.
    return static_cast<std::int64_t>(std::clamp(value, -2147483647.0, 2147483647.0));
}

template <typename TYPE>
double peakOf(const juce::AudioBuffer<TYPE>& buffer)
{
    TYPE peak = 0;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        peak = std::max(peak, buffer.getMagnitude(channel, 0, buffer.getNumSamples()));
    return static_cast<double>(peak);
}
} // namespace

// --- BufferConverter -------------------------------------------------------

void KvLosslessAudioFormat::BufferConverter::scaleAndInterleave(const juce::AudioBuffer<float>& input, const int start,
                                                                const int count, const double scale, std::int32_t* out)
{
    KV_ASSERT(input.getNumChannels() == 2);
    const int channels = std::min(input.getNumChannels(), 2);
    for (int frame = 0; frame < count; ++frame)
        for (int channel = 0; channel < 2; ++channel)
        {
            const double value = channel < channels ? input.getSample(channel, start + frame) : 0.0;
            // With a peak of 2.0 the writer passes 0.45 as scale, so a sample of 2.0 becomes 0.9 ×
            // 2147483647 = 1932735282.3 and is stored as 1932735282.
            out[frame * 2 + channel] = static_cast<std::int32_t>(truncateToInteger(value * scale * IntegerFullScale));
        }
}

// Rounds to steps of 1 / 2147483648 and feeds a channel's last two errors back into its next
// sample as e1 - e2 / 2, which moves the noise away from low frequencies. Blocks must come in
// stream order, since the errors belong to the frames just before.
void KvLosslessAudioFormat::BufferConverter::scaleAndInterleave(const juce::AudioBuffer<double>& input, const int start,
                                                                const int count, const double scale, std::int32_t* out)
{
    constexpr double s = 0.5;
    constexpr double w = 2147483648.0;
    constexpr double wi = 1.0 / w;
    constexpr double d = wi / 2147483647.0;
    constexpr double o = wi * 0.5;

    KV_ASSERT(input.getNumChannels() == 2);
    const int channels = std::min(input.getNumChannels(), 2);
    for (int frame = 0; frame < count; ++frame)
    {
        m_r2 = m_r1;
        // The dither is the difference of two successive draws, shared by both channels and,
        // scaled by d, at most one integer step either way. std::rand() keeps its state for the
        // whole process, so coding the same buffer twice can give different packets.
        m_r1 = std::rand();
        for (int channel = 0; channel < 2; ++channel)
        {
            const double x = channel < channels ? input.getSample(channel, start + frame) * scale : 0.0;
            const double in = x + s * (2.0 * m_e1[channel] - m_e2[channel]);
            // o is half a step, so rounding down afterwards gives the nearest integer.
            const double t = in + o + d * (static_cast<double>(m_r1) - static_cast<double>(m_r2));
            std::int64_t v = truncateToInteger(w * t);
            // The cast cuts toward zero, so a negative value needs one less to be rounded down:
            // -2.3 gives -2, then -3.
            if (t < 0.0)
                v -= 1;
            // The older error has to move before the new one replaces it. The new one is measured
            // against the value before dither, so the feedback shapes the dither along with the
            // rounding.
            m_e2[channel] = m_e1[channel];
            m_e1[channel] = in - wi * static_cast<double>(v);
            out[frame * 2 + channel] = static_cast<std::int32_t>(v);
        }
    }
}

// --- Writer ----------------------------------------------------------------

KvLosslessAudioFormat::Writer::Writer(juce::OutputStream* stream, int channels, unsigned int bits, double sampleRate)
    : m_stream(stream),
      m_input_format(KvAlacStreamDescription::linearPcm(sampleRate, static_cast<std::uint32_t>(channels), bits)),
      m_encoder(std::make_unique<KvAlacPacketEncoder>())
{
    m_encoder->setFrameSize(FramesPerPacket);
    m_status = m_encoder->initialize(KvAlacStreamDescription::appleLossless(
        sampleRate, static_cast<std::uint32_t>(channels), bits, FramesPerPacket));
    if (m_status != 0)
        return;

    const int cookie_size = m_encoder->getMagicCookieSize(static_cast<std::uint32_t>(channels));
    m_encoder->getMagicCookie(m_magic_cookie);
    // A cookie of another size becomes a nonzero status. The reader takes exactly SizeInBytes
    // bytes, so a different length would shift the packets behind it.
    m_status = cookie_size - KvAlacSpecificConfig::SizeInBytes;
    if (m_status != 0 || m_magic_cookie.size() != KvAlacSpecificConfig::SizeInBytes)
    {
        m_status = m_status != 0 ? m_status : -1;
        return;
    }

    const bool written = m_stream->write(Magic, sizeof(Magic)) && m_stream->writeInt(Version);
    m_status = written ? 0 : -1;
}

template <typename TYPE>
int KvLosslessAudioFormat::Writer::write(const juce::AudioBuffer<TYPE>& audio_buffer, int sample_count)
{
    KV_ASSERT(sample_count <= audio_buffer.getNumSamples());
    // Never code frames the buffer does not have.
    sample_count = std::clamp(sample_count, 0, audio_buffer.getNumSamples());
    if (m_status != 0)
        return 0;

    // The peak covers the whole buffer, even when sample_count is smaller.
    const double peak = audio_buffer.hasBeenCleared() ? 0.0 : peakOf(audio_buffer);
    // A silent buffer is coded as zeros with scale 0, so it reads back as zeros.
    const double gain = peak > 0.0 ? Headroom / peak : 0.0;
    // The reader multiplies by this: a peak of 0.5 gives a gain of 1.8 and a scale of about
    // 0.5556. An infinite peak makes the gain 0, and the test avoids dividing by it.
    const double scale = gain > 0.0 ? 1.0 / gain : 0.0;
    if (!m_stream->writeInt64(sample_count) || !m_stream->writeDouble(scale) ||
        !m_stream->write(m_magic_cookie.data(), m_magic_cookie.size()))
        return 0;

    const int channels = static_cast<int>(m_input_format.channels_per_frame);
    std::vector<std::int32_t> interleaved(static_cast<std::size_t>(channels) * FramesPerPacket);
    std::vector<std::uint8_t> packet(static_cast<std::size_t>(KvAlacPacketEncoder::getMaximumPacketBytes(FramesPerPacket)));
    BufferConverter converter;

    // One packet of `frames` frames; false when coding or writing failed.
    auto codePacket = [&](int start, int frames)
    {
        converter.scaleAndInterleave(audio_buffer, start, frames, gain, interleaved.data());
        // Goes in as the size of the input and comes back as the size of the packet, which then
        // becomes its length prefix.
        std::int32_t bytes = frames * channels * 4;
        m_status = m_encoder->encode(m_input_format, m_input_format, interleaved.data(), packet.data(), bytes);
        if (m_status != 0)
            return false;
        return m_stream->writeInt(bytes) && m_stream->write(packet.data(), static_cast<std::size_t>(bytes));
    };

    int done = 0;
    // 10000 frames go out as 4096, 4096 and 1808; 8192 frames as two full packets and an empty
    // one.
    while (sample_count - done >= FramesPerPacket)
    {
        if (!codePacket(done, FramesPerPacket))
            return done;
        done += FramesPerPacket;
    }
    // The last packet, also when no frames remain.
    if (codePacket(done, sample_count - done))
        done = sample_count;
    return done;
}

// The template body lives in this source file, so other sources can link these two sample types
// and no others.
template int KvLosslessAudioFormat::Writer::write(const juce::AudioBuffer<float>&, int);
template int KvLosslessAudioFormat::Writer::write(const juce::AudioBuffer<double>&, int);

// --- Reader ----------------------------------------------------------------

KvLosslessAudioFormat::Reader::Reader(juce::InputStream* stream) : m_stream(stream)
{
    char magic[4] = {};
    m_stream->read(magic, sizeof(magic));
    m_stream->readInt(); // the version is not compared
    if (std::memcmp(magic, Magic, sizeof(Magic)) != 0)
    {
        m_status = StatusBadMagic;
        return;
    }

    m_sample_count = m_stream->readInt64();
    m_scale = m_stream->readDouble();
    std::uint8_t cookie[KvAlacSpecificConfig::SizeInBytes] = {};
    if (m_stream->read(cookie, sizeof(cookie)) < static_cast<int>(sizeof(cookie)))
    {
        m_status = StatusShortConfiguration;
        return;
    }

    m_decoder = std::make_unique<KvAlacPacketDecoder>();
    m_status = m_decoder->initialize(cookie, sizeof(cookie));
    if (m_status != 0)
        return;

    const KvAlacSpecificConfig& config = m_decoder->getConfig();
    m_channel_count = config.num_channels;
    m_bit_depth = config.bit_depth;
    m_sample_rate = config.sample_rate;
    m_frame_length = static_cast<int>(config.frame_length);
    KV_ASSERT(m_channel_count == 2);
    // read() fills a left and a right channel, so no other layout may get past here.
    if (m_channel_count != 2)
    {
        m_status = KvAlacPacketDecoder::StatusParameterError;
        return;
    }

    // The frame count sizes the caller's buffer: it must fit an int and the
    // bytes that follow.
    const std::int64_t total = m_stream->getTotalLength();
    // getMaximumFrameCount() takes off a header that has already been read, so HeaderBytes is
    // added back below: 1000 bytes left allow 500 frames. A negative total means the stream does
    // not know its length. read() relies on these checks when it casts the count to int.
    const std::int64_t remaining = total - m_stream->getPosition();
    if (m_sample_count < 0 || m_sample_count > std::numeric_limits<int>::max() || total < 0 ||
        m_sample_count > getMaximumFrameCount(remaining + HeaderBytes))
        m_status = StatusFrameCountCorrupt;
}

template <typename TYPE>
int KvLosslessAudioFormat::Reader::read(juce::AudioBuffer<TYPE>& buffer)
{
    if (m_status != 0)
        return 0;
    const int sample_count = static_cast<int>(m_sample_count);
    if (buffer.getNumChannels() != m_channel_count || buffer.getNumSamples() != sample_count)
        buffer.setSize(m_channel_count, sample_count);
    buffer.clear();

    // For 32 bits, two channels and 4096 frames this is 32776 bytes; a longer packet is refused
    // before its bytes are read.
    const int packet_capacity = m_bit_depth / 8 * m_channel_count * m_frame_length + 8;
    std::vector<std::uint8_t> packet(static_cast<std::size_t>(packet_capacity));
    std::vector<std::int32_t> decoded(static_cast<std::size_t>(m_channel_count) * static_cast<std::size_t>(m_frame_length));
    TYPE* left = buffer.getWritePointer(0);
    TYPE* right = buffer.getWritePointer(1);

    int stored = 0;
    // juce::InputStream::readInt() gives 0 at the end of the stream, so no end marker is needed.
    // The loop stops on a length of zero or less, not on the frame count.
    int length = m_stream->readInt();
    while (length > 0)
    {
        if (length > packet_capacity)
        {
            m_status = KvAlacPacketDecoder::StatusParameterError;
            break;
        }
        // A packet cut short leaves m_status at 0, so the caller has to compare the returned count
        // with getSampleCount().
        if (m_stream->read(packet.data(), length) != length)
            break;
        int frames = 0;
        m_status = m_decoder->decode(packet.data(), length, decoded.data(),
                                     std::min(m_frame_length, sample_count - stored), frames);
        if (m_status != 0)
            break;
        for (int i = 0; i < frames; ++i)
        {
            // Worked out in double before the cast to TYPE: 1932735282 with a scale of 2.0 / 0.9
            // comes back as about 2.0.
            left[stored + i] = static_cast<TYPE>(decoded[2 * static_cast<std::size_t>(i)] * m_scale / IntegerFullScale);
            right[stored + i] = static_cast<TYPE>(decoded[2 * static_cast<std::size_t>(i) + 1] * m_scale / IntegerFullScale);
        }
        stored += frames;
        length = m_stream->readInt();
    }
    return stored;
}

template int KvLosslessAudioFormat::Reader::read(juce::AudioBuffer<float>&);
template int KvLosslessAudioFormat::Reader::read(juce::AudioBuffer<double>&);

// --- Format ----------------------------------------------------------------

std::int64_t KvLosslessAudioFormat::getMaximumFrameCount(std::int64_t stream_bytes)
{
    return std::max<std::int64_t>(0, stream_bytes - HeaderBytes) / MinimumBytesPerFrame;
}

// The caller owns the writer and must keep the stream alive as long as it. Arguments refused here
// leave the stream untouched; on success magic and version are already in it.
KvLosslessAudioFormat::Writer* KvLosslessAudioFormat::createWriterFor(juce::OutputStream* stream, double sampleRate,
                                                                      unsigned int channel_count,
                                                                      unsigned int bitsPerSample)
{
    KV_ASSERT(channel_count == 2);
    if (stream == nullptr || bitsPerSample != 32)
        return nullptr;
    if (!getPossibleSampleRates().contains(static_cast<int>(sampleRate)))
        return nullptr;
    auto writer = std::make_unique<Writer>(stream, static_cast<int>(channel_count), 32u, sampleRate);
    return writer->isOk() ? writer.release() : nullptr;
}

// The caller owns the reader, which keeps a plain pointer to the stream. After a null result the
// stream stands wherever the header reading stopped.
KvLosslessAudioFormat::Reader* KvLosslessAudioFormat::createReaderFor(juce::InputStream* stream)
{
    if (stream == nullptr)
        return nullptr;
    auto reader = std::make_unique<Reader>(stream);
    return reader->isOk() ? reader.release() : nullptr;
}
