#pragma once

#include "Components/FileHandlers/KvAlacPacketDecoder.h"
#include "Components/FileHandlers/KvAlacPacketEncoder.h"
#include "Components/FileHandlers/KvAlacStreamDescription.h"

#include <JuceHeader.h>

#include <cstdint>
#include <memory>
#include <vector>

// Two channels of floating-point samples as one self-contained Apple Lossless
// stream ("!LAF"): the samples are scaled to 32-bit integers and coded packet
// by packet behind a header with the frame count, the scale that undoes the
// scaling and the codec configuration. Reads and writes at the stream's
// current position, so the stream can sit inside another file.
class KvLosslessAudioFormat
{
public:
    static constexpr int HeaderBytes = 48;
    static constexpr int FramesPerPacket = 4096;
    static constexpr double IntegerFullScale = 2147483647.0;
    static constexpr double Headroom = 0.9;

    // Turns a block of a two-channel buffer into interleaved 32-bit integers.
    // Double samples get noise-shaped dither whose state runs on from block to
    // block; make one converter per stream.
    class BufferConverter
    {
    public:
        // Float samples: value × scale × 2147483647, cut toward zero.
        void scaleAndInterleave(const juce::AudioBuffer<float>& input, const int start, const int count,
                                const double scale, std::int32_t* out);
        // Double samples: noise-shaped dither.
        void scaleAndInterleave(const juce::AudioBuffer<double>& input, const int start, const int count,
                                const double scale, std::int32_t* out);

    private:
        int m_r1 = 0;
        int m_r2 = 0;
        double m_e1[2] = {0.0, 0.0};
        double m_e2[2] = {0.0, 0.0};
    };

    class Writer
    {
    public:
        Writer(juce::OutputStream* stream, int channels, unsigned int bits, double sampleRate);
        ~Writer() = default;
        Writer(const Writer&) = delete;
        Writer& operator=(const Writer&) = delete;

        bool isOk() const noexcept { return m_status == 0; }
        int getStatus() const noexcept { return m_status; }

        // Codes the first sample_count frames as the rest of the stream and
        // returns the frames written; fewer when the encoder or the stream failed.
        template <typename TYPE>
        int write(const juce::AudioBuffer<TYPE>& audio_buffer, int sample_count);

    private:
        juce::OutputStream* m_stream;
        KV::FileHandlers::KvAlacStreamDescription m_input_format;
        std::unique_ptr<KV::FileHandlers::KvAlacPacketEncoder> m_encoder;
        std::vector<std::uint8_t> m_magic_cookie;
        int m_status = 0;
    };

    class Reader
    {
    public:
        explicit Reader(juce::InputStream* stream);
        ~Reader() = default;
        Reader(const Reader&) = delete;
        Reader& operator=(const Reader&) = delete;

        bool isOk() const noexcept { return m_status == 0; }
        int getStatus() const noexcept { return m_status; }
        std::int64_t getSampleCount() const noexcept { return m_sample_count; }
        double getScale() const noexcept { return m_scale; }
        double getSampleRate() const noexcept { return m_sample_rate; }

        // Decodes the packets into the buffer, sized to the header's frame
        // count, and returns the frames stored. A packet that does not fit its
        // buffer, decodes badly or is cut short ends the reading.
        template <typename TYPE>
        int read(juce::AudioBuffer<TYPE>& buffer);

    private:
        juce::InputStream* m_stream;
        std::unique_ptr<KV::FileHandlers::KvAlacPacketDecoder> m_decoder;
        int m_channel_count = 0;
        int m_bit_depth = 0;
        int m_frame_length = 0;
        double m_sample_rate = 0.0;
        double m_scale = 0.0;
        std::int64_t m_sample_count = 0;
        int m_status = 0;
    };

    // The most frames a stream of this many bytes (header included) can
    // carry: every frame of a 32-bit stereo packet keeps at least its shifted
    // low byte per channel. Larger counts in a header are corrupt.
    static std::int64_t getMaximumFrameCount(std::int64_t stream_bytes);

    Writer* createWriterFor(juce::OutputStream* stream, double sampleRate, unsigned int channel_count,
                            unsigned int bitsPerSample);
    Reader* createReaderFor(juce::InputStream* stream);

    juce::Array<int> getPossibleSampleRates() const { return {44100, 48000, 96000, 192000}; }
    juce::Array<int> getPossibleBitDepths() const { return {32}; }
};
