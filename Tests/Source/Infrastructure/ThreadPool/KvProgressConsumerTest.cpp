/*
 * Checks how a progress consumer turns group calls made on other threads into three outputs: a
 * window driven on the message thread, status messages, and the self-test progress line. A test
 * runs start, progressUpdate or stop on a short-lived thread, then pumps the message loop until
 * the queued work shows up in the window's record or the status recorder. Queued window calls run
 * only while the loop is pumped, so the order of call, pump and check matters; the self-test line
 * can be read at once.
 */
#include "Infrastructure/Messaging/KvMessagePayloadUpdateStatusInfo.h"
#include "Infrastructure/ThreadPool/KvThreadPoolProgressConsumer.h"
#include "Source/Infrastructure/Messaging/KvMessagingTestEnvironment.h"
#include "Test/AutomatedTest/KvAutomatedTestStatusLineHandler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
using namespace std::chrono_literals;
using KV::ThreadPool::KvJobGroupId;
using KV::ThreadPool::KvProgressConsumer;
using KvMessageUpdateStatusInfo =
    KV::Messaging::KvMessage<KV::Messaging::KvMessageId::UpdateStatusInfo, KV::Messaging::KvMessagePayloadUpdateStatusInfo>;

// Supplies the two switches the tests vary. By default no self-test runs and progress windows are
// shown, so a test that touches neither gets a window. Both are atomic because the test writes
// them on its own thread while consumer calls run on another.
class KvFakeTestManager : public KV::Test::KvITestManager
{
public:
    bool isTestRunning() override { return test_running.load(); }
    bool isShowProgressBar() override { return show_progress_bar.load(); }
    void setTestRunning(bool running) override { test_running = running; }
    void setWatchdogEnabled(bool) override {}
    void setShowProgressBar(bool show) override { show_progress_bar = show; }
    bool isShowUserInteraction() override { return false; }
    void setShowUserInteraction(bool) override {}
    KV::Test::Mockups::KvUserInteractionMock* getUserInteractionMock() override { return nullptr; }
    KV::UI::KvIUserInteraction::Ptr getUserInteractionMockPtr() override { return nullptr; }
    bool isErrorHandlingTestRunning() override { return false; }
    void setErrorHandlingTestRunning(bool) override {}

    std::atomic<bool> test_running{false};
    std::atomic<bool> show_progress_bar{true};
};

// Records what the consumer does with its window (message thread only).
class KvRecordingProgressWindow : public KV::ThreadPool::KvIProgressWindow
{
public:
    // Kept apart from the window and shared with the fixture, so it can still be read after the
    // consumer has destroyed the window. Progress starts at -1.0 to tell "never set" from a real
    // 0.
    struct Record
    {
        bool open = false;
        juce::String text;
        double progress = -1.0;
        std::function<void()> cancel;
        bool cancel_visible = false;
        std::vector<std::string> calls;
    };

    explicit KvRecordingProgressWindow(std::shared_ptr<Record> record) : m_record(std::move(record)) {}
    // Leaves a trace in the call list, which lets a test prove both that the window is gone and
    // that nothing was called on it afterwards.
    ~KvRecordingProgressWindow() override { m_record->calls.push_back("destroyed"); }

    void showProgressWindow() override
    {
        m_record->open = true;
        m_record->calls.push_back("show");
    }
    void closeProgressWindow() override
    {
        m_record->open = false;
        m_record->calls.push_back("close");
    }
    void setText(const juce::String& text) override
    {
        m_record->text = text;
        m_record->calls.push_back("text " + text.toStdString());
    }
    void setProgress(double value) override
    {
        m_record->progress = value;
        // std::to_string prints six decimals, so 0 is logged as "progress 0.000000".
        m_record->calls.push_back("progress " + std::to_string(value));
    }
    // The two cancel setters store their value without logging a call, so exact comparisons of the
    // call list cover only text, progress, show, close and destruction.
    void setCancelCallback(const std::function<void()>& callback) override { m_record->cancel = callback; }
    void setCancelButtonVisible(bool visible) override { m_record->cancel_visible = visible; }

private:
    std::shared_ptr<Record> m_record;
};

class KvStatusInfoRecorder : public KV::Messaging::KvMessageListener<KvStatusInfoRecorder>
{
public:
    KvStatusInfoRecorder() { KV::Messaging::KvMessageHandler::registerMessageCallback(this, &KvStatusInfoRecorder::on); }
    // Listening has to end here, while the mutex and vectors still exist; the base class
    // destructor runs only after they are gone.
    ~KvStatusInfoRecorder() override { stopListening(); }
    void on(const KvMessageUpdateStatusInfo& message)
    {
        std::lock_guard lock(mutex);
        values.push_back(message.getPayload().getValue());
        texts.push_back(message.getPayload().getStatusText());
    }
    std::size_t size()
    {
        std::lock_guard lock(mutex);
        return values.size();
    }
    std::mutex mutex;
    std::vector<double> values;
    std::vector<std::string> texts;
};

struct KvProgressConsumerTest : ::testing::Test
{
    // Registers the address of a member, so the destructor body takes it out again before that
    // member is destroyed.
    KvProgressConsumerTest() { InterfaceManager().setInterface<KV::Test::KvITestManager>(&test_manager); }
    ~KvProgressConsumerTest() override { InterfaceManager().removeInterface<KV::Test::KvITestManager>(); }

    std::shared_ptr<KvProgressConsumer> makeConsumer()
    {
        return std::make_shared<KvProgressConsumer>(std::make_unique<KvRecordingProgressWindow>(window));
    }

    // The group calls the consumer on pool threads.
    template <class F>
    void onPoolThread(F call)
    {
        // Joining at once keeps the calls in order and the captured references valid. It also
        // blocks the test's thread, so window calls queued meanwhile pile up until the next pump,
        // and a consumer call that waited for the message thread would hang here.
        std::thread thread(std::move(call));
        thread.join();
    }

    // Members are built in this order and destroyed in reverse: messaging is in place before the
    // status recorder registers and is still there when it stops listening.
    KV::Test::KvMessagingTestEnvironment messaging;
    KvFakeTestManager test_manager;
    KvStatusInfoRecorder status;
    std::shared_ptr<KvRecordingProgressWindow::Record> window = std::make_shared<KvRecordingProgressWindow::Record>();
};

TEST_F(KvProgressConsumerTest, WindowFollowsTheGroupAndStatusLineGetsEveryUpdate)
{
    auto consumer = makeConsumer();

    onPoolThread([&] { consumer->start(KvJobGroupId::GrooveProcessing); });
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return window->open; }, 30s));
    // Text and progress are reset before the window is shown, so it never opens with values from
    // an earlier group.
    EXPECT_EQ(window->calls, (std::vector<std::string>{"text ", "progress 0.000000", "show"}));

    onPoolThread([&] { consumer->progressUpdate(40, "Layout"); });
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return status.size() == 1 && window->text == "Layout"; }, 30s));
    // The window takes a fraction and the status line a percentage: an update of 40 arrives as 0.4
    // here and as 40.0 there. The job text goes to the window only; the status text stays empty.
    EXPECT_DOUBLE_EQ(window->progress, 0.4);
    EXPECT_EQ(status.values.front(), 40.0);
    EXPECT_EQ(status.texts.front(), "");

    onPoolThread([&] { consumer->progressUpdate(100, "Preview"); });
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return window->progress >= 1.0; }, 30s));
    // Reaching 100 does not close the window; only stop does.
    EXPECT_TRUE(window->open);

    // A second group while the window is open does not open it again.
    onPoolThread([&] { consumer->start(KvJobGroupId::SaveProjectBundle); });
    onPoolThread([&] { consumer->stop(); });
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return !window->open; }, 30s));
    EXPECT_EQ(std::count(window->calls.begin(), window->calls.end(), "show"), 1);

    // Closed: later updates reach only the status line.
    onPoolThread([&] { consumer->progressUpdate(50, "Save"); });
    // The updates 40, 100 and 50 account for the three messages; start and stop add none. The text
    // still being "Preview" also shows that the second start did not reset the open window.
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return status.size() == 3; }, 30s));
    EXPECT_EQ(window->text, "Preview");
}

TEST_F(KvProgressConsumerTest, WithoutProgressWindowsOnlyStatusAndSelfTestLinesMove)
{
    test_manager.show_progress_bar = false;
    test_manager.test_running = true;
    auto consumer = makeConsumer();

    onPoolThread([&] { consumer->start(KvJobGroupId::LoadProject); });
    // Read without pumping: the self-test line is already updated when the consumer call returns.
    // It goes to 0 on start, holds the plain percentage during updates and falls back to -1 on
    // stop.
    EXPECT_EQ(KV::Test::KvAutomatedTestStatusLineHandler::getProgress(), 0.0);
    onPoolThread([&] { consumer->progressUpdate(30, "Unzip"); });
    EXPECT_EQ(KV::Test::KvAutomatedTestStatusLineHandler::getProgress(), 30.0);
    onPoolThread([&] { consumer->stop(); });
    EXPECT_EQ(KV::Test::KvAutomatedTestStatusLineHandler::getProgress(), -1.0);

    // The status message is posted after the window task would have been queued.
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return status.size() == 1; }, 30s));
    EXPECT_TRUE(window->calls.empty());
}

TEST_F(KvProgressConsumerTest, CancelSettingsMessageInstallsFunctionAndButtonVisibility)
{
    auto consumer = makeConsumer();
    int cancels = 0;
    KV::Messaging::KvMessageHandler::postMessageAsync(
        KV::Messaging::KvMessagePayloadProgressWindowSettings::createMessage([&cancels] { ++cancels; }, true));
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return window->cancel_visible; }, 30s));
    // The wait watches only the button, so the function has to be installed by the time the button
    // becomes visible.
    ASSERT_TRUE(window->cancel);
    window->cancel();
    EXPECT_EQ(cancels, 1);

    // An empty function replaces the earlier one, which refers to a local variable of this test.
    KV::Messaging::KvMessageHandler::postMessageAsync(
        KV::Messaging::KvMessagePayloadProgressWindowSettings::createMessage({}, false));
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return !window->cancel_visible; }, 30s));
    EXPECT_FALSE(window->cancel);
}

// Window calls still queued when the owner lets the consumer go (the
// application shutting down) neither keep the window alive nor touch it.
TEST_F(KvProgressConsumerTest, QueuedWindowCallsAfterTheOwnerLetGoTouchNothing)
{
    auto consumer = makeConsumer();
    std::weak_ptr<KvProgressConsumer> watch = consumer;
    // No pump between these calls, so start, update and stop are all still queued when the owner
    // lets go.
    onPoolThread([&] {
        consumer->start(KvJobGroupId::LoadProject);
        consumer->progressUpdate(60, "Load");
        consumer->stop();
    });
    consumer.reset();
    // Expires only if the queued calls hold no shared ownership of the consumer.
    EXPECT_TRUE(watch.expired()) << "the queue holds the consumer";
    EXPECT_EQ(window->calls, (std::vector<std::string>{"destroyed"}));

    // The status message is posted after the window calls were queued.
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return status.size() == 1; }, 30s));
    EXPECT_EQ(window->calls, (std::vector<std::string>{"destroyed"})) << "a queued call ran on a destroyed window";
}
} // namespace
