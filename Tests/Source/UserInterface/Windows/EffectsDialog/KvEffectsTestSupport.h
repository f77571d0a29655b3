#pragma once

#include <JuceHeader.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Components/ProjectData/Effects/KvAudioEffectBase.h"
#include "UserInterface/Common/KvUIComponent.h"

namespace KV::Test
{
// The style's colours and fonts as the components see them.
struct KvStyleProbe : KV::UI::KvUIComponent
{
    juce::Colour colour(int id) const { return styleColour(id); }
    const juce::Font& font(int id) const { return styleFont(id); }
};

// Whether a pixel of a painted graph belongs to the curve of colour c. A thin
// stroke on whole-pixel coordinates covers two rows partly, so its pixels are
// c blended over the black plot: k * c with k from 0.35 to 1, channel by
// channel. The grey grid lines are no such blend of a coloured curve.
inline bool looksLikeCurve(juce::Colour pixel, juce::Colour c, const KvStyleProbe&)
{
    const double cr = c.getRed(), cg = c.getGreen(), cb = c.getBlue();
    const double k = (pixel.getRed() * cr + pixel.getGreen() * cg + pixel.getBlue() * cb) / (cr * cr + cg * cg + cb * cb);
    if (k < 0.35 || k > 1.05)
        return false;
    return std::abs(pixel.getRed() - k * cr) <= 14.0 && std::abs(pixel.getGreen() - k * cg) <= 14.0 &&
           std::abs(pixel.getBlue() - k * cb) <= 14.0;
}

// Whether the curve of colour c passes the column x within a row of y.
inline bool curveAt(const juce::Image& image, int x, int y, juce::Colour c, const KvStyleProbe& style)
{
    for (int dy = -1; dy <= 1; ++dy)
        if (looksLikeCurve(image.getPixelAt(x, y + dy), c, style))
            return true;
    return false;
}

// The index of the grid point nearest the frequency.
inline int nearestIndex(const juce::Array<double>& grid, double frequency)
{
    int nearest = 0;
    for (int i = 1; i < grid.size(); ++i)
        if (std::abs(grid[i] - frequency) < std::abs(grid[nearest] - frequency))
            nearest = i;
    return nearest;
}

// The level in dB by which the effects, in series, change a steady sine of
// the frequency: measured on their own audio path (processBlock) after two
// seconds of settling, by a least-squares fit of sine and cosine over the
// next second. With side set the input is a side signal (right = -left) and
// the side part of the output, (left - right) / 2, is measured.
inline double measuredGainDb(const std::vector<const KV::Data::KvAudioEffectBase*>& effects, double sample_rate,
                             double frequency, bool side = false)
{
    std::vector<std::unique_ptr<KV::SignalProcessing::KvAudioProcessor>> processors;
    constexpr int block = 512;
    for (const auto* effect : effects)
    {
        processors.push_back(effect->createAudioProcessor());
        processors.back()->prepareToPlay(sample_rate, block);
    }
    const auto settle = static_cast<long>(2.0 * sample_rate);
    const auto total = settle + static_cast<long>(sample_rate);
    const double w = 2.0 * juce::MathConstants<double>::pi * frequency / sample_rate;
    double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0;
    juce::AudioBuffer<float> buffer(2, block);
    juce::MidiBuffer midi;
    for (long start = 0; start < total; start += block)
    {
        for (int i = 0; i < block; ++i)
        {
            const auto x = static_cast<float>(std::sin(w * static_cast<double>(start + i)));
            buffer.setSample(0, i, x);
            buffer.setSample(1, i, side ? -x : x);
        }
        for (auto& processor : processors)
            processor->processBlock(buffer, midi);
        for (int i = 0; i < block; ++i)
        {
            const long n = start + i;
            if (n < settle || n >= total)
                continue;
            const double y = side ? 0.5 * (buffer.getSample(0, i) - buffer.getSample(1, i)) : buffer.getSample(0, i);
            const double s = std::sin(w * static_cast<double>(n));
            const double c = std::cos(w * static_cast<double>(n));
            ss += s * s;
            cc += c * c;
            sc += s * c;
            ys += y * s;
            yc += y * c;
        }
    }
    const double det = ss * cc - sc * sc;
    const double a = (ys * cc - yc * sc) / det;
    const double b = (yc * ss - ys * sc) / det;
    return 20.0 * std::log10(std::sqrt(a * a + b * b));
}
} // namespace KV::Test
