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

KvProgressConsumer::KvProgressConsumer()
{
    m_test_manager = InterfaceManager().getInterface<KV::Test::KvITestManager>();
    KV::Messaging::KvMessageHandler::registerMessageCallback(this, &KvProgressConsumer::onProgressBarSetCancelFunctor);
}

KvProgressConsumer::~KvProgressConsumer()
{
    stopListening();
}

void KvProgressConsumer::onProgressBarSetCancelFunctor(KvMessageProgressBarSetCancelFunctor& message)
{
    m_progress_bar.setCancelCallback(message.getPayload().getCancelFunctor());
    m_progress_bar.setCancelButtonVisible(message.getPayload().getFlag());
}

// Window tasks keep a consumer owned by shared pointers alive until they ran.
void KvProgressConsumer::start(KvJobGroupId)
{
    if (!m_progress_window_shown.load() && m_test_manager->isShowProgressBar())
    {
        m_progress_window_shown = true;
        KvMainThreadTask::callNonBlocking(KV_SOURCE_LOCATION, [this, keep = weak_from_this().lock()] {
            m_progress_bar.setText({});
            m_progress_bar.setProgress(0.0);
            m_progress_bar.showProgressWindow();
        });
    }
    if (m_test_manager->isTestRunning())
        KV::Test::KvAutomatedTestStatusLineHandler::resetProgress();
}

void KvProgressConsumer::progressUpdate(double progress, juce::String text)
{
    if (m_progress_window_shown.load() && m_test_manager->isShowProgressBar())
        KvMainThreadTask::callNonBlocking(KV_SOURCE_LOCATION, [this, keep = weak_from_this().lock(), progress, text] {
            m_progress_bar.setText(text);
            m_progress_bar.setProgress(progress / 100);
        });
    if (m_test_manager->isTestRunning())
        KV::Test::KvAutomatedTestStatusLineHandler::setProgress(progress);

    KV::Messaging::KvMessageHandler::postMessageAsync(new KvMessageUpdateStatusInfo(std::string(), progress));
}

void KvProgressConsumer::stop()
{
    if (m_test_manager->isShowProgressBar())
    {
        m_progress_window_shown = false;
        KvMainThreadTask::callNonBlocking(KV_SOURCE_LOCATION, [this, keep = weak_from_this().lock()] { m_progress_bar.closeProgressWindow(); });
    }
    if (m_test_manager->isTestRunning())
        KV::Test::KvAutomatedTestStatusLineHandler::stopProgress();
}
} // namespace KV::ThreadPool
