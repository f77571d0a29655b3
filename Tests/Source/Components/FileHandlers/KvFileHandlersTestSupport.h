/*
 * Gives the audio file tests two helpers: one decodes a written file for comparison, the other
 * makes a signal to write. Decoding opens the file twice, with the application's reader for
 * samples and general facts and with the framework's reader for the coding details. Generated
 * samples fit a 24-bit coding exactly, so tests can compare them without a tolerance.
 */
#pragma once

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Components/FileHandlers/KvAudioFileReader.h"
#include "Components/ProjectData/Tracks/KvStereoBuffer.h"
#include "Infrastructure/ErrorHandler/KvError.h"
#include "Infrastructure/ErrorHandler/KvErrorData.h"
#include "Infrastructure/ErrorHandler/KvErrorDataGeneric.h"
#include "Infrastructure/ErrorHandler/KvErrorHandler.h"
#include "Source/Infrastructure/Common/KvSafeFileWriterTestSupport.h"
#include "Source/Infrastructure/Messaging/KvMessagingTestEnvironment.h"

namespace KV::Test
{
// A whole audio file as the application's reader sees it, plus the coding
// details the framework's reader reports.
struct KvDecodedAudio
{
    bool opened = false;
    double sampleRate = 0.0;
    int numChannels = 0;
    juce::int64 length = 0;
    unsigned int bitsPerSample = 0;
    bool floatingPoint = false;
    juce::String formatName;
    juce::StringPairArray metadata;
    KV::Data::KvStereoBuffer samples;
};

inline KvDecodedAudio decodeAudioFile(const juce::File& file)
{
    KvDecodedAudio decoded;
    KvAudioFileReader reader(file);
    // A negative sample rate marks a file that did not open; the result then keeps opened false
    // and its zero defaults.
    if (reader.getSampleRate() < 0.0)
        return decoded;
    decoded.opened = true;
    decoded.sampleRate = reader.getSampleRate();
    decoded.length = reader.getSampleCount();
    decoded.formatName = reader.getFormatName();
    decoded.metadata = reader.getMetadata();
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    if (std::unique_ptr<juce::AudioFormatReader> coding{formats.createReaderFor(file.createInputStream())})
    {
        decoded.numChannels = static_cast<int>(coding->numChannels);
        decoded.bitsPerSample = coding->bitsPerSample;
        decoded.floatingPoint = coding->usesFloatingPointData;
    }
    // Files of 2^28 frames or more, or with more than two channels, keep opened true but leave
    // samples as constructed, because the target is a stereo buffer.
    if (decoded.length > 0 && decoded.length < (1 << 28) && decoded.numChannels <= 2)
        reader.read(decoded.samples, 0, 0, 0);
    return decoded;
}

// Deterministic stereo test audio whose samples are exact in 24-bit integer
// codings (multiples of 2^-23), different on each channel.
inline juce::AudioBuffer<float> make24BitExactSignal(int numSamples, int numChannels = 2, std::uint32_t seed = 1)
{
    juce::AudioBuffer<float> buffer(numChannels, numSamples);
    std::uint32_t state = seed;
    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < numSamples; ++i)
        {
            // Unsigned arithmetic wraps at 2^32, so a seed gives the same sequence everywhere.
            // Seed 1 gives state 1015568748, whose top 24 bits are 3967065; less 2^23 that is
            // -4421543, a sample of about -0.52709.
            state = state * 1664525u + 1013904223u;
            // 24-bit signed value in [-2^23, 2^23 - 1].
            const auto value = static_cast<std::int32_t>(state >> 8) - (1 << 23);
            buffer.setSample(channel, i, static_cast<float>(value) / static_cast<float>(1 << 23));
        }
    return buffer;
}
} // namespace KV::Test
