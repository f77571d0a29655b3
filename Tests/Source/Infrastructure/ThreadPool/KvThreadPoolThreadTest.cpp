/*
 * Drives the pool's message thread through posted messages, then checks the component that
 * registers the pool. The two thread tests share a pattern: post a message whose handling fails,
 * add a job, start it with a second message carrying the same id, and wait for an atomic flag set
 * by the job. Because messages are handled in order, a set flag also shows that the failing
 * message is over. The component test reads the shared registry before and after create and
 * destroy.
 */
#include "Infrastructure/ThreadPool/KvComponent_ThreadPool.h"
#include "Infrastructure/ThreadPool/KvThreadPoolMessagePosting.h"
#include "Source/Infrastructure/ErrorHandler/KvErrorMessagesRecorder.h"
#include "Source/Infrastructure/ThreadPool/KvThreadPoolTestEnvironment.h"

#include <gtest/gtest.h>

#include "Support/KvFailedChecks.h"
#include "Support/KvTestSupport.h"

#include <atomic>
#include <stdexcept>
#include <thread>

namespace
{
using namespace KV::ThreadPool;
using namespace std::chrono_literals;


TEST(KvThreadPoolThread, UnknownMessageIsReportedAndTheNextOneStillHandled)
{
    KV::Test::KvThreadPoolTestEnvironment env;
    // Lives outside the block below, so the count can still be read once the expected failure's
    // scope has closed.
    KV::Test::KvFailedCheckRecorder checks;
    std::atomic<bool> ran{false};
    {
        // Fails on the pool's thread, before the job below runs.
        const KV::Test::KvExpectedFailedChecks expected("Unknownm thread pool message.");
        postThreadPoolMessage(std::make_shared<KvMessage<KvMessageId::AllJobsFinished, KvMessageEmptyPayload>>(
            KvMessageEmptyPayload{}));
        // Add and start are separate messages; this id is what ties them together, so it exists
        // before both.
        const KvJobId id;
        postThreadPoolMessage(KvTPMessageAddJobNoParam::create(
            {"After", id, KvJobGroupId::StandAlone, [&](KvJobControlObject&) { ran = true; }}));
        postStartThreadPoolJob(id);

        // Waiting inside the block keeps the failure expected until the pool's thread has got past
        // the bad message.
        ASSERT_TRUE(KV::Test::waitUntil([&] { return ran.load(); }));
    }
    EXPECT_EQ(checks.count("Unknownm thread pool message."), 1);
    // The flag is set inside the job, which may still be ending here; the job refers to locals of
    // this test.
    ASSERT_TRUE(env.waitForGroupEnd(KvJobGroupId::StandAlone));
}

TEST(KvThreadPoolThread, HandlerExceptionDoesNotStopTheThread)
{
    KV::Test::KvThreadPoolTestEnvironment env;
    KV::Test::KvErrorMessagesRecorder errors;
    // An add message without a job name fails the name check; under a throwing
    // check mode the handler ends by an exception.
    KV::Util::KvTemporaryAssertionModeChanger throwing(KV::Util::KvAssertionControl::AssertionMode::ThrowException);
    const KvJobId bad;
    std::atomic<bool> ran{false};
    {
        // Fails on the pool's thread, before the good job runs.
        const KV::Test::KvExpectedFailedChecks expected("payload.getName().length() > 0");
        postThreadPoolMessage(
            KvTPMessageAddJobNoParam::create({"", bad, KvJobGroupId::ClearGroove, [](KvJobControlObject&) {}}));
        const KvJobId good;
        postThreadPoolMessage(KvTPMessageAddJobNoParam::create(
            {"Good", good, KvJobGroupId::StandAlone, [&](KvJobControlObject&) { ran = true; }}));
        postStartThreadPoolJob(good);
        EXPECT_TRUE(KV::Test::waitUntil([&] { return ran.load(); }));
    }
    // The good job ran, and the message thread itself must also still be alive after the
    // exception.
    EXPECT_FALSE(env.thread().hasThreadFinished());
    // Asks for the job whose add message failed; nothing waits for an outcome.
    postStartThreadPoolJob(bad);
}

TEST(KvComponentThreadPool, CreatePublishesBothAndDestroyWithdrawsThem)
{
    // The pool's job reports have no receiver here.
    KV::Test::KvMessagingTestEnvironment messaging(KV::Test::KvMessagingTestEnvironment::Receivers::Optional);
    KV::Test::KvFakeShutdownSynchronizerRegistration synchronizer;
    KV::Lifecycle::KvComponent_ThreadPool component;
    component.create();

    // A separate InterfaceManager object sees what the component registered, so registrations are
    // shared between instances.
    InterfaceManager registry;
    ASSERT_TRUE(registry.hasInterface<KvIThreadPool>());
    ASSERT_TRUE(registry.hasInterface<KvIThreadPoolMessageThread>());
    std::atomic<bool> ran{false};
    registry.getInterface<KvIThreadPool>()->launchJob("Component", [&] { ran = true; }, KvJobGroupId::StandAlone, {});
    EXPECT_TRUE(KV::Test::waitUntil([&] { return ran.load(); }));
    // The job sets its flag before the pool has dropped its group, so this second wait lets the
    // job end before destroy.
    EXPECT_TRUE(KV::Test::waitUntil([&] { return !registry.getInterface<KvIThreadPool>()->hasJobGroup(KvJobGroupId::StandAlone); }));

    component.destroy();
    EXPECT_FALSE(registry.hasInterface<KvIThreadPool>());
    EXPECT_FALSE(registry.hasInterface<KvIThreadPoolMessageThread>());
    EXPECT_TRUE(synchronizer.get().hasReported(KV::Lifecycle::KvIShutdownSynchronizer::EntitiesToWaitForQuit::ThreadPoolThread));
}
} // namespace
