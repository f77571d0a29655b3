/*
 * Writes a stereo 16-bit WAV and a JSON description of a one-track project next to the bundle
 * path, then zips both into the bundle. The two intermediate files stay in that folder, and false
 * comes back as soon as a step fails.
 */
#pragma once

#include <JuceHeader.h>

#include <cmath>
#include <memory>

#include "Test/TestData/KvLegacyDocumentBuilder.h"

namespace KV::Test
{
// A project of the older format whose first side was laid out: loading it
// starts a groove run over its one master (eight minutes fit on the side
// the settings lay out), which takes seconds.
inline bool writeLongLaidOutProject(const juce::File& bundle, int seconds)
{
    constexpr double rate = 44100.0;
    const juce::File master = bundle.getSiblingFile("master_a");
    {
        // This scope ends the writer before the zip step, so the WAV header and last samples are
        // on disk when the file is read.
        auto stream = master.createOutputStream();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer(
            stream == nullptr ? nullptr : wav.createWriterFor(stream.get(), rate, 2, 16, {}, 0));
        if (writer == nullptr)
            return false;
        // The writer now owns the stream and deletes it; until here a failed creation left it with
        // the unique_ptr.
        stream.release();
        juce::AudioBuffer<float> block(2, static_cast<int>(rate));
        for (int second = 0; second < seconds; ++second)
        {
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < block.getNumSamples(); ++i)
                    block.setSample(channel, i, 0.3f * std::sin(0.02f * static_cast<float>(i * (channel + 1))));
            if (!writer->writeFromAudioSampleBuffer(block, 0, block.getNumSamples()))
                return false;
        }
    }
    // Side and track share this sample count: 480 seconds give 21,168,000.
    const int length = seconds * static_cast<int>(rate);
    KV::Test::KvLegacyProject project;
    project.version = "1.1.0";
    project.id = "0123456789abcdef0123456789abcdef";
    project.title = "Long Side";
    project.sample_rate = rate;
    project.settings = KV::Test::legacySettingsVersion101();
    project.sides = {KV::Test::KvLegacySide{
        length, 0.3, true, 0.0, {KV::Test::KvLegacyTrackEntry{"master_a", length, {{"Long", 0, length, true, 0.0}}}}}};
    const juce::File config = bundle.getSiblingFile("config.json");
    if (!KV::Test::writeJsonFile(config, KV::Test::toJson(project)))
        return false;
    juce::ZipFile::Builder builder;
    builder.addFile(config, 0, config.getFileName());
    builder.addFile(master, 0, master.getFileName());
    // A juce::FileOutputStream appends to an existing file, so the bundle path must be new.
    juce::FileOutputStream out(bundle);
    return out.openedOk() && builder.writeToStream(out, nullptr);
}
} // namespace KV::Test
