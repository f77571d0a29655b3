/*
 * Decodes MP3 and CAF through FFmpeg, pulling bytes from a JUCE stream. open() decodes everything
 * once to learn the exact length, then starts afresh for playback. readSamples moves forward with
 * skipTo and decodeNextFrame, and restarts from the beginning when asked for an earlier position.
 * The pending offset, pending count and file position describe the same spot in the decoded data
 * and have to change together.
 */
#include "Components/FileHandlers/KvFFmpegAudioFormatReader.h"

// These are plain C headers without their own C++ guard; without this block the functions would
// not link.
extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>

namespace KV::FileHandling
{
namespace
{
constexpr int io_buffer_size = 32768;
// Limits that no real master file reaches; beyond them the file is refused
// before anything is allocated for it.
constexpr int max_channels = 64;
constexpr int max_sample_rate = 1'000'000;

// FFmpeg expects AVERROR_EOF at the end where JUCE returns 0. A read error is treated as the end
// as well.
int readPacket(void* opaque, uint8_t* buffer, int size)
{
    auto* stream = static_cast<juce::InputStream*>(opaque);
    const int count = stream->read(buffer, size);
    return count > 0 ? count : AVERROR_EOF;
}

int64_t seekStream(void* opaque, int64_t offset, int whence)
{
    auto* stream = static_cast<juce::InputStream*>(opaque);
    const juce::int64 total = stream->getTotalLength();
    // FFmpeg uses this flag to ask for the length, so it has to be answered without moving the
    // stream.
    if (whence & AVSEEK_SIZE)
        return total >= 0 ? total : -1;
    juce::int64 target = 0;
    // The force flag is only a hint and is masked out to leave the plain origin. Seeking -128 from
    // the end of a 1000-byte stream goes to 872.
    switch (whence & ~AVSEEK_FORCE)
    {
        case SEEK_SET: target = offset; break;
        case SEEK_CUR: target = stream->getPosition() + offset; break;
        case SEEK_END:
            if (total < 0)
                return -1;
            target = total + offset;
            break;
        default: return -1;
    }
    if (target < 0 || !stream->setPosition(target))
        return -1;
    return stream->getPosition();
}
} // namespace

// Owns every FFmpeg object of one decoding pass. The members start as null and the free functions
// accept null, so a half-built decoder can be dropped at any step of startDecoding.
struct KvFFmpegAudioFormatReader::Decoder
{
    ~Decoder()
    {
        av_frame_free(&frame);
        av_packet_free(&packet);
        swr_free(&swr);
        avcodec_free_context(&codec);
        // The demuxer goes before the I/O context it reads through. Because of the custom I/O flag
        // it does not free that context itself.
        avformat_close_input(&format);
        // The buffer is freed through the context, as FFmpeg may have replaced the one first
        // handed over, and avio_context_free does not release it.
        if (io != nullptr)
            av_freep(&io->buffer);
        avio_context_free(&io);
    }

    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* swr = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream_index = -1;
    int channels = 0;
    // Set once the demuxer has no more packets; from then on the codec only hands out what it
    // still holds.
    bool input_ended = false;
};

KvFFmpegAudioFormatReader::KvFFmpegAudioFormatReader(juce::InputStream* stream, const juce::String& format_name)
    : juce::AudioFormatReader(stream, format_name)
{
}

KvFFmpegAudioFormatReader::~KvFFmpegAudioFormatReader()
{
    // Has to happen here, because the decoder's I/O context points to the input stream, which the
    // base class deletes afterwards.
    stopDecoding();
}

bool KvFFmpegAudioFormatReader::isAcceptedContainer(const char* demuxer_name)
{
    if (demuxer_name == nullptr)
        return false;
    const juce::String name(demuxer_name);
    return name == "mp3" || name == "caf";
}

// Sets up a complete decoder at the start of the stream. It is built in a local and moved into
// m_decoder only when every step has succeeded, so after a failure m_decoder is null.
bool KvFFmpegAudioFormatReader::startDecoding()
{
    stopDecoding();
    if (input == nullptr || !input->setPosition(0))
        return false;

    auto decoder = std::make_unique<Decoder>();
    auto* io_buffer = static_cast<unsigned char*>(av_malloc(io_buffer_size));
    if (io_buffer == nullptr)
        return false;
    decoder->io = avio_alloc_context(io_buffer, io_buffer_size, 0, input, readPacket, nullptr, seekStream);
    if (decoder->io == nullptr)
    {
        // No context took over the buffer, so the Decoder destructor would not find it.
        av_free(io_buffer);
        return false;
    }

    decoder->format = avformat_alloc_context();
    if (decoder->format == nullptr)
        return false;
    decoder->format->pb = decoder->io;
    decoder->format->flags |= AVFMT_FLAG_CUSTOM_IO;
    // Only the containers this reader is for are probed and opened.
    decoder->format->format_whitelist = av_strdup("mp3,caf");
    // With neither a URL nor a format given, FFmpeg detects the container from the bytes read
    // through pb. On failure it also sets the pointer to null, so the destructor does not close it
    // again.
    if (avformat_open_input(&decoder->format, nullptr, nullptr, nullptr) < 0)
        return false; // FFmpeg has freed the format context
    if (!isAcceptedContainer(decoder->format->iformat->name))
        return false;
    if (avformat_find_stream_info(decoder->format, nullptr) < 0)
        return false;

    const AVCodec* codec = nullptr;
    decoder->stream_index = av_find_best_stream(decoder->format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (decoder->stream_index < 0 || codec == nullptr)
        return false;
    // Packets of other streams, such as cover art stored as a video stream, are dropped by the
    // demuxer.
    for (unsigned i = 0; i < decoder->format->nb_streams; ++i)
        if (static_cast<int>(i) != decoder->stream_index)
            decoder->format->streams[i]->discard = AVDISCARD_ALL;

    decoder->codec = avcodec_alloc_context3(codec);
    if (decoder->codec == nullptr ||
        avcodec_parameters_to_context(decoder->codec, decoder->format->streams[decoder->stream_index]->codecpar) < 0 ||
        avcodec_open2(decoder->codec, codec, nullptr) < 0)
        return false;

    const int channels = decoder->codec->ch_layout.nb_channels;
    const int rate = decoder->codec->sample_rate;
    if (channels < 1 || channels > max_channels || rate < 1 || rate > max_sample_rate)
        return false;
    decoder->channels = channels;

    AVChannelLayout layout{};
    // Some files give only a channel count; the converter needs a real layout, so the default one
    // for that count is used.
    if (decoder->codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&layout, channels);
    else if (av_channel_layout_copy(&layout, &decoder->codec->ch_layout) < 0)
        return false;
    // Layout and rate are equal on both sides, so only the sample format changes, to one float
    // plane per channel. The number of samples stays the same, which keeps positions exact.
    const int swr_result = swr_alloc_set_opts2(&decoder->swr, &layout, AV_SAMPLE_FMT_FLTP, rate, &layout,
                                               decoder->codec->sample_fmt, rate, 0, nullptr);
    av_channel_layout_uninit(&layout);
    if (swr_result < 0 || swr_init(decoder->swr) < 0)
        return false;

    decoder->packet = av_packet_alloc();
    decoder->frame = av_frame_alloc();
    if (decoder->packet == nullptr || decoder->frame == nullptr)
        return false;

    m_decoder = std::move(decoder);
    m_pending_offset = 0;
    m_pending_count = 0;
    m_position = 0;
    return true;
}

// Leaves m_position alone; startDecoding sets it back to 0 once a new decoder is in place.
void KvFFmpegAudioFormatReader::stopDecoding()
{
    m_decoder.reset();
    m_pending_offset = 0;
    m_pending_count = 0;
}

bool KvFFmpegAudioFormatReader::decodeNextFrame()
{
    if (m_decoder == nullptr)
        return false;
    auto& d = *m_decoder;
    // Takes finished frames first and feeds a packet only when the codec asks for more, since one
    // packet may yield no frame or several.
    for (;;)
    {
        const int received = avcodec_receive_frame(d.codec, d.frame);
        if (received == 0)
        {
            const int count = d.frame->nb_samples;
            // A frame whose layout changed midway cannot be delivered as the
            // stream's channels: it ends the stream.
            if (d.frame->ch_layout.nb_channels != d.channels || d.frame->format != d.codec->sample_fmt)
            {
                av_frame_unref(d.frame);
                return false;
            }
            // Keeps the existing storage when it is large enough, so most frames need no
            // allocation.
            m_pending.setSize(d.channels, count, false, false, true);
            const int converted = swr_convert(d.swr, reinterpret_cast<uint8_t**>(const_cast<float**>(m_pending.getArrayOfWritePointers())),
                                              count, const_cast<const uint8_t**>(d.frame->extended_data), count);
            av_frame_unref(d.frame);
            if (converted < 0)
                return false;
            m_pending_offset = 0;
            m_pending_count = converted;
            if (converted > 0)
                return true;
            // An empty result is not the end; returning it would make callers loop over nothing.
            continue;
        }
        if (received != AVERROR(EAGAIN))
            return false; // end of stream or a decoder failure

        if (d.input_ended)
            return false;
        const int read = av_read_frame(d.format, d.packet);
        if (read < 0)
        {
            d.input_ended = true;
            // An empty packet tells the codec that no more input follows. It then gives out its
            // delayed frames and finally reports the end, which leaves the loop above.
            avcodec_send_packet(d.codec, nullptr);
            continue;
        }
        if (d.packet->stream_index == d.stream_index)
        {
            const int sent = avcodec_send_packet(d.codec, d.packet);
            // A damaged packet is dropped, the same way on every pass, so
            // lengths and positions stay consistent.
            if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA)
            {
                av_packet_unref(d.packet);
                return false;
            }
        }
        av_packet_unref(d.packet);
    }
}

bool KvFFmpegAudioFormatReader::open()
{
    if (!startDecoding())
        return false;
    sampleRate = m_decoder->codec->sample_rate;
    numChannels = static_cast<unsigned int>(m_decoder->channels);
    bitsPerSample = 32;
    usesFloatingPointData = true;

    juce::int64 total = 0;
    // Nothing is consumed here: each call replaces the pending samples, so their counts add up to
    // the full length.
    while (decodeNextFrame())
        total += m_pending_count;
    lengthInSamples = total;
    if (total <= 0)
        return false;
    // The counting pass used up the stream, so reading needs a new start.
    return startDecoding();
}

// Moves forward only; readSamples restarts the decoder first when the target lies behind. From
// position 1000 with 1152 samples pending, going to 1500 drops 500 and keeps 652.
bool KvFFmpegAudioFormatReader::skipTo(juce::int64 position)
{
    while (m_position < position)
    {
        if (m_pending_count == 0 && !decodeNextFrame())
            return false;
        const int drop = static_cast<int>(std::min<juce::int64>(m_pending_count, position - m_position));
        m_pending_offset += drop;
        m_pending_count -= drop;
        m_position += drop;
    }
    return true;
}

bool KvFFmpegAudioFormatReader::readSamples(int* const* dest_channels, int num_dest_channels,
                                          int start_offset_in_dest_buffer, juce::int64 start_sample_in_file,
                                          int num_samples)
{
    // A null decoder means an earlier start failed, so each read tries again before it falls back
    // to silence.
    if (m_decoder == nullptr || start_sample_in_file < m_position)
        if (!startDecoding())
            m_decoder.reset();

    int written = 0;
    if (m_decoder != nullptr && skipTo(start_sample_in_file))
    {
        while (written < num_samples)
        {
            if (m_pending_count == 0 && !decodeNextFrame())
                break;
            const int count = std::min(m_pending_count, num_samples - written);
            // Channels beyond those in the file repeat its last one, so mono fills both sides of a
            // stereo buffer. The int pointers carry float data, as usesFloatingPointData
            // announces.
            for (int channel = 0; channel < num_dest_channels; ++channel)
                if (dest_channels[channel] != nullptr)
                    std::memcpy(reinterpret_cast<float*>(dest_channels[channel]) + start_offset_in_dest_buffer + written,
                                m_pending.getReadPointer(std::min(channel, m_pending.getNumChannels() - 1),
                                                         m_pending_offset),
                                static_cast<size_t>(count) * sizeof(float));
            m_pending_offset += count;
            m_pending_count -= count;
            m_position += count;
            written += count;
        }
    }
    // Past the end (or after a failure) the rest is silence, as with the other formats.
    for (int channel = 0; channel < num_dest_channels; ++channel)
        if (dest_channels[channel] != nullptr && written < num_samples)
            std::memset(reinterpret_cast<float*>(dest_channels[channel]) + start_offset_in_dest_buffer + written, 0,
                        static_cast<size_t>(num_samples - written) * sizeof(float));
    // False means that part of the buffer was filled with silence.
    return written == num_samples;
}
} // namespace KV::FileHandling
