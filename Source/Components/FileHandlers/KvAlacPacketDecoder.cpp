/*
 * Turns ALAC packets into interleaved 32-bit samples, by FFmpeg or by reading the bits directly.
 * initialize() must succeed first: it checks the configuration and opens the codec with it.
 * decode() then looks at the head of each packet and chooses the path: end tags and pairs of no
 * frames give nothing, full-width verbatim pairs are read here, and the rest goes through
 * decodeWithCodec(). The frame count starts at 0 and is set only once a packet has been decoded
 * completely.
 */
#include "Components/FileHandlers/KvAlacPacketDecoder.h"

#include "Components/FileHandlers/KvAlacBitReader.h"
#include "Components/FileHandlers/KvAlacElement.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavutil/mem.h>
}

#include <cstring>

namespace KV::FileHandlers
{
namespace
{
// FFmpeg wants the configuration inside its atom: size, 'alac', version/flags.
constexpr int AtomHeadBytes = 12;
} // namespace

KvAlacPacketDecoder::~KvAlacPacketDecoder()
{
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
    avcodec_free_context(&m_context);
}

int KvAlacPacketDecoder::initialize(const std::uint8_t* cookie, int size)
{
    // An existing context is refused too, so one object serves one configuration and nothing
    // allocated here is overwritten.
    if (m_context != nullptr || cookie == nullptr || size < KvAlacSpecificConfig::SizeInBytes)
        return StatusParameterError;
    m_config = KvAlacSpecificConfig::fromBytes(cookie);
    if (m_config.bit_depth != KvAlacSpecificConfig::BitsPerSample || m_config.num_channels < 1 || m_config.num_channels > 2 ||
        m_config.frame_length < 1 || m_config.frame_length > KvAlacElement::MaximumFrameLength)
        return StatusParameterError;

    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_ALAC);
    if (codec == nullptr)
        return StatusParameterError;
    m_context = avcodec_alloc_context3(codec);
    m_packet = av_packet_alloc();
    m_frame = av_frame_alloc();
    if (m_context == nullptr || m_packet == nullptr || m_frame == nullptr)
        return AVERROR(ENOMEM);

    constexpr int extradata_size = AtomHeadBytes + KvAlacSpecificConfig::SizeInBytes;
    // The zeroed padding after the data is required by FFmpeg, whose bit readers may read past the
    // end; extradata_size leaves it out.
    auto* extradata = static_cast<std::uint8_t*>(av_mallocz(extradata_size + AV_INPUT_BUFFER_PADDING_SIZE));
    if (extradata == nullptr)
        return AVERROR(ENOMEM);
    // The atom size is a big-endian 32-bit number: 12 + 24 = 36 fits in its last byte, so the
    // first three stay zero.
    const std::uint8_t head[AtomHeadBytes] = {0, 0, 0, extradata_size, 'a', 'l', 'a', 'c', 0, 0, 0, 0};
    std::memcpy(extradata, head, AtomHeadBytes);
    std::memcpy(extradata + AtomHeadBytes, cookie, KvAlacSpecificConfig::SizeInBytes);
    // From here the context owns the block, and avcodec_free_context() releases it.
    m_context->extradata = extradata;
    m_context->extradata_size = extradata_size;
    // One packet in, its frame out at once.
    m_context->thread_count = 1;
    return avcodec_open2(m_context, codec, nullptr);
}

int KvAlacPacketDecoder::decode(const std::uint8_t* packet, int size, std::int32_t* interleaved, int max_frames,
                                int& frames)
{
    frames = 0;
    if (m_context == nullptr || packet == nullptr || size <= 0 || max_frames < 0)
        return StatusParameterError;

    KvAlacBitReader reader(packet, static_cast<std::size_t>(size));
    const std::uint32_t tag = reader.read(KvAlacElement::TagBits);
    if (tag == KvAlacElement::TagEnd)
        return StatusOk;
    if (tag != KvAlacElement::TagChannelPair || m_config.num_channels != 2)
        return decodeWithCodec(packet, size, interleaved, max_frames, frames);

    KvAlacElement element;
    if (!element.readHeaderAfterTag(reader, m_config.frame_length))
        return StatusParameterError;
    if (element.frame_count == 0)
        return StatusOk;
    // The count comes from the packet, so it is held against both the configured frame length and
    // the caller's room before any sample is written.
    if (element.frame_count > m_config.frame_length || element.frame_count > static_cast<std::uint32_t>(max_frames))
        return StatusParameterError;
    // A verbatim pair of full 32-bit samples needs 33 bits per channel as the
    // codec counts them, more than FFmpeg takes.
    const bool full_width_verbatim = element.escape && element.bytes_shifted == 0;
    if (!full_width_verbatim)
        return decodeWithCodec(packet, size, interleaved, max_frames, frames);

    // Two channels of 32 bits: 4096 frames need 262144 bits. Checking them together with the end
    // tag up front matters because read() stops quietly at the end of the data and would return
    // short values.
    const std::size_t sample_bits = static_cast<std::size_t>(element.frame_count) * 2 * KvAlacSpecificConfig::BitsPerSample;
    if (reader.bitsLeft() < sample_bits + KvAlacElement::TagBits)
        return StatusParameterError;
    for (std::uint32_t i = 0; i < element.frame_count * 2; ++i)
        interleaved[i] = static_cast<std::int32_t>(reader.read(KvAlacSpecificConfig::BitsPerSample));
    // Samples are already in the output when this fails, but frames is still 0, so the caller must
    // go by frames.
    if (reader.read(KvAlacElement::TagBits) != KvAlacElement::TagEnd)
        return StatusParameterError;
    frames = static_cast<int>(element.frame_count);
    return StatusOk;
}

int KvAlacPacketDecoder::decodeWithCodec(const std::uint8_t* packet, int size, std::int32_t* interleaved,
                                         int max_frames, int& frames)
{
    // Not reference counted: FFmpeg copies the bytes, with its padding.
    m_packet->data = const_cast<std::uint8_t*>(packet);
    m_packet->size = size;
    int result = avcodec_send_packet(m_context, m_packet);
    // The packet object outlives this call and must not keep pointing into the caller's buffer.
    m_packet->data = nullptr;
    m_packet->size = 0;
    if (result < 0)
        return result;
    result = avcodec_receive_frame(m_context, m_frame);
    if (result < 0)
        return result;

    const int channels = m_config.num_channels;
    const bool layout_ok = m_frame->format == AV_SAMPLE_FMT_S32P && m_frame->ch_layout.nb_channels == channels &&
                           m_frame->nb_samples >= 0 && m_frame->nb_samples <= max_frames;
    if (layout_ok)
    {
        // FFmpeg delivers one plane per channel; sample i of a channel goes to i * channels +
        // channel, so in stereo the second sample of the right plane lands at index 3.
        for (int channel = 0; channel < channels; ++channel)
        {
            const auto* source = reinterpret_cast<const std::int32_t*>(m_frame->extended_data[channel]);
            for (int i = 0; i < m_frame->nb_samples; ++i)
                interleaved[i * channels + channel] = source[i];
        }
        frames = m_frame->nb_samples;
    }
    av_frame_unref(m_frame);
    return layout_ok ? StatusOk : StatusParameterError;
}
} // namespace KV::FileHandlers
