/*
 * Codes stereo 32-bit samples into ALAC packets, one channel-pair element and an end tag each.
 * setFrameSize() comes before initialize(), which compares the output format with that size, and
 * encode() refuses to work until initialize() has succeeded. encode() tries encodeCompressed()
 * first and falls back to encodeVerbatim() when that returns 0; both write from the start of the
 * same packet buffer. In the compressed form the low 16 bits of each sample are stored raw, and
 * the high 16 bits become differences that writeResiduals() codes with an adapting parameter.
 */
#include "Components/FileHandlers/KvAlacPacketEncoder.h"

#include "Components/FileHandlers/KvAlacBitWriter.h"
#include "Components/FileHandlers/KvAlacElement.h"

#include <algorithm>
#include <bit>

namespace KV::FileHandlers
{
namespace
{
constexpr int Channels = 2;
constexpr int BytesShifted = 2;                                    // low 16 bits kept as they are
// 32 - 16 + 1 = 17 bits. The difference of two 16-bit halves lies within ±65535, which as an
// unsigned folded value is at most 131070 and so still fits the escape form.
constexpr int ChannelBits = KvAlacSpecificConfig::BitsPerSample - 8 * BytesShifted + 1; // per channel of a pair
constexpr int FirstOrderPredictor = 31;
constexpr int PredictorQuantisation = 9;
constexpr int HistoryFactor = 4; // × pb / 4

int log2Floor(std::uint32_t value)
{
    return value == 0 ? 0 : static_cast<int>(std::bit_width(value)) - 1;
}

// Adaptive Golomb code of one value: a unary quotient of at most 8, else the
// escape of nine ones and the value in `bits` bits.
void writeScalar(KvAlacBitWriter& writer, std::uint32_t value, int k, int bits)
{
    // Both callers pass k of at least 1 with the default kb, so the divisor is never zero.
    const std::uint32_t divisor = (1u << k) - 1;
    const std::uint32_t quotient = value / divisor;
    if (quotient > 8)
    {
        writer.write(0x1FF, 9);
        writer.write(value, bits);
        return;
    }
    // The quotient as that many ones and a closing zero: 2 gives 110.
    writer.write(((1u << quotient) - 1) << 1, static_cast<int>(quotient) + 1);
    // With k = 1 the divisor is 1 and no remainder can be left. Otherwise zero takes k - 1 zero
    // bits and the rest take k bits, shifted up by one so that their first k - 1 bits are never
    // all zero and a reader can tell the two apart. With k = 3, the value 17 has quotient 2 and
    // remainder 3, written as 110 and 100.
    if (k > 1)
    {
        const std::uint32_t remainder = value - quotient * divisor;
        if (remainder == 0)
            writer.write(0, k - 1);
        else
            writer.write(remainder + 1, k);
    }
}

// The residuals of one channel with the decoder's history and zero-run rules.
void writeResiduals(KvAlacBitWriter& writer, const std::int32_t* residuals, int count,
                    const KvAlacSpecificConfig& config)
{
    const std::uint32_t multiplier = HistoryFactor * config.pb / 4;
    std::uint32_t history = config.mb;
    std::uint32_t sign_modifier = 0;
    for (int i = 0; i < count; ++i)
    {
        const std::int32_t e = residuals[i];
        // Folds the sign into the lowest bit: 0, -1, 1, -2 become 0, 1, 2, 3. Small residuals of
        // either sign thus get short codes.
        const std::uint32_t x = e >= 0 ? 2u * static_cast<std::uint32_t>(e) : 2u * static_cast<std::uint32_t>(-(e + 1)) + 1u;
        // The parameter follows the recent sizes: the initial history of 10 gives log2Floor(3) =
        // 1. It is taken before the history update because a decoder has to derive it before it
        // knows this value.
        int k = std::min(log2Floor((history >> 9) + 3), static_cast<int>(config.kb));
        writeScalar(writer, x - sign_modifier, k, ChannelBits);
        sign_modifier = 0;
        if (x > 0xFFFF)
            history = 0xFFFF;
        else
            history += x * multiplier - ((history * multiplier) >> 9);

        // A low history means near-silence, so the number of zeros that follow is coded, even when
        // it is 0. After the last residual nothing is written.
        if (history < 128 && i + 1 < count)
        {
            std::uint32_t run = 0;
            while (i + 1 + static_cast<int>(run) < count && residuals[i + 1 + run] == 0)
                ++run;
            // For a history of 10 this is 7 - 3 + 0 = 4, for 100 it is 7 - 6 + 1 = 2.
            k = std::min(7 - log2Floor(history) + static_cast<int>((history + 16) >> 6), static_cast<int>(config.kb));
            writeScalar(writer, run, k, 16);
            i += static_cast<int>(run);
            // A run shorter than 65535 ends before a value that is not zero,
            // so that value is coded one smaller.
            sign_modifier = 1;
            history = 0;
        }
    }
}
} // namespace

int KvAlacPacketEncoder::getMaximumPacketBytes(int frames)
{
    // For 4096 frames 23 + 32 + 262144 + 3 = 262202 bits, rounded up to 32776 bytes. The frame
    // count is included even for full packets, which do not carry one.
    const long bits = KvAlacElement::HeaderBits + KvAlacElement::FrameCountBits +
                      static_cast<long>(frames) * Channels * KvAlacSpecificConfig::BitsPerSample + KvAlacElement::TagBits;
    return static_cast<int>((bits + 7) / 8);
}

int KvAlacPacketEncoder::initialize(const KvAlacStreamDescription& output_format)
{
    const bool supported = output_format.format_id == KvAlacStreamDescription::FormatAppleLossless &&
                           output_format.channels_per_frame == Channels &&
                           output_format.bits_per_channel == KvAlacSpecificConfig::BitsPerSample &&
                           output_format.frames_per_packet == m_config.frame_length && m_config.frame_length > 0 &&
                           m_config.frame_length <= KvAlacElement::MaximumFrameLength &&
                           output_format.sample_rate > 0.0;
    if (!supported)
        return StatusParameterError;
    m_config.bit_depth = KvAlacSpecificConfig::BitsPerSample;
    m_config.num_channels = Channels;
    m_config.sample_rate = static_cast<std::uint32_t>(output_format.sample_rate);
    // Working space for one channel at a time; encode() refuses more frames than this holds.
    m_residuals.assign(m_config.frame_length, 0);
    m_initialized = true;
    return StatusOk;
}

int KvAlacPacketEncoder::getMagicCookieSize(std::uint32_t channels) const
{
    return channels <= 2 ? KvAlacSpecificConfig::SizeInBytes : -1;
}

void KvAlacPacketEncoder::getMagicCookie(std::vector<std::uint8_t>& cookie) const
{
    const auto bytes = m_config.toBytes();
    cookie.assign(bytes.begin(), bytes.end());
}

int KvAlacPacketEncoder::encode(const KvAlacStreamDescription& input_format, const KvAlacStreamDescription&,
                                const std::int32_t* input, std::uint8_t* packet, std::int32_t& io_num_bytes)
{
    constexpr int frame_bytes = Channels * KvAlacSpecificConfig::BitsPerSample / 8;
    if (!m_initialized || input_format.format_id != KvAlacStreamDescription::FormatLinearPcm ||
        input_format.channels_per_frame != Channels || input_format.bits_per_channel != KvAlacSpecificConfig::BitsPerSample ||
        io_num_bytes < 0 || io_num_bytes % frame_bytes != 0 ||
        io_num_bytes / frame_bytes > static_cast<std::int32_t>(m_config.frame_length))
        return StatusParameterError;

    const int frames = io_num_bytes / frame_bytes;
    const int capacity = getMaximumPacketBytes(frames);
    int size = frames > 0 ? encodeCompressed(input, frames, packet, capacity) : 0;
    // Zero frames also come here and give a packet with a frame count of 0, which is 58 bits or 8
    // bytes long.
    if (size <= 0)
        size = encodeVerbatim(input, frames, frames != static_cast<int>(m_config.frame_length), packet, capacity);
    io_num_bytes = size;
    return StatusOk;
}

int KvAlacPacketEncoder::encodeCompressed(const std::int32_t* input, int frames, std::uint8_t* packet, int capacity)
{
    KvAlacBitWriter writer(packet, static_cast<std::size_t>(capacity));
    KvAlacElement::writeHeader(writer, frames != static_cast<int>(m_config.frame_length), frames, BytesShifted, false);
    writer.write(0, 8); // no stereo decorrelation
    writer.write(0, 8);
    for (int channel = 0; channel < Channels; ++channel)
    {
        writer.write(0, 4); // prediction type
        writer.write(PredictorQuantisation, 4);
        writer.write(HistoryFactor, 3);
        writer.write(FirstOrderPredictor, 5);
        // The coefficients are all zero, yet they must be present because the order field before
        // them says that 31 follow. Both channel heads take 1024 bits, so a packet of only a few
        // frames overflows and ends up verbatim.
        for (int c = 0; c < FirstOrderPredictor; ++c)
            writer.write(0, 16);
    }
    // The low halves of both channels come interleaved and before any residuals, which follow one
    // whole channel after the other.
    for (int i = 0; i < frames * Channels; ++i)
        writer.write(static_cast<std::uint32_t>(input[i]) & 0xFFFFu, 16);

    for (int channel = 0; channel < Channels && !writer.overflowed(); ++channel)
    {
        std::int32_t previous = 0;
        for (int i = 0; i < frames; ++i)
        {
            // The shift keeps the sign. A sample of 0x00030005 has the high half 3; after a
            // previous high half of 1 the residual is 2.
            const std::int32_t high = input[i * Channels + channel] >> 16;
            m_residuals[static_cast<std::size_t>(i)] = high - previous;
            previous = high;
        }
        writeResiduals(writer, m_residuals.data(), frames, m_config);
    }
    writer.write(KvAlacElement::TagEnd, KvAlacElement::TagBits);
    writer.flush();
    // Only a packet smaller than the verbatim one is worth keeping.
    if (writer.overflowed() || static_cast<int>(writer.byteCount()) >= capacity)
        return 0;
    return static_cast<int>(writer.byteCount());
}

int KvAlacPacketEncoder::encodeVerbatim(const std::int32_t* input, int frames, bool partial, std::uint8_t* packet,
                                        int capacity)
{
    // The capacity allows for the frame count, so this form fits whether partial or not.
    KvAlacBitWriter writer(packet, static_cast<std::size_t>(capacity));
    KvAlacElement::writeHeader(writer, partial, frames, 0, true);
    for (int i = 0; i < frames * Channels; ++i)
        writer.write(static_cast<std::uint32_t>(input[i]), KvAlacSpecificConfig::BitsPerSample);
    writer.write(KvAlacElement::TagEnd, KvAlacElement::TagBits);
    writer.flush();
    return static_cast<int>(writer.byteCount());
}
} // namespace KV::FileHandlers
