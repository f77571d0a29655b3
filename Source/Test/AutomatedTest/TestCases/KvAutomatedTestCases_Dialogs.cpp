/*
 * Drives the application's dialogs from the self-test thread, while the dialogs themselves live on
 * the message thread. Opening goes through main-thread tasks, either queued or waited for, and
 * closing through an asynchronous message that names the dialog id. The two layout tests differ in
 * who changes the settings: one writes the project data under the write lock, the other writes the
 * dialog's working copy on the message thread. Each test method has its own frame and so ends on a
 * new project.
 */
#include "Test/AutomatedTest/TestCases/KvAutomatedTestCases_Dialogs.h"

#include "Components/ProjectData/ProjectSettings/KvProjectSettings.h"
#include "Components/ProjectData/Typewrapper/KvNotificationChangeInfo.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/Messaging/KvMessagePayloadCloseDialog.h"
#include "Infrastructure/Threading/KvMainThreadTask.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Main/MainComponent/MainComponent.h"
#include "Test/AutomatedTest/TestCases/TestPrePostSteps.h"
#include "Test/Utilities/KvTestVerify.h"
#include "Test/Utilities/KvTestingDialogSupport.h"
#include "UserInterface/Common/KvIDialogs.h"
#include "UserInterface/Windows/LayoutSettings/KvTestDialogData_LayoutSettings.h"
#include "Utilities/Singleton.h"

#include <chrono>
#include <thread>
#include <utility>

namespace KV::Test::AutomatedTest
{
namespace
{
using KV::UI::KvDialogId;
using MessageCloseDialog =
    KV::Messaging::KvMessage<KV::Messaging::KvMessageId::CloseDialog, KV::Messaging::KvMessagePayloadCloseDialog>;

// Returns before the dialog is gone, because the message is only queued.
void postCloseDialog(KvDialogId id)
{
    KV::Messaging::KvMessageHandler::postMessageAsync(new MessageCloseDialog(id));
}
} // namespace

KvAutomatedTestCases_Dialogs::KvAutomatedTestCases_Dialogs()
    : KvAutomatedTestCasesBase(TestCasesId::Dialogs), m_dialogs(InterfaceManager().getInterface<KV::UI::KvIDialogs>())
{
}

KvAutomatedTestCases_Dialogs::~KvAutomatedTestCases_Dialogs() = default;

void KvAutomatedTestCases_Dialogs::run(std::shared_ptr<KvTestExecutionParameters>)
{
    testLayoutSettingsDialog_SetFromOutside();
    testLayoutSettingsDialog_SetFromInside();
    openAndCloseAllDialogs();
}

void KvAutomatedTestCases_Dialogs::openAndCloseAllDialog(KvDialogId id, std::function<void()> open)
{
    // Queued rather than waited for, so that this thread can go on and post the close even if
    // opening takes long.
    KV::Threading::KvMainThreadTask::callNonBlocking(KV_SOURCE_LOCATION, open);
    // The pause is spent on the calling thread and gives the message thread time to begin with the
    // opening.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    postCloseDialog(id);
}

void KvAutomatedTestCases_Dialogs::openAndCloseAllDialogs()
{
    TestPrePostSteps steps(this, KV_SOURCE_LOCATION);
    auto* dialogs = m_dialogs;
    // Called inside each opening lambda, so the main component is looked up on the message thread
    // at the moment the dialog is shown, not when the table is built.
    const auto parent = [] { return static_cast<juce::Component*>(KV::Main::MainComponent::getInstance()); };
    // The id in each pair must be the one the opened dialog closes under. Help, acknowledgements
    // and what's new all use WebBrowser, so that id stands here three times.
    const std::pair<KvDialogId, std::function<void()>> steps_in_order[] = {
        {KvDialogId::SavePreset, [=] { dialogs->showSavePresetDialog(parent()); }},
        {KvDialogId::Preset, [=] { dialogs->showPresetDialog(parent()); }},
        {KvDialogId::ApplicationSettings, [=] { dialogs->showApplicationSettings(parent()); }},
        {KvDialogId::ProjectInfo, [=] { dialogs->showProjectInfo(parent()); }},
        {KvDialogId::Export, [=] { dialogs->showExportDialog(parent()); }},
        {KvDialogId::AnalysisSettings, [=] { dialogs->showAnalysisSettings(parent()); }},
        {KvDialogId::LayoutSettings, [=] { dialogs->showLayoutSettings(parent()); }},
        {KvDialogId::WebBrowser, [=] { dialogs->showHelp(parent(), juce::String()); }},
        {KvDialogId::WebBrowser, [=] { dialogs->showAcknowledgements(parent()); }},
        {KvDialogId::WebBrowser, [=] { dialogs->showWhatsNew(parent()); }},
        {KvDialogId::DebugSettings, [=] { dialogs->showDebugSettingsDialog(parent()); }},
        {KvDialogId::About, [=] { dialogs->showAbout(parent()); }},
    };
    for (const auto& [id, open] : steps_in_order)
        openAndCloseAllDialog(id, open);
}

void KvAutomatedTestCases_Dialogs::testLayoutSettingsDialog_SetFromOutside()
{
    TestPrePostSteps steps(this, KV_SOURCE_LOCATION);
    auto* dialogs = m_dialogs;
    // Waited for, unlike in openAndCloseAllDialog, because the changes below are meant to meet a
    // dialog that is already open.
    KV::Threading::KvMainThreadTask::callBlocking(
        KV_SOURCE_LOCATION, [dialogs] { dialogs->showLayoutSettings(KV::Main::MainComponent::getInstance()); });
    {
        // The open dialog follows changes it did not make; the message
        // thread only tries this lock meanwhile, so it never waits for it.
        KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::AccessWrite, KV_SOURCE_LOCATION);
        // A reference into the project data, to be used only while the lock of this scope is held.
        auto& layout = lock.getAccess().getProjectSettings().m_layout_settings;
        KV::Test::Util::cycleLayoutSettingsVMS80(layout, false);
        KV::Test::Util::cycleLayoutSettingsVMS70(layout, false);
    }
    // Posted after the scope above has released the write lock.
    postCloseDialog(KvDialogId::LayoutSettings);
}

void KvAutomatedTestCases_Dialogs::testLayoutSettingsDialog_SetFromInside()
{
    TestPrePostSteps steps(this, KV_SOURCE_LOCATION);
    auto* dialogs = m_dialogs;
    KV::Threading::KvMainThreadTask::callBlocking(
        KV_SOURCE_LOCATION, [dialogs] { dialogs->showLayoutSettings(KV::Main::MainComponent::getInstance()); });
    // The dialog publishes a pointer to its working copy in this singleton, so it can be read only
    // after the dialog has been shown.
    auto& hook = Orlisk::Lib::Util::Singleton<KV::UI::KvTestDialogData_LayoutSettings>::getInstance();
    KV::Data::KvLayoutSettings* working_copy = hook.m_layout_settings;
    // A dialog that did not come up has no working copy to drive.
    KV::Test::Util::KvTestVerify::verify(working_copy != nullptr);
    if (working_copy == nullptr)
        return;
    // The working copy belongs to the dialog on the message thread, which
    // applies it under the project-data write lock: every read and write of
    // it runs there, marked as a change made in the dialog. The pauses and
    // the queued applies stay on this thread.
    const KV::Test::Util::AccessStep in_the_dialog = [](const std::function<void()>& access) {
        // The application quits (after an error): the dialog is out of reach.
        if (KV::UI::KvTestDialogData_LayoutSettings::isApplicationQuitting())
            return;
        // Capturing the access by reference is fine because the call waits: the function outlives
        // the task that uses it.
        KV::Threading::KvMainThreadTask::callBlocking(KV_SOURCE_LOCATION, [&access] {
            // Made before the access and alive until it has returned, so the mark covers this one
            // access and nothing after it.
            KV::Data::KvNotificationChangeInfo change_info(KV::Data::KvNotificationAction::LayoutSettingsDialog_General);
            access();
        });
    };
    // Handed over separately from the access step, so it runs outside the main-thread task that
    // makes the assignment.
    const auto apply = [] { KV::Test::Util::afterAssignment(true); };
    // The working copy is reached through a pointer into the dialog, which is why the close is
    // posted only after both cycles are through.
    KV::Test::Util::cycleLayoutSettingsVMS80(*working_copy, apply, in_the_dialog);
    KV::Test::Util::cycleLayoutSettingsVMS70(*working_copy, apply, in_the_dialog);
    // Queued after the last apply, so the dialog applies everything first.
    postCloseDialog(KvDialogId::LayoutSettings);
}
} // namespace KV::Test::AutomatedTest
