/*
 * Passes a job group's start, progress and stop on to the progress window, the self-test status
 * line and the application's status message. The calls made by start, progressUpdate and stop
 * reach the window through callOnWindow, which queues them for the main thread. An atomic flag
 * records whether the window has been requested, so updates outside a start and stop pair leave it
 * alone.
 */
#include "Infrastructure/ThreadPool/KvThreadPoolProgressConsumer.h"

#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/Messaging/KvMessagePayloadUpdateStatusInfo.h"
#include "Infrastructure/Threading/KvMainThreadTask.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Test/AutomatedTest/KvAutomatedTestStatusLineHandler.h"

namespace KV::ThreadPool
{
namespace
{
using KvMessageUpdateStatusInfo =
    KV::Messaging::KvMessage<KV::Messaging::KvMessageId::UpdateStatusInfo, KV::Messaging::KvMessagePayloadUpdateStatusInfo>;
using KV::Threading::KvMainThreadTask;
} // namespace

KvProgressConsumer::KvProgressConsumer(std::unique_ptr<KvIProgressWindow> window)
    : m_progress_window(std::move(window))
{
    jassert(m_progress_window != nullptr);
    m_test_manager = InterfaceManager().getInterface<KV::Test::KvITestManager>();
    KV::Messaging::KvMessageHandler::registerMessageCallback(this, &KvProgressConsumer::onProgressBarSetCancelFunctor);
}

KvProgressConsumer::~KvProgressConsumer()
{
    // Listening ends while the window still exists, because the message callback dereferences it.
    stopListening();
}

void KvProgressConsumer::onProgressBarSetCancelFunctor(KvMessageProgressBarSetCancelFunctor& message)
{
    m_progress_window->setCancelCallback(message.getPayload().getCancelFunctor());
    m_progress_window->setCancelButtonVisible(message.getPayload().getFlag());
}

void KvProgressConsumer::callOnWindow(std::function<void(KvIProgressWindow&)> call)
{
    // The lock happens on the message thread: a strong reference carried in
    // the queue would keep the window alive past its owner and destroy it
    // wherever the queue is emptied.
    KvMainThreadTask::callNonBlocking(KV_SOURCE_LOCATION, [consumer = weak_from_this(), call = std::move(call)] {
        // The strong reference lasts for the whole call, so the window cannot be destroyed while
        // it is being used.
        if (const auto self = consumer.lock())
            call(*self->m_progress_window);
    });
}

void KvProgressConsumer::start(KvJobGroupId)
{
    // A further start while the window is shown does not clear its text or progress; the self-test
    // line below is reset regardless.
    if (!m_progress_window_shown.load() && m_test_manager->isShowProgressBar())
    {
        // Set here and not in the queued call, so an update arriving before the window has opened
        // is still passed on.
        m_progress_window_shown = true;
        callOnWindow([](KvIProgressWindow& window) {
            window.setText({});
            window.setProgress(0.0);
            window.showProgressWindow();
        });
    }
    if (m_test_manager->isTestRunning())
        KV::Test::KvAutomatedTestStatusLineHandler::resetProgress();
}

void KvProgressConsumer::progressUpdate(double progress, juce::String text)
{
    if (m_progress_window_shown.load() && m_test_manager->isShowProgressBar())
        callOnWindow([progress, text](KvIProgressWindow& window) {
            window.setText(text);
            // The group reports percent while the window takes a fraction: 42 becomes 0.42.
            window.setProgress(progress / 100);
        });
    if (m_test_manager->isTestRunning())
        KV::Test::KvAutomatedTestStatusLineHandler::setProgress(progress);

    // Posted for each update, whether or not a window is shown or a self-test runs.
    KV::Messaging::KvMessageHandler::postMessageAsync(new KvMessageUpdateStatusInfo(std::string(), progress));
}

void KvProgressConsumer::stop()
{
    if (m_test_manager->isShowProgressBar())
    {
        // Cleared before the close is queued, so an update that reads the flag afterwards no
        // longer touches the window.
        m_progress_window_shown = false;
        callOnWindow([](KvIProgressWindow& window) { window.closeProgressWindow(); });
    }
    if (m_test_manager->isTestRunning())
        KV::Test::KvAutomatedTestStatusLineHandler::stopProgress();
}
} // namespace KV::ThreadPool
