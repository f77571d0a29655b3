#pragma once

#include <JuceHeader.h>

namespace KV::FileHandling
{
// Reading-only audio format for the files JUCE cannot decode on Linux (MP3,
// CAF), backed by FFmpeg. It recognises a file by its content.
class KvFFmpegAudioFormat : public juce::AudioFormat
{
public:
    KvFFmpegAudioFormat();
    ~KvFFmpegAudioFormat() override = default;

    juce::Array<int> getPossibleSampleRates() override { return {}; }
    juce::Array<int> getPossibleBitDepths() override { return {}; }
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }
    bool isCompressed() override { return true; }

    juce::AudioFormatReader* createReaderFor(juce::InputStream* source_stream,
                                             bool delete_stream_if_opening_fails) override;

    // Writing is not offered.
    juce::AudioFormatWriter* createWriterFor(juce::OutputStream*, double, unsigned int, int,
                                             const juce::StringPairArray&, int) override
    {
        return nullptr;
    }
    using juce::AudioFormat::createWriterFor;
};
} // namespace KV::FileHandling
