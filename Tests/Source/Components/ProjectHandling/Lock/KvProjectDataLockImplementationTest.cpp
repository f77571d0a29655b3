/*
 * Tests the lock handle directly, without the lock object built on it. The handle remembers that
 * it was locked by a successful try, and that mark outlives the unlock. Requests run on worker
 * threads, and gates make sure a reader really holds the lock before a writer tries.
 */
#include <gtest/gtest.h>

#include "Components/ProjectHandling/Lock/KvProjectDataLockImplementation.h"
#include "KvLockTestSupport.h"
#include "Support/KvFailedChecks.h"

using namespace KV::ProjectHandling;
using KV::Test::KvExpectedFailedChecks;
using KV::Test::KvBoundedThread;
using KV::Test::KvGate;

namespace
{
KvSourceLocationInfo location()
{
    return KvSourceLocationInfo("KvLockUser.cpp", 30, "KV::Data::KvTrack::readMasterFile");
}
} // namespace

TEST(KvProjectDataLockImplementationTest, TryMarkStaysAfterUnlock)
{
    // Three requests are made on one handle, and just the third comes after the try mark is set,
    // hence the single report counted at the end.
    const KvExpectedFailedChecks reported("!isTry()");
    KvBoundedThread worker([] {
        KvProjectDataLockImplementation handle(location());
        EXPECT_FALSE(handle.isTry());
        handle.lock();
        EXPECT_FALSE(handle.isTry());
        handle.unlock();

        ASSERT_TRUE(handle.try_lock_shared());
        EXPECT_TRUE(handle.isTry());
        handle.unlock_shared();
        EXPECT_TRUE(handle.isTry());
        // Once locked by trying, every later request is reported and still carried out.
        EXPECT_TRUE(handle.try_lock());
        EXPECT_TRUE(handle.isInstanceLocked());
        handle.unlock();
    });
    worker.join();
    EXPECT_EQ(reported.count(), 1);
}

TEST(KvProjectDataLockImplementationTest, WriteTryFailsWhileReaderHolds)
{
    KvGate holding, release;
    KvBoundedThread reader([&] {
        KvProjectDataLockImplementation handle(location());
        handle.lock_shared();
        holding.open();
        release.waitOpen();
        handle.unlock_shared();
    });
    ASSERT_TRUE(holding.waitOpen());
    KvBoundedThread writer([] {
        KvProjectDataLockImplementation handle(location());
        EXPECT_FALSE(handle.try_lock());
        // A failed try leaves the mark unset; only success sets it, as the later thread shows.
        EXPECT_FALSE(handle.isTry());
        EXPECT_FALSE(handle.isInstanceLocked());
    });
    // The writer must finish before the gate opens, or it might find the lock already free.
    writer.join();
    release.open();
    reader.join();
    // The same request succeeds now that the reader has gone, so the earlier failure came from the
    // reader.
    KvBoundedThread later([] {
        KvProjectDataLockImplementation handle(location());
        EXPECT_TRUE(handle.try_lock());
        EXPECT_TRUE(handle.isTry());
        handle.unlock();
    });
}
