/*
 * Runs detached threads that take the project-data lock in a loop, blocking or by trying, and test
 * for exclusion while they hold it. The tester and its threads share one Shared block: the stop
 * flag ends the loops, the running counter tells when they have ended, and the other counters
 * collect results. A writer leaves its thread id in m_id for the length of its turn, which lets
 * other holders notice it. Since m_id is static, it is common to all testers in the process.
 */
#include "Components/ProjectHandling/Lock/test/KvDataLockStressTester.h"

#include <cstdlib>

#include <juce_core/juce_core.h>

#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"
#include "Threading/ThreadName.h"
#include "Utilities/FinalAction.h"
#include "Utilities/KvAssertionControl.h"

namespace KV::Test
{
using ProjectHandling::AccessType;
using ProjectHandling::KvProjectDataLock;
using ProjectHandling::LockFlags;

KvDataLockStressTester::KvDataLockStressTester()
{
    // Seeded before the checker is made, because the checker's constructor already draws its first
    // values from rand().
    std::srand(42);
    m_shared = std::make_shared<Shared>();
    m_shared->m_data_checker = std::make_shared<DataConsistencyChecker>();
}

KvDataLockStressTester::~KvDataLockStressTester()
{
    stopAndWaitForThreads();
}

void KvDataLockStressTester::createReaderThreads(int count, bool try_lock, bool random_pause)
{
    // Clears the stop left by an earlier stopAndWaitForThreads(); otherwise new threads would
    // leave their loop at once. createThread() does not do this itself.
    m_shared->stop = false;
    for (int i = 0; i < count; ++i)
        createThread(LockFlags::AccessRead, try_lock, random_pause);
}

void KvDataLockStressTester::createWriterThreads(int count, bool try_lock, bool random_pause)
{
    m_shared->stop = false;
    for (int i = 0; i < count; ++i)
        createThread(LockFlags::AccessWrite, try_lock, random_pause);
}

void KvDataLockStressTester::createThread(LockFlags lock_flags, bool try_lock, bool random_pause)
{
    // The lambda copies the shared pointer and does not capture the tester, so a launched thread
    // can outlive it.
    juce::Thread::launch([shared = m_shared, lock_flags, try_lock, random_pause] {
        threadFunction(shared, lock_flags, try_lock, random_pause);
    });
}

bool KvDataLockStressTester::stopAndWaitForThreads(std::chrono::milliseconds timeout)
{
    m_shared->stop = true;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (m_shared->running.load() != 0)
    {
        // Tested only while threads still run, so a time-out of zero returns true when none is
        // running and false otherwise, without sleeping.
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

void KvDataLockStressTester::testData(LockFlags lock_flags)
{
    testData(*m_shared, lock_flags);
}

int KvDataLockStressTester::getRunningCount() const noexcept
{
    return m_shared->running.load();
}

int KvDataLockStressTester::getLockAttemptCount() const noexcept
{
    return m_shared->lock_attempts.load();
}

int KvDataLockStressTester::getAssertionFailureCount() const noexcept
{
    return m_shared->assertion_failures.load();
}

std::int64_t KvDataLockStressTester::getReadTurnCount() const noexcept
{
    return m_shared->read_turns.load();
}

std::int64_t KvDataLockStressTester::getWriteTurnCount() const noexcept
{
    return m_shared->write_turns.load();
}

void KvDataLockStressTester::threadFunction(const std::shared_ptr<Shared>& shared, LockFlags lock_flags, bool try_lock,
                                            bool random_pause)
{
    Orlisk::Lib::Threading::setThreadName("KvDataLockTesterThread");
    ++shared->running;
    // Declared right after the increment, so the count drops again however the function is left;
    // stopAndWaitForThreads() relies on it.
    auto count_down = Orlisk::Lib::Util::finally([&shared] { --shared->running; });

    // A check failing under a throwing assertion mode ends this thread only.
    KV::ErrorHandling::KvTryCatchWrapper::tryCatchFinally(
        KV_SOURCE_LOCATION,
        [&] {
            while (!shared->stop.load())
            {
                ++shared->lock_attempts;
                if (try_lock)
                {
                    // The access kind is passed to tryLock() instead of the constructor. A failed
                    // try skips the checks but has already counted as an attempt.
                    KvProjectDataLock lock(LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
                    if (lock.tryLock(ProjectHandling::getAccessType(lock_flags)))
                        testData(*shared, lock_flags);
                    // Still inside the lock object's scope, so a lock that was obtained is held
                    // through the pause of 0 to 4 ms.
                    if (random_pause)
                        std::this_thread::sleep_for(std::chrono::milliseconds(std::rand() % 5));
                }
                else
                {
                    KvProjectDataLock lock(lock_flags, KV_SOURCE_LOCATION);
                    testData(*shared, lock_flags);
                    if (random_pause)
                        std::this_thread::sleep_for(std::chrono::milliseconds(std::rand() % 5));
                }
            }
        },
        KV::ErrorHandling::defaultCatchFunction, KV::ErrorHandling::defaultFinallyData);
}

void KvDataLockStressTester::testData(Shared& shared, LockFlags lock_flags)
{
    if (ProjectHandling::IsBitSet(lock_flags, LockFlags::AccessWrite))
    {
        const auto thread_id = std::this_thread::get_id();
        m_id = thread_id;
        // The two sleeps stretch a write turn to at least 7 ms, giving a faulty lock time to let
        // someone else in. If writer B entered 3 ms after writer A, A would find B's id at its
        // check and fail.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        shared.m_data_checker->write();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        check(shared, shared.m_data_checker->read(), "m_data_checker->read()", KV_SOURCE_LOCATION);
        check(shared, m_id.load() == thread_id, "m_id == thread_id", KV_SOURCE_LOCATION);
        // Cleared while the write lock is still held, as the next reader expects an empty id.
        m_id = std::thread::id{};
        ++shared.write_turns;
    }
    else
    {
        // Readers may overlap each other, so they leave no id and only check that no writer is
        // inside.
        check(shared, m_id.load() == std::thread::id{}, "m_id == std::thread::id {}", KV_SOURCE_LOCATION);
        ++shared.read_turns;
    }
}

void KvDataLockStressTester::check(Shared& shared, bool condition, const char* expression, KvSourceLocationInfo location)
{
    if (condition)
        return;
    // Counted before reporting, since checkFailed() may throw and the count must survive that.
    ++shared.assertion_failures;
    KV::Util::KvAssertionControl::checkFailed(location, expression);
}
} // namespace KV::Test
