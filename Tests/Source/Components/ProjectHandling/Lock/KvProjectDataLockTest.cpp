/*
 * Tests the project-data lock object: its flags, its per-thread marks, the preference for waiting
 * writers, hand-over between threads and the rules for the message thread. The lock state is
 * static and shared by the process, so tests check that it is free again at the end. Blocking
 * requests mostly run on worker threads, because the main thread counts as the message thread and
 * is treated differently. Gates and waits on the lock state replace sleeps and fix the order in
 * which threads take and release the lock.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "KvLockTestSupport.h"
#include "Support/KvFailedChecks.h"
#include "Support/KvTestSupport.h"

using namespace KV::ProjectHandling;
using KV::Test::KvFailedCheckRecorder;
using KV::Test::KvBoundedThread;
using KV::Test::KvExpectedFailedChecks;
using KV::Test::KvGate;
using Impl = KvProjectDataLockImplementation;

namespace
{
KvSourceLocationInfo userLocation()
{
    return KvSourceLocationInfo("KvLockUser.cpp", 10, "KV::Data::KvSide::readSomething");
}

// The check is a negated string literal, so its reported text includes the exclamation mark and
// the quotes.
const std::string message_thread_read = "!\"Calling lock() in main thread is not allowed. Use tryLock instead.\"";

// Looks at pending write requests as well as the state, since a request left behind would block
// later readers.
bool lockIsFree()
{
    return KvProjectDataLock::getCurrentAccessType() == AccessType::Unknown && Impl::getWriteRequestCount() == 0;
}

// Holds a lock on a thread of its own until released (or the time-out ends,
// so that a failing test never leaves the lock held).
class KvLockHolder
{
public:
    // The thread starts in the initializer list, and the constructor returns after the lock
    // attempt is over. A lock that was refused still opens the gate, so callers have to ask
    // locked().
    explicit KvLockHolder(LockFlags flags)
        : m_thread([this, flags] {
              KvProjectDataLock lock(flags, userLocation());
              m_locked = lock.isLocked();
              m_holding.open();
              m_release.waitOpen();
          })
    {
        EXPECT_TRUE(m_holding.waitOpen());
    }

    ~KvLockHolder() { release(); }

    void release()
    {
        // An explicit release() is followed by another from the destructor. The flag opens the
        // gate once, while join() runs both times and has to accept that.
        if (!std::exchange(m_released, true))
            m_release.open();
        m_thread.join();
    }

    bool locked() const { return m_locked; }

private:
    KvGate m_holding;
    KvGate m_release;
    std::atomic<bool> m_locked{false};
    bool m_released = false;
    // Declared last on purpose: the thread uses the gates and m_locked as soon as it starts, so
    // they must be constructed before it.
    KvBoundedThread m_thread;
};
} // namespace

// The constructor's checks of the flag set, and what is locked afterwards.
TEST(KvProjectDataLockTest, FlagTable)
{
    struct Case
    {
        // Raw bits instead of named flags, so that invalid combinations can be written down as
        // well.
        std::uint32_t flags;
        std::vector<std::string> reports;
        AccessType held;
    };
    // Flags 0x03 ask for reading and writing at once: this is reported and a read lock is taken.
    // Flags 0x00 fail five checks and lock nothing. Flags 0x11 fail two checks, and adding 0x20,
    // which gives 0x31, leaves only the first of them.
    const std::vector<Case> cases = {
        {0x01, {}, AccessType::Read},
        {0x02, {}, AccessType::Write},
        {0x10, {}, AccessType::Unknown},
        {0x22, {}, AccessType::Write},
        {0x70, {}, AccessType::Unknown},
        {0x03,
         {"!(IsBitSet(lock_type, LockFlags::AccessRead) && IsBitSet(lock_type, LockFlags::AccessWrite))"},
         AccessType::Read},
        {0x00,
         {"m_constructor_flags != LockFlags::Unknown", "constructor_locking_check", "destructor_unlocking_check",
          "access_type != AccessType::Unknown", "isReadOrWrite(access_type)"},
         AccessType::Unknown},
        {0x11, {"constructor_locking_check", "destructor_unlocking_check"}, AccessType::Unknown},
        {0x31, {"constructor_locking_check"}, AccessType::Unknown},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.flags);
        KvFailedCheckRecorder recorder;
        // The recorder names each check the case must fail.
        std::optional<KvExpectedFailedChecks> expected;
        if (!c.reports.empty())
            expected.emplace();
        // A worker is needed because a blocking read request on the main thread would add a report
        // of its own.
        KvBoundedThread worker([&] {
            {
                KvProjectDataLock lock(static_cast<LockFlags>(c.flags), userLocation());
                EXPECT_EQ(lock.isLocked(), c.held != AccessType::Unknown);
                EXPECT_EQ(KvProjectDataLock::getCurrentAccessType(), c.held);
                // With this flag the destructor expects the lock to be released already and would
                // otherwise add an "Unlocked not called." report. This applies to case 0x22.
                if (IsBitSet(static_cast<LockFlags>(c.flags), LockFlags::NoUnlockInDestructor) && lock.isLocked())
                    lock.unlock(c.held);
            }
            // Checked after the inner scope, so the destructor has run.
            EXPECT_TRUE(lockIsFree());
            EXPECT_EQ(KvProjectDataLock::getThreadAccessType(), AccessType::Unknown);
        });
        worker.join();
        // Compares the whole list, so the order of the reports and any extra one matter too.
        EXPECT_EQ(recorder.expressions(), c.reports);
    }
}

TEST(KvProjectDataLockTest, DestructorReleasesALockThatWasNotUnlocked)
{
    // One report for two locks: the first is destroyed while still locked, the second is unlocked
    // by hand.
    const KvExpectedFailedChecks reported("!\"Unlocked not called.\"");
    KvBoundedThread worker([] {
        { KvProjectDataLock lock(LockFlags::AccessWrite | LockFlags::NoUnlockInDestructor, userLocation()); }
        // The report does not stop the destructor from releasing; a lock left held would make the
        // next request on this thread fail.
        EXPECT_TRUE(lockIsFree());
        KvProjectDataLock lock(LockFlags::AccessWrite | LockFlags::NoUnlockInDestructor, userLocation());
        lock.unlock(AccessType::Write);
        lock.unlock(AccessType::Write); // a second unlock does nothing
    });
    worker.join();
    EXPECT_EQ(reported.count(), 1);
    EXPECT_TRUE(lockIsFree());
}

// The calling thread's own lock, not the lock state of the process, decides
// whether it may read or write.
TEST(KvProjectDataLockTest, AccessCheckLooksAtTheCallingThreadsOwnLock)
{
    EXPECT_FALSE(KvProjectDataLock::isAccessAllowed(AccessType::Read));
    KvLockHolder other(LockFlags::AccessRead);
    ASSERT_TRUE(other.locked());

    KvBoundedThread worker([] {
        EXPECT_FALSE(KvProjectDataLock::isAccessAllowed(AccessType::Read)); // another thread's lock does not count
        {
            KvProjectDataLock lock(LockFlags::AccessRead, userLocation());
            EXPECT_EQ(KvProjectDataLock::getThreadAccessType(), AccessType::Read);
            EXPECT_TRUE(KvProjectDataLock::isAccessAllowed(AccessType::Read));
            EXPECT_FALSE(KvProjectDataLock::isAccessAllowed(AccessType::Write));
            // Unknown is refused even to a thread that holds a lock.
            EXPECT_FALSE(KvProjectDataLock::isAccessAllowed(AccessType::Unknown));
        }
        EXPECT_FALSE(KvProjectDataLock::isAccessAllowed(AccessType::Read));
    });
    worker.join();
    // Has to come before the writer below, whose blocking request would wait for this read lock.
    other.release();

    KvBoundedThread writer([] {
        KvProjectDataLock lock(LockFlags::AccessWrite, userLocation());
        EXPECT_TRUE(KvProjectDataLock::isAccessAllowed(AccessType::Read));
        EXPECT_TRUE(KvProjectDataLock::isAccessAllowed(AccessType::Write));
    });
}

// A second blocking lock on a thread that holds one would wait for itself:
// it is reported and refused, whatever the first lock's kind and flags.
TEST(KvProjectDataLockTest, SecondLockOnTheSameThreadIsRefused)
{
    // The last combination keeps no thread mark, yet a second lock must be refused there as well.
    for (const auto first : {LockFlags::AccessRead, LockFlags::AccessWrite,
                             LockFlags::AccessWrite | LockFlags::NoUnlockInDestructor | LockFlags::NoThreadIdAccounting})
    {
        SCOPED_TRACE(static_cast<int>(first));
        const KvExpectedFailedChecks refused("m_thread_id == std::thread::id {}");
        KvBoundedThread worker([first] {
            KvProjectDataLock held(first, userLocation());
            ASSERT_TRUE(held.isLocked());
            for (const auto kind : {AccessType::Read, AccessType::Write})
            {
                // Starts unlocked, so that lock() and tryLock() can be called separately for both
                // kinds.
                KvProjectDataLock second(LockFlags::NoLockInConstructor, userLocation());
                second.lock(kind);
                EXPECT_FALSE(second.isLocked());
                // The try fails too, but without a report.
                EXPECT_FALSE(second.tryLock(kind));
            }
            // Released by hand because the third flag set does not unlock in the destructor. The
            // kind is asked from the lock, as it differs between the passes.
            held.unlock(held.getLockAccessType());
            KvProjectDataLock after(LockFlags::AccessRead, userLocation());
            EXPECT_TRUE(after.isLocked());
        });
        worker.join();
        // One report for lock(Read) and one for lock(Write); the two failed tries add nothing.
        EXPECT_EQ(refused.count(), 2);
        EXPECT_TRUE(lockIsFree());
    }
}

// Once a writer waits, new readers wait behind it and every try fails.
TEST(KvProjectDataLockTest, WaitingWriterHasPreference)
{
    KvLockHolder reader(LockFlags::AccessRead);
    ASSERT_TRUE(reader.locked());

    std::mutex order_mutex;
    std::vector<std::string> order;
    // Called from two threads, so the list needs its own mutex.
    auto note = [&](std::string what) {
        std::lock_guard lock(order_mutex);
        order.push_back(std::move(what));
    };

    KvGate writer_may_release;
    KvBoundedThread writer([&] {
        KvProjectDataLock lock(LockFlags::AccessWrite, userLocation());
        note("writer");
        EXPECT_TRUE(writer_may_release.waitOpen());
    });
    // Waits until the request is registered. The reader still holds the lock, so the state checked
    // next is still Read.
    ASSERT_TRUE(KV::Test::waitUntil([] { return Impl::getWriteRequestCount() == 1; }));
    EXPECT_EQ(KvProjectDataLock::getCurrentAccessType(), AccessType::Read);

    KvBoundedThread tries([] {
        KvProjectDataLock lock(LockFlags::NoLockInConstructor, userLocation());
        // A second reader could normally join the first; the pending write request is what makes
        // this fail.
        EXPECT_FALSE(lock.tryLock(AccessType::Read));
        EXPECT_FALSE(lock.tryLock(AccessType::Write));
        EXPECT_FALSE(lock.isLocked());
    });
    tries.join();

    // It need not be waiting yet when the reader releases: the pending request holds it back
    // first, and the writer's lock after that. The order is therefore the same however the threads
    // are scheduled.
    KvBoundedThread late_reader([&] {
        KvProjectDataLock lock(LockFlags::AccessRead, userLocation());
        note("late reader");
    });
    reader.release();
    // Makes sure the writer has the lock before it is told to let go.
    ASSERT_TRUE(KV::Test::waitUntil([] { return KvProjectDataLock::getCurrentAccessType() == AccessType::Write; }));
    writer_may_release.open();
    writer.join();
    late_reader.join();

    EXPECT_EQ(order, (std::vector<std::string>{"writer", "late reader"}));
    EXPECT_TRUE(lockIsFree());
}

// The groove run's lock: taken on one thread, released on another, with no
// report and no thread left marked as holding it.
TEST(KvProjectDataLockTest, WriteLockReleasedOnAnotherThread)
{
    KvFailedCheckRecorder recorder;
    // NoThreadIdAccounting leaves the taking thread unmarked, which is what allows a release
    // elsewhere without a report. The test after this one shows the same hand-over with
    // accounting.
    const auto flags = LockFlags::NoLockInConstructor | LockFlags::NoUnlockInDestructor |
                       LockFlags::NoThreadIdAccounting;
    auto lock = std::make_unique<KvProjectDataLock>(flags, userLocation());

    KvGate taken, taker_may_continue;
    KvBoundedThread taker([&] {
        lock->lock(AccessType::Write);
        // Before the hand-over: once the gate opens the other thread may
        // release the lock at any moment.
        EXPECT_TRUE(lock->isLocked());
        // The state of the process is Write, but this thread is not marked as the holder.
        EXPECT_EQ(KvProjectDataLock::getThreadAccessType(), AccessType::Unknown);
        taken.open();
        taker_may_continue.waitOpen();
        // Released elsewhere meanwhile: this thread may lock again.
        KvProjectDataLock again(LockFlags::AccessRead, userLocation());
        EXPECT_TRUE(again.isLocked());
    });
    // The lock is handed over once lock() has returned, as the groove run does.
    ASSERT_TRUE(taken.waitOpen());
    EXPECT_EQ(KvProjectDataLock::getCurrentAccessType(), AccessType::Write);

    // While an unaccounted write lock is held, a thread without a lock of its own passes the
    // check. With an accounted lock on another thread it would be refused, as tested above.
    KvBoundedThread job([] {
        // Work of the run on another thread may use the data meanwhile.
        EXPECT_TRUE(KvProjectDataLock::isAccessAllowed(AccessType::Write));
    });
    job.join();

    KvBoundedThread releaser([&] {
        lock->unlock(AccessType::Write);
        EXPECT_EQ(KvProjectDataLock::getThreadAccessType(), AccessType::Unknown);
    });
    releaser.join();
    EXPECT_TRUE(lockIsFree());
    // The permission for other threads ends with the release.
    EXPECT_FALSE(KvProjectDataLock::isAccessAllowed(AccessType::Read));
    // Opened after the release, because a further lock on the taking thread would be refused while
    // the first is still held.
    taker_may_continue.open();
    taker.join();
    // Destroyed before the recorder is read, so that a report from the destructor would be seen as
    // well.
    lock.reset();
    EXPECT_TRUE(recorder.expressions().empty());
    EXPECT_TRUE(lockIsFree());
}

// A lock with thread accounting released on another thread is misuse: it is
// reported, but the lock is released and the taking thread may lock again.
TEST(KvProjectDataLockTest, AccountedLockReleasedOnAnotherThreadIsReportedAndReleased)
{
    const KvExpectedFailedChecks reported("m_thread_id == std::this_thread::get_id()");
    auto lock = std::make_unique<KvProjectDataLock>(LockFlags::NoLockInConstructor, userLocation());
    KvGate taken, taker_may_continue;
    KvBoundedThread taker([&] {
        EXPECT_TRUE(lock->tryLock(AccessType::Read));
        taken.open();
        taker_may_continue.waitOpen();
        // Asks for writing to prove two things at once: the read lock is really gone, and this
        // thread is no longer marked as holding it.
        KvProjectDataLock again(LockFlags::AccessWrite, userLocation());
        EXPECT_TRUE(again.isLocked());
    });
    ASSERT_TRUE(taken.waitOpen());
    KvBoundedThread releaser([&] { lock->unlock(AccessType::Read); });
    releaser.join();
    taker_may_continue.open();
    taker.join();
    EXPECT_EQ(reported.count(), 1);
    EXPECT_TRUE(lockIsFree());
}

// The test program's main thread is the message thread: it never waits.
TEST(KvProjectDataLockTest, MessageThreadNeverWaits)
{
    // The rest of the test depends on this; on any other thread the requests below would wait for
    // the writer.
    ASSERT_TRUE(Impl::isMessageThread());
    {
        KvLockHolder writer(LockFlags::AccessWrite);
        // Separate expectations for the two messages, so each request can be matched to its own
        // report.
        const KvExpectedFailedChecks write_reported("Message thread must not be locked more than once");
        const KvExpectedFailedChecks read_reported(message_thread_read);
        {
            // The constructor returns unlocked instead of waiting for the holder, so callers on
            // this thread must look at isLocked().
            KvProjectDataLock write(LockFlags::AccessWrite, userLocation());
            EXPECT_FALSE(write.isLocked());
            EXPECT_EQ(write_reported.count(), 1);
            EXPECT_EQ(read_reported.count(), 0);
            KvProjectDataLock read(LockFlags::AccessRead, userLocation());
            EXPECT_FALSE(read.isLocked());
            EXPECT_FALSE(KvProjectDataLock::isAccessAllowed(AccessType::Read));
        }
        EXPECT_EQ(write_reported.count(), 1);
        EXPECT_EQ(read_reported.count(), 1);
    }
    {
        // Nobody holds the lock now. The blocking read request is still reported on this thread,
        // but it is carried out.
        const KvExpectedFailedChecks reported(message_thread_read);
        {
            KvProjectDataLock read(LockFlags::AccessRead, userLocation());
            EXPECT_TRUE(read.isLocked());
            KvProjectDataLock write(LockFlags::NoLockInConstructor, userLocation());
            // Refused because this thread already holds its read lock, and without adding to the
            // count.
            EXPECT_FALSE(write.tryLock(AccessType::Write));
        }
        EXPECT_EQ(reported.count(), 1);
    }
    {
        // A write request on a free lock is a try that succeeds, without a report.
        KvFailedCheckRecorder recorder;
        {
            KvProjectDataLock write(LockFlags::AccessWrite, userLocation());
            EXPECT_TRUE(write.isLocked());
            EXPECT_TRUE(KvProjectDataLock::isAccessAllowed(AccessType::Write));
        }
        EXPECT_TRUE(recorder.expressions().empty());
    }
    EXPECT_TRUE(lockIsFree());
}

TEST(KvProjectDataLockTest, BookkeepingCountsReadersAndWriters)
{
    {
        KvLockHolder first(LockFlags::AccessRead);
        KvLockHolder second(LockFlags::AccessRead);
        EXPECT_EQ(Impl::getReadCounter(), 2);
        EXPECT_EQ(KvProjectDataLock::getCurrentAccessType(), AccessType::Read);
        first.release();
        // The state stays Read until the last reader leaves; one of two releasing lowers the
        // counter from 2 to 1.
        EXPECT_EQ(Impl::getReadCounter(), 1);
        EXPECT_EQ(KvProjectDataLock::getCurrentAccessType(), AccessType::Read);
    }
    EXPECT_EQ(Impl::getReadCounter(), 0);
    EXPECT_EQ(KvProjectDataLock::getCurrentAccessType(), AccessType::Unknown);
    KvLockHolder writer(LockFlags::AccessWrite);
    EXPECT_EQ(KvProjectDataLock::getCurrentAccessType(), AccessType::Write);
    // Readers and writers are counted separately, so this lock appears here and not in the read
    // counter.
    EXPECT_EQ(Impl::getWriteCounter(), 1);
}
