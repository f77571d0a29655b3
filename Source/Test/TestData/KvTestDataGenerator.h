#pragma once

#include "Test/TestData/KvTestDataCatalogue.h"

#include <JuceHeader.h>

#include <string>

namespace KV::Test::Util
{
// Writes the self-test data below a cloud root, bit for bit the same on every
// run. Audio: music-like mixes from a fixed-seed generator, exact sines; WAV
// and FLAC through the framework's writers, CAF through our own linear PCM
// writer. Projects: the reference projects through the application's project
// writer, the older releases' bundles as those releases laid them out.
//
// The project writer works on the registered project handler's records, so
// the project services must be running (see the generator program); the
// records are left as a new project.
class KvTestDataGenerator
{
public:
    // Every audio file, then every project file. Empty on success, else what failed.
    static std::string generate(const juce::File& cloud_root, KvTestDataCatalogue::Profile profile);
    static std::string generateFile(const juce::File& cloud_root, const KvTestAudioFile& file,
                                    KvTestDataCatalogue::Profile profile);
    // The project files, from the audio files already below the cloud root.
    static std::string generateProjects(const juce::File& cloud_root, KvTestDataCatalogue::Profile profile);
    // The file's signal, `frames` long, in the file's format.
    static std::string writeAudio(const juce::File& target, const KvTestAudioFile& file, juce::int64 frames);

    static juce::int64 frameCount(const KvTestAudioFile& file, KvTestDataCatalogue::Profile profile);
    // The value of a sine file at a frame, as full-scale 32-bit integer.
    static std::int32_t sineSample(const KvTestAudioFile& file, juce::int64 frame);
    // Peak of the music mix after scaling (-6 dBFS).
    static constexpr double MusicPeak = 0.5;
};
} // namespace KV::Test::Util
