#include "SignalProcessing/Common/KvGrooveBuffer.h"

#include <cmath>

#include "SignalProcessing/Common/KvVectorOperations.h"
#include "Utilities/KvAssertUtils.h"

namespace KV::Data
{
namespace
{
constexpr int kLeft = 0;
constexpr int kRight = 1;
constexpr int kPitch = 2;
constexpr int kDepth = 3;
} // namespace

KvGrooveBuffer::KvGrooveBuffer(int sample_count)
    : juce::AudioBuffer<float>(kNumChannels, sample_count), m_radius(static_cast<std::size_t>(sample_count), 0.0)
{
    clear();
    refreshPointers();
}

KvGrooveBuffer::KvGrooveBuffer(const KvGrooveBuffer& other)
    : juce::AudioBuffer<float>(other), m_radius(other.m_radius)
{
    copyMembers(other);
    refreshPointers();
}

KvGrooveBuffer::KvGrooveBuffer(KvGrooveBuffer&& other) noexcept
    : juce::AudioBuffer<float>(std::move(other)), m_radius(std::move(other.m_radius))
{
    copyMembers(other);
    refreshPointers();
    other.m_radius.clear();
    other.refreshPointers();
}

KvGrooveBuffer& KvGrooveBuffer::operator=(const KvGrooveBuffer& other)
{
    if (this != &other)
    {
        juce::AudioBuffer<float>::operator=(other);
        m_radius = other.m_radius;
        copyMembers(other);
        refreshPointers();
    }
    return *this;
}

KvGrooveBuffer& KvGrooveBuffer::operator=(KvGrooveBuffer&& other) noexcept
{
    if (this != &other)
    {
        juce::AudioBuffer<float>::operator=(std::move(other));
        m_radius = std::move(other.m_radius);
        copyMembers(other);
        refreshPointers();
        other.m_radius.clear();
        other.refreshPointers();
    }
    return *this;
}

void KvGrooveBuffer::copyMembers(const KvGrooveBuffer& other) noexcept
{
    start_radius = other.start_radius;
    sample_rate = other.sample_rate;
    samples_per_revolution = other.samples_per_revolution;
    audio_start_sample = other.audio_start_sample;
    audio_sample_count = other.audio_sample_count;
    lead_out_sample_count = other.lead_out_sample_count;
}

void KvGrooveBuffer::refreshPointers() noexcept
{
    // Writing through these pointers must never leave the base flagged as silent.
    const bool has_channels = getNumChannels() == kNumChannels;
    for (int c = 0; c < kNumChannels; ++c)
        m_channels[static_cast<std::size_t>(c)] = has_channels ? getWritePointer(c) : nullptr;
    m_radius_data = m_radius.data();
}

void KvGrooveBuffer::setSize(int sample_count, bool keep_existing_content)
{
    juce::AudioBuffer<float>::setSize(kNumChannels, sample_count, keep_existing_content, true, false);
    if (!keep_existing_content)
        m_radius.assign(static_cast<std::size_t>(sample_count), 0.0);
    else
        m_radius.resize(static_cast<std::size_t>(sample_count), 0.0);
    refreshPointers();
}

void KvGrooveBuffer::processRadius(int sample_index, int sample_count)
{
    KV_PRECONDITION(sample_index >= 0);
    KV_PRECONDITION(sample_index + sample_count <= getNumSamples());
    // Past a failed check nothing is written outside the buffer.
    if (sample_index < 0 || static_cast<std::int64_t>(sample_index) + sample_count > getNumSamples()
        || sample_count <= 0)
        return;

    const double r0 = sample_index > 0 ? m_radius_data[sample_index - 1] : static_cast<double>(start_radius);
    double* range = m_radius_data + sample_index;
    using Ops = KV::SignalProcessing::KvVectorOperations;
    Ops::convert(m_channels[kPitch] + sample_index, range, sample_count);
    Ops::runningSum(range, range, sample_count, -1.0 / static_cast<double>(samples_per_revolution));
    Ops::add(range, r0, range, sample_count);
}

float KvGrooveBuffer::getRadius(int sample_index) const
{
    KV_PRECONDITION(sample_index >= 0 && sample_index < getNumSamples());
    if (!isValidIndex(sample_index))
        return 0.0f;
    return static_cast<float>(m_radius_data[sample_index]);
}

float KvGrooveBuffer::getRadiusLeftEdge(int sample_index) const
{
    KV_PRECONDITION(sample_index >= 0 && sample_index < getNumSamples());
    if (!isValidIndex(sample_index))
        return 0.0f;
    const auto i = static_cast<std::size_t>(sample_index);
    return static_cast<float>((m_radius_data[i] - static_cast<double>(m_channels[kLeft][i]))
                              - static_cast<double>(m_channels[kDepth][i]));
}

float KvGrooveBuffer::getRadiusRightEdge(int sample_index) const
{
    KV_PRECONDITION(sample_index >= 0 && sample_index < getNumSamples());
    if (!isValidIndex(sample_index))
        return 0.0f;
    const auto i = static_cast<std::size_t>(sample_index);
    return static_cast<float>((m_radius_data[i] - static_cast<double>(m_channels[kRight][i]))
                              + static_cast<double>(m_channels[kDepth][i]));
}

float KvGrooveBuffer::getExcursion(int sample_index) const
{
    KV_PRECONDITION(sample_index >= 0 && sample_index < getNumSamples());
    if (!isValidIndex(sample_index))
        return 0.0f;
    const auto i = static_cast<std::size_t>(sample_index);
    return std::max(std::abs(m_channels[kLeft][i]), std::abs(m_channels[kRight][i]));
}

float KvGrooveBuffer::getWidth(int sample_index) const
{
    KV_PRECONDITION(sample_index >= 0 && sample_index < getNumSamples());
    if (!isValidIndex(sample_index))
        return 0.0f;
    const auto i = static_cast<std::size_t>(sample_index);
    const float depth = m_channels[kDepth][i];
    return (depth + depth) + (m_channels[kLeft][i] - m_channels[kRight][i]);
}

float KvGrooveBuffer::getDepth(int sample_index) const
{
    KV_PRECONDITION(sample_index >= 0 && sample_index < getNumSamples());
    if (!isValidIndex(sample_index))
        return 0.0f;
    return m_channels[kDepth][static_cast<std::size_t>(sample_index)];
}

float KvGrooveBuffer::getPitch(int sample_index) const
{
    KV_PRECONDITION(sample_index >= 0 && sample_index < getNumSamples());
    if (!isValidIndex(sample_index))
        return 0.0f;
    // Without a revolution length there is no earlier turn to measure against.
    if (samples_per_revolution > 0 && sample_index > samples_per_revolution)
        return static_cast<float>(m_radius_data[sample_index - samples_per_revolution] - m_radius_data[sample_index]);
    return m_channels[kPitch][static_cast<std::size_t>(sample_index)];
}

float KvGrooveBuffer::getLandHubwards(int sample_index) const
{
    KV_PRECONDITION(samples_per_revolution > 0);
    KV_PRECONDITION(sample_index + samples_per_revolution < getNumSamples());
    KV_PRECONDITION(sample_index >= 0);
    if (samples_per_revolution <= 0 || sample_index < 0
        || static_cast<std::int64_t>(sample_index) + samples_per_revolution >= getNumSamples())
        return 0.0f;
    const auto i = static_cast<std::size_t>(sample_index);
    const auto k = i + static_cast<std::size_t>(samples_per_revolution);
    return static_cast<float>(((((m_radius_data[i] - m_radius_data[k]) - static_cast<double>(m_channels[kLeft][i]))
                                + static_cast<double>(m_channels[kRight][k]))
                               - static_cast<double>(m_channels[kDepth][i]))
                              - static_cast<double>(m_channels[kDepth][k]));
}

float KvGrooveBuffer::getLandRimwards(int sample_index) const
{
    KV_PRECONDITION(samples_per_revolution > 0);
    KV_PRECONDITION(sample_index > samples_per_revolution);
    KV_PRECONDITION(sample_index < getNumSamples());
    if (samples_per_revolution <= 0 || sample_index <= samples_per_revolution || sample_index >= getNumSamples())
        return 0.0f;
    const auto i = static_cast<std::size_t>(sample_index);
    const auto k = i - static_cast<std::size_t>(samples_per_revolution);
    return static_cast<float>(((((m_radius_data[k] - m_radius_data[i]) - static_cast<double>(m_channels[kLeft][k]))
                                + static_cast<double>(m_channels[kRight][i]))
                               - static_cast<double>(m_channels[kDepth][k]))
                              - static_cast<double>(m_channels[kDepth][i]));
}

float KvGrooveBuffer::velocityFactorTimes(double value) const noexcept
{
    // Wall motion in mm per sample to stylus velocity in cm/s.
    const double factor = (sample_rate * 0.7071067811865476) / 10.0;
    return static_cast<float>(value * factor);
}

float KvGrooveBuffer::getStylusVelocityLeft(int sample_index) const
{
    return getWallVelocity(kLeft, sample_index);
}

float KvGrooveBuffer::getStylusVelocityRight(int sample_index) const
{
    return getWallVelocity(kRight, sample_index);
}

float KvGrooveBuffer::getWallVelocity(int channel, int sample_index) const
{
    KV_PRECONDITION(sample_index > 0 && sample_index < getNumSamples());
    KV_PRECONDITION(sample_rate > 0);
    if (sample_index <= 0 || sample_index >= getNumSamples())
        return 0.0f;
    const auto i = static_cast<std::size_t>(sample_index);
    const float* wall = m_channels[static_cast<std::size_t>(channel)];
    return velocityFactorTimes(std::abs(wall[i] - wall[i - 1]));
}

float KvGrooveBuffer::getStylusVelocityStereo(int sample_index) const
{
    KV_PRECONDITION(sample_index > 0 && sample_index < getNumSamples());
    KV_PRECONDITION(sample_rate > 0);
    if (sample_index <= 0 || sample_index >= getNumSamples())
        return 0.0f;
    const auto i = static_cast<std::size_t>(sample_index);
    const auto dl = static_cast<double>(m_channels[kLeft][i] - m_channels[kLeft][i - 1]);
    const auto dr = static_cast<double>(m_channels[kRight][i] - m_channels[kRight][i - 1]);
    return velocityFactorTimes(std::sqrt(dl * dl + dr * dr));
}

std::int64_t KvGrooveBuffer::getSizeInBytes() const noexcept
{
    return static_cast<std::int64_t>(getNumChannels()) * getNumSamples() * static_cast<std::int64_t>(sizeof(float));
}

juce::String KvGrooveBuffer::getHash() const
{
    juce::String digests;
    const auto bytes = static_cast<std::size_t>(getNumSamples()) * sizeof(float);
    for (int c = 0; c < getNumChannels(); ++c)
        digests += juce::MD5(getReadPointer(c), bytes).toHexString();
    return juce::MD5(digests.toUTF8()).toHexString();
}
} // namespace KV::Data
