#pragma once

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <JuceHeader.h>

#include "Utilities/KvAssertUtils.h"

namespace KV::Test
{
// Records the expression text of every failed check while it lives; execution
// goes on after each check as in the release build.
class KvRecordedAssertions
{
public:
    KvRecordedAssertions()
        : m_changer([this](KvSourceLocationInfo, const char* expression) { m_texts.emplace_back(expression); })
    {
    }

    const std::vector<std::string>& texts() const { return m_texts; }
    bool contains(const std::string& text) const
    {
        for (const auto& t : m_texts)
            if (t == text)
                return true;
        return false;
    }

private:
    std::vector<std::string> m_texts;
    KV::Util::KvTemporaryAssertionModeChanger m_changer;
};

inline double toDecibels(double linear)
{
    return 20.0 * std::log10(linear);
}

// A stereo buffer holding the same sine in both channels (the right one
// inverted when antiphase is set).
inline juce::AudioBuffer<float> makeSine(double frequency, double sampleRate, int samples, float amplitude = 0.5f,
                                         bool antiphase = false)
{
    juce::AudioBuffer<float> buffer(2, samples);
    for (int i = 0; i < samples; ++i)
    {
        const auto value =
            static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * frequency * i / sampleRate));
        buffer.setSample(0, i, value);
        buffer.setSample(1, i, antiphase ? -value : value);
    }
    return buffer;
}

// Root mean square of one channel over [start, start + count).
inline double rms(const juce::AudioBuffer<float>& buffer, int channel, int start, int count)
{
    double sum = 0.0;
    for (int i = start; i < start + count; ++i)
    {
        const double v = buffer.getSample(channel, i);
        sum += v * v;
    }
    return std::sqrt(sum / count);
}

// Deterministic noise in [-1, 1).
inline std::vector<float> makeNoise(int samples, std::uint32_t seed)
{
    std::vector<float> noise(static_cast<std::size_t>(samples));
    std::uint32_t state = seed;
    for (auto& value : noise)
    {
        state = state * 1664525u + 1013904223u;
        value = static_cast<float>(static_cast<double>(state) / 2147483648.0 - 1.0);
    }
    return noise;
}

// The textbook direct form, one section after the other, all in double.
struct NaiveBiquad
{
    double b0, b1, b2, a1, a2;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    double step(double x)
    {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};
} // namespace KV::Test
