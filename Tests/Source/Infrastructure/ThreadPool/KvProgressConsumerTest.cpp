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

class KvFakeTestManager : public KV::Test::KvITestManager
{
public:
    bool isTestRunning() override { return test_running.load(); }
    bool isShowProgressBar() override { return show_progress_bar.load(); }
    KV::UI::KvIUserInteraction::Ptr getUserInteractionMock() override { return nullptr; }

    std::atomic<bool> test_running{false};
    std::atomic<bool> show_progress_bar{true};
};

class KvStatusInfoRecorder : public KV::Messaging::KvMessageListener<KvStatusInfoRecorder>
{
public:
    KvStatusInfoRecorder() { KV::Messaging::KvMessageHandler::registerMessageCallback(this, &KvStatusInfoRecorder::on); }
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
    KvProgressConsumerTest() { InterfaceManager().setInterface<KV::Test::KvITestManager>(&test_manager); }
    ~KvProgressConsumerTest() override { InterfaceManager().removeInterface<KV::Test::KvITestManager>(); }

    // The group calls the consumer on pool threads.
    template <class F>
    void onPoolThread(F call)
    {
        std::thread thread(std::move(call));
        thread.join();
    }

    KV::Test::KvMessagingTestEnvironment messaging;
    KvFakeTestManager test_manager;
    KvStatusInfoRecorder status;
};

TEST_F(KvProgressConsumerTest, WindowFollowsTheGroupAndStatusLineGetsEveryUpdate)
{
    auto consumer = std::make_shared<KvProgressConsumer>();
    auto& bar = consumer->getProgressBar();

    onPoolThread([&] { consumer->start(KvJobGroupId::GrooveProcessing); });
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return bar.isWindowOpen(); }, 30s));
    EXPECT_EQ(bar.getProgress(), 0.0);

    onPoolThread([&] { consumer->progressUpdate(40, "Layout"); });
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return status.size() == 1 && bar.getText() == "Layout"; }, 30s));
    EXPECT_DOUBLE_EQ(bar.getProgress(), 0.4);
    EXPECT_EQ(status.values.front(), 40.0);
    EXPECT_EQ(status.texts.front(), "");

    onPoolThread([&] { consumer->progressUpdate(100, "Preview"); });
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return bar.getProgress() >= 1.0; }, 30s));
    EXPECT_FALSE(bar.isVisible());
    EXPECT_TRUE(bar.isWindowOpen());

    // A second group while the window is open changes nothing.
    onPoolThread([&] { consumer->start(KvJobGroupId::SaveProjectBundle); });
    onPoolThread([&] { consumer->stop(); });
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return !bar.isWindowOpen(); }, 30s));

    // Closed: later updates reach only the status line.
    onPoolThread([&] { consumer->progressUpdate(50, "Save"); });
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return status.size() == 3; }, 30s));
    EXPECT_EQ(bar.getText(), "Preview");
}

TEST_F(KvProgressConsumerTest, WithoutProgressWindowsOnlyStatusAndSelfTestLinesMove)
{
    test_manager.show_progress_bar = false;
    test_manager.test_running = true;
    auto consumer = std::make_shared<KvProgressConsumer>();

    onPoolThread([&] { consumer->start(KvJobGroupId::LoadProject); });
    EXPECT_EQ(KV::Test::KvAutomatedTestStatusLineHandler::getProgress(), 0.0);
    onPoolThread([&] { consumer->progressUpdate(30, "Unzip"); });
    EXPECT_EQ(KV::Test::KvAutomatedTestStatusLineHandler::getProgress(), 30.0);
    onPoolThread([&] { consumer->stop(); });
    EXPECT_EQ(KV::Test::KvAutomatedTestStatusLineHandler::getProgress(), -1.0);

    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return status.size() == 1; }, 30s));
    KV::Test::pumpMessageLoopFor(20ms);
    EXPECT_FALSE(consumer->getProgressBar().isWindowOpen());
}

TEST_F(KvProgressConsumerTest, CancelSettingsMessageInstallsFunctionAndButtonVisibility)
{
    auto consumer = std::make_shared<KvProgressConsumer>();
    int cancels = 0;
    KV::Messaging::KvMessageHandler::postMessageAsync(
        KV::Messaging::KvMessagePayloadProgressWindowSettings::createMessage([&cancels] { ++cancels; }, false));
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return !consumer->getProgressBar().isCancelButtonVisible(); }, 30s));
    consumer->getProgressBar().clickCancel();
    EXPECT_EQ(cancels, 1);

    KV::Messaging::KvMessageHandler::postMessageAsync(
        KV::Messaging::KvMessagePayloadProgressWindowSettings::createMessage({}, true));
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return consumer->getProgressBar().isCancelButtonVisible(); }, 30s));
    consumer->getProgressBar().clickCancel();
    EXPECT_EQ(cancels, 1);
}
} // namespace
