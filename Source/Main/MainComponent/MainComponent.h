#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <string_view>

#include "Components/ProjectData/Typewrapper/KvProjectDataChangeNotificationClient.h"
#include "Components/ProjectHandling/KvIUserInteraction.h"
#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageEmptyPayload.h"
#include "Infrastructure/Messaging/KvMessageListener.h"
#include "Infrastructure/Messaging/KvMessagePayloadErrorData.h"
#include "Infrastructure/Messaging/KvMessagePayloadSettingsChanged.h"
#include "Infrastructure/Messaging/KvMessagePayloadShowMessageBox.h"
#include "Infrastructure/StateMachine/KvEventProjectProcessing.h"
#include "Infrastructure/StateMachine/KvIStateMachineListener.h"
#include "Main/MainComponent/KvCommandEnabler.h"
#include "UserInterface/Command/KvRefusedCommandKeys.h"
#include "UserInterface/Common/KvILifecycleParts.h"
#include "UserInterface/Common/KvUIComponent.h"
#include "UserInterface/Menu/KvMenuBar.h"
#include "UserInterface/Sections/Analysis/KvAnalysisSection.h"
#include "UserInterface/Sections/Control/KvAnalysisControlSection.h"
#include "UserInterface/Sections/Control/KvMeterSection.h"
#include "UserInterface/Sections/Control/KvPresetControlSection.h"
#include "UserInterface/Sections/Control/KvTransportControlSection.h"
#include "UserInterface/Sections/Record/KvRecordSection.h"
#include "UserInterface/Sections/Record/RenderComponent.h"
#include "UserInterface/Sections/Scope/KvScopeSection.h"
#include "UserInterface/Sections/Status/KvStatusSection.h"
#include "UserInterface/Sections/Tracks/KvTracksSection.h"
#include "UserInterface/Sections/Waveform/KvWaveformSection.h"

class KvIAudioController;
namespace KV::ProjectHandling
{
class KvIProjectState;
class KvIProjectHandler;
} // namespace KV::ProjectHandling
namespace KV::StateMachine
{
class KvIStateMachine;
}
namespace KV::UI
{
class KvICommandHandler;
class KvISelfTest;
}
namespace KV::ThreadPool
{
class KvIThreadPool;
class KvProgressConsumer;
} // namespace KV::ThreadPool
namespace KV::Config
{
class KvIConfigManager;
}

namespace KV::Main
{
// The content of the main window: owns and lays out every section, keeps the
// window title current, turns the state machine's states into command states,
// carries the project commands, accepts dropped project files and receives the
// messages that need the user interface. One instance, message thread only.
class MainComponent final : public juce::Component,
                            public KV::UI::KvUIComponent,
                            public juce::FileDragAndDropTarget,
                            public juce::Timer,
                            public KV::StateMachine::KvIStateMachineListener,
                            public KV::Data::KvProjectDataChangeNotificationClient<MainComponent>,
                            public KV::Messaging::KvMessageListener<MainComponent>
{
public:
    using SaveProjectEvent = KV::StateMachine::KvEventProjectProcessing<StateMachineClient::EventId::SaveProject>;
    using LoadProjectEvent = KV::StateMachine::KvEventProjectProcessing<StateMachineClient::EventId::LoadProject>;

    struct SaveProjectAsyncReturnData
    {
        // A save was requested or nothing needed saving; false when the user
        // cancelled the file chooser.
        bool save_started = false;
        std::shared_ptr<SaveProjectEvent> save_event;
    };
    using PostSaveActionFunctor = std::function<void()>;

    using MessageProjectMetadataChanged =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::ProjectMetadataChanged, KV::Messaging::KvMessageEmptyPayload>;
    using MessageLayoutSettingsChanged = KV::Messaging::KvMessage<KV::Messaging::KvMessageId::LayoutSettingsChanged,
                                                                  KV::Messaging::KvMessagePayloadSettingsChanged>;
    using MessageEffectSettingsChanged =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::EffectSettingsChanged, KV::Messaging::KvMessageEmptyPayload>;
    using MessageAnalysisSettingsChanged = KV::Messaging::KvMessage<KV::Messaging::KvMessageId::AnalysisSettingsChanged,
                                                                    KV::Messaging::KvMessagePayloadSettingsChanged>;
    using MessagePreviewSettingsChanged = KV::Messaging::KvMessage<KV::Messaging::KvMessageId::PreviewSettingsChanged,
                                                                   KV::Messaging::KvMessageEmptyPayload>;
    using MessageShowMessageBox =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::ShowMessageBox, KV::Messaging::KvMessagePayloadShowMessageBox>;
    using MessageAudioPlaybackPositionChanged =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::AudioPlaybackPositionChanged,
                                 KV::Messaging::KvMessageEmptyPayload>;
    using MessageClearingError =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::ClearingError, KV::Messaging::KvMessagePayloadErrorData,
                                 KV::Messaging::KvMessageFlags<KV::Messaging::KvMessageBase::Flags::NoReceiverAllowed>>;

    MainComponent();
    ~MainComponent() override;

    static MainComponent* getInstance() { return m_instance; }

    KV::UI::KvTracksSection& getTracksSection() { return m_tracks_section; }
    KV::UI::KvWaveformSection& getWaveformSection() { return m_waveform_section; }
    KV::UI::KvScopeSection& getScopeSection() { return m_scope_section; }
    KV::UI::KvRecordSection& getRecordSection() { return m_record_section; }
    // The main window installs it.
    KV::UI::KvMenuBar& getMenuBar() { return m_menu_bar; }
    KV::UI::KvIShutDownHandler& getShutDownHandler() { return *m_shutdown_handler; }
    // Answers the keys of commands switched off while processing runs; every
    // window that takes the commands' keys listens to it (the main window
    // adds it).
    juce::KeyListener& getRefusedCommandKeys() { return *m_refused_command_keys; }

    // Title and edited mark of the window from the project.
    void updateWindowState();
    // The operating system or the window asks to quit.
    void quitViaFramework();
    // False while processing runs: from leaving the resting state for a
    // processing state until the resting state returns.
    bool isLeavingAllowed() const { return m_leaving_allowed; }
    // Tells the user that the command is refused because processing runs,
    // what runs and what to do (wait, or cancel where the processing offers
    // it). Nothing at rest.
    void answerRefusedCommand(KV::UI::KvCommandIdentifier command);
    // Closes the box that answered a refused command, once the processing
    // it names has ended.
    void closeBusyAnswer();

    KV::UI::KvUserResponse askUserToSaveProject();
    SaveProjectAsyncReturnData saveProjectAsync(bool saveAs);
    KV::UI::KvUserResponse checkAndSaveUnsavedDataSync(std::string_view reason, PostSaveActionFunctor action);
    void loadProject(juce::File file);
    // No state-machine event or application message is waiting.
    bool isIdle();

    void handleCommandApplicationQuit();
    void handleCommandProjectNew();
    void handleCommandProjectOpen(juce::File file);
    void handleCommandProjectSave();
    void handleCommandProjectSaveAs();
    void handleCommandProjectGenerate();
    void handleCommandProjectClear();
    void handleCommandTransportTogglePlayback();
    void handleCommandTransportSkipToTimestamp();
    void handleCommandTransportPlayDigitalMaster();
    void handleCommandTransportPlayAnalogPreview();
    void handleCommandAnalysisShowGrooveWidth();
    void handleCommandAnalysisShowGrooveDepth();
    void handleCommandAnalysisShowLand();
    void handleCommandAnalysisShowStylusVelocity();
    void handleCommandAnalysisShowGrooveView();
    void handleCommandAnalysisShowScopeView();
    void handleCommandHelpContactSupport();
    void handleCommandHelpFeedback();

    void handleMessageProjectMetadataChanged(MessageProjectMetadataChanged& message);
    void handleMessageLayoutSettingsChanged(MessageLayoutSettingsChanged& message);
    void handleMessageEffectSettingsChanged(MessageEffectSettingsChanged& message);
    void handleMessageAnalysisSettingsChanged(MessageAnalysisSettingsChanged& message);
    void handleMessagePreviewSettingsChanged(MessagePreviewSettingsChanged& message);
    void handleMessageShowMessageBox(MessageShowMessageBox& message);
    void handleMessageAudioPlaybackPositionChanged(MessageAudioPlaybackPositionChanged& message);
    void handleMessageClearingError(MessageClearingError& message);

    void paint(juce::Graphics& g) override;
    void resized() override;

    bool isInterestedInFileDrag(const juce::StringArray& files) override;
    void filesDropped(const juce::StringArray& files, int x, int y) override;
    void fileDragEnter(const juce::StringArray& files, int x, int y) override;
    void fileDragExit(const juce::StringArray& files) override;
    bool isFileDragOver() const { return m_file_drag_over; }

    void timerCallback() override;

    void projectDataItemChanged(KV::Data::KvNotificationData::Ptr data) override;
    KV::Data::KvNotificationProfile::EntryList getNotificationRegistrations() override;

    void StateEntry(StateMachineClient::StateId state, StateMachineClient::EventPtr event) override;
    void StateExit(StateMachineClient::StateId state, StateMachineClient::EventPtr event) override;

    // The window title the project gives (without a parent or a lock: empty).
    juce::String makeWindowTitle();

private:
    static KV::UI::KvILifecycleParts& lifecycleParts();
    void registerMessageCallbacks();
    // Commands off and quitting refused until the resting state returns.
    void beginProcessing(StateMachineClient::StateId state, StateMachineClient::EventId event);
    // The key of a command that is switched off; true when it was answered.
    bool onRefusedCommandKey(KV::UI::KvCommandIdentifier command);
    void showMessageBox(const KV::Messaging::KvMessagePayloadShowMessageBox& box);
    void showGrooveView();
    void showScopeView();
    void offerGrooveReprocessing();
    void checkDiskSpace();
    // The play button's state from the transport's: posted when it changed,
    // or `always`.
    void showTransportState(bool always);
    // Web pages of the maker.
    static void openWebPage(const char* address);

    KvIAudioController* m_audio_controller = nullptr;
    KV::ProjectHandling::KvIProjectState* m_project_state = nullptr;
    KV::ProjectHandling::KvIProjectHandler* m_project_handler = nullptr;
    KV::StateMachine::KvIStateMachine* m_state_machine = nullptr;
    KV::UI::KvICommandHandler* m_command_handler = nullptr;
    KV::ThreadPool::KvIThreadPool* m_thread_pool = nullptr;
    KV::UI::KvISelfTest* m_self_test = nullptr;
    KV::Config::KvIConfigManager* m_config_manager = nullptr;

    KvCommandEnabler m_command_enabler;
    KV::UI::KvMenuBar m_menu_bar;
    juce::TooltipWindow m_tooltip_window{nullptr, 700};
    bool m_leaving_allowed = true;
    // What processing runs while leaving is not allowed: its state and the
    // event that began it.
    StateMachineClient::StateId m_processing_state = StateMachineClient::StateId::DiscLayout;
    StateMachineClient::EventId m_processing_event = StateMachineClient::EventId::Invalid;
    bool m_file_drag_over = false;
    // What the play button was last told.
    bool m_transport_shown_playing = false;
    KV::UI::KvTracksSection m_tracks_section;
    KV::UI::RenderComponent m_render_component;
    KV::UI::KvRecordSection m_record_section{m_render_component};
    KV::UI::KvScopeSection m_scope_section;
    KV::UI::KvPresetControlSection m_preset_control_section;
    KV::UI::KvTransportControlSection m_transport_control_section;
    KV::UI::KvAnalysisControlSection m_analysis_control_section;
    KV::UI::KvAnalysisSection m_analysis_section;
    KV::UI::KvWaveformSection m_waveform_section;
    KV::UI::KvMeterSection m_meter_section;
    KV::UI::KvStatusSection m_status_section;
    // Starts the self-test runs that RunTest asks for.
    std::shared_ptr<void> m_automated_tests{lifecycleParts().createAutomatedTests()};
    // Shared with the progress window, which takes the keys while it is open.
    std::shared_ptr<KV::UI::KvRefusedCommandKeys> m_refused_command_keys;
    std::shared_ptr<KV::ThreadPool::KvProgressConsumer> m_progress_consumer;
    std::unique_ptr<KV::UI::KvIShutDownHandler> m_shutdown_handler{lifecycleParts().createShutDownHandler(*this)};

    static inline MainComponent* m_instance = nullptr;
};
} // namespace KV::Main
