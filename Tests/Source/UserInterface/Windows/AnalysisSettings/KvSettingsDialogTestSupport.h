#pragma once

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "Components/ProjectData/ApplicationSettings/KvApplicationSettings.h"
#include "Components/ProjectData/ProjectSettings/KvProjectSettings.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageEmptyPayload.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/Messaging/KvMessageListener.h"
#include "Infrastructure/Messaging/KvMessagePayloadCloseDialog.h"
#include "Infrastructure/Messaging/KvMessagePayloadSettingsChanged.h"
#include "Support/KvTestSupport.h"
#include "UserInterface/Windows/AnalysisSettings/KvAnalysisSettingsDialog.h"
#include "Support/UI/KvDialogDriver.h"
#include "Support/UI/KvScreenCapture.h"
#include "Support/UI/KvUIInput.h"

namespace KV::Test
{
using MessageCloseDialog = KV::UI::KvAnalysisSettingsDialog::MessageCloseDialog;
using MessageApplicationSettingsChanged = KV::UI::KvAnalysisSettingsDialog::MessageApplicationSettingsChanged;
using MessageAnalysisSettingsChanged = KV::UI::KvAnalysisSettingsDialog::MessageAnalysisSettingsChanged;

inline void postCloseDialog(KV::UI::KvDialogId id)
{
    KV::Messaging::KvMessageHandler::postMessageAsync(new MessageCloseDialog(id));
}

// Delivers every posted message; false when they do not stop coming.
inline bool deliverPendingMessages()
{
    return pumpMessageLoopUntil([] { return !KV::Messaging::KvMessageHandler::hasPendingMessages(); });
}

// The settings messages delivered while it lives.
class KvSettingsMessageRecorder : public KV::Messaging::KvMessageListener<KvSettingsMessageRecorder>
{
public:
    KvSettingsMessageRecorder()
    {
        KV::Messaging::KvMessageHandler::registerMessageCallback(this, &KvSettingsMessageRecorder::onApplication);
        KV::Messaging::KvMessageHandler::registerMessageCallback(this, &KvSettingsMessageRecorder::onAnalysis);
        KV::Messaging::KvMessageHandler::registerMessageCallback(this, &KvSettingsMessageRecorder::onLayout);
    }
    ~KvSettingsMessageRecorder() override { stopListening(); }

    int application_settings_changed = 0;
    std::vector<KV::Data::SettingsChangeOrigin> analysis_origins;
    std::vector<KV::Data::SettingsChangeOrigin> layout_origins;

private:
    void onApplication(const MessageApplicationSettingsChanged&) { ++application_settings_changed; }
    void onAnalysis(const MessageAnalysisSettingsChanged& message)
    {
        analysis_origins.push_back(message.getPayload().get<0>());
    }
    using MessageLayoutSettingsChanged =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::LayoutSettingsChanged,
                                 KV::Messaging::KvMessagePayloadSettingsChanged>;
    void onLayout(const MessageLayoutSettingsChanged& message) { layout_origins.push_back(message.getPayload().get<0>()); }
};

// Runs the function with the project's records under a try-lock of the test's
// (message) thread, which never blocks on the lock.
inline void withProject(KV::ProjectHandling::AccessType access_type,
                        const std::function<void(const KV::ProjectHandling::KvProjectDataAccessInterface&)>& function)
{
    KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::NoLockInConstructor,
                                                KV_SOURCE_LOCATION);
    ASSERT_TRUE(lock.tryLock(access_type));
    function(lock.getAccess());
}
// A modal dialog opened through the launcher: its window (gone once closed),
// its result, and the keyboard focus in it so keys reach it.
struct KvLaunchedDialog
{
    // Calls show and waits for the modal window; false when none came.
    bool open(const std::function<void()>& show)
    {
        show();
        auto* modal = juce::ModalComponentManager::getInstance();
        if (!pumpMessageLoopUntil([modal] { return modal->getNumModalComponents() == 1; }))
            return false;
        window = dynamic_cast<juce::DialogWindow*>(modal->getModalComponent(0));
        if (window == nullptr)
            return false;
        result = std::make_unique<KvModalResult>();
        modal->attachCallback(window, result->callback());
        if (!pumpMessageLoopUntil([this] { return window->isShowing() && window->getPeer() != nullptr; }))
            return false;
        return focusWindow(*window);
    }

    template <class Content>
    Content* content() const
    {
        return window == nullptr ? nullptr : dynamic_cast<Content*>(window->getContentComponent());
    }

    // Waits until the window has ended and is deleted; its result (-1: never).
    int waitClosed()
    {
        if (!result->waitForResult() || !pumpMessageLoopUntil([this] { return window == nullptr; }))
            return -1;
        return result->result();
    }

    juce::Component::SafePointer<juce::DialogWindow> window;
    std::unique_ptr<KvModalResult> result;
};
} // namespace KV::Test
