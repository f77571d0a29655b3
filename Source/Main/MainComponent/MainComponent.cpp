/*
 * Runs the main window: it lays out the sections, carries out commands and follows the state
 * machine. Project commands post events, and the machine answers through StateEntry and StateExit,
 * which lock the commands for a processing state and rebuild them at rest. m_leaving_allowed,
 * m_processing_state and m_processing_event carry that phase, and a refused key reads them to tell
 * the user what is running. Handlers that touch the window check for the message thread or hop to
 * it. Work that must follow a save waits in a thread pool job and goes on only if the project was
 * really saved.
 */
#include "Main/MainComponent/MainComponent.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

#include "Components/AudioController/KvIAudioController.h"
#include "Components/ProjectData/KvProjectData.h"
#include "Components/ProjectHandling/KvIProjectHandler.h"
#include "Components/ProjectHandling/KvIProjectState.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Components/TextTranslationHandler/KvITextTranslationHandler.h"
#include "Infrastructure/Common/KvDevelopmentStageHandler.h"
#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ConfigManagement/KvConfigItemDefinitions.h"
#include "Infrastructure/ConfigManagement/KvIConfigManager.h"
#include "Infrastructure/ErrorHandler/KvErrorData.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/Messaging/KvMessagePayloadShutDownApplicaton.h"
#include "Infrastructure/StateMachine/KvEvent.h"
#include "Infrastructure/StateMachine/KvEventGenerateGroove.h"
#include "Infrastructure/StateMachine/KvIStateMachine.h"
#include "Infrastructure/StateMachine/KvPoster.h"
#include "Infrastructure/ThreadPool/KvIThreadPool.h"
#include "Infrastructure/ThreadPool/KvThreadPoolProgressConsumer.h"
#include "UserInterface/Windows/ProgressWindow/KvProgressBar.h"
#include "Infrastructure/Threading/KvMainThreadTask.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Logging/KvLog.h"
#include "UserInterface/Command/KvCommandHandler.h"
#include "UserInterface/Common/KvDesktopOpener.h"
#include "UserInterface/Common/KvISelfTest.h"
#include "UserInterface/Common/KvUserInteraction.h"
#include "Utilities/KvAssertionControl.h"
#include "Utilities/KvFile.h"

namespace KV::Main
{
namespace
{
using Id = KV::UI::KvCommandIdentifier;
using KV::ProjectHandling::ProjectStateFlags;
using StateMachineClient::EventId;
using StateMachineClient::StateId;

constexpr const char* support_page_address = "https://www.kelvane.app/support/";
constexpr const char* feedback_page_address = "https://www.kelvane.app/feedback/";

// Style values of the layout.
constexpr int dimension_minimum_width = 1;
// Like its neighbours this is an index for styleDimension and not a size. The value found there is
// a ratio, by which the constructor divides the minimum width to get the height.
constexpr int dimension_width_to_height = 3;
constexpr int dimension_margin = 5;
constexpr int dimension_gap = 7;
constexpr int colour_frame = 1;
constexpr int colour_background = 4;

constexpr int bar_height = 35;
constexpr int status_height = 30;
// Pixels kept beside the disc for the tracks and the issue list together. resized() narrows the
// disc before it lets them fall below this.
constexpr int side_minimum = 500;
// The issue list takes two fifths of the room beside the disc view, the tracks
// three: at 300 pixels it left a track's title one or two letters at the
// default window size. It holds its control bar's four 60-pixel buttons.
constexpr int issue_list_minimum = 240;
// Floor for the height of the waveform and the meter, used when a wide window would give nearly
// all its height to the disc.
constexpr int lower_area_minimum = 180;
constexpr int meter_width = 50;
// Width divided by height of the disc picture. resized() multiplies by it to get a width from a
// height, and discHeight divides by it for the way back.
constexpr double disc_ratio = 1.17;

// Set once the low disk space warning was given in this process.
std::atomic<bool> g_disk_space_warning_shown{false};

// A missing config item counts as an attended run, so dialogs are shown and an error does not end
// the application.
bool isUnattendedRun()
{
    const auto* item = KV::Config::findConfigItem<23>();
    return item != nullptr && item->get();
}

// A message that arrives after the loop has ended is delivered on the sending
// thread; the user interface is not touched then.
bool onMessageThread(const char* what)
{
    // Also false when there is no message manager any more, so a late delivery does not create a
    // new one just by asking.
    if (juce::MessageManager::existsAndIsCurrentThread())
        return true;
    KV_LOG(Info, MainComponent, what << " delivered outside the message thread; skipped.");
    return false;
}

// Height of the disc picture for a width: one extra pixel for an odd width.
int discHeight(int width)
{
    // The quotient is cut, not rounded: a width of 600 gives 512, and 601 gives 513 plus the extra
    // pixel, 514.
    return static_cast<int>(width / disc_ratio) + (width % 2 != 0 ? 1 : 0);
}

// Nothing for a value outside the three answers.
const char* userResponseName(KV::UI::KvUserResponse answer)
{
    switch (answer)
    {
    case KV::UI::KvUserResponse::Cancel: return "Cancel";
    case KV::UI::KvUserResponse::Yes: return "Yes";
    case KV::UI::KvUserResponse::No: return "No";
    }
    return "";
}

// What a processing run does, as the busy answer names it, and whether the
// window offers to cancel it (the groove run's progress window does).
struct BusyActivity
{
    KV::Resources::TextKey text;
    // Picks the advice in answerRefusedCommand: cancel the run when true, wait for it when false.
    bool cancellable = false;
};

// The event is looked up first because it says more than the state. GrooveProcessing entered by
// ClearGroove is named as clearing and cannot be cancelled, while the state alone would name a
// groove run that can.
BusyActivity busyActivity(StateId state, EventId event)
{
    namespace Text = KV::Resources;
    const std::pair<EventId, BusyActivity> by_event[] = {
        {EventId::GenerateGroove, {Text::TextIdDialogAlertBusyGrooveRun, true}},
        {EventId::ClearGroove, {Text::TextIdDialogAlertBusyGrooveClear, false}},
        {EventId::CancelGrooveProcessing, {Text::TextIdDialogAlertBusyGrooveCancel, false}},
        {EventId::NewProject, {Text::TextIdDialogAlertBusyNewProject, false}},
        {EventId::LoadProject, {Text::TextIdDialogAlertBusyLoadProject, false}},
        {EventId::SaveProject, {Text::TextIdDialogAlertBusySaveProject, false}},
    };
    for (const auto& [known, activity] : by_event)
        if (known == event)
            return activity;
    // The tracks' events, or a state entered without its event: by the state.
    if (state == StateId::GrooveProcessing)
        return {Text::TextIdDialogAlertBusyGrooveRun, true};
    if (state == StateId::ProjectProcessing)
        return {Text::TextIdDialogAlertBusyLoadProject, false};
    // Reached for TracksProcessing and for a state not named above, so the answer always has a
    // text.
    return {Text::TextIdDialogAlertBusyTracks, false};
}

// The open alert with this title, or null.
juce::AlertWindow* openAlert(const juce::String& title)
{
    // JUCE gives an alert window its title as component name, which is what makes this search
    // work. Two alerts with the same title cannot be told apart, and one that is hidden but still
    // on the desktop does not count as open.
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*>(desktop.getComponent(i)))
            if (alert->isVisible() && alert->getName() == title)
                return alert;
    return nullptr;
}

void postChangeCommandTicked(Id id, bool ticked)
{
    KV::Messaging::KvMessageHandler::postMessageAsync(new KV::UI::KvCommandHandler::MessageChangeCommandTicked(
        KV::Messaging::KvMessagePayloadCommandIdAndBool(id, ticked)));
}
} // namespace

// The interfaces come first because the later steps and the handlers use them without null checks.
// Listeners and callbacks follow, then the size, and the project notifications last.
MainComponent::MainComponent()
{
    m_instance = this;
    m_audio_controller = InterfaceManager().getInterface<KvIAudioController>();
    m_project_state = InterfaceManager().getInterface<KV::ProjectHandling::KvIProjectState>();
    m_project_handler = InterfaceManager().getInterface<KV::ProjectHandling::KvIProjectHandler>();
    m_state_machine = InterfaceManager().getInterface<KV::StateMachine::KvIStateMachine>();
    m_command_handler = InterfaceManager().getInterface<KV::UI::KvICommandHandler>();
    m_thread_pool = InterfaceManager().getInterface<KV::ThreadPool::KvIThreadPool>();
    m_self_test = InterfaceManager().getInterface<KV::UI::KvISelfTest>();
    m_config_manager = InterfaceManager().getInterface<KV::Config::KvIConfigManager>();

    m_command_handler->setupCommands(this);
    // Shared, because the progress bar created below receives the same object. The callback holds
    // a SafePointer, so a key that arrives after this component has gone is reported as not
    // handled instead of reaching a dead object.
    m_refused_command_keys = std::make_shared<KV::UI::KvRefusedCommandKeys>(
        *m_command_handler,
        [self = juce::Component::SafePointer<MainComponent>(this)](Id command)
        {
            auto* main = self.getComponent();
            return main != nullptr && main->onRefusedCommandKey(command);
        });
    m_state_machine->initialise();

    registerMessageCallbacks();

    // One consumer serves three job groups. The destructor must remove the same pointer from the
    // same groups, so the two lists have to change together.
    m_progress_consumer = std::make_shared<KV::ThreadPool::KvProgressConsumer>(
        std::make_unique<KV::UI::KvProgressBar>(m_refused_command_keys));
    for (const auto group : {KV::ThreadPool::KvJobGroupId::GrooveProcessing,
                             KV::ThreadPool::KvJobGroupId::SaveProjectBundle, KV::ThreadPool::KvJobGroupId::LoadProject})
        m_thread_pool->addProgressConsumer(m_progress_consumer, group);

    // JUCE places a later child in front of an earlier one, so the scope section lies above the
    // record section, with which it shares its bounds.
    for (juce::Component* child : std::initializer_list<juce::Component*>{
             &m_status_section, &m_render_component, &m_tracks_section, &m_waveform_section, &m_record_section,
             &m_analysis_section, &m_preset_control_section, &m_transport_control_section,
             &m_analysis_control_section, &m_meter_section, &m_scope_section, &m_tooltip_window})
        addAndMakeVisible(child);
    m_waveform_section.setEnabled(false);
    // The window starts with the record section showing. From here on showGrooveView and
    // showScopeView keep one of the two hidden.
    m_scope_section.setVisible(false);

    addKeyListener(m_menu_bar.getKeyMappings());
    addKeyListener(m_refused_command_keys.get());
    m_menu_bar.initialise();

    const float minimum_width = styleDimension(dimension_minimum_width);
    // The height follows from the width: a width of 1200 and a ratio of 1.5 would give 800.
    // Setting the size runs resized() at once, so the sections are added before it.
    setSize(juce::roundToInt(minimum_width),
            juce::roundToInt(minimum_width / styleDimension(dimension_width_to_height)));
    centreWithSize(getWidth(), getHeight());

    // Last, so that a title change cannot call projectDataItemChanged on a component that is still
    // being built.
    registerForNotifications();
}

// Detaches what the constructor attached. The notifications, messages and timer that call into
// this object go first, while its members are still alive.
MainComponent::~MainComponent()
{
    KV_LOG(Info, MainComponent, "MainContentComponent::~MainContentComponent");
    unregisterFromNotifications();
    stopListening();
    stopTimer();
    // The component does not own its key listeners. Both are taken out before the menu bar and the
    // shared key object are released.
    removeKeyListener(m_menu_bar.getKeyMappings());
    removeKeyListener(m_refused_command_keys.get());
    for (const auto group : {KV::ThreadPool::KvJobGroupId::GrooveProcessing,
                             KV::ThreadPool::KvJobGroupId::SaveProjectBundle, KV::ThreadPool::KvJobGroupId::LoadProject})
        m_thread_pool->removeProgressConsumer(m_progress_consumer, group);
}

// Returns a reference into the interface registry, so the parts must be registered before the call
// and this component does not own them.
KV::UI::KvILifecycleParts& MainComponent::lifecycleParts()
{
    return *InterfaceManager().getInterface<KV::UI::KvILifecycleParts>();
}

// Called from the constructor once the interfaces are set, because the handlers use the project
// state, the audio controller and the self-test directly.
void MainComponent::registerMessageCallbacks()
{
    using KV::Messaging::KvMessageHandler;
    KvMessageHandler::registerMessageCallback(this, &MainComponent::handleMessageProjectMetadataChanged);
    KvMessageHandler::registerMessageCallback(this, &MainComponent::handleMessageLayoutSettingsChanged);
    KvMessageHandler::registerMessageCallback(this, &MainComponent::handleMessageEffectSettingsChanged);
    KvMessageHandler::registerMessageCallback(this, &MainComponent::handleMessageAnalysisSettingsChanged);
    KvMessageHandler::registerMessageCallback(this, &MainComponent::handleMessagePreviewSettingsChanged);
    KvMessageHandler::registerMessageCallback(this, &MainComponent::handleMessageShowMessageBox);
    KvMessageHandler::registerMessageCallback(this, &MainComponent::handleMessageAudioPlaybackPositionChanged);
    KvMessageHandler::registerMessageCallback(this, &MainComponent::handleMessageClearingError);
}

// ---- Layout -----------------------------------------------------------------

void MainComponent::paint(juce::Graphics& g)
{
    g.fillAll(styleColour(colour_background));
    if (m_file_drag_over)
    {
        // The frame is 8 pixels thick, inset by 4 and a quarter opaque. It depends only on
        // m_file_drag_over, so each change of that flag needs a repaint.
        g.setColour(styleColour(colour_frame).withAlpha(0.25f));
        g.drawRect(getLocalBounds().reduced(4).toFloat(), 8.0f);
    }
}

// Works from the bottom up: the status line, then the meter and waveform, then the height left
// above them. That height sets the disc width, and the width left over is split between tracks and
// issues. The numbers below take a window of 1400 by 900, a margin of 10 and a gap of 6.
void MainComponent::resized()
{
    const int W = getWidth();
    const int H = getHeight();
    const float m = styleDimension(dimension_margin);
    const float g = styleDimension(dimension_gap);
    const auto trunc = [](auto value) { return static_cast<int>(value); };

    // One pixel in the corner: the component stays a visible child but takes no room from the
    // sections.
    m_render_component.setBounds(0, 0, 1, 1);

    const juce::Rectangle<int> status(trunc(m), H - 2 - status_height, trunc(static_cast<float>(W) - 2 * m),
                                      status_height);
    m_status_section.setBounds(status);

    // First guess from the width alone: the widest disc that leaves the side minimum is 860, its
    // height is 735, and 145 pixels remain below it. That is under the floor, so the lower area
    // gets 180.
    const int a = trunc(static_cast<float>(W - side_minimum) - 4 * m);
    const int b = discHeight(a);
    const int h = std::max(lower_area_minimum, trunc(static_cast<float>(H - b) - 2 * m));

    // Placed from the right edge and the top of the status line. The waveform then takes its top
    // and bottom from the meter, so both end up equally high: here from 682 to 862.
    const juce::Rectangle<int> meter(status.getRight() - meter_width, trunc(static_cast<float>(status.getY() - h) - g),
                                     meter_width, h);
    m_meter_section.setBounds(meter);
    const juce::Rectangle<int> waveform = juce::Rectangle<int>::leftTopRightBottom(
        status.getX() - 5, meter.getY(), meter.getX() - 5, meter.getBottom());
    m_waveform_section.setBounds(waveform);

    // Height of the three upper sections. The three margins are the one above them, the one
    // between a section and its bar, and the one below the bar: 682 - 35 - 30 = 617.
    const int t = trunc(static_cast<float>(waveform.getY() - bar_height) - 3 * m);

    // The real disc width now comes from the height: 617 * 1.17 is cut to 721. The side keeps 1400
    // - 721 - 40 = 639 pixels, which is at least 500, so 721 stands; otherwise the disc shrinks
    // until the side has its minimum.
    int r = trunc(t * disc_ratio);
    r = std::min(r, W - side_minimum);
    const int R = trunc(static_cast<float>(W - r) - 4 * m) >= side_minimum
                      ? r
                      : trunc(static_cast<float>(W - side_minimum) - 4 * m);

    // A fifth of the side room after four margins: 639 / 5 = 127.8. The issue list gets two such
    // parts, 255 pixels, and the tracks three, 383.
    const float u = (static_cast<float>(W - R) - 4 * m) / 5.0f;
    const int w2 = trunc(u + u);
    const int A = std::max(issue_list_minimum, w2);
    // Zero or negative: what the issue list gains through its minimum is taken from the tracks, so
    // they do not run into the disc. At a window width of 1100 the two fifths are 239, the list
    // gets 240 and d is -1.
    const int d = w2 < issue_list_minimum ? w2 - issue_list_minimum : 0;

    const juce::Rectangle<int> issues(trunc(static_cast<float>(W) - m) - A, trunc(m), A, t);
    m_analysis_section.setBounds(issues);
    // Placed leftwards from the issue list. Pixels lost by cutting fractions therefore collect in
    // the gap between tracks and disc. In the example the height is 617 again, so the three
    // sections end level.
    const juce::Rectangle<int> disc(trunc(static_cast<float>(issues.getX()) - m) - R, issues.getY(), R,
                                    discHeight(R));
    // Both views get the same bounds, so switching between them needs no new layout.
    m_record_section.setBounds(disc);
    m_scope_section.setBounds(disc);
    const juce::Rectangle<int> tracks(trunc(m), trunc(m), trunc(3 * u) + d, t);
    m_tracks_section.setBounds(tracks);

    // A bar takes its left edge and width from the section above it, so it follows when the split
    // changes. The section must have its bounds worked out first.
    const auto barUnder = [&](const juce::Rectangle<int>& section)
    { return juce::Rectangle<int>(section.getX(), trunc(static_cast<float>(section.getBottom()) + m), section.getWidth(), bar_height); };
    m_preset_control_section.setBounds(barUnder(tracks));
    m_transport_control_section.setBounds(barUnder(disc));
    m_analysis_control_section.setBounds(barUnder(issues));
}

// ---- File drop --------------------------------------------------------------

bool MainComponent::isInterestedInFileDrag(const juce::StringArray& files)
{
    // Dropping a file counts as the open command, so it is refused whenever that command is off,
    // such as during processing.
    if (!m_command_handler->isCommandEnabled(Id::ProjectOpen))
        return false;
    const auto* extension = KV::Config::findConfigItem<2>();
    const juce::String project_extension = extension != nullptr ? juce::String(extension->get()) : ".groove";
    // Only the first file is judged, and filesDropped opens only that one. An empty list gives an
    // empty string, which is not an absolute path and is turned down below.
    const juce::String first = files.isEmpty() ? juce::String() : files[0];
    // Only a real project file, as a user can drop it: a path that is not
    // absolute or names no regular file is not opened.
    if (!juce::File::isAbsolutePath(first))
        return false;
    const juce::File file(first);
    return file.hasFileExtension(project_extension) && file.existsAsFile();
}

void MainComponent::fileDragEnter(const juce::StringArray&, int, int)
{
    m_file_drag_over = true;
    repaint();
}

void MainComponent::fileDragExit(const juce::StringArray&)
{
    m_file_drag_over = false;
    repaint();
}

void MainComponent::filesDropped(const juce::StringArray& files, int, int)
{
    // Cleared here as well as in fileDragExit, so the frame goes whichever way the drag ends.
    m_file_drag_over = false;
    repaint();
    // Goes through the command handler method, so a project with unsaved changes is asked about
    // before the dropped file replaces it.
    if (!files.isEmpty())
        handleCommandProjectOpen(juce::File(files[0]));
}

// ---- Playback refresh -------------------------------------------------------

void MainComponent::timerCallback()
{
    // Only the view on show is refreshed, since the other one is hidden in the same place.
    // showGrooveView and showScopeView update their section themselves when it appears.
    if (m_record_section.isVisible())
        m_record_section.update();
    else if (m_scope_section.isVisible() && m_scope_section.isEnabled())
        m_scope_section.update();
    m_waveform_section.updatePlayhead();
    m_transport_control_section.updateTimeDisplay();
    m_meter_section.repaint();
    // With false the tick is posted only when playback has changed, so a timer running many times
    // a second does not fill the message queue.
    showTransportState(false);
}

void MainComponent::showTransportState(bool always)
{
    // The play button shows what the transport does: a start it refused, or
    // playback that ended by itself (end of the side, a side change), shows
    // as stopped, and the display timer runs only while it plays.
    const bool playing = m_audio_controller->isPlaying();
    if (!playing)
        stopTimer();
    // After a start the transport refused, the state is stopped as before, and this test alone
    // would post nothing. The toggle command passes true so that the button is set right even
    // then.
    if (!always && playing == m_transport_shown_playing)
        return;
    m_transport_shown_playing = playing;
    postChangeCommandTicked(Id::TransportTogglePlayback, playing);
}

// ---- Window title -----------------------------------------------------------

juce::String MainComponent::makeWindowTitle()
{
    // The lock is only tried, never waited for, so a long write to the project cannot stall the
    // window. An empty result means that no title could be made now.
    KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::NoLockInConstructor,
                                                KV_SOURCE_LOCATION);
    if (!lock.tryLock(KV::ProjectHandling::AccessType::Read))
        return {};
    const juce::String project_title = lock.getAccess().getProjectDataConst().getMetadataRefConst().getTitle();
    const juce::String project_path = m_project_handler->getProjectFile().getFullPathName();
    const juce::String separator = juce::String(" ") + juce::String::charToString(0x2013) + " ";
    KV::Util::KvDevelopmentStageHandler stage;
    const juce::String stage_suffix =
        stage.isRelease()
            ? juce::String()
            : " (" + juce::String(stage.getStageText(KV::Util::KvDevelopmentStageHandler::StageTextForm::UpperCase)) +
                  ")";
    // In a release stage, a project titled Side A without a file gives the name, a dash and Side
    // A. A stage in brackets and the file path are added where they exist.
    juce::String title = "Kelvane" + stage_suffix + separator + project_title;
    if (project_path.isNotEmpty())
        title << separator << project_path;
    return title;
}

// Brings the title and the mark for unsaved changes up to date. Called from many places and
// without effect while the component has no parent window.
void MainComponent::updateWindowState()
{
    auto* window = getParentComponent();
    if (window == nullptr)
        return;
    const auto title = makeWindowTitle();
    // The project was locked. The old title stays, and the unsaved mark below is left for the next
    // call too.
    if (title.isEmpty())
        return;
    window->setName(title);
    // A window has a native peer only while it is on the desktop, so the pointer is tested before
    // use.
    if (auto* peer = window->getPeer())
        peer->setHasChangedSinceSaved(!m_project_state->hasFlags(ProjectStateFlags::IsSaved));
}

void MainComponent::projectDataItemChanged(KV::Data::KvNotificationData::Ptr data)
{
    if (data->getDomain() != KV::Data::KvNotificationDomain::ProjectData)
        return;
    // Has to match getNotificationRegistrations, which asks for this one id. Another id registered
    // there without being handled here would end in the assertion.
    if (!data->containsItem(KV::Data::ItemId::ProjectTitle))
    {
        if (data->getReportUnhandled())
            KV_ASSERT(!"projectDataItemChanged() called for not registered id.");
        return;
    }
    // The title may change on any thread; the window only on the message thread.
    juce::Component::SafePointer<MainComponent> self(this);
    juce::MessageManager::callAsync(
        [self]
        {
            // The component may be deleted between the post and this call; the SafePointer is then
            // null and nothing happens.
            if (auto* main = self.getComponent())
                main->updateWindowState();
        });
}

KV::Data::KvNotificationProfile::EntryList MainComponent::getNotificationRegistrations()
{
    auto entry = std::make_shared<KV::Data::KvNotificationProfile::Entry>();
    entry->enabled_ids = {KV::Data::ItemId::ProjectTitle};
    return {entry};
}

void MainComponent::quitViaFramework()
{
    m_shutdown_handler->shutdownInitiated(KV::Lifecycle::ApplicationExitCode::Success, "QuitViaFramework", false);
}

// ---- State entry and exit ---------------------------------------------------

void MainComponent::showGrooveView()
{
    // The old section is hidden and disabled before the new one appears, and the new one is
    // updated at once because the timer refreshes it only during playback. The command update then
    // moves the tick and turns the scope commands off.
    m_scope_section.setVisible(false);
    m_scope_section.setEnabled(false);
    m_record_section.setVisible(true);
    m_record_section.setEnabled(true);
    m_record_section.update();
    m_command_enabler.updateCommandsGrooveView();
}

// Mirror of showGrooveView. It does not look for analysis data; StateEntry returns to the groove
// view when there is none.
void MainComponent::showScopeView()
{
    m_record_section.setVisible(false);
    m_record_section.setEnabled(false);
    m_scope_section.setVisible(true);
    m_scope_section.setEnabled(true);
    m_scope_section.update();
    m_command_enabler.updateCommandsScopeView();
}

// Entering a processing state only locks the window. Entering the resting state undoes that in a
// fixed order: commands, view, title, disk check, then the busy answer and a quit that was refused
// meanwhile.
void MainComponent::StateEntry(StateId state, StateMachineClient::EventPtr event)
{
    const auto event_id = StateMachineClient::getEventIdOf(event);
    switch (state)
    {
    case StateId::ProjectProcessing:
    case StateId::GrooveProcessing:
    case StateId::TracksProcessing:
        beginProcessing(state, event_id);
        return;
    case StateId::DiscLayout:
        break;
    default:
        KV_ASSERT(!"Unknown StateEvent id in switch case");
        return;
    }
    m_command_enabler.updateCommandsStateDiscLayout();
    // Without analysis data the window falls back to the groove view and the digital master.
    // Sound, waveform and ticks are set together so that they agree. This follows the enable list
    // because the view update sets the scope commands once more.
    if (!m_project_state->hasFlags(ProjectStateFlags::HasAnalysisData))
    {
        showGrooveView();
        m_audio_controller->setPlayAnalogPreview(false);
        m_waveform_section.setPreviewMode(false);
        m_command_enabler.updateCommandsDigitalMaster();
    }
    updateWindowState();
    checkDiskSpace();
    // Set before the refused quit is replayed, so a command refused from here on is judged as
    // being at rest and gets no busy answer.
    m_leaving_allowed = true;
    closeBusyAnswer();
    m_shutdown_handler->replayRefusedQuit();
    // Only the end of track processing raises this question; other ways into the resting state
    // leave an outdated groove as it is.
    if (event_id == EventId::TracksProcessingDidFinish && m_project_state->hasFlags(ProjectStateFlags::GrooveNeedsUpdate))
    {
        // No tracks are left to compute a groove from, so the old one is cleared without asking.
        if (!m_project_state->hasFlags(ProjectStateFlags::HasTrackData))
        {
            KV::StateMachine::KvPoster::postEventAsync<KV::StateMachine::KvEvent<EventId::ClearGroove>>();
            return;
        }
        // Asked once the enable list posted above is in force: the answer's
        // command runs only while enabled.
        juce::Component::SafePointer<MainComponent> self(this);
        juce::MessageManager::callAsync(
            [self]
            {
                auto* main = self.getComponent();
                if (main == nullptr)
                    return;
                auto user_interaction = KV::UI::KvIUserInteraction::getUserInteraction();
                // Without a user interface the answer counts as no, which leads to ProjectClear.
                // Either way the outdated groove does not remain.
                const bool process =
                    user_interaction && user_interaction->showDialogGrooveMustUpdate(&main->m_record_section);
                main->m_command_handler->executeCommand(process ? Id::ProjectGenerate : Id::ProjectClear);
            });
    }
}

// Locks the commands and notes what is running for the busy answer. It can run twice for one
// transition, from StateExit or the clear command and again from StateEntry; the second call
// simply sets the values anew. Entering DiscLayout lifts the lock.
void MainComponent::beginProcessing(StateId state, EventId event)
{
    m_command_handler->disableAllCommands();
    m_leaving_allowed = false;
    m_processing_state = state;
    m_processing_event = event;
}

void MainComponent::StateExit(StateId state, StateMachineClient::EventPtr event)
{
    switch (state)
    {
    case StateId::DiscLayout:
    {
        m_thread_pool->logStatus();
        // Some actions run between leaving the resting state and entering
        // their processing state (a save writes the whole bundle there): the
        // processing begins now, so nothing is started and no quit goes on
        // while they run.
        const auto transition = m_state_machine->getAcceptInfo();
        // The accepted transition must belong to this very event and lead to a processing state.
        // Otherwise the commands would be locked for a change that never enters processing.
        if (event != nullptr && transition.event == event && m_state_machine->isProcessingState(transition.target))
            beginProcessing(transition.target, StateMachineClient::getEventIdOf(event));
        return;
    }
    case StateId::ProjectProcessing:
    // A load, a save or a track change may have altered the title, the path or the saved mark by
    // now.
    case StateId::TracksProcessing:
        updateWindowState();
        return;
    case StateId::GrooveProcessing:
        return;
    default:
        KV_ASSERT(!"Unknown StateEvent id in switch case");
        return;
    }
}

// Runs at each entry into the resting state, until the warning has been given once in this
// process.
void MainComponent::checkDiskSpace()
{
    // Once warned, the volume is not asked again.
    if (g_disk_space_warning_shown.load())
        return;
    const juce::File folder = KV::Util::KvFile::getApplicationPath(KV::Util::KvFile::ApplicationPathType::TempData);
    const auto free_space = static_cast<double>(folder.getBytesFreeOnVolume());
    const auto* limit_item = KV::Config::findConfigItem<1>();
    const unsigned long long limit = limit_item != nullptr ? limit_item->get() : 10ULL;
    // The limit is in decimal gigabytes. With the fallback of 10, a volume with 9.5 GB free brings
    // the warning and one with exactly 10 GB does not.
    const bool limited = static_cast<double>(limit) * 1e9 > free_space;
    KV_LOG(Debug, MainComponent, "Free disk space check: " << free_space / 1e9 << " GB free in "
                                     << folder.getFullPathName().toStdString() << ", warning below " << limit
                                     << " GB" << (limited ? "; warning the user" : ""));
    // The exchange settles who warns if two calls get this far together: only the one that finds
    // false goes on.
    if (!limited || g_disk_space_warning_shown.exchange(true))
        return;
    auto* texts = InterfaceManager().getInterface<KV::Resources::KvITextTranslationHandler>();
    const auto text = texts->translateAndReplace(
        KV::Resources::TextIdDialogAlertAvailableDiskSpaceLimited,
        {{"Fullpathname", folder.getFullPathName()}, {"Diskspace", juce::String(limit)}}, false);
    const auto title = texts->translate(KV::Resources::TextIdDialogLimitedDiskSpaceTitle);
    // Posted, not shown here, so the modal box does not hold up the state entry. It comes back
    // through showMessageBox, where unattended runs and self-tests suppress it.
    KV::Messaging::KvMessageHandler::postMessageAsync(
        new MessageShowMessageBox(title, juce::MessageBoxIconType::WarningIcon,
                                  KV::Messaging::MessageBoxInvocationMode::Modal, text, false));
}

// ---- Project commands -------------------------------------------------------

KV::UI::KvUserResponse MainComponent::askUserToSaveProject()
{
    // Without a user interface the answer is Cancel, the one answer that neither saves nor
    // discards anything.
    auto user_interaction = KV::UI::KvIUserInteraction::getUserInteraction();
    const auto answer =
        user_interaction ? user_interaction->showDialogSaveChanges(&m_record_section) : KV::UI::KvUserResponse::Cancel;
    KV_LOG(Trace, MainComponent, "User responds whether current project should be saved : " << userResponseName(answer));
    return answer;
}

// Three results are possible. False without an event means that no file was chosen; true without
// an event means that there was nothing to save; true with an event means that a save was posted,
// and the caller can wait on that event.
MainComponent::SaveProjectAsyncReturnData MainComponent::saveProjectAsync(bool saveAs)
{
    const bool is_saved = m_project_state->hasFlags(ProjectStateFlags::IsSaved);
    const bool is_temporary = m_project_state->hasFlags(ProjectStateFlags::IsTemporary);
    juce::File file;
    if (is_temporary || saveAs)
    {
        // The dialog has to run on the main thread. The call blocks until it is closed, which is
        // why the lambda may write to the local file by reference.
        KV::Threading::KvMainThreadTask::callBlocking(KV_SOURCE_LOCATION,
                                                      [&file]
                                                      {
                                                          if (auto ui = KV::UI::KvIUserInteraction::getUserInteraction())
                                                              file = ui->showDialogSaveProject();
                                                      });
        if (file == juce::File())
            return {false, nullptr};
    }
    else if (is_saved)
        return {true, nullptr};
    // The file is empty when an existing project is saved in place. The posted message and the
    // returned data share this one event, which is how a caller can wait for the save it started.
    auto event = std::make_shared<SaveProjectEvent>(file, KV::Threading::SynchronizationId::SaveProject);
    KV::Messaging::KvMessageHandler::postMessageAsync(
        new KV::StateMachine::KvPoster::StateMachineEventMessage(StateMachineClient::EventPtr(event)));
    return {true, event};
}

// Only the question is synchronous. On No the action runs here at once; on Yes it runs later in a
// pool job, and only after a good save. The returned answer therefore does not tell whether the
// action has run.
KV::UI::KvUserResponse MainComponent::checkAndSaveUnsavedDataSync(std::string_view reason, PostSaveActionFunctor action)
{
    const auto answer = askUserToSaveProject();
    switch (answer)
    {
    case KV::UI::KvUserResponse::Cancel:
        break;
    case KV::UI::KvUserResponse::No:
        action();
        break;
    case KV::UI::KvUserResponse::Yes:
    {
        const auto save = saveProjectAsync(false);
        // A file dialog that was cancelled ends up here: the action is dropped and the project
        // stays open.
        if (!save.save_started || !save.save_event)
            break;
        auto* project_state = m_project_state;
        // The save event travels through the message queue, so waiting for it on the message
        // thread could hold up the very save that is awaited. The event is captured as a shared
        // pointer and stays alive until the job is done.
        m_thread_pool->launchJob(
            std::string(reason),
            [event = save.save_event, action = std::move(action), project_state]
            {
                // Only a project that was really saved may be replaced.
                if (!event->getSynchronization().wait(KV::Threading::SynchronizationId::SaveProject))
                    return;
                if (!project_state->hasFlags(ProjectStateFlags::IsSaved))
                {
                    KV_LOG(Error, MainComponent, "The project was not saved; it stays open.");
                    return;
                }
                action();
            },
            KV::ThreadPool::KvJobGroupId::StandAlone, {});
        break;
    }
    default:
        KV_ASSERT(!"Unhandled KvUserResponse enum value");
        break;
    }
    return answer;
}

// An empty file means that the user is asked for one. After a save this runs on a pool thread, so
// the dialog is sent to the main thread.
void MainComponent::loadProject(juce::File file)
{
    if (file == juce::File())
    {
        KV::Threading::KvMainThreadTask::callBlocking(KV_SOURCE_LOCATION,
                                                      [&file]
                                                      {
                                                          if (auto ui = KV::UI::KvIUserInteraction::getUserInteraction())
                                                              file = ui->showDialogOpenProject();
                                                      });
        // Still empty: the dialog was cancelled or could not be shown, and the current project
        // stays.
        if (file == juce::File())
            return;
    }
    KV::StateMachine::KvPoster::postEventAsync<LoadProjectEvent>(file, KV::Threading::SynchronizationId::LoadProject);
}

// Both queues count, because an event such as the one from saveProjectAsync is first a message and
// reaches the state machine only after that.
bool MainComponent::isIdle()
{
    return !m_state_machine->hasPendingEvents(true) && !KV::Messaging::KvMessageHandler::hasPendingMessages();
}

// Only posts the request. The refused-key path uses it too, so a quit by menu and one by key
// during processing are decided in the same place.
void MainComponent::handleCommandApplicationQuit()
{
    KV::Messaging::KvMessageHandler::postMessageAsync(new KV::Messaging::KvMessagePayloadShutDownApplicaton::Message(
        KV::Lifecycle::ApplicationExitCode::Success, "UserQuitViaMenu", false));
}

// Reached from the key object made in the constructor. The result says whether the key was
// answered here; at rest it was not.
bool MainComponent::onRefusedCommandKey(Id command)
{
    // At rest a command is off for what the window shows (a dialog open,
    // nothing to act on).
    if (m_leaving_allowed)
        return false;
    // The shut-down handler decides every quit, and answers its refusal.
    if (command == Id::ApplicationQuit)
        handleCommandApplicationQuit();
    else
        answerRefusedCommand(command);
    return true;
}

// Builds one sentence from the command, the running activity and the advice. If play is pressed
// during a save, it names the play command, says that the project is being saved and advises
// waiting.
void MainComponent::answerRefusedCommand(Id command)
{
    if (m_leaving_allowed)
        return;
    namespace Text = KV::Resources;
    auto* texts = InterfaceManager().getInterface<Text::KvITextTranslationHandler>();
    const auto activity = busyActivity(m_processing_state, m_processing_event);
    const juce::String doing = texts->translate(activity.text);
    const juce::String remedy =
        texts->translate(activity.cancellable ? Text::TextIdDialogAlertBusyRemedyCancel : Text::TextIdDialogAlertBusyRemedyWait);
    juce::String text;
    if (command == Id::ApplicationQuit)
        text = texts->translateAndReplace(Text::TextIdDialogAlertBusyQuitMessage,
                                          {{"Activity", doing}, {"Remedy", remedy}}, false);
    else
    {
        // The menu's name, without the ellipsis of a command that opens a window.
        const auto found = m_command_handler->getCommand(command);
        // A command that is not known to the handler leaves the name empty instead of following a
        // null pointer.
        const juce::String name =
            found != nullptr ? found->getName().trimCharactersAtEnd(juce::String::charToString(0x2026)) : juce::String();
        text = texts->translateAndReplace(Text::TextIdDialogAlertBusyCommandMessage,
                                          {{"Command", name}, {"Activity", doing}, {"Remedy", remedy}}, false);
    }
    KV_LOG(Info, MainComponent, "Refused while processing runs: " << KV::Enum::name(command) << ". "
                                                                   << text.toStdString());
    const auto title = texts->translate(Text::TextIdDialogAlertBusyTitle);
    // One box says it: a key held down repeats.
    if (openAlert(title) != nullptr)
        return;
    // Asynchronous, so the box does not block the message thread while the processing goes on.
    showMessageBox(KV::Messaging::KvMessagePayloadShowMessageBox(
        title, juce::MessageBoxIconType::InfoIcon, KV::Messaging::MessageBoxInvocationMode::Async, text));
}

void MainComponent::closeBusyAnswer()
{
    // The box says the work is under way: once it has ended that is not so.
    auto* texts = InterfaceManager().getInterface<KV::Resources::KvITextTranslationHandler>();
    // The box is found by its translated title, so the text id here must stay the same as in
    // answerRefusedCommand.
    if (auto* answer = openAlert(texts->translate(KV::Resources::TextIdDialogAlertBusyTitle)))
    {
        KV_LOG(Info, MainComponent, "The busy answer closes: the processing has ended.");
        answer->exitModalState(0);
    }
}

// The posting lambda captures nothing, so it can run later on a pool thread without depending on
// this component.
void MainComponent::handleCommandProjectNew()
{
    const auto post_new = [] { KV::StateMachine::KvPoster::postEventAsync<KV::StateMachine::KvEvent<EventId::NewProject>>(); };
    if (m_project_state->hasFlags(ProjectStateFlags::IsSaved))
        post_new();
    else
        checkAndSaveUnsavedDataSync("SaveUnsavedProjectBeforeProjectNew", post_new);
}

// An empty file is passed on and makes loadProject ask. The file is captured by value because
// after a Yes it is used when this method has long returned.
void MainComponent::handleCommandProjectOpen(juce::File file)
{
    if (m_project_state->hasFlags(ProjectStateFlags::IsSaved))
        loadProject(file);
    else
        checkAndSaveUnsavedDataSync("SaveUnsavedProjectBeforeProjectOpen", [this, file] { loadProject(file); });
}

void MainComponent::handleCommandProjectSave()
{
    // The result is not needed, since nothing has to follow the save here. An unchanged project
    // that has its file posts no event.
    saveProjectAsync(false);
}

void MainComponent::handleCommandProjectSaveAs()
{
    saveProjectAsync(true);
}

void MainComponent::handleCommandProjectGenerate()
{
    KV::StateMachine::KvPoster::postEventAsync<KV::StateMachine::KvEventGenerateGroove>(
        KV::StateMachine::KvEventGenerateGroove::SourceOfGenerateGroove::UserInitiated);
}

void MainComponent::handleCommandProjectClear()
{
    // Locks before the event is posted, so no other command can start in the time until the state
    // machine takes it. Passing ClearGroove makes the busy answer speak of clearing and not of a
    // groove run.
    beginProcessing(StateId::GrooveProcessing, EventId::ClearGroove);
    KV::StateMachine::KvPoster::postEventAsync<KV::StateMachine::KvEvent<EventId::ClearGroove>>();
}

// The transport decides whether playback really runs, so its state is asked again after a start
// and not assumed.
void MainComponent::handleCommandTransportTogglePlayback()
{
    if (m_audio_controller->isPlaying())
    {
        m_audio_controller->stopPlayback();
        // One more refresh by hand shows the position where playback stopped. It also ends the
        // timer, since showTransportState finds the transport stopped.
        timerCallback();
    }
    else
    {
        m_meter_section.resetClipIndicators();
        m_audio_controller->startPlayback();
        if (m_audio_controller->isPlaying())
        {
            const auto* rate = KV::Config::findConfigItem<5>();
            // A missing item or a rate of zero or less falls back to 60 refreshes a second.
            startTimerHz(rate != nullptr && rate->get() > 0 ? rate->get() : 60);
        }
    }
    showTransportState(true);
}

void MainComponent::handleCommandTransportSkipToTimestamp()
{
    m_transport_control_section.showTimestampEditor();
}

// Sound, waveform and ticks must name the same source, so the three calls belong together here, in
// the analog preview command and in StateEntry.
void MainComponent::handleCommandTransportPlayDigitalMaster()
{
    m_audio_controller->setPlayAnalogPreview(false);
    m_waveform_section.setPreviewMode(false);
    m_command_enabler.updateCommandsDigitalMaster();
}

void MainComponent::handleCommandTransportPlayAnalogPreview()
{
    m_audio_controller->setPlayAnalogPreview(true);
    m_waveform_section.setPreviewMode(true);
    m_command_enabler.updateCommandsAnalogPreview();
}

// This and the next three handlers pair one command tick with one analysis parameter. The two
// lines must name the same quantity, or the menu would show another one than the project uses.
void MainComponent::handleCommandAnalysisShowGrooveWidth()
{
    m_command_enabler.updateCommandsGrooveWidth();
    m_project_state->setAnalysisParameter(KV::Data::KvAnalysisParameter::Width);
}

void MainComponent::handleCommandAnalysisShowGrooveDepth()
{
    m_command_enabler.updateCommandsGrooveDepth();
    m_project_state->setAnalysisParameter(KV::Data::KvAnalysisParameter::Depth);
}

void MainComponent::handleCommandAnalysisShowLand()
{
    m_command_enabler.updateCommandsLand();
    m_project_state->setAnalysisParameter(KV::Data::KvAnalysisParameter::Land);
}

void MainComponent::handleCommandAnalysisShowStylusVelocity()
{
    m_command_enabler.updateCommandsStylusVelocity();
    m_project_state->setAnalysisParameter(KV::Data::KvAnalysisParameter::Velocity);
}

void MainComponent::handleCommandAnalysisShowGrooveView()
{
    showGrooveView();
}

void MainComponent::handleCommandAnalysisShowScopeView()
{
    showScopeView();
}

// A page that cannot be opened is only logged; the user gets no dialog.
void MainComponent::openWebPage(const char* address)
{
    if (!KV::UI::KvDesktopOpener::openUrl(address))
        KV_LOG(Info, MainComponent, "Could not open " << address);
}

void MainComponent::handleCommandHelpContactSupport()
{
    openWebPage(support_page_address);
}

void MainComponent::handleCommandHelpFeedback()
{
    openWebPage(feedback_page_address);
}

// ---- Messages ---------------------------------------------------------------

void MainComponent::handleMessageProjectMetadataChanged(MessageProjectMetadataChanged&)
{
    if (onMessageThread("ProjectMetadataChanged"))
        updateWindowState();
}

// The title comes first, since a settings change can alter the saved mark even if there is no
// groove to update. The question is asked only for an existing groove that is out of date, and a
// No leaves it as it is.
void MainComponent::offerGrooveReprocessing()
{
    updateWindowState();
    if (!m_project_state->hasFlags(ProjectStateFlags::GrooveNeedsUpdate) ||
        !m_project_state->hasFlags(ProjectStateFlags::HasGrooveData))
        return;
    auto user_interaction = KV::UI::KvIUserInteraction::getUserInteraction();
    // Run as a command and not posted as an event, so it is subject to the same enabled state as
    // the menu entry.
    if (user_interaction && user_interaction->showDialogGrooveShouldUpdate(&m_record_section))
        m_command_handler->executeCommand(Id::ProjectGenerate);
}

void MainComponent::handleMessageLayoutSettingsChanged(MessageLayoutSettingsChanged& message)
{
    // Origin 3 is tested first, so such a message is dropped without the log line of the thread
    // check.
    if (static_cast<int>(message.getPayload().getOrigin()) == 3 || !onMessageThread("LayoutSettingsChanged"))
        return;
    offerGrooveReprocessing();
}

void MainComponent::handleMessageEffectSettingsChanged(MessageEffectSettingsChanged&)
{
    if (onMessageThread("EffectSettingsChanged"))
        offerGrooveReprocessing();
}

void MainComponent::handleMessageAnalysisSettingsChanged(MessageAnalysisSettingsChanged& message)
{
    if (!onMessageThread("AnalysisSettingsChanged"))
        return;
    updateWindowState();
    // The window state is refreshed for each origin, but only origin 1 goes on to a new run.
    if (static_cast<int>(message.getPayload().getOrigin()) != 1)
        return;
    // Unlike offerGrooveReprocessing this starts the run without asking, provided that analysis
    // data exists and is out of date.
    if (m_project_state->hasFlags(ProjectStateFlags::AnalysisNeedsUpdate) &&
        m_project_state->hasFlags(ProjectStateFlags::HasAnalysisData))
        m_command_handler->executeCommand(Id::ProjectGenerate);
}

void MainComponent::handleMessagePreviewSettingsChanged(MessagePreviewSettingsChanged&) {}

void MainComponent::handleMessageShowMessageBox(MessageShowMessageBox& message)
{
    showMessageBox(message.getPayload());
}

// The shared way for posted boxes and the busy answer. A suppressed box is dropped before the
// thread is checked. The disk space warning asks for modal display and so blocks; the busy answer
// does not.
void MainComponent::showMessageBox(const KV::Messaging::KvMessagePayloadShowMessageBox& box)
{
    const bool suppressed = isUnattendedRun() || m_self_test->isTestRunning();
    if ((suppressed && !box.isShownWhileSuppressed()) || !onMessageThread("ShowMessageBox"))
        return;
    KV::UI::KvUserInteraction user_interaction;
    user_interaction.showMessage(&m_record_section, static_cast<int>(box.getIconType()), box.getTitle().toStdString(),
                                 box.getInvocationMode() != KV::Messaging::MessageBoxInvocationMode::Modal,
                                 box.getText().toStdString());
}

void MainComponent::handleMessageAudioPlaybackPositionChanged(MessageAudioPlaybackPositionChanged&)
{
    // The timer runs only during playback, so a position moved while stopped needs this single
    // refresh. While playing, the next timer tick shows it anyway.
    if (!m_audio_controller->isPlaying() && onMessageThread("AudioPlaybackPositionChanged"))
        timerCallback();
}

// An unattended run has nobody to read a dialog, so the error ends the application with an exit
// code made from the error code. Otherwise the error is shown if its flags ask for that.
void MainComponent::handleMessageClearingError(MessageClearingError& message)
{
    const auto& error = message.getPayload().getErrorData();
    if (!error)
        return;
    // The error-handling self-test raises errors on purpose.
    if (isUnattendedRun() && !m_self_test->isErrorHandlingTestRunning())
    {
        KV::Messaging::KvMessageHandler::postMessageAsync(new KV::Messaging::KvMessagePayloadShutDownApplicaton::Message(
            KV::Lifecycle::getApplicationExitCode(error->getErrorCode()), "ErrorOccurred", true));
        return;
    }
    // Only the lowest flag bit decides: flags of 1 or 3 show the dialog, 0 or 2 do not.
    if ((error->getFlags() & 1U) == 0 || !onMessageThread("ClearingError"))
        return;
    // A failure while showing an error must not raise the next error to show.
    try
    {
        if (auto user_interaction = KV::UI::KvIUserInteraction::getUserInteraction())
            user_interaction->showDialogError(&m_record_section, error);
    }
    catch (const std::exception& exception)
    {
        KV_LOG(Error, MainComponent, "Showing an error failed: " << exception.what());
    }
    catch (...)
    {
        KV_LOG(Error, MainComponent, "Showing an error failed.");
    }
}
} // namespace KV::Main
