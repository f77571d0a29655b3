/*
 * Keeps the waveform overviews of one side and stops outdated ones from being handed out. One
 * counter per kind, shared by all sides, saves visiting each side when data change: markStale
 * raises it, keep notes its value, and find and getMemorySize first drop entries whose noted value
 * differs. The entries are guarded by the object's own mutex, while the counters are atomic and
 * need no lock. The static size functions work from lengths alone, so the cost is known before any
 * overview is made.
 */
#include "Components/ProjectData/Sides/KvSideOverviews.h"

#include <algorithm>
#include <utility>

#include "Infrastructure/SampleRate/KvSampleRateHandler.h"

namespace KV::Data
{
namespace
{
// What the framework's overview holds: per channel one pair of 8-bit extremes
// for each value, and one value more than whole steps fit into the source.
constexpr std::int64_t overview_channels = 2;
constexpr std::int64_t bytes_per_value = 2;
} // namespace

KvSideOverviews::KvSideOverviews(const KvSideOverviews&) noexcept {}

KvSideOverviews::KvSideOverviews(KvSideOverviews&& other) noexcept
{
    // Only the source needs locking: no other thread can know the object being built.
    std::lock_guard lock(other.m_mutex);
    m_entries = std::exchange(other.m_entries, {});
}

KvSideOverviews& KvSideOverviews::operator=(const KvSideOverviews& other)
{
    if (this != &other)
        clear();
    return *this;
}

KvSideOverviews& KvSideOverviews::operator=(KvSideOverviews&& other) noexcept
{
    if (this == &other)
        return *this;
    std::array<Entry, kind_count> taken;
    {
        // The two mutexes are held one after the other, never together, so two threads assigning
        // in opposite directions cannot block each other.
        std::lock_guard lock(other.m_mutex);
        taken = std::exchange(other.m_entries, {});
    }
    // Released outside the lock: an overview may take a while to free.
    std::array<Entry, kind_count> old;
    {
        std::lock_guard lock(m_mutex);
        old = std::exchange(m_entries, std::move(taken));
    }
    return *this;
}

void KvSideOverviews::dropStale() const
{
    for (int kind = 0; kind < kind_count; ++kind)
    {
        auto& entry = m_entries[static_cast<std::size_t>(kind)];
        // An entry kept at count 3 goes at the next look after markStale has raised the count to
        // 4.
        if (entry.overview != nullptr && entry.made_at != s_stale_counts[static_cast<std::size_t>(kind)].load())
            entry = Entry{};
    }
}

std::shared_ptr<juce::AudioThumbnail> KvSideOverviews::find(int kind) const
{
    if (!isValidKind(kind))
        return nullptr;
    std::lock_guard lock(m_mutex);
    dropStale();
    return m_entries[static_cast<std::size_t>(kind)].overview;
}

void KvSideOverviews::keep(int kind, std::shared_ptr<juce::AudioThumbnail> overview, std::int64_t bytes)
{
    if (!isValidKind(kind))
        return;
    Entry entry{std::move(overview), std::max<std::int64_t>(0, bytes),
                s_stale_counts[static_cast<std::size_t>(kind)].load()};
    std::lock_guard lock(m_mutex);
    // The swap leaves the replaced overview in entry, which was declared before the lock and so is
    // freed after the mutex is released.
    std::swap(m_entries[static_cast<std::size_t>(kind)], entry);
}

void KvSideOverviews::clear()
{
    // Declared before the lock for the same reason: the overviews are freed once the mutex is open
    // again.
    std::array<Entry, kind_count> old;
    std::lock_guard lock(m_mutex);
    std::swap(old, m_entries);
}

std::int64_t KvSideOverviews::getMemorySize() const
{
    std::lock_guard lock(m_mutex);
    dropStale();
    std::int64_t bytes = 0;
    for (const auto& entry : m_entries)
        if (entry.overview != nullptr)
            bytes += entry.bytes;
    return bytes;
}

void KvSideOverviews::markStale(int kind) noexcept
{
    if (isValidKind(kind))
        ++s_stale_counts[static_cast<std::size_t>(kind)];
}

std::int64_t KvSideOverviews::getMemorySizeOf(std::int64_t source_samples,
                                              std::int32_t samples_per_overview_sample) noexcept
{
    if (source_samples <= 0)
        return 0;
    const std::int64_t step = std::max<std::int32_t>(1, samples_per_overview_sample);
    // For example, 44100 samples at 44 to a value give 1002 whole steps, so 1003 values of 4
    // bytes: 4012 bytes.
    return overview_channels * bytes_per_value * (1 + source_samples / step);
}

std::int64_t KvSideOverviews::getMemorySizeOfAll(std::int64_t master_samples, std::int64_t preview_samples) noexcept
{
    // Per source the plain kind (a value per millisecond) and the detailed one (a value per sample).
    const std::int32_t millisecond = KV::Audio::KvSampleRateHandler::getSamplesPerMillisecond();
    std::int64_t bytes = 0;
    for (const std::int64_t samples : {master_samples, preview_samples})
        bytes += getMemorySizeOf(samples, millisecond) + getMemorySizeOf(samples, 1);
    return bytes;
}
} // namespace KV::Data
