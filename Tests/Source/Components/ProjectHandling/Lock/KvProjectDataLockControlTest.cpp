/*
 * Verifies which source locations are exempt from project-data locking while a lock control
 * exists. A control registers a class through a location in one of its functions, and the static
 * isToLock() then answers for any location by its class part. Destroying the control ends the
 * exemption. The last test runs an exempted lock beside a real writer, with gates fixing the order
 * of the threads.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLockControl.h"
#include "KvLockTestSupport.h"
#include "Support/KvFailedChecks.h"

using namespace KV::ProjectHandling;
using KV::Test::KvExpectedFailedChecks;
using KV::Test::KvBoundedThread;
using KV::Test::KvGate;

namespace
{
// Only the function name varies between the cases; file and line stay fixed.
KvSourceLocationInfo at(const std::string& function)
{
    return KvSourceLocationInfo("KvLockUser.cpp", 20, function);
}
} // namespace

// Which locations lock while the audio controller is registered, and after.
TEST(KvProjectDataLockControlTest, ExemptsExactlyTheRegisteredClass)
{
    struct Case
    {
        const char* function;
        bool locks_while_registered;
    };
    const Case cases[] = {
        {"KV::Audio::KvAudioController::getNextAudioBlock", false},
        {"KV::Audio::KvAudioController::KvAudioController", false},
        {"KV::Data::KvSide::getTrackCount", true},
        // A free function of the namespace, or a class whose name only
        // contains the registered one, is not the registered class.
        {"KV::Audio::makeBuffer", true},
        {"KV::Audio::KvAudioControllerHelper::run", true},
        {"KV::makeProject", true},
    };

    // Held by pointer so that the test can end the registration midway.
    auto control = std::make_unique<KvProjectDataLockControl>();
    control->setOwnerTypeName("N2KV5Audio17KvAudioControllerE");
    control->addControlItem(at("KV::Audio::KvAudioController::KvAudioController"));
    for (const auto& c : cases)
        EXPECT_EQ(KvProjectDataLockControl::isToLock(at(c.function)), c.locks_while_registered) << c.function;

    // After this, the locations refused above must lock again too.
    control.reset();
    for (const auto& c : cases)
        EXPECT_TRUE(KvProjectDataLockControl::isToLock(at(c.function))) << c.function;
}

TEST(KvProjectDataLockControlTest, FunctionWithoutClassIsReportedAndLocks)
{
    const KvExpectedFailedChecks reported("parts.size() > 1");
    // "main" contains no "::", so splitting it gives a single part and the check fails. The answer
    // is still to lock.
    EXPECT_TRUE(KvProjectDataLockControl::isToLock(at("main")));
    EXPECT_EQ(reported.count(), 1);
}

// The exempted class's locks never wait, even while another thread writes,
// and are not counted in the lock state.
TEST(KvProjectDataLockControlTest, ExemptedLockNeverWaits)
{
    KvProjectDataLockControl control;
    control.addControlItem(at("KV::Audio::KvAudioController::KvAudioController"));

    KvGate holding, release;
    KvBoundedThread writer([&] {
        KvProjectDataLock lock(LockFlags::AccessWrite, at("KV::Data::KvSide::write"));
        holding.open();
        release.waitOpen();
    });
    // Without this wait the audio thread could run before the write lock is taken, and the test
    // would prove nothing.
    ASSERT_TRUE(holding.waitOpen());

    KvBoundedThread audio([&] {
        KvProjectDataLock lock(LockFlags::AccessRead, at("KV::Audio::KvAudioController::getNextAudioBlock"));
        EXPECT_TRUE(lock.isLocked());
        EXPECT_TRUE(lock.isDummyLock());
        // Write is the other thread's state; the exempted read lock neither changes it nor raises
        // the read counter.
        EXPECT_EQ(KvProjectDataLock::getCurrentAccessType(), AccessType::Write);
        EXPECT_EQ(KvProjectDataLockImplementation::getReadCounter(), 0);
        // The exemption also holds one level below, for a handle used directly: a write try
        // succeeds beside the writer.
        KvProjectDataLockImplementation handle(at("KV::Audio::KvAudioController::process"));
        EXPECT_TRUE(handle.try_lock());
        handle.unlock();
    });
    // Joined before the writer may release, so the exempted lock must have been granted while the
    // write lock was held.
    audio.join();
    release.open();
    writer.join();
    EXPECT_EQ(KvProjectDataLock::getCurrentAccessType(), AccessType::Unknown);
}
