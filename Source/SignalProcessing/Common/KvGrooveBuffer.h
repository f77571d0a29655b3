#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include <JuceHeader.h>

namespace KV::Data
{
// The laid-out groove of one record side, one entry per groove sample:
// channel 0 left wall excursion L (mm), 1 right wall excursion R (mm),
// 2 pitch P (mm per revolution), 3 depth D (mm), and the radius of the groove
// centre (mm, double). Edges, width, land, pitch and stylus velocity are
// computed on request. The left edge lies at radius - D - L, the right edge at
// radius + D - R.
class KvGrooveBuffer : public juce::AudioBuffer<float>
{
public:
    static constexpr int kNumChannels = 4;
    static constexpr int kLeft = 0;
    static constexpr int kRight = 1;
    static constexpr int kPitch = 2;
    static constexpr int kDepth = 3;

    explicit KvGrooveBuffer(int sample_count = 0);
    ~KvGrooveBuffer() = default;

    KvGrooveBuffer(const KvGrooveBuffer& other);
    KvGrooveBuffer(KvGrooveBuffer&& other) noexcept;
    KvGrooveBuffer& operator=(const KvGrooveBuffer& other);
    KvGrooveBuffer& operator=(KvGrooveBuffer&& other) noexcept;

    // A groove whose samples are left unset, for a reader that writes every
    // one of them: its pages are touched once, by that reader.
    static KvGrooveBuffer withUnsetSamples(int sample_count);

    // Resizes the channels and the radius; new samples are 0.
    void setSize(int sample_count, bool keep_existing_content);
    // Empties the groove but keeps its memory for the next setSize: a side
    // laid out again writes into pages it already has, instead of giving
    // them back and waiting for the kernel to clear fresh ones.
    void emptyKeepingMemory();
    // Samples the memory has room for.
    int getCapacity() const noexcept { return m_capacity; }

    // Integrates the pitch into the radius over [sample_index, sample_index +
    // sample_count): the first entry repeats the radius before it (or the
    // start radius at 0), and the radius falls by one revolution's pitch over
    // samples_per_revolution samples.
    void processRadius(int sample_index, int sample_count);

    float getRadius(int sample_index) const;
    float getRadiusLeftEdge(int sample_index) const;
    float getRadiusRightEdge(int sample_index) const;
    float getExcursion(int sample_index) const;
    float getWidth(int sample_index) const;
    float getDepth(int sample_index) const;
    float getPitch(int sample_index) const;
    // Left edge of this turn minus right edge of the next turn.
    float getLandHubwards(int sample_index) const;
    // Left edge of the previous turn minus right edge of this turn.
    float getLandRimwards(int sample_index) const;
    // Stylus velocities in cm/s.
    float getStylusVelocityLeft(int sample_index) const;
    float getStylusVelocityRight(int sample_index) const;
    float getStylusVelocityStereo(int sample_index) const;

    const double* getRadiusData() const noexcept { return m_radius_data; }
    // For restoring a stored groove as it was, without integrating again.
    double* getRadiusWritePointer() noexcept { return m_radius_data; }

    // The same quantities without the index checks, for loops that keep their
    // indices inside the groove themselves: radius and width need i < size,
    // the stereo velocity 0 < i < size, the hubward land i + J < size.
    float radiusAt(std::size_t i) const noexcept { return static_cast<float>(m_radius_data[i]); }
    float widthAt(std::size_t i) const noexcept
    {
        const float depth = m_channels[kDepth][i];
        return (depth + depth) + (m_channels[kLeft][i] - m_channels[kRight][i]);
    }
    float stylusVelocityStereoAt(std::size_t i) const noexcept
    {
        const auto dl = static_cast<double>(m_channels[kLeft][i] - m_channels[kLeft][i - 1]);
        const auto dr = static_cast<double>(m_channels[kRight][i] - m_channels[kRight][i - 1]);
        return velocityFactorTimes(std::sqrt(dl * dl + dr * dr));
    }
    float landHubwardsAt(std::size_t i) const noexcept
    {
        const auto k = i + static_cast<std::size_t>(samples_per_revolution);
        return static_cast<float>(((((m_radius_data[i] - m_radius_data[k]) - static_cast<double>(m_channels[kLeft][i]))
                                    + static_cast<double>(m_channels[kRight][k]))
                                   - static_cast<double>(m_channels[kDepth][i]))
                                  - static_cast<double>(m_channels[kDepth][k]));
    }

    // Bytes of the channels and the radius.
    std::int64_t getSizeInBytes() const noexcept;

    // MD5 over the MD5 texts of the four channels' sample bytes.
    juce::String getHash() const;

    float start_radius = 0.0f;
    double sample_rate = 0.0;
    int samples_per_revolution = 0;
    int audio_start_sample = 0;
    int audio_sample_count = 0;
    int lead_out_sample_count = 0;

private:
    void refreshPointers() noexcept;
    void copyMembers(const KvGrooveBuffer& other) noexcept;
    bool isValidIndex(int sample_index) const noexcept { return sample_index >= 0 && sample_index < getNumSamples(); }
    float velocityFactorTimes(double value) const noexcept
    {
        // Wall motion in mm per sample to stylus velocity in cm/s.
        const double factor = (sample_rate * 0.7071067811865476) / 10.0;
        return static_cast<float>(value * factor);
    }
    float getWallVelocity(int channel, int sample_index) const;

    // The samples live in blocks of our own that the base refers to: a groove
    // grown by its lead-out is reallocated in place by the system (no copy, no
    // second groove in memory), and a side laid out again reuses its blocks.
    struct FreeBlock
    {
        void operator()(void* block) const noexcept { std::free(block); }
    };
    template <typename T>
    using Block = std::unique_ptr<T, FreeBlock>;

    void resizeStorage(int sample_count, bool keep_existing_content, bool clear_added = true);
    void referToStorage();
    void moveStorageFrom(KvGrooveBuffer& other) noexcept;
    void copyStorageFrom(const KvGrooveBuffer& other);

    std::array<Block<float>, kNumChannels> m_storage;
    Block<double> m_radius;
    int m_sample_count = 0;
    int m_capacity = 0;

    std::array<float*, kNumChannels> m_channels{};
    double* m_radius_data = nullptr;
};
} // namespace KV::Data
