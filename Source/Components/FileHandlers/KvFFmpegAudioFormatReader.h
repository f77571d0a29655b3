#pragma once

#include <JuceHeader.h>

#include <cstdint>
#include <memory>

struct AVFormatContext;
struct AVCodecContext;
struct AVIOContext;
struct AVPacket;
struct AVFrame;
struct SwrContext;

namespace KV::FileHandling
{
// Reads MP3 and CAF audio through FFmpeg's demuxers and decoders as 32-bit
// float. The length is exact: it is the number of samples decoding really
// yields (encoder delay and padding removed), counted once when the file is
// opened. Positioning is sample-accurate: reading goes forward by decoding
// and dropping samples; going back starts decoding again from the start.
class KvFFmpegAudioFormatReader : public juce::AudioFormatReader
{
public:
    // Takes ownership of the stream.
    KvFFmpegAudioFormatReader(juce::InputStream* stream, const juce::String& format_name);
    ~KvFFmpegAudioFormatReader() override;

    // Whether the stream holds audio of an accepted container that decodes to
    // at least one sample. Called once, right after construction.
    bool open();

    bool readSamples(int* const* dest_channels, int num_dest_channels, int start_offset_in_dest_buffer,
                     juce::int64 start_sample_in_file, int num_samples) override;

    // The container names (FFmpeg's demuxer names) this reader accepts.
    static bool isAcceptedContainer(const char* demuxer_name);

private:
    struct Decoder;

    bool startDecoding();
    void stopDecoding();
    // Decodes the next frame into m_pending; false at the end or on failure.
    bool decodeNextFrame();
    // Drops or delivers decoded samples until `position` is the next sample.
    bool skipTo(juce::int64 position);

    std::unique_ptr<Decoder> m_decoder;
    juce::AudioBuffer<float> m_pending;
    int m_pending_offset = 0;
    int m_pending_count = 0;
    // File position of the first sample in m_pending at m_pending_offset.
    juce::int64 m_position = 0;
};
} // namespace KV::FileHandling
