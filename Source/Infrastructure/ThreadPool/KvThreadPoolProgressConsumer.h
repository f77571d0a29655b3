#pragma once

#include "Infrastructure/Messaging/KvMessageListener.h"
#include "Infrastructure/Messaging/KvMessagePayloadProgressWindowSettings.h"
#include "Infrastructure/ThreadPool/KvIProgressConsumer.h"
#include "Infrastructure/ThreadPool/KvIProgressWindow.h"
#include "Test/AutomatedTest/KvITestManager.h"

#include <atomic>
#include <memory>

namespace KV::ThreadPool
{
// Shows a job group's progress in the progress window, the status line and,
// during a self-test, the self-test status line. Called on pool threads; the
// window is touched only on the message thread. Owned by shared pointers:
// window calls queued for the message thread hold the consumer weakly, so
// one that runs after the owner let go (the application shutting down)
// touches nothing.
class KvProgressConsumer : public KvIProgressConsumer,
                           public KV::Messaging::KvMessageListener<KvProgressConsumer>,
                           public std::enable_shared_from_this<KvProgressConsumer>
{
public:
    using KvMessageProgressBarSetCancelFunctor = KV::Messaging::KvMessagePayloadProgressWindowSettings::Message;

    // The consumer owns the window (the user interface's progress window).
    explicit KvProgressConsumer(std::unique_ptr<KvIProgressWindow> window);
    ~KvProgressConsumer() override;

    void start(KvJobGroupId group_id) override;
    void progressUpdate(double progress, juce::String text) override;
    void stop() override;

    void onProgressBarSetCancelFunctor(KvMessageProgressBarSetCancelFunctor& message);

    // Message thread only.
    KvIProgressWindow& getProgressWindow() { return *m_progress_window; }

private:
    // Runs the call on the message thread while the consumer still exists.
    void callOnWindow(std::function<void(KvIProgressWindow&)> call);

    std::unique_ptr<KvIProgressWindow> m_progress_window;
    KV::Test::KvITestManager* m_test_manager = nullptr;
    std::atomic<bool> m_progress_window_shown{false};
};
} // namespace KV::ThreadPool
