/*
 * Shows the application settings on a General page and an audio device page, with Ok and Cancel
 * below. The General page works on a private copy that is loaded once in the constructor; Ok
 * stores the copy under the write lock, writes the settings file, announces the change and closes
 * with result 1. Cancel and a close message end with result 2 and leave the stored settings alone.
 * The device page bypasses the copy and works on the audio device manager directly, with Ok saving
 * the device state as its last step before closing.
 */
#include "UserInterface/Windows/ApplicationSettings/KvApplicationSettingsDialog.h"

#include <exception>

#include "Components/AudioController/KvIAudioController.h"
#include "Components/AudioDevice/KvIAudioDeviceHandler.h"
#include "Components/ProjectData/ProjectSettings/KvSettingsMessages.h"
#include "Components/ProjectData/ProjectSettings/KvProjectSettings.h"
#include "Components/ProjectData/Typewrapper/KvNotificationChangeInfo.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataChangePropagationInhibitor.h"
#include "Components/ProjectHandling/KvIProjectHandler.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Components/TextTranslationHandler/KvTextTranslation.h"
#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ErrorHandler/KvConditionVerifier.h"
#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "UserInterface/Appearance/KvLayout.h"
#include "UserInterface/Command/KvICommandHandler.h"

namespace KV::UI
{
namespace
{
using KV::ProjectHandling::AccessType;
using KV::ProjectHandling::KvProjectDataLock;
using KV::ProjectHandling::LockFlags;
namespace EH = KV::ErrorHandling;
namespace Text = KV::Resources;

// Everything of the application settings but the recent projects list, in
// the order the records are stored.
void copyApplicationSettings(KV::Data::KvApplicationSettings& to, const KV::Data::KvApplicationSettings& from)
{
    // Used in both directions: loadSettings() fills the copy with it and onOk() stores the copy
    // through it. A record missing here would be neither loaded nor stored.
    to.m_general_settings = from.m_general_settings;
    to.m_project_data_settings = from.m_project_data_settings;
    to.m_export_settings.m_export_preview_settings = from.m_export_settings.m_export_preview_settings;
    to.m_export_settings.m_export_lathe_master_settings = from.m_export_settings.m_export_lathe_master_settings;
    to.m_export_settings.m_export_issue_settings = from.m_export_settings.m_export_issue_settings;
    to.m_recent_projects = from.m_recent_projects;
}
} // namespace

KvApplicationSettingsDialog::KvApplicationSettingsDialog()
    : KvIDialogBase(KvDialogId::ApplicationSettings), m_tabs(juce::TabbedButtonBar::TabsAtTop)
{
    m_audio_device_handler = InterfaceManager().getInterface<KV::Audio::KvIAudioDeviceHandler>();
    m_project_handler = InterfaceManager().getInterface<KV::ProjectHandling::KvIProjectHandler>();
    m_audio_controller = InterfaceManager().getInterface<KvIAudioController>();
    m_command_handler = InterfaceManager().getInterface<KvICommandHandler>();

    KV::Messaging::KvMessageHandler::registerMessageCallback(this,
                                                             &KvApplicationSettingsDialog::handleMessageCloseDialog);

    // The command is a toggle, so it is sent just while audio is playing; sent unconditionally, it
    // would start a stopped transport.
    if (m_audio_controller->isPlaying())
        m_command_handler->executeCommand(KvCommandIdentifier::TransportTogglePlayback);

    addAndMakeVisible(m_tooltip_window);
    m_tooltip_window.setMillisecondsBeforeTipAppears(0);

    // The numbers ask for no inputs and exactly two outputs. The flags leave out the MIDI options,
    // list channels as stereo pairs and show the advanced options without an extra button.
    m_audio_device_selector = std::make_unique<juce::AudioDeviceSelectorComponent>(
        m_audio_device_handler->getAudioDeviceManager(), 0, 0, 2, 2, false, false, true, false);

    // Has to come before the General page, which is built on members of the copy. If the project
    // data is busy this throws, and the dialog isn't created.
    loadSettings();

    m_general_settings_component = std::make_unique<KvGeneralSettingsComponent>(m_settings.m_general_settings,
                                                                                m_settings.m_project_data_settings);

    addAndMakeVisible(m_tabs);
    m_tabs.setWantsKeyboardFocus(false);
    // The final false keeps the tabs from deleting the page; the unique_ptr members own both
    // pages, and a true here would delete them twice.
    m_tabs.addTab(Text::translate(Text::TextIdDialogApplicationSettingsGeneralTab), juce::Colours::red,
                  m_general_settings_component.get(), false);
    m_tabs.addTab(Text::translate(Text::TextIdDialogApplicationSettingsAudioDeviceTab), juce::Colours::purple,
                  m_audio_device_selector.get(), false);
    m_tabs.setTabBarDepth(static_cast<int>(styleFont(2).getHeight()) + static_cast<int>(styleDimension(6)));
    m_tabs.setIndent(static_cast<int>(styleDimension(5)));

    addAndMakeVisible(m_ok_button);
    m_ok_button.setButtonText(Text::translate(Text::TextIdDialogButtonsOk));
    m_ok_button.addShortcut(juce::KeyPress(juce::KeyPress::returnKey));
    // onOk() reports a busy lock or a failed file write by throwing, so it is attached through the
    // wrapper rather than directly.
    m_ok_button.onClick = KV::ErrorHandling::KvTryCatchWrappedCallable([this] { onOk(); });

    addAndMakeVisible(m_cancel_button);
    m_cancel_button.setButtonText(Text::translate(Text::TextIdDialogButtonsCancel));
    m_cancel_button.onClick = KV::ErrorHandling::KvTryCatchWrappedCallable([this] { closeDialog(2); });
}

KvApplicationSettingsDialog::~KvApplicationSettingsDialog()
{
    stopListening();
    // The pages belong to the dialog, not to the tabs; the General page's
    // controls write into the copy, so they go before it.
    m_tabs.clearTabs();
    m_general_settings_component.reset();
}

void KvApplicationSettingsDialog::loadSettings()
{
    KvProjectDataLock lock(LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
    // A failed attempt to lock becomes an exception, so the copy below runs just with read access
    // held.
    EH::KvConditionVerifier<EH::ErrorCode::Internal::TryLockError>(EH::CheckAction::SetErrorAndThrow,
                                                                   KV_SOURCE_LOCATION, lock.tryLock(AccessType::Read));
    // Filling the copy assigns settings records, which must not be announced as changes.
    KV::Data::KvProjectDataChangePropagationInhibitor inhibitor(
        KV::Data::InhibitionType::CurrentThread, KV::Data::KvProjectDataChangePropagationInhibitor::StartAtOnce);
    copyApplicationSettings(m_settings, lock.getAccess().getApplicationSettingsConst());
}

void KvApplicationSettingsDialog::onOk()
{
    // The message thread never waits for the project data: busy, the dialog
    // stays open with its copy.
    KvProjectDataLock lock(LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
    // Throws before anything is written, so a later Ok can store the same copy again.
    EH::KvConditionVerifier<EH::ErrorCode::Internal::TryLockError>(EH::CheckAction::SetErrorAndThrow,
                                                                   KV_SOURCE_LOCATION, lock.tryLock(AccessType::Write));
    std::exception_ptr write_failure;
    {
        // This scope spans the copying and the file write, and closes before the announcement
        // below, which needs propagation switched on again.
        KV::Data::KvProjectDataChangePropagationInhibitor inhibitor(
            KV::Data::InhibitionType::CurrentThread, KV::Data::KvProjectDataChangePropagationInhibitor::StartAtOnce);
        copyApplicationSettings(lock.getAccess().getApplicationSettings(), m_settings);
        try
        {
            // Runs with the write lock still held, so the settings can't change between being
            // stored and being written to the file.
            m_project_handler->writeApplicationSettingsFile();
        }
        catch (...)
        {
            // The settings are stored already: their change is announced
            // all the same, then the failure is reported.
            write_failure = std::current_exception();
        }
    }
    {
        KV::Data::KvNotificationChangeInfo change_info(KV::Data::KvNotificationAction::ProjectData_General);
        // Reported once more now that propagation is on again, so every
        // unit-dependent record follows the stored units.
        lock.getAccess().getApplicationSettings().m_general_settings.m_display_units =
            m_settings.m_general_settings.m_display_units;
        // The analysis settings dialog listens for this message and rebuilds its knobs in the new
        // display units.
        KV::Data::SettingsMessages::postSettingsChanged<KV::Messaging::KvMessageId::ApplicationSettingsChanged>();
    }
    // Released by hand ahead of the rethrow and of the device and window calls, so none of them
    // runs with the project data locked.
    lock.unlock(AccessType::Write);
    // A failed file write leaves here: the settings are stored and announced, but the device state
    // isn't saved and the dialog stays open.
    if (write_failure)
        std::rethrow_exception(write_failure);

    m_audio_device_handler->saveAudioDeviceState();
    closeDialog(1);
}

void KvApplicationSettingsDialog::closeDialog(int result)
{
    // Outside a DialogWindow there is no modal state to end, and the call does nothing.
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState(result);
}

void KvApplicationSettingsDialog::handleMessageCloseDialog(const MessageCloseDialog& message)
{
    // Closing by message counts as Cancel, so edits in the copy are dropped.
    if (message.getPayload().get<0>() == m_dialog_id)
        closeDialog(2);
}

void KvApplicationSettingsDialog::resized()
{
    const float margin = styleDimension(5);
    const float gap_above_buttons = styleDimension(6);
    const float button_gap = styleDimension(7);
    const int button_width = static_cast<int>(styleDimension(10));
    const int button_height = static_cast<int>(styleDimension(11));

    // Laid out from the bottom up: Ok goes into the lower right corner, Cancel to its left, and
    // the tabs take what remains above.
    m_ok_button.setSize(button_width, button_height);
    KvLayout::relative(this, m_ok_button, KvLayout::AlignRightEdge | KvLayout::AlignBottomEdge, margin,
                       gap_above_buttons);
    m_cancel_button.setSize(button_width, button_height);
    KvLayout::relative(m_ok_button, m_cancel_button, KvLayout::AttachLeft | KvLayout::AlignTopEdge, button_gap, 0);
    // Needs the final position of Ok. With Ok at y 460, a margin of 10 and a gap of 15, the tabs
    // are 435 high; starting at 10 they end at 445, which leaves the gap of 15 above the buttons.
    m_tabs.setSize(static_cast<int>(static_cast<float>(getWidth()) - 2.0f * margin),
                   static_cast<int>(static_cast<float>(m_ok_button.getY()) - margin - gap_above_buttons));
    KvLayout::relative(this, m_tabs, KvLayout::AlignLeftEdge | KvLayout::AlignTopEdge, margin, margin);
}
} // namespace KV::UI
