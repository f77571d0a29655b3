#pragma once

#include <JuceHeader.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace KV::Data
{
// The waveform overviews made of one side: of its digital master and of its
// analog preview, each at millisecond and at sample resolution (four kinds,
// 0 to 3, in the waveform's order). They are kept with the side's data, so
// that a side shown again needs none made anew; they count in the side's
// memory and leave memory with its data. An overview made before its kind
// was marked stale (the data it was made of changed) is never handed out
// again and is dropped when next looked at.
//
// Made and read on the message thread under the project-data read lock while
// other readers count the memory: guarded by a mutex of its own.
class KvSideOverviews
{
public:
    static constexpr int kind_count = 4;

    KvSideOverviews() = default;
    // A copy holds none: the overviews belong to the side in memory.
    KvSideOverviews(const KvSideOverviews& other) noexcept;
    KvSideOverviews(KvSideOverviews&& other) noexcept;
    KvSideOverviews& operator=(const KvSideOverviews& other);
    KvSideOverviews& operator=(KvSideOverviews&& other) noexcept;
    ~KvSideOverviews() = default;

    // The overview of the kind, or none when the side keeps none that is current.
    std::shared_ptr<juce::AudioThumbnail> find(int kind) const;
    // Keeps the overview of the kind, which takes `bytes` once made, in place of any other.
    void keep(int kind, std::shared_ptr<juce::AudioThumbnail> overview, std::int64_t bytes);
    // Drops every overview (the side's data leave memory).
    void clear();
    // Bytes of the current overviews kept.
    std::int64_t getMemorySize() const;

    // Every side's overviews of the kind made until now are stale.
    static void markStale(int kind) noexcept;
    // Bytes of a stereo overview of `source_samples`, `samples_per_overview_sample` to one value.
    static std::int64_t getMemorySizeOf(std::int64_t source_samples, std::int32_t samples_per_overview_sample) noexcept;
    // Bytes of the four overviews of a side with these lengths of master and
    // preview audio at the project rate (a source without samples has none).
    static std::int64_t getMemorySizeOfAll(std::int64_t master_samples, std::int64_t preview_samples) noexcept;

private:
    struct Entry
    {
        std::shared_ptr<juce::AudioThumbnail> overview;
        std::int64_t bytes = 0;
        // The kind's stale count when it was kept.
        std::uint64_t made_at = 0;
    };

    // Mutex held.
    void dropStale() const;
    static bool isValidKind(int kind) noexcept { return kind >= 0 && kind < kind_count; }

    mutable std::mutex m_mutex;
    mutable std::array<Entry, kind_count> m_entries;

    static inline std::array<std::atomic<std::uint64_t>, kind_count> s_stale_counts{};
};
} // namespace KV::Data
