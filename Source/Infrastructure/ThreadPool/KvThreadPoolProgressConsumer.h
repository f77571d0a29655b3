#pragma once

#include "Infrastructure/Messaging/KvMessageListener.h"
#include "Infrastructure/Messaging/KvMessagePayloadProgressWindowSettings.h"
#include "Infrastructure/ThreadPool/KvIProgressConsumer.h"
#include "Test/AutomatedTest/KvITestManager.h"
#include "UserInterface/Windows/ProgressWindow/KvProgressBar.h"

#include <atomic>
#include <memory>

namespace KV::ThreadPool
{
// Shows a job group's progress in the progress window, the status line and,
// during a self-test, the self-test status line. Called on pool threads; the
// window is touched only on the message thread.
class KvProgressConsumer : public KvIProgressConsumer,
                           public KV::Messaging::KvMessageListener<KvProgressConsumer>,
                           public std::enable_shared_from_this<KvProgressConsumer>
{
public:
    using KvMessageProgressBarSetCancelFunctor = KV::Messaging::KvMessagePayloadProgressWindowSettings::Message;

    KvProgressConsumer();
    ~KvProgressConsumer() override;

    void start(KvJobGroupId group_id) override;
    void progressUpdate(double progress, juce::String text) override;
    void stop() override;

    void onProgressBarSetCancelFunctor(KvMessageProgressBarSetCancelFunctor& message);

    // Message thread only.
    KV::UI::KvProgressBar& getProgressBar() { return m_progress_bar; }

private:
    KV::UI::KvProgressBar m_progress_bar;
    KV::Test::KvITestManager* m_test_manager = nullptr;
    std::atomic<bool> m_progress_window_shown{false};
};
} // namespace KV::ThreadPool
