/*
 * Turns a float buffer into an encoded test file, either through a JUCE format object or through
 * FFmpeg's encoder and muxer. Both routes first delete what is at the path and report failure as
 * false, so a caller has to check the result before reading the file. On the FFmpeg route one
 * struct holds the handles and frees them on every return. The samples pass from the planar float
 * buffer through the converter into a frame, then through the encoder as packets into the muxer;
 * the header has to precede them and the trailer comes last.
 */
#pragma once

#include <JuceHeader.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

// Writes test audio in the formats the audio file reader accepts, under any
// file name (master files have no extension). JUCE writes WAV, AIFF and FLAC;
// FFmpeg's libraries write MP3 (LAME) and CAF. Header-only: the file-handler
// and the project-data suites both use it.
extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <memory>
#include <vector>

namespace KV::Test
{
// Writes the whole buffer with the format's writer.
inline bool writeAudioWithJuce(juce::AudioFormat& format, const juce::File& file, const juce::AudioBuffer<float>& audio,
                               double sample_rate, int bits_per_sample,
                               const juce::StringPairArray& metadata = juce::StringPairArray())
{
    // A JUCE file stream opens an existing file at its end, so without the delete the new audio
    // would follow the old bytes.
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return false;
    // If the format refuses the rate, channels or bit depth, the result is null and the stream
    // still belongs to the unique_ptr, which closes it.
    std::unique_ptr<juce::AudioFormatWriter> writer(
        format.createWriterFor(stream.get(), sample_rate, static_cast<unsigned int>(audio.getNumChannels()),
                               bits_per_sample, metadata, 0));
    if (writer == nullptr)
        return false;
    stream.release(); // the writer owns it now
    return writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples());
}

namespace Detail
{
struct Encoding
{
    // Runs after a failure at any stage, so members may still be null, which these free calls
    // accept. The file handle is closed before the context that holds it, and the stream is not
    // freed here because the context owns it.
    ~Encoding()
    {
        av_frame_free(&frame);
        av_packet_free(&packet);
        swr_free(&swr);
        avcodec_free_context(&codec);
        if (format != nullptr)
        {
            if (format->pb != nullptr)
                avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }

    // Serves after each frame and after the final flush: EAGAIN means that the encoder wants more
    // input, EOF that it is empty, and both count as success.
    bool drain()
    {
        for (;;)
        {
            const int received = avcodec_receive_packet(codec, packet);
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
                return true;
            if (received < 0)
                return false;
            // Writing the header may have changed the stream's time base. With a base of 1/1000,
            // for example, 48000 ticks of 1/48000 become 1000.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            if (av_interleaved_write_frame(format, packet) < 0)
                return false;
        }
    }

    AVFormatContext* format = nullptr;
    AVStream* stream = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* swr = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
};

// The outer loop follows the preference, not the encoder's order: an encoder offering S16 and then
// S32P gets S32P.
inline AVSampleFormat pickSampleFormat(const AVCodec* codec)
{
    const AVSampleFormat preferred[] = {AV_SAMPLE_FMT_FLTP, AV_SAMPLE_FMT_FLT, AV_SAMPLE_FMT_S32P,
                                        AV_SAMPLE_FMT_S32,  AV_SAMPLE_FMT_S16P, AV_SAMPLE_FMT_S16};
    for (const auto wanted : preferred)
        for (const AVSampleFormat* offered = codec->sample_fmts; offered && *offered != AV_SAMPLE_FMT_NONE; ++offered)
            if (*offered == wanted)
                return wanted;
    return codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_NONE;
}
} // namespace Detail

// muxer: FFmpeg's output format name ("mp3", "caf"); encoder: its encoder
// name ("libmp3lame", "pcm_s16be", "alac").
inline bool writeAudioWithFFmpeg(const juce::File& file, const juce::AudioBuffer<float>& audio, int sample_rate,
                          const std::string& muxer, const std::string& encoder)
{
    file.deleteFile();
    const std::string path = file.getFullPathName().toStdString();
    const int channels = audio.getNumChannels();
    Detail::Encoding e;
    if (avformat_alloc_output_context2(&e.format, nullptr, muxer.c_str(), path.c_str()) < 0)
        return false;
    const AVCodec* codec = avcodec_find_encoder_by_name(encoder.c_str());
    if (codec == nullptr)
        return false;
    e.stream = avformat_new_stream(e.format, nullptr);
    e.codec = avcodec_alloc_context3(codec);
    if (e.stream == nullptr || e.codec == nullptr)
        return false;
    e.codec->sample_rate = sample_rate;
    av_channel_layout_default(&e.codec->ch_layout, channels);
    e.codec->sample_fmt = Detail::pickSampleFormat(codec);
    // One tick is one sample frame, so the loop below can use its position as the timestamp.
    e.codec->time_base = AVRational{1, sample_rate};
    e.codec->bit_rate = 192000;
    if (e.format->oformat->flags & AVFMT_GLOBALHEADER)
        e.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(e.codec, codec, nullptr) < 0 ||
        avcodec_parameters_from_context(e.stream->codecpar, e.codec) < 0)
        return false;
    e.stream->time_base = e.codec->time_base;

    if (avio_open(&e.format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0 || avformat_write_header(e.format, nullptr) < 0)
        return false;

    // Rate and layout are the same on both sides and only the sample format changes, so each call
    // must return as many frames as it was given.
    if (swr_alloc_set_opts2(&e.swr, &e.codec->ch_layout, e.codec->sample_fmt, sample_rate, &e.codec->ch_layout,
                            AV_SAMPLE_FMT_FLTP, sample_rate, 0, nullptr) < 0 ||
        swr_init(e.swr) < 0)
        return false;
    e.packet = av_packet_alloc();
    e.frame = av_frame_alloc();

    // PCM encoders report a frame size of 0 and get blocks of 1024. The last block may be shorter:
    // 2500 frames in blocks of 1152 give 1152, 1152 and 196.
    const int frame_size = e.codec->frame_size > 0 ? e.codec->frame_size : 1024;
    for (int position = 0; position < audio.getNumSamples(); position += frame_size)
    {
        const int count = std::min(frame_size, audio.getNumSamples() - position);
        av_frame_unref(e.frame);
        e.frame->nb_samples = count;
        e.frame->format = e.codec->sample_fmt;
        e.frame->sample_rate = sample_rate;
        if (av_channel_layout_copy(&e.frame->ch_layout, &e.codec->ch_layout) < 0 || av_frame_get_buffer(e.frame, 0) < 0)
            return false;
        std::vector<const uint8_t*> input(static_cast<size_t>(channels));
        for (int channel = 0; channel < channels; ++channel)
            input[static_cast<size_t>(channel)] =
                reinterpret_cast<const uint8_t*>(audio.getReadPointer(channel, position));
        if (swr_convert(e.swr, e.frame->data, count, input.data(), count) != count)
            return false;
        e.frame->pts = position;
        if (avcodec_send_frame(e.codec, e.frame) < 0 || !e.drain())
            return false;
    }
    // A null frame starts the flush, without which packets held back by the encoder would be lost.
    if (avcodec_send_frame(e.codec, nullptr) < 0 || !e.drain())
        return false;
    return av_write_trailer(e.format) == 0;
}
} // namespace KV::Test
