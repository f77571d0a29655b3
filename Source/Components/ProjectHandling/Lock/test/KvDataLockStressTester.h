#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>

#include "Components/ProjectHandling/Lock/KvProjectDataLockTypes.h"
#include "Components/ProjectHandling/Lock/test/DataConsistencyChecker.h"
#include "Utilities/KvSourceLocationInfo.h"

namespace KV::Test
{
// Puts the project-data lock under load: reader and writer threads take it
// again and again and check, while they hold it, that it really excludes.
// A lock that lets a writer in next to anyone else fails one of three checks;
// each failed check is reported through the assertion control and counted.
//
// Creating a tester seeds rand() with 42 for the whole process.
class KvDataLockStressTester
{
public:
    static constexpr std::chrono::milliseconds default_wait_timeout{1'200'000};

    KvDataLockStressTester();
    // Stops the threads and waits for them within the default time-out.
    ~KvDataLockStressTester();

    KvDataLockStressTester(const KvDataLockStressTester&) = delete;
    KvDataLockStressTester& operator=(const KvDataLockStressTester&) = delete;

    void createReaderThreads(int count, bool try_lock, bool random_pause);
    void createWriterThreads(int count, bool try_lock, bool random_pause);
    void createThread(ProjectHandling::LockFlags lock_flags, bool try_lock, bool random_pause);

    // Asks the threads to end and waits, 10 ms at a time, until none runs.
    // False when some still run after the time-out (one hangs in the lock).
    bool stopAndWaitForThreads(std::chrono::milliseconds timeout = default_wait_timeout);

    // The checks made while the lock is held.
    void testData(ProjectHandling::LockFlags lock_flags);

    int getRunningCount() const noexcept;
    // Times a thread went on to take the lock (it had seen no stop first):
    // once counted, it ends only after it has had the lock.
    int getLockAttemptCount() const noexcept;
    // Failed checks since the tester was created.
    int getAssertionFailureCount() const noexcept;
    // Turns made with the lock held, by readers and by writers.
    std::int64_t getReadTurnCount() const noexcept;
    std::int64_t getWriteTurnCount() const noexcept;

private:
    // What the threads share with the tester. The threads keep it alive, so a
    // thread still stuck in the lock after a bounded wait never touches a
    // destroyed tester.
    struct Shared
    {
        std::atomic<bool> stop{false};
        std::atomic<int> running{0};
        std::atomic<int> lock_attempts{0};
        std::atomic<int> assertion_failures{0};
        std::atomic<std::int64_t> read_turns{0};
        std::atomic<std::int64_t> write_turns{0};
        std::shared_ptr<DataConsistencyChecker> m_data_checker;
    };

    static void threadFunction(const std::shared_ptr<Shared>& shared, ProjectHandling::LockFlags lock_flags,
                               bool try_lock, bool random_pause);
    static void testData(Shared& shared, ProjectHandling::LockFlags lock_flags);
    static void check(Shared& shared, bool condition, const char* expression, KvSourceLocationInfo location);

    std::shared_ptr<Shared> m_shared;

    // The writer inside testData; empty while none is. Written only under the
    // write lock, so with a sound lock no two threads touch it at once; atomic
    // so that a broken lock shows as a failed check rather than a torn id.
    static inline std::atomic<std::thread::id> m_id{};
};
} // namespace KV::Test
