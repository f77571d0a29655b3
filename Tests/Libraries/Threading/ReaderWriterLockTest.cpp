/*
 * Exercises a reader-writer lock from several threads, then a counting mutex that never blocks and
 * two wrappers that forward to real mutexes. The lock calls user hooks from inside itself, and the
 * fixture uses them to log entries in one vector, so its content is the order of entry. The
 * threaded tests start rivals with std::async, poll the lock's own counters until the rivals are
 * known to have arrived where that matters, and only then release. The vector is read after the
 * rivals' futures are ready, when no thread can still write to it.
 */
#include <gtest/gtest.h>

#include "Support/KvTestSupport.h"

#include <boost/thread/shared_mutex.hpp>

#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Threading/DummyMutex.h"
#include "Threading/MutexWrapper.h"
#include "Threading/SharedMutexAlternativeImplementation1.h"
#include "Threading/SharedMutexWrapper.h"

using namespace Orlisk::Lib::Threading;
using namespace std::chrono_literals;

namespace
{
// A wait of zero length only polls, so the check never delays the test. A deferred task would
// report neither ready nor timeout but deferred, and so count as not ready.
bool ready(const std::future<void>& f)
{
    return f.wait_for(0s) == std::future_status::ready;
}

// Records the order in which holders enter, from inside the lock.
class RecordingLock : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both hooks write to the same vector from different threads without a mutex of their own.
        // That works because the lock calls them while it holds its internal mutex, so two calls
        // cannot overlap.
        lock.setOnLock([this] { order.push_back("W"); });
        lock.setOnLockShared([this] { order.push_back("R"); });
    }

    SharedMutexAlternativeImplementation1 lock;
    std::vector<std::string> order; // written only under the lock's own mutex
};

TEST_F(RecordingLock, WaitingWriterBlocksNewReadersAndCountsAsExclusive)
{
    // Two shared holds from one thread: the writer below can enter only after both have been given
    // back.
    lock.lock_shared();
    lock.lock_shared();
    EXPECT_EQ(lock.getReaderCount(), 2);

    auto writer = std::async(std::launch::async, [this] {
        lock.lock();
        lock.unlock();
    });
    // The writer count includes writers that are still waiting, so 1 means the writer has queued.
    // Without this wait the try_lock_shared below could run first and succeed.
    ASSERT_TRUE(KV::Test::waitUntil([&] { return lock.getWriterCount() == 1; }));
    EXPECT_TRUE(lock.isLockedExclusive()); // true while the writer only waits
    EXPECT_TRUE(lock.isLockedShared());
    // Readers alone would not refuse another reader; it is the queued writer that does. This keeps
    // a steady stream of readers from starving a writer.
    EXPECT_FALSE(lock.try_lock_shared());
    EXPECT_FALSE(lock.try_lock());

    // It does not matter whether this reader arrives before or after the releases below. While the
    // writer waits or holds, the reader is kept out, and if it comes later still, the writer has
    // already gone. Either way its "R" is the last entry.
    auto third_reader = std::async(std::launch::async, [this] {
        lock.lock_shared();
        lock.unlock_shared();
    });
    EXPECT_FALSE(ready(writer));

    // The first release takes the reader count from 2 to 1 and the writer stays out; the second
    // takes it to 0 and lets the writer in.
    lock.unlock_shared();
    lock.unlock_shared();
    ASSERT_EQ(writer.wait_for(10s), std::future_status::ready);
    ASSERT_EQ(third_reader.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(order, (std::vector<std::string>{"R", "R", "W", "R"}));
    EXPECT_FALSE(lock.isLocked());
}

TEST_F(RecordingLock, ReleasedWriterHandsOverToAWaitingWriterBeforeReaders)
{
    lock.lock();
    auto second_writer = std::async(std::launch::async, [this] {
        lock.lock();
        lock.unlock();
    });
    // The count of 2 is this thread as holder plus the second writer in the queue. Releasing
    // earlier could let the reader in before the second writer had even asked.
    ASSERT_TRUE(KV::Test::waitUntil([&] { return lock.getWriterCount() == 2; }));
    auto reader = std::async(std::launch::async, [this] {
        lock.lock_shared();
        lock.unlock_shared();
    });
    lock.unlock();
    ASSERT_EQ(second_writer.wait_for(10s), std::future_status::ready);
    ASSERT_EQ(reader.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(order, (std::vector<std::string>{"W", "W", "R"}));
}

TEST_F(RecordingLock, LastWriterLetsAllWaitingReadersInTogether)
{
    lock.lock();
    std::promise<void> leave;
    // Each reader copies the shared future into its lambda, so a single set_value releases all
    // three.
    std::shared_future<void> leave_signal = leave.get_future().share();
    std::vector<std::future<void>> readers;
    for (int i = 0; i < 3; ++i)
        readers.push_back(std::async(std::launch::async, [this, leave_signal] {
            lock.lock_shared();
            // A reader that left at once could be gone before the last one came in, and the count
            // of 3 might never be seen.
            leave_signal.wait_for(10s); // hold until all three are in
            lock.unlock_shared();
        }));
    lock.unlock();
    // An EXPECT and not an ASSERT: after a failure the test must still reach set_value, or the
    // readers would sit out their ten seconds.
    EXPECT_TRUE(KV::Test::waitUntil([&] { return lock.getReaderCount() == 3; }));
    leave.set_value();
    for (auto& r : readers)
        ASSERT_EQ(r.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(lock.getReaderCount(), 0);
}

TEST(ReaderWriterLock, TryFormsFailWhileTheInternalMutexIsHeld)
{
    SharedMutexAlternativeImplementation1 lock;
    std::promise<void> in_hook;
    std::promise<void> leave_hook;
    auto leave_signal = leave_hook.get_future().share();
    // The hook parks the reader inside lock_shared with the internal mutex held, which makes a
    // very short moment last long enough to test. Its promise can be fulfilled only once, so a
    // second shared entry with this hook in place would throw.
    lock.setOnLockShared([&] {
        in_hook.set_value();
        leave_signal.wait_for(10s);
    });
    auto reader = std::async(std::launch::async, [&] { lock.lock_shared(); });
    ASSERT_EQ(in_hook.get_future().wait_for(10s), std::future_status::ready);
    EXPECT_FALSE(lock.try_lock());        // the lock is free, but its mutex is busy
    EXPECT_FALSE(lock.try_lock_shared()); // no waiting, not even for the mutex
    leave_hook.set_value();
    ASSERT_EQ(reader.wait_for(10s), std::future_status::ready);
    // The hook is removed before the lock is used further, since it refers to promises that are
    // already spent.
    lock.setOnLockShared({});
    // The hold was taken on the async thread and is given back here, so the lock has to count
    // holders and not remember which thread they were.
    lock.unlock_shared();
}

TEST(ReaderWriterLock, HooksRunOnEveryChangeAndTryFormsSucceedWhenFree)
{
    SharedMutexAlternativeImplementation1 lock;
    std::vector<std::string> calls;
    lock.setOnLock([&] { calls.push_back("lock"); });
    lock.setOnUnlock([&] { calls.push_back("unlock"); });
    lock.setOnLockShared([&] { calls.push_back("lock_shared"); });
    lock.setOnUnlockShared([&] { calls.push_back("unlock_shared"); });

    ASSERT_TRUE(lock.try_lock());
    EXPECT_TRUE(lock.isLockedExclusive());
    // A refused attempt must not run the hook: the list below has two "lock_shared" entries, both
    // from the attempts that succeed later.
    EXPECT_FALSE(lock.try_lock_shared());
    lock.unlock();
    ASSERT_TRUE(lock.try_lock_shared());
    EXPECT_TRUE(lock.try_lock_shared()); // readers share
    EXPECT_EQ(lock.getReaderCount(), 2);
    lock.unlock_shared();
    lock.unlock_shared();
    EXPECT_EQ(calls, (std::vector<std::string>{"lock", "unlock", "lock_shared", "lock_shared", "unlock_shared",
                                               "unlock_shared"}));
    EXPECT_FALSE(lock.isLocked());
}

TEST(ReaderWriterLock, ThrowingHookLeavesTheCallerHoldingTheLock)
{
    SharedMutexAlternativeImplementation1 lock;
    lock.setOnLock([] { throw std::runtime_error("hook"); });
    EXPECT_THROW(lock.lock(), std::runtime_error);
    // The count was raised before the hook ran and the exception does not take it back, so a
    // caller that catches it still owes an unlock.
    EXPECT_EQ(lock.getWriterCount(), 1);
    lock.setOnLock({});
    lock.unlock(); // the internal mutex was released: this does not hang
    EXPECT_FALSE(lock.isLocked());
}

// Exclusive and shared requests all succeed at the same time and only move two counters. Two
// exclusive and two shared entries give 2 and 2, and each needs its own unlock before isLocked
// turns false.
TEST(DummyMutex, CountsButNeverBlocks)
{
    DummyMutex mutex;
    mutex.lock();
    EXPECT_TRUE(mutex.try_lock());
    mutex.lock_shared();
    EXPECT_TRUE(mutex.try_lock_shared());
    EXPECT_EQ(mutex.getWriterCount(), 2);
    EXPECT_EQ(mutex.getReaderCount(), 2);
    EXPECT_TRUE(mutex.isLockedExclusive());
    EXPECT_TRUE(mutex.isLockedShared());
    mutex.unlock();
    mutex.unlock();
    mutex.unlock_shared();
    mutex.unlock_shared();
    EXPECT_FALSE(mutex.isLocked());
}

TEST(MutexWrappers, ForwardToTheWrappedMutex)
{
    MutexWrapper<std::mutex> plain;
    IMutex& as_interface = plain;
    as_interface.lock();
    // The attempt runs on another thread because try_lock on a std::mutex that the calling thread
    // already owns is undefined behaviour. The get() finishes that attempt before the unlock
    // below.
    EXPECT_FALSE(std::async(std::launch::async, [&] { return as_interface.try_lock(); }).get());
    as_interface.unlock();

    SharedMutexWrapper<boost::shared_mutex> shared;
    ISharedMutex& shared_interface = shared;
    shared_interface.lock_shared();
    // The second reader gives its hold back on the thread that took it, so that only this thread's
    // shared hold is left when the exclusive attempt follows.
    EXPECT_TRUE(std::async(std::launch::async, [&] {
                    const bool got = shared_interface.try_lock_shared();
                    if (got)
                        shared_interface.unlock_shared();
                    return got;
                }).get());
    EXPECT_FALSE(shared_interface.try_lock());
    shared_interface.unlock_shared();
}
} // namespace
