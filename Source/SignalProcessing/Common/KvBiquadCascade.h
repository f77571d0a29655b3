#pragma once

#include <vector>

namespace KV::SignalProcessing
{
// Several channels, each filtered by its own cascade of biquad sections
//   y[n] = b0 x[n] + b1 x[n-1] + b2 x[n-2] - a1 y[n-1] - a2 y[n-2]
// with the state kept in double precision from call to call until the set-up
// is destroyed. A new set-up starts with zero state. Samples are float;
// between the sections of a cascade they stay in double.
class KvBiquadCascade
{
public:
    KvBiquadCascade();
    ~KvBiquadCascade();

    KvBiquadCascade(const KvBiquadCascade&) = delete;
    KvBiquadCascade& operator=(const KvBiquadCascade&) = delete;
    KvBiquadCascade(KvBiquadCascade&&) noexcept;
    KvBiquadCascade& operator=(KvBiquadCascade&&) noexcept;

    // coefficients holds channel after channel, in each channel the sections
    // in cascade order, each as b0, b1, b2, a1, a2 (a0 = 1): 5 * sections *
    // channels values. An existing set-up is replaced. Zero sections pass the
    // samples unchanged.
    void create(const double* coefficients, int sections, int channels);

    // Frees the set-up; destroying a set-up twice, or one never made, does nothing.
    void destroy() noexcept;

    bool isCreated() const noexcept { return m_channels > 0; }
    int getNumSections() const noexcept { return m_sections; }
    int getNumChannels() const noexcept { return m_channels; }

    // Filters numSamples samples of the first numChannels channels (at most the
    // set-up's) from input[c] to output[c]; input and output may be the same
    // arrays. Allocates nothing. Without a set-up nothing happens.
    void process(const float* const* input, float* const* output, int numChannels, int numSamples) noexcept;

private:
    // One section of a pair of channels, one lane per channel.
    struct PairSection;

    void processPair(const float* in0, const float* in1, float* out0, float* out1, PairSection* sections,
                     int numSamples) noexcept;

    int m_sections = 0;
    int m_channels = 0;
    // Channel pair p holds sections [p * m_sections, (p + 1) * m_sections).
    std::vector<PairSection> m_pairs;
};
} // namespace KV::SignalProcessing
