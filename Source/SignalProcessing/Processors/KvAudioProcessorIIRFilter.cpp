/*
 * Designs biquad sections for the chosen filter type and runs them as a cascade over two channels.
 * prepareToPlay turns type, corner and order into m_coefficients and copies these into m_setup,
 * which processBlock needs. processMagnitudes works from m_coefficients alone.
 */
#include "SignalProcessing/Processors/KvAudioProcessorIIRFilter.h"
#include <juce_dsp/juce_dsp.h>

#include "SignalProcessing/Common/KvFilterResponse.h"
#include "Utilities/KvAssertUtils.h"

namespace KV::SignalProcessing
{
namespace
{
constexpr int kChannels = 2;
}

// A shelf is a single section, so the order is fixed at 1 to match what designSections produces.
KvAudioProcessorIIRFilter::KvAudioProcessorIIRFilter(FilterType type, float frequency, float q, float gain)
    : m_type(type), m_frequency(frequency), m_q(q), m_gain(gain), m_order(1)
{
    KV_ASSERT(type == FilterType::LowShelf || type == FilterType::HighShelf);
}

KvAudioProcessorIIRFilter::KvAudioProcessorIIRFilter(FilterType type, float frequency, int order)
    : m_type(type), m_frequency(frequency), m_q(1.0f), m_gain(1.0f), m_order(order)
{
    KV_ASSERT(type == FilterType::LowPass || type == FilterType::HighPass || type == FilterType::DCBlocker
              || type == FilterType::DCBlocker2);
}

// The 12 Hz corner has no effect on DCBlocker, whose coefficients are fixed.
KvAudioProcessorIIRFilter::KvAudioProcessorIIRFilter(FilterType type)
    : m_type(type), m_frequency(12.0f), m_q(1.0f), m_gain(1.0f), m_order(1)
{
    KV_ASSERT(type == FilterType::DCBlocker || type == FilterType::DCBlocker2);
}

void KvAudioProcessorIIRFilter::designSections(double sampleRate)
{
    // Without this, preparing a second time would append to the old sections, and the first
    // m_order entries would still belong to the old sample rate.
    m_coefficients.clear();
    switch (m_type)
    {
        case FilterType::LowPass:
            // Repeating a section adds up its attenuation: each is 3 dB down at the corner, so
            // order 2 is 6 dB down there.
            for (int k = 0; k < m_order; ++k)
                m_coefficients.push_back(juce::IIRCoefficients::makeLowPass(sampleRate, m_frequency));
            break;
        case FilterType::HighPass:
            for (int k = 0; k < m_order; ++k)
                m_coefficients.push_back(juce::IIRCoefficients::makeHighPass(sampleRate, m_frequency));
            break;
        case FilterType::LowShelf:
            m_coefficients.push_back(juce::IIRCoefficients::makeLowShelf(sampleRate, m_frequency, m_q, m_gain));
            break;
        case FilterType::HighShelf:
            m_coefficients.push_back(juce::IIRCoefficients::makeHighShelf(sampleRate, m_frequency, m_q, m_gain));
            break;
        // Computes y[n] = x[n] - x[n-1] + 0.9995 * y[n-1]: a constant input cancels in the
        // difference, and what is left decays.
        case FilterType::DCBlocker:
            // A fixed pole: the corner moves with the sample rate (3.82 Hz at 48 kHz).
            for (int k = 0; k < m_order; ++k)
                m_coefficients.emplace_back(1.0, -1.0, 0.0, 1.0, -0.9995, 0.0);
            break;
        case FilterType::DCBlocker2:
        {
            KV_ASSERT(!"DCBlocker2 should not be used. Higher order filters are not suitable for DC blocking.");
            const auto coeff = juce::dsp::FilterDesign<float>::designIIRHighpassHighOrderButterworthMethod(
                m_frequency, sampleRate, 2 * m_order);
            KV_ASSERT(coeff.size() == m_order);
            for (const auto& section : coeff)
            {
                // JUCE keeps these coefficients with a0 divided out, so 1.0f is put back in its
                // place below.
                const auto& c = section->coefficients;
                if (c.size() == 5)
                    m_coefficients.emplace_back(c[0], c[1], c[2], 1.0f, c[3], c[4]);
                else if (c.size() == 3) // a first-order section: b0, b1, a1
                    m_coefficients.emplace_back(c[0], c[1], 0.0f, 1.0f, c[2], 0.0f);
            }
            break;
        }
        default:
            KV_ASSERT(!"Unknown Filter Type.");
            break;
    }
}

void KvAudioProcessorIIRFilter::prepareToPlay(double sampleRate, int)
{
    designSections(sampleRate);

    // A negative order becomes zero sections instead of wrapping to a huge size in the reserve
    // below.
    const int sections = std::max(m_order, 0);
    std::vector<double> array;
    array.reserve(static_cast<std::size_t>(5 * sections * kChannels));
    // Layout is b0, b1, b2, a1, a2 per section, with all sections of the first channel before
    // those of the second. Order 2 gives 2 * 2 * 5 = 20 values.
    for (int channel = 0; channel < kChannels; ++channel)
        for (int k = 0; k < sections; ++k)
        {
            // at() throws if the design produced fewer sections than m_order, rather than reading
            // past the end.
            const auto& c = m_coefficients.at(static_cast<std::size_t>(k)).coefficients;
            for (int i = 0; i < 5; ++i)
                array.push_back(static_cast<double>(c[i]));
        }
    m_setup.create(array.data(), sections, kChannels);
}

// m_coefficients survives, so the response can still be queried after release, while processBlock
// needs a new prepareToPlay.
void KvAudioProcessorIIRFilter::releaseResources()
{
    m_setup.destroy();
}

void KvAudioProcessorIIRFilter::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    KV_ASSERT(m_setup.isCreated());
    auto* const* channels = buffer.getArrayOfWritePointers();
    // Input and output are the same pointers, so the block is filtered in place. The channel count
    // comes from the buffer, whereas the setup was created for kChannels.
    m_setup.process(channels, channels, buffer.getNumChannels(), buffer.getNumSamples());
}

void KvAudioProcessorIIRFilter::processMagnitudes(double sample_rate, const juce::Array<double>& frequencies,
                                                  juce::Array<double>& magnitudes) const
{
    // Holds only after prepareToPlay, as the constructors leave m_coefficients empty.
    KV_PRECONDITION(m_order > 0 && sample_rate > 0 && m_coefficients.size() > 0);
    const int count = std::min(frequencies.size(), magnitudes.size());
    for (int i = 0; i < count; ++i)
        for (int k = 0; k < m_order; ++k)
        {
            const double magnitude = KvFilterResponse::getMagnitude(m_coefficients.at(static_cast<std::size_t>(k)),
                                                                    frequencies[i], sample_rate);
            auto& result = magnitudes.getReference(i);
            // Sections multiply: three with a magnitude of 0.5 scale the entry by 0.125. A NaN
            // from one section stays in the entry.
            result = std::isnan(magnitude) ? magnitude : result * magnitude;
        }
}
} // namespace KV::SignalProcessing
