/*
 * Filters channels two at a time, with one channel in each lane of a two-double vector, so a pair
 * costs about as much arithmetic as one channel. create() sorts the per-channel coefficients into
 * pair sections, process() walks the pairs, and processPair() picks a loop specialised for the
 * section count. The filter state lives in the sections, so successive process() calls continue
 * the same signal.
 */
#include "SignalProcessing/Common/KvBiquadCascade.h"

#include <JuceHeader.h>

namespace KV::SignalProcessing
{
namespace
{
using Lanes = double __attribute__((vector_size(2 * sizeof(double))));
}

struct KvBiquadCascade::PairSection
{
    Lanes b0, b1, b2, a1, a2;
    Lanes x1, x2, y1, y2;
};

namespace
{
// Direct form I: the feedback product a1 * y1 is added last, so the recursion
// from one output to the next is one multiply and one subtraction long.
template <class Section>
inline Lanes step(Section& s, Lanes x) noexcept
{
    const Lanes y = (((s.b0 * x + s.b1 * s.x1) + s.b2 * s.x2) - s.a2 * s.y2) - s.a1 * s.y1;
    // The history shifts from old to new: x2 must take x1 before x1 is overwritten, and likewise
    // for y.
    s.x2 = s.x1;
    s.x1 = x;
    s.y2 = s.y1;
    s.y1 = y;
    return y;
}

// N > 0: a cascade of N sections, run with its state in registers (the
// common lengths); N = 0: count sections, run in place.
template <int N, class Section>
void run(const float* in0, const float* in1, float* out0, float* out1, Section* sections, int count,
         int numSamples) noexcept
{
    // An array needs at least one element; with N = 0 this one stays unused and the sections are
    // worked on directly.
    Section local[N > 0 ? N : 1];
    Section* s = sections;
    if constexpr (N > 0)
    {
        for (int k = 0; k < N; ++k)
            local[k] = sections[k];
        s = local;
        count = N;
    }
    for (int i = 0; i < numSamples; ++i)
    {
        // Both inputs are read before either output is written, which is what lets input and
        // output share arrays.
        Lanes v = {static_cast<double>(in0[i]), static_cast<double>(in1[i])};
        for (int k = 0; k < count; ++k)
            v = step(s[k], v);
        // Lane 1 is stored before lane 0, so lane 0 survives when both outputs are the same array.
        out1[i] = static_cast<float>(v[1]);
        out0[i] = static_cast<float>(v[0]);
    }
    // The local copies carry the new filter state; without this write-back the next call would
    // restart from the old one.
    if constexpr (N > 0)
        for (int k = 0; k < N; ++k)
            sections[k] = local[k];
}
} // namespace

KvBiquadCascade::KvBiquadCascade() = default;
KvBiquadCascade::~KvBiquadCascade() = default;
KvBiquadCascade::KvBiquadCascade(KvBiquadCascade&&) noexcept = default;
KvBiquadCascade& KvBiquadCascade::operator=(KvBiquadCascade&&) noexcept = default;

void KvBiquadCascade::create(const double* coefficients, int sections, int channels)
{
    destroy();
    if (channels <= 0)
        return;
    sections = std::max(sections, 0);
    const int pairs = (channels + 1) / 2;
    // Built aside: if this allocation throws, the object stays destroyed, with zero channels.
    std::vector<PairSection> storage(static_cast<std::size_t>(pairs) * static_cast<std::size_t>(sections));
    for (int channel = 0; channel < channels; ++channel)
    {
        const int pair = channel / 2;
        const int lane = channel % 2;
        for (int k = 0; k < sections; ++k)
        {
            // With 3 channels of 2 sections, channel 2's section 1 starts at coefficient 5 * (2 *
            // 2 + 1) = 25 and goes to storage[1 * 2 + 1] = storage[3], in both lanes because that
            // channel has no partner.
            const double* c = coefficients + 5 * (static_cast<std::ptrdiff_t>(channel) * sections + k);
            auto& section = storage[static_cast<std::size_t>(pair * sections + k)];
            // A lone last channel fills both lanes; the spare lane's output is discarded.
            for (int l = lane; l < ((lane == 0 && channel + 1 == channels) ? 2 : lane + 1); ++l)
            {
                section.b0[l] = c[0];
                section.b1[l] = c[1];
                section.b2[l] = c[2];
                section.a1[l] = c[3];
                section.a2[l] = c[4];
            }
            section.x1 = section.x2 = section.y1 = section.y2 = Lanes{0.0, 0.0};
        }
    }
    m_pairs = std::move(storage);
    m_sections = sections;
    m_channels = channels;
}

void KvBiquadCascade::destroy() noexcept
{
    m_pairs.clear();
    m_pairs.shrink_to_fit();
    m_sections = 0;
    m_channels = 0;
}

void KvBiquadCascade::processPair(const float* in0, const float* in1, float* out0, float* out1,
                                  PairSection* sections, int numSamples) noexcept
{
    auto* s = sections;
    switch (m_sections)
    {
        case 1: run<1>(in0, in1, out0, out1, s, 1, numSamples); break;
        case 2: run<2>(in0, in1, out0, out1, s, 2, numSamples); break;
        case 3: run<3>(in0, in1, out0, out1, s, 3, numSamples); break;
        case 4: run<4>(in0, in1, out0, out1, s, 4, numSamples); break;
        // Five or more sections run in place with a count known at run time; zero sections do not
        // get here, since process() handles them itself.
        default: run<0>(in0, in1, out0, out1, s, m_sections, numSamples); break;
    }
}

void KvBiquadCascade::process(const float* const* input, float* const* output, int numChannels,
                              int numSamples) noexcept
{
    const int channels = std::min(numChannels, m_channels);
    if (numSamples <= 0 || channels <= 0)
        return;
    if (m_sections == 0)
    {
        // With no sections there is no state to advance, and a channel filtered in place already
        // holds its result.
        for (int channel = 0; channel < channels; ++channel)
            if (output[channel] != input[channel])
                juce::FloatVectorOperations::copy(output[channel], input[channel], numSamples);
        return;
    }
    // Decaying filter tails would otherwise end in slow subnormal arithmetic.
    const juce::ScopedNoDenormals no_denormals;
    for (int channel = 0; channel < channels; channel += 2)
    {
        // Channels 4 and 5 form pair 2, whose sections start at 2 * m_sections.
        auto* sections = m_pairs.data() + static_cast<std::size_t>(channel / 2) * static_cast<std::size_t>(m_sections);
        if (channel + 1 < channels)
            processPair(input[channel], input[channel + 1], output[channel], output[channel + 1], sections,
                        numSamples);
        else // the lane written last wins, so the lone channel keeps its own result
            processPair(input[channel], input[channel], output[channel], output[channel], sections, numSamples);
    }
}
} // namespace KV::SignalProcessing
