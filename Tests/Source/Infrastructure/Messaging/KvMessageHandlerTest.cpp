/*
 * Exercises sending and receiving through the static message handler: which thread a delivery runs
 * on, which send id it carries, when a message counts as pending, and what happens when receivers
 * come and go during a delivery. Receivers write each call to a shared log or counter, which the
 * tests compare with the ids returned by the post calls. Asynchronous messages move only while the
 * test thread pumps the message loop, so a test can look at the state before and after delivery.
 * Threads are held in step with promises and bounded waits.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "Support/KvBoundedThread.h"
#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageEmptyPayload.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/Messaging/KvMessageListener.h"
#include "Support/KvFailedChecks.h"
#include "Support/KvLogCapture.h"
#include "Source/Infrastructure/Messaging/KvMessagingTestEnvironment.h"

namespace
{
using namespace KV::Messaging;
using namespace std::chrono_literals;
using KV::Test::pumpMessageLoopUntil;

using MessageA = KvMessage<KvMessageId::UnitTestId1, KvMessageEmptyPayload>;
using MessageB = KvMessage<KvMessageId::UnitTestId2, KvMessageEmptyPayload>;
using MessageUnregistered = KvMessage<KvMessageId::UnitTestId6, KvMessageEmptyPayload>;

// Upper bound for waits on other threads. It is reached only when something hangs, so it costs a
// passing run nothing.
constexpr auto wait_limit = 60s;

// One callback call: the id the message carried, the thread it ran on and the number the test gave
// the receiver.
struct Delivery
{
    int send_id;
    std::thread::id thread;
    int receiver;
};

// Keeps every delivery of MessageA and MessageB in arrival order.
class DeliveryLog
{
public:
    // Called on whichever thread delivers, so the lock is needed as soon as two threads send at
    // once.
    void add(Delivery delivery)
    {
        std::lock_guard lock(m_mutex);
        m_deliveries.push_back(delivery);
    }
    // Returns a copy, so a test can index it without the lock while later deliveries go on being
    // added.
    std::vector<Delivery> get() const
    {
        std::lock_guard lock(m_mutex);
        return m_deliveries;
    }
    std::size_t size() const
    {
        std::lock_guard lock(m_mutex);
        return m_deliveries.size();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Delivery> m_deliveries;
};

// Registers two callbacks, one for each message type, so a single object holds two entries in the
// handler. The log is kept by reference and must outlive the receiver.
class RecordingReceiver : public KvMessageListener<RecordingReceiver>
{
public:
    RecordingReceiver(DeliveryLog& log, int number) : m_log(log), m_number(number)
    {
        KvMessageHandler::registerMessageCallback(this, &RecordingReceiver::onA);
        KvMessageHandler::registerMessageCallback(this, &RecordingReceiver::onB);
    }
    // Done in this class's own destructor, while the members the callbacks use still exist. Left
    // to a base class, it would come after they are gone.
    ~RecordingReceiver() override { stopListening(); }

    void onA(const MessageA& message) { m_log.add({message.getSendId(), std::this_thread::get_id(), m_number}); }
    void onB(MessageB& message) { m_log.add({message.getSendId(), std::this_thread::get_id(), m_number}); }

private:
    DeliveryLog& m_log;
    int m_number;
};

// The environment is declared first, so it is up before the log and goes after it. Receivers are
// locals of the test body and are gone before either.
class KvMessageHandlerTest : public ::testing::Test
{
protected:
    KV::Test::KvMessagingTestEnvironment m_environment;
    DeliveryLog m_log;
};

TEST_F(KvMessageHandlerTest, SyncDeliveryRunsOnTheSenderThreadWithTheNextSendId)
{
    RecordingReceiver receiver(m_log, 1);
    // Asking for the next id uses one up: if this returns 10, the message sent below carries 11,
    // hence before + 1.
    const int before = KvMessageHandler::getNextSendId();

    int send_id = 0;
    std::thread::id worker_thread;
    {
        KV::Test::KvBoundedThread worker([&]() {
            MessageA message;
            send_id = KvMessageHandler::postMessageSync(&message);
            worker_thread = std::this_thread::get_id();
        });
        // The worker's results are plain variables, so they are read only after it is known to
        // have finished.
        ASSERT_TRUE(worker.waitFor(wait_limit));
    }

    EXPECT_EQ(send_id, before + 1);
    const auto deliveries = m_log.get();
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(deliveries[0].send_id, send_id);
    EXPECT_EQ(deliveries[0].thread, worker_thread);
    EXPECT_EQ(KvMessageHandler::getLastSendIdProcessed(), send_id);
    EXPECT_FALSE(KvMessageHandler::hasPendingMessages());
}

TEST_F(KvMessageHandlerTest, AsyncDeliveryRunsOnTheMessageThreadInPostingOrder)
{
    RecordingReceiver receiver(m_log, 1);
    int first = 0;
    int second = 0;
    {
        KV::Test::KvBoundedThread worker([&]() {
            first = KvMessageHandler::postMessageAsync(new MessageA());
            second = KvMessageHandler::postMessageAsync(new MessageB());
        });
        ASSERT_TRUE(worker.waitFor(wait_limit));
    }
    // The ids are consecutive because the worker is the only sender and posts one message after
    // the other.
    EXPECT_EQ(second, first + 1);
    EXPECT_TRUE(KvMessageHandler::hasPendingMessages());
    EXPECT_EQ(m_log.size(), 0u) << "nothing is delivered before the loop runs";

    // The test thread runs the loop here and so is the message thread, which is why the deliveries
    // carry its id and not the worker's.
    ASSERT_TRUE(pumpMessageLoopUntil([&]() { return m_log.size() == 2; }));
    const auto deliveries = m_log.get();
    EXPECT_EQ(deliveries[0].send_id, first);
    EXPECT_EQ(deliveries[1].send_id, second);
    EXPECT_EQ(deliveries[0].thread, std::this_thread::get_id());
    EXPECT_FALSE(KvMessageHandler::hasPendingMessages());
}

// Deliveries can finish out of send-id order (an async message still queued
// while a later one is delivered synchronously); nothing may stay pending.
TEST_F(KvMessageHandlerTest, OutOfOrderDeliveriesLeaveNothingPending)
{
    RecordingReceiver receiver(m_log, 1);
    // Takes the lower id but is delivered last. With ids 5 and 6, message 6 is delivered at once
    // while 5 waits for the loop.
    const int queued = KvMessageHandler::postMessageAsync(new MessageA());
    MessageB immediate;
    const int delivered_first = KvMessageHandler::postMessageSync(&immediate);
    EXPECT_GT(delivered_first, queued);
    EXPECT_TRUE(KvMessageHandler::hasPendingMessages());

    ASSERT_TRUE(pumpMessageLoopUntil([&]() { return m_log.size() == 2; }));
    // The last processed id names the latest delivery, not the highest id: in the example it goes
    // from 6 back to 5. Comparing it with the last id sent would therefore not tell whether
    // something is pending.
    EXPECT_EQ(KvMessageHandler::getLastSendIdProcessed(), queued);
    EXPECT_FALSE(KvMessageHandler::hasPendingMessages());
}

// Nothing pumps the loop in this test, so the one logged delivery can only have come from the post
// call itself, on the worker.
TEST_F(KvMessageHandlerTest, ShuttingDownDeliversAsyncSendsOnTheSenderBeforeReturning)
{
    RecordingReceiver receiver(m_log, 1);
    KV::Main::KvApplicationState::setShuttingDown(true);
    int send_id = 0;
    std::thread::id worker_thread;
    {
        KV::Test::KvBoundedThread worker([&]() {
            send_id = KvMessageHandler::postMessageAsync(new MessageA());
            worker_thread = std::this_thread::get_id();
        });
        ASSERT_TRUE(worker.waitFor(wait_limit));
    }
    // Put back before the size check, which leaves the test at once if it fails and would pass the
    // flag on to later tests.
    KV::Main::KvApplicationState::setShuttingDown(false);

    const auto deliveries = m_log.get();
    ASSERT_EQ(deliveries.size(), 1u) << "delivered before postMessageAsync returned";
    EXPECT_EQ(deliveries[0].send_id, send_id);
    EXPECT_EQ(deliveries[0].thread, worker_thread);
}

// Asking the loop to quit is permanent for the process, so this runs in a
// child process of its own.
TEST(KvMessageHandlerQuitTest, QuitPostedFallsBackToSyncDeliveryWithANewSendId)
{
    // The expected id is before + 2 because the refused post uses up an id of its own: with before
    // at 10, the attempt to queue takes 11 and the synchronous send takes 12, which is also what
    // the caller gets back. Expectations failing in the child would not reach the parent, so the
    // result travels as the exit code.
    EXPECT_EXIT(
        {
            KV::Test::KvMessagingTestEnvironment environment;
            DeliveryLog log;
            RecordingReceiver receiver(log, 1);
            juce::MessageManager::getInstance()->stopDispatchLoop();
            const int before = KvMessageHandler::getNextSendId();
            const int returned = KvMessageHandler::postMessageAsync(new MessageA());
            const auto deliveries = log.get();
            const bool ok = deliveries.size() == 1 && deliveries[0].send_id == before + 2 && returned == before + 2 &&
                            deliveries[0].thread == std::this_thread::get_id();
            // Ends without the program's teardown: the framework, set up
            // before the test, is never shut down in this child, and its
            // singletons would fail their checks as the statics go.
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The list for MessageA holds first, second and first again, since the repeated registration is
// appended and not merged. One send therefore logs receivers 1, 2, 1.
TEST_F(KvMessageHandlerTest, ReceiversAreCalledInRegistrationOrderAndUnregisterAllTheirEntries)
{
    auto first = std::make_unique<RecordingReceiver>(m_log, 1);
    RecordingReceiver second(m_log, 2);
    // A second registration of the same member is called twice.
    KvMessageHandler::registerMessageCallback(first.get(), &RecordingReceiver::onA);

    MessageA message;
    KvMessageHandler::postMessageSync(&message);
    auto deliveries = m_log.get();
    ASSERT_EQ(deliveries.size(), 3u);
    EXPECT_EQ(deliveries[0].receiver, 1);
    EXPECT_EQ(deliveries[1].receiver, 2);
    EXPECT_EQ(deliveries[2].receiver, 1);

    // Unregistering goes by object and not by callback, so one call clears its entries for both
    // message types. The second call finds none and returns 0.
    EXPECT_EQ(KvMessageHandler::unregisterReceiver(first.get()), 3u) << "two for A, one for B";
    EXPECT_EQ(KvMessageHandler::unregisterReceiver(first.get()), 0u);

    KV::Test::KvFailedCheckRecorder checks;
    {
        const KV::Test::KvExpectedFailedChecks expected("unregisterReceiver(object) > 0");
        first.reset(); // its listener base finds nothing left and fails the check
    }
    EXPECT_EQ(checks.count("unregisterReceiver(object) > 0"), 1);

    // With the three entries of the first receiver gone, this send adds one delivery to the three
    // already logged, and it belongs to receiver 2.
    MessageA again;
    KvMessageHandler::postMessageSync(&again);
    deliveries = m_log.get();
    ASSERT_EQ(deliveries.size(), 4u);
    EXPECT_EQ(deliveries[3].receiver, 2);
}

// One row of the table below: what is sent, what was registered before it, the flags set on the
// handler and how many failed checks that should give.
struct ReceiverCheckCase
{
    const char* name;
    bool send_unregistered_id;
    bool register_then_unregister;
    int handler_flags;
    int expected_failed_checks;
};

// Names the case in test output.
void PrintTo(const ReceiverCheckCase& value, std::ostream* os)
{
    *os << value.name;
}

// Combines the shared fixture with the table, so each row gets a new environment and an empty log.
class KvMessageHandlerNoReceiverTest : public KvMessageHandlerTest,
                                       public ::testing::WithParamInterface<ReceiverCheckCase>
{
};

TEST_P(KvMessageHandlerNoReceiverTest, WarnsOnlyForIdsNobodyEverRegistered)
{
    const auto& param = GetParam();
    if (param.register_then_unregister)
    {
        // Registers in its constructor and unregisters at the closing brace, which leaves the id
        // known to the handler but with nobody listening.
        RecordingReceiver gone(m_log, 1);
    }
    KvMessageHandler::setFlags(param.handler_flags);
    KV::Test::KvFailedCheckRecorder checks;
    // Created only for rows that should fail the check, so an unexpected failure in the other rows
    // is not announced as expected.
    std::optional<KV::Test::KvExpectedFailedChecks> expected;
    if (param.expected_failed_checks > 0)
        expected.emplace("Callback not registered for message");
    if (param.send_unregistered_id)
    {
        MessageUnregistered message;
        KvMessageHandler::postMessageSync(&message);
    }
    else
    {
        MessageA message;
        KvMessageHandler::postMessageSync(&message);
    }
    // The flags belong to the handler and not to the fixture, so they are cleared before the next
    // test can see them.
    KvMessageHandler::setFlags(0);
    EXPECT_EQ(checks.count("Callback not registered for message"), param.expected_failed_checks);
    EXPECT_EQ(m_log.size(), 0u);
}

// With flags 0, an id that was never registered fails the check once, while an id whose receivers
// have all left does not. Flag value 1 silences the first case for the whole handler.
INSTANTIATE_TEST_SUITE_P(
    Cases, KvMessageHandlerNoReceiverTest,
    ::testing::Values(ReceiverCheckCase{"NeverRegistered", true, false, 0, 1},
                      ReceiverCheckCase{"ListEmptiedByUnregistering", false, true, 0, 0},
                      ReceiverCheckCase{"HandlerWideNoReceiverFlag", true, false, 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KvMessageHandlerTest, MessagesAllowedWithoutReceiverDoNotWarn)
{
    KV::Test::KvFailedCheckRecorder checks;
    // This id is let through by itself: no receiver is registered for it here and the test sets no
    // handler flag.
    KvMessage<KvMessageId::StateMachineEndOfNotificatons, KvMessageEmptyPayload> message;
    KvMessageHandler::postMessageSync(&message);
    EXPECT_EQ(checks.count("Callback not registered"), 0);
}

// The message loop has no handler of its own: a failed check that throws
// inside an asynchronous delivery must not end the process, and the loop
// delivers what comes next.
TEST_F(KvMessageHandlerTest, AsyncDeliveryThatThrowsLeavesTheLoopRunning)
{
    RecordingReceiver receiver(m_log, 1);
    KV::Test::KvLogCapture log;
    {
        // The mode must last until the loop has been pumped, because the check fails during
        // delivery and not in the post call.
        KV::Util::KvTemporaryAssertionModeChanger throwing(KV::Util::KvAssertionControl::AssertionMode::ThrowException);
        const KV::Test::KvExpectedFailedChecks expected("Callback not registered for message");
        // Posted first, so that MessageA can arrive only if the loop survived the exception.
        KvMessageHandler::postMessageAsync(new MessageUnregistered());
        KvMessageHandler::postMessageAsync(new MessageA());
        EXPECT_TRUE(pumpMessageLoopUntil([&]() { return m_log.size() == 1; }, wait_limit));
    }
    // The message whose delivery threw must have left the pending count as well, or this would
    // stay true.
    EXPECT_FALSE(KvMessageHandler::hasPendingMessages());
    EXPECT_TRUE(log.contains("Message has no registered receivers. Id: <UnitTestId6>"));
}

// Destroys itself, or another receiver, from inside its own callback.
class SelfDestroyingReceiver : public KvMessageListener<SelfDestroyingReceiver>
{
public:
    // The owner is a reference to the unique_ptr variable itself, which may still be empty now.
    // What it holds when the callback runs is what gets destroyed.
    SelfDestroyingReceiver(std::unique_ptr<SelfDestroyingReceiver>& owner, std::atomic<int>& calls)
        : m_owner(owner), m_calls(calls)
    {
        KvMessageHandler::registerMessageCallback(this, &SelfDestroyingReceiver::onA);
    }
    ~SelfDestroyingReceiver() override { stopListening(); }

    void onA(const MessageA&)
    {
        // Counted before the reset, which may destroy this very object. After the reset no member
        // may be touched.
        ++m_calls;
        m_owner.reset();
    }

private:
    std::unique_ptr<SelfDestroyingReceiver>& m_owner;
    std::atomic<int>& m_calls;
};

TEST_F(KvMessageHandlerTest, ReceiverDestroyedInsideItsOwnDeliveryIsNotCalledAgain)
{
    std::atomic<int> calls{0};
    std::unique_ptr<SelfDestroyingReceiver> first;
    std::unique_ptr<SelfDestroyingReceiver> second;
    first = std::make_unique<SelfDestroyingReceiver>(first, calls);
    // The second receiver's callback destroys the first one while the first
    // is still in this delivery's copied list.
    second = std::make_unique<SelfDestroyingReceiver>(first, calls);

    KvMessageHandler::postMessageAsync(new MessageA());
    // The count reaches 1 in the middle of the delivery, so the pending state is checked too, to
    // be sure the whole list has been worked through.
    ASSERT_TRUE(pumpMessageLoopUntil([&]() { return calls.load() >= 1 && !KvMessageHandler::hasPendingMessages(); }));
    EXPECT_EQ(calls.load(), 2) << "first ran and destroyed itself; second ran with nothing left to destroy";
    EXPECT_EQ(first, nullptr);

    // Destroyed during the delivery that had copied it: skipped, not called.
    calls = 0;
    // The surviving second receiver registered earlier, so it now comes first in the list and
    // destroys this new one before its turn. Had the new one been called as well, the count would
    // be 2.
    first = std::make_unique<SelfDestroyingReceiver>(second, calls);
    MessageA message;
    KvMessageHandler::postMessageSync(&message);
    EXPECT_EQ(calls.load(), 1) << "the first was destroyed by the second before its turn";
    EXPECT_EQ(first, nullptr);
}

// Registers a new receiver and sends synchronously from inside its callback.
class NestingReceiver : public KvMessageListener<NestingReceiver>
{
public:
    NestingReceiver(DeliveryLog& log, std::vector<std::unique_ptr<RecordingReceiver>>& created)
        : m_log(log), m_created(created)
    {
        KvMessageHandler::registerMessageCallback(this, &NestingReceiver::onA);
    }
    ~NestingReceiver() override { stopListening(); }

    void onA(const MessageA&)
    {
        // Added while MessageA is being delivered from a copied list, so the new receiver misses
        // this MessageA but does get the MessageB sent next.
        m_created.push_back(std::make_unique<RecordingReceiver>(m_log, 7));
        MessageB nested;
        KvMessageHandler::postMessageSync(&nested);
    }

private:
    DeliveryLog& m_log;
    std::vector<std::unique_ptr<RecordingReceiver>>& m_created;
};

TEST_F(KvMessageHandlerTest, NestedSyncSendWhileAnotherThreadRegistersDoesNotDeadlock)
{
    std::vector<std::unique_ptr<RecordingReceiver>> created;
    NestingReceiver nesting(m_log, created);
    // A log of its own keeps whatever the passing receivers get out of the deliveries counted at
    // the end.
    DeliveryLog churn_log;
    std::atomic<bool> stop{false};

    bool sender_finished = false;
    {
        // Registers and unregisters without pause, so that changes to the receiver lists keep
        // falling into the nested sends of the other thread.
        KV::Test::KvBoundedThread churn([&]() {
            while (!stop)
            {
                RecordingReceiver passing(churn_log, 9);
            }
        });
        KV::Test::KvBoundedThread sender([&]() {
            for (int i = 0; i < 200; ++i)
            {
                MessageA message;
                KvMessageHandler::postMessageSync(&message);
            }
        });
        // The result is stored and not asserted at once: the churn thread loops until stop is set,
        // so that has to happen before the test can be left.
        sender_finished = sender.waitFor(wait_limit);
        stop = true;
        ASSERT_TRUE(churn.waitFor(wait_limit));
    }
    ASSERT_TRUE(sender_finished) << "nested send deadlocked";

    EXPECT_EQ(created.size(), 200u);
    // Each nested MessageB reaches every receiver created so far.
    const auto deliveries = m_log.get();
    std::size_t from_created = 0;
    for (const auto& delivery : deliveries)
        from_created += delivery.receiver == 7 ? 1 : 0;
    // In round n the n - 1 receivers created earlier get MessageA, and all n get the nested
    // MessageB. Over 200 rounds that is 19900 + 20100 = 40000 deliveries.
    EXPECT_EQ(from_created, 200u * 201u / 2u + 199u * 200u / 2u);
}

// Blocks inside its callback until released.
class BlockingReceiver : public KvMessageListener<BlockingReceiver>
{
public:
    BlockingReceiver(std::promise<void>& entered, std::shared_future<void> release, std::atomic<bool>& finished,
                     bool& destroyed_after_callback)
        : m_entered(entered), m_release(std::move(release)), m_finished(finished),
          m_destroyed_after_callback(destroyed_after_callback)
    {
        KvMessageHandler::registerMessageCallback(this, &BlockingReceiver::onA);
    }
    ~BlockingReceiver() override
    {
        // Has to return only when no callback is running any more. The flag is read right after
        // it, so it records whether the callback had finished by then.
        stopListening();
        m_destroyed_after_callback = m_finished.load();
    }

    void onA(const MessageA&)
    {
        // A promise can be set only once, so this receiver can take a single MessageA; a second
        // would throw here.
        m_entered.set_value();
        // Bounded, so that the sender thread comes to an end even if the release never happens.
        m_release.wait_for(60s);
        m_finished = true;
    }

private:
    std::promise<void>& m_entered;
    std::shared_future<void> m_release;
    std::atomic<bool>& m_finished;
    bool& m_destroyed_after_callback;
};

// Destroying a receiver waits until its callback on another thread has
// really left, however long that takes; meanwhile the wait says what it waits
// for. Only then is the callback released here.
TEST_F(KvMessageHandlerTest, StopListeningWaitsForACallbackRunningOnAnotherThread)
{
    std::promise<void> entered;
    std::promise<void> release;
    std::atomic<bool> finished{false};
    bool destroyed_after_callback = false;
    auto receiver =
        std::make_unique<BlockingReceiver>(entered, release.get_future().share(), finished, destroyed_after_callback);
    KV::Test::KvLogCapture log;

    std::thread sender([]() {
        MessageA message;
        KvMessageHandler::postMessageSync(&message);
    });
    // The callback is known to be running from here on, so the destruction below is certain to
    // meet it.
    ASSERT_EQ(entered.get_future().wait_for(wait_limit), std::future_status::ready);

    std::atomic<bool> destroyed{false};
    std::thread destroyer([&]() {
        receiver.reset();
        destroyed = true;
    });
    // The destroyer either says it waits, or (wrongly) returns without waiting.
    EXPECT_TRUE(KV::Test::waitUntil(
        [&] { return destroyed.load() || log.contains("Receiver callbacks still running on another thread"); }, 30s));
    EXPECT_FALSE(destroyed.load()) << "destruction must wait for the callback";
    // Released only after the check above, so the destroyer could not have finished by way of a
    // callback that had already ended.
    release.set_value();
    destroyer.join();
    sender.join();
    // A plain bool is enough: the destroyer thread wrote it and has been joined.
    EXPECT_TRUE(destroyed_after_callback);
}
} // namespace
