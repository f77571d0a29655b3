#pragma once

#include "Test/TestData/KvTestDataCatalogue.h"

#include <JuceHeader.h>

#include <string>

namespace KV::Test::Util
{
// Writes the audio files of the self-test data below a cloud root, bit for
// bit the same on every run: music-like mixes from a fixed-seed generator,
// exact sines; WAV and FLAC through the framework's writers, CAF through our
// own linear PCM writer.
class KvTestDataGenerator
{
public:
    // Empty on success, else what failed.
    static std::string generate(const juce::File& cloud_root, KvTestDataCatalogue::Profile profile);
    static std::string generateFile(const juce::File& cloud_root, const KvTestAudioFile& file,
                                    KvTestDataCatalogue::Profile profile);

    static juce::int64 frameCount(const KvTestAudioFile& file, KvTestDataCatalogue::Profile profile);
    // The value of a sine file at a frame, as full-scale 32-bit integer.
    static std::int32_t sineSample(const KvTestAudioFile& file, juce::int64 frame);
    // Peak of the music mix after scaling (-6 dBFS).
    static constexpr double MusicPeak = 0.5;
};
} // namespace KV::Test::Util
