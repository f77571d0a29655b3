#pragma once

#include "Infrastructure/Shutdown/KvIShutdownSynchronizer.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

namespace KV::Lifecycle
{
class KvShutdownSynchronizer : public KvIShutdownSynchronizer
{
public:
    static constexpr std::chrono::milliseconds PollInterval{50};
    static constexpr std::chrono::milliseconds DefaultTimeout{20000};

    explicit KvShutdownSynchronizer(std::chrono::milliseconds timeout = DefaultTimeout);
    ~KvShutdownSynchronizer() override = default;

    // Cancels the pool's jobs, sends ApplicationIsShuttingDown synchronously
    // and waits until all entities have reported. After the time-out it logs
    // the entities that never reported and returns, so quitting never hangs.
    void waitForAsyncTasksToExit() override;
    // Safe from any thread; a value of Count or above counts for no entity.
    void reportAsyncTaskFinished(EntitiesToWaitForQuit entity) override;

    std::uint32_t getFinishedEntities() const noexcept { return m_finished_entities.load(); }
    bool allEntitiesFinished() const noexcept;
    // Names of the entities that have not reported, separated by ", ".
    std::string getMissingEntities() const;
    // How many 50 ms pauses the last wait made.
    int getSleepCount() const noexcept { return m_sleep_count.load(); }

private:
    static constexpr std::uint32_t AllEntities = (1u << static_cast<int>(EntitiesToWaitForQuit::Count)) - 1u;

    std::chrono::milliseconds m_timeout;
    std::atomic<std::uint32_t> m_finished_entities{0};
    std::atomic<int> m_sleep_count{0};
};
} // namespace KV::Lifecycle
