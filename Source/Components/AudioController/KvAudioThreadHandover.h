#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "Components/AudioController/KvAudioCallbackEpoch.h"

namespace KV::Audio
{
// Hands objects built elsewhere (effect chains, side layouts) to the audio
// thread without locks and without freeing anything the audio thread may
// still use. publish() swaps the active object atomically; the replaced one
// is kept until every callback that could have seen it has left, and is then
// destroyed on a publishing thread, never on the audio thread.
//
//   handover.publish(std::make_unique<Chain>(...));          // message thread
//   KvAudioCallbackEpoch::Scope scope(epoch);                // audio thread
//   if (auto* chain = handover.get()) ...
template <class T>
class KvAudioThreadHandover
{
public:
    explicit KvAudioThreadHandover(const KvAudioCallbackEpoch& epoch) : m_epoch(epoch) {}
    // The owner makes sure no callback runs any more (the player is detached).
    ~KvAudioThreadHandover() = default;

    KvAudioThreadHandover(const KvAudioThreadHandover&) = delete;
    KvAudioThreadHandover& operator=(const KvAudioThreadHandover&) = delete;

    // Makes `next` (may be empty) the active object from the next read on.
    void publish(std::unique_ptr<T> next)
    {
        std::lock_guard lock(m_mutex);
        m_active.store(next.get());
        const std::uint64_t seen = m_epoch.current();
        if (m_current)
            m_retired.push_back({std::move(m_current), seen});
        m_current = std::move(next);
        collectLocked();
    }

    // Destroys the replaced objects that no callback can use any more.
    void collect()
    {
        std::lock_guard lock(m_mutex);
        collectLocked();
    }

    // The active object; on the audio thread only inside an epoch scope.
    T* get() const noexcept { return m_active.load(); }

    std::size_t getRetiredCount()
    {
        std::lock_guard lock(m_mutex);
        return m_retired.size();
    }

private:
    struct Retired
    {
        std::unique_ptr<T> object;
        std::uint64_t epoch;
    };

    void collectLocked()
    {
        const std::uint64_t now = m_epoch.current();
        std::erase_if(m_retired, [now](const Retired& r) { return KvAudioCallbackEpoch::hasLeft(r.epoch, now); });
    }

    const KvAudioCallbackEpoch& m_epoch;
    std::atomic<T*> m_active{nullptr};
    std::mutex m_mutex;
    std::unique_ptr<T> m_current;
    std::vector<Retired> m_retired;
};
} // namespace KV::Audio
