/*
 * Fills the command table with what each user command is called, which key starts it and what it
 * does. init stores the main component, looks up the dialogs launcher and the audio controller,
 * then has setupCommands enter the production set; addDeveloperCommands can add a second group
 * later. Most entries are of two kinds: addCommand binds a target object and member at
 * registration, while addDialogCommand reads launcher and parent when the command runs. Both end
 * in addFunction, which wraps the function in a KvCommand and keeps the first entry for an id.
 */
#include "UserInterface/Command/KvCommands.h"

#include <utility>

#include "Components/AudioController/KvIAudioController.h"
#include "Components/TextTranslationHandler/KvTextTranslation.h"
#include "ExceptionHandling/ErrorType.h"
#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageEmptyPayload.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/Messaging/KvMessagePayloadParameterTemplate.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Main/MainComponent/MainComponent.h"
#include "UserInterface/Command/KvCommand.h"
#include "UserInterface/Common/KvIDialogs.h"
#include "UserInterface/Common/KvILifecycleParts.h"
#include "Utilities/KvAssertUtils.h"

namespace KV::UI
{
namespace
{
using Id = KvCommandIdentifier;
using juce::KeyPress;
using juce::ModifierKeys;
using Orlisk::Lib::ExceptionHandling::ErrorType;

// commandModifier is Ctrl on Windows and Linux and Cmd on macOS, so one table serves these
// platforms. The three constants are bit flags and are combined with |.
constexpr int command_key = ModifierKeys::commandModifier;
constexpr int shift_key = ModifierKeys::shiftModifier;
constexpr int option_key = ModifierKeys::altModifier;

// JUCE compares key codes below 256 without regard to case, so key('s', command_key | shift_key)
// matches although Shift turns the letter into a capital. Without a second argument the key must
// be pressed with no modifier.
ICommand::Shortcut key(int key_code, int modifiers = 0)
{
    return {key_code, ModifierKeys(modifiers)};
}

using ErrorPayload = KV::Messaging::KvMessagePayloadParameterTemplate<ErrorType>;
using MessageExceptionMainThread =
    KV::Messaging::KvMessage<KV::Messaging::KvMessageId::TestExceptionHandlerMainThread, ErrorPayload>;
using MessageExceptionPoolThread =
    KV::Messaging::KvMessage<KV::Messaging::KvMessageId::TestExceptionHandlerPoolThread, ErrorPayload>;
using MessageStopTest = KV::Messaging::KvMessage<KV::Messaging::KvMessageId::StopTest, KV::Messaging::KvMessageEmptyPayload>;

// Names the two test commands, which are not translated. The length is passed along with the
// pointer, so the name need not end in a zero byte.
juce::String enumeratorName(KvCommandIdentifier id)
{
    const auto name = KV::Enum::name(id);
    return juce::String(name.data(), name.size());
}
} // namespace

// Keeps a reference to the caller's table, which must outlive this object.
KvCommands::KvCommands(KvCommandMap& command_map) : m_command_map(command_map) {}

KvCommands::~KvCommands() = default;

void KvCommands::init(KV::Main::MainComponent* main_component)
{
    // Main component and audio controller must be set before setupCommands, which copies their
    // pointers into the commands. On a second init the ids are already present, so the commands
    // would keep the pointers from the first.
    m_main_component = main_component;
    InterfaceManager registry;
    m_dialogs = registry.getInterface<KvIDialogs>();
    m_audio_controller = registry.getInterface<KvIAudioController>();
    setupCommands();
    // Can follow setupCommands because dialog commands call recordParent when they run, not while
    // the table is built.
    m_record_section = &main_component->getRecordSection();
}

juce::String KvCommands::getCommandName(KvCommandIdentifier id)
{
    return KV::Resources::translateEnum(id);
}

void KvCommands::addFunction(KvCommandMap& map, KvCommandIdentifier id, const juce::String& name,
                             ICommand::Shortcut shortcut, std::function<void()> function)
{
    ICommand::SharedPtr command = std::make_shared<KvCommand>(id, name, shortcut, std::move(function));
    // emplace does nothing for an id already in the map, and the command just built is dropped; to
    // replace an entry, erase it first.
    map.emplace(id, std::move(command));
}

// The function stored in the table takes no arguments; it passes the launcher to show. It captures
// this, as do the show lambdas in setupCommands, so these commands must not run once this object
// is gone.
void KvCommands::addDialogCommand(KvCommandIdentifier id, ICommand::Shortcut shortcut,
                                  std::function<void(KvIDialogs&)> show)
{
    // The launcher is read when the command runs, like the parents.
    addFunction(m_command_map, id, getCommandName(id), shortcut,
                [this, show = std::move(show)]() { show(*m_dialogs); });
}

juce::Component* KvCommands::mainParent() const
{
    return m_main_component;
}

juce::Component* KvCommands::recordParent() const
{
    return m_record_section;
}

// The targets below are captured as plain pointers, so the main component, its sections and the
// audio controller must live as long as the commands can run. The order of entries has no effect,
// since the map sorts by id; no two entries share a default key.
void KvCommands::setupCommands()
{
    using Main = KV::Main::MainComponent;
    auto& map = m_command_map;
    Main* main = m_main_component;
    KvTracksSection* tracks = &main->getTracksSection();
    KvWaveformSection* waveform = &main->getWaveformSection();
    KvScopeSection* scope = &main->getScopeSection();
    KvIAudioController* audio = m_audio_controller;
    const ICommand::Shortcut none = ICommand::NoShortcut;

    addCommand(map, Id::ApplicationQuit, key('q', command_key), main, &Main::handleCommandApplicationQuit);
    addCommand(map, Id::ProjectNew, key('n', command_key), main, &Main::handleCommandProjectNew);
    addCommand(map, Id::ProjectOpen, key('o', command_key), main, &Main::handleCommandProjectOpen, juce::File());
    addCommand(map, Id::ProjectSave, key('s', command_key), main, &Main::handleCommandProjectSave);
    addCommand(map, Id::ProjectSaveAs, key('s', command_key | shift_key), main, &Main::handleCommandProjectSaveAs);
    addDialogCommand(Id::ProjectExport, key('e', command_key),
                     [this](KvIDialogs& dialogs) { dialogs.showExportDialog(mainParent()); });
    addDialogCommand(Id::ProjectInfo, key('i', command_key),
                     [this](KvIDialogs& dialogs) { dialogs.showProjectInfo(mainParent()); });
    addCommand(map, Id::ProjectGenerate, key('g', command_key), main, &Main::handleCommandProjectGenerate);
    addCommand(map, Id::ProjectClear, key('g', command_key | shift_key), main, &Main::handleCommandProjectClear);

    addCommand(map, Id::TracklistAddSide, none, tracks, &KvTracksSection::handleCommandAddSide);
    addCommand(map, Id::TracklistAddTracks, key('t', command_key), tracks, &KvTracksSection::handleCommandAddTracks);
    addCommand(map, Id::TracklistDeleteItems, key(KeyPress::backspaceKey, command_key), tracks,
               &KvTracksSection::handleCommandDeleteItems);
    addCommand(map, Id::TracklistEditTitle, none, tracks, &KvTracksSection::handleCommandEditTitle);
    addCommand(map, Id::TracklistShowEffects, key('f', command_key), tracks,
               &KvTracksSection::handleCommandShowEffects);
    addCommand(map, Id::TracklistSelectAllTracks, key('a', command_key), tracks,
               &KvTracksSection::handleCommandSelectAllTracks);

    addDialogCommand(Id::PresetLoad, none, [this](KvIDialogs& dialogs) { dialogs.showPresetDialog(mainParent()); });
    addDialogCommand(Id::PresetSave, none,
                     [this](KvIDialogs& dialogs) { dialogs.showSavePresetDialog(mainParent()); });
    // Kept as the table gives it: deleting a preset opens the save-preset dialog.
    addDialogCommand(Id::PresetDelete, none,
                     [this](KvIDialogs& dialogs) { dialogs.showSavePresetDialog(mainParent()); });
    addDialogCommand(Id::PresetEdit, key('m', command_key),
                     [this](KvIDialogs& dialogs) { dialogs.showPresetDialog(mainParent()); });
    addDialogCommand(Id::ShowLayoutSettings, key('l', command_key),
                     [this](KvIDialogs& dialogs) { dialogs.showLayoutSettings(mainParent()); });
    addDialogCommand(Id::ShowAnalysisSettings, key('k', command_key),
                     [this](KvIDialogs& dialogs) { dialogs.showAnalysisSettings(recordParent()); });
    addDialogCommand(Id::ShowApplicationSettings, key(',', command_key),
                     [this](KvIDialogs& dialogs) { dialogs.showApplicationSettings(mainParent()); });
    addDialogCommand(Id::ShowGrooveStatistics, none,
                     [this](KvIDialogs& dialogs) { dialogs.showGrooveStatistics(recordParent()); });

    addCommand(map, Id::TransportTogglePlayback, key(KeyPress::spaceKey), main,
               &Main::handleCommandTransportTogglePlayback);
    addCommand(map, Id::TransportReturnToLastPlayPosition, key(KeyPress::returnKey), audio,
               &KvIAudioController::returnToLastPlayPosition);
    // The bool is the direction: true for the next track, false for the previous one.
    addCommand(map, Id::TransportSkipToNextTrack, key(KeyPress::rightKey, option_key), audio,
               &KvIAudioController::skipPlayhead, true);
    addCommand(map, Id::TransportSkipToPreviousTrack, key(KeyPress::leftKey, option_key), audio,
               &KvIAudioController::skipPlayhead, false);
    addCommand(map, Id::TransportSkipToTimestamp, key('p', command_key), main,
               &Main::handleCommandTransportSkipToTimestamp);
    // This and TransportRewind have no default key and serve buttons that repeat while held;
    // KvCommandHandler::getCommandInfo turns off their visual feedback for that reason.
    addCommand(map, Id::TransportForward, none, audio, &KvIAudioController::stepPlayhead, true);
    // Up and down keys move by samples: 10 alone, 1 with Shift, and one whole revolution with the
    // option key. Down passes the negated value to the same member.
    addCommand(map, Id::TransportForward1smpl, key(KeyPress::upKey, shift_key), audio,
               &KvIAudioController::offsetPlayheadPosition, 1);
    addCommand(map, Id::TransportForward10smpl, key(KeyPress::upKey), audio,
               &KvIAudioController::offsetPlayheadPosition, 10);
    addCommand(map, Id::TransportForwardOneRevolution, key(KeyPress::upKey, option_key), audio,
               &KvIAudioController::offsetPlayheadPositionRevolutions, 1);
    // Right and left keys move by time, given in seconds: 1.0 alone, 0.1 with Shift, 0.01 with the
    // command key and 0.001 with both, so 1 ms becomes 1 / 1000 = 0.001.
    addCommand(map, Id::TransportForward1ms, key(KeyPress::rightKey, command_key | shift_key), audio,
               &KvIAudioController::offsetPlayheadPositionSeconds, 0.001);
    addCommand(map, Id::TransportForward10ms, key(KeyPress::rightKey, command_key), audio,
               &KvIAudioController::offsetPlayheadPositionSeconds, 0.01);
    addCommand(map, Id::TransportForward100ms, key(KeyPress::rightKey, shift_key), audio,
               &KvIAudioController::offsetPlayheadPositionSeconds, 0.1);
    addCommand(map, Id::TransportForward1000ms, key(KeyPress::rightKey), audio,
               &KvIAudioController::offsetPlayheadPositionSeconds, 1.0);
    // Mirrors the forward entries: the same members, with false in place of true and negative
    // offsets. A new step size needs an entry in both groups.
    addCommand(map, Id::TransportRewind, none, audio, &KvIAudioController::stepPlayhead, false);
    addCommand(map, Id::TransportRewind1smpl, key(KeyPress::downKey, shift_key), audio,
               &KvIAudioController::offsetPlayheadPosition, -1);
    addCommand(map, Id::TransportRewind10smpl, key(KeyPress::downKey), audio,
               &KvIAudioController::offsetPlayheadPosition, -10);
    addCommand(map, Id::TransportRewindOneRevolution, key(KeyPress::downKey, option_key), audio,
               &KvIAudioController::offsetPlayheadPositionRevolutions, -1);
    addCommand(map, Id::TransportRewind1ms, key(KeyPress::leftKey, command_key | shift_key), audio,
               &KvIAudioController::offsetPlayheadPositionSeconds, -0.001);
    addCommand(map, Id::TransportRewind10ms, key(KeyPress::leftKey, command_key), audio,
               &KvIAudioController::offsetPlayheadPositionSeconds, -0.01);
    addCommand(map, Id::TransportRewind100ms, key(KeyPress::leftKey, shift_key), audio,
               &KvIAudioController::offsetPlayheadPositionSeconds, -0.1);
    addCommand(map, Id::TransportRewind1000ms, key(KeyPress::leftKey), audio,
               &KvIAudioController::offsetPlayheadPositionSeconds, -1.0);
    addCommand(map, Id::TransportPlayDigitalMaster, key('d'), main, &Main::handleCommandTransportPlayDigitalMaster);
    addCommand(map, Id::TransportPlayAnalogPreview, key('a'), main, &Main::handleCommandTransportPlayAnalogPreview);

    // The flags are direction and full view: true, false zooms in; false, false zooms out; with
    // true as the second flag the call asks for the full view.
    addCommand(map, Id::WaveformZoomIn, key('+', command_key), waveform, &KvWaveformSection::zoom, true, false);
    addCommand(map, Id::WaveformZoomOut, key('-', command_key), waveform, &KvWaveformSection::zoom, false, false);
    addCommand(map, Id::WaveformZoomFull, key('\\'), waveform, &KvWaveformSection::zoom, true, true);

    addCommand(map, Id::AnalysisShowGrooveWidth, key('2'), main, &Main::handleCommandAnalysisShowGrooveWidth);
    addCommand(map, Id::AnalysisShowGrooveDepth, key('3'), main, &Main::handleCommandAnalysisShowGrooveDepth);
    addCommand(map, Id::AnalysisShowLand, key('4'), main, &Main::handleCommandAnalysisShowLand);
    addCommand(map, Id::AnalysisShowStylusVelocity, key('1'), main, &Main::handleCommandAnalysisShowStylusVelocity);
    addCommand(map, Id::AnalysisShowGrooveView, key('g'), main, &Main::handleCommandAnalysisShowGrooveView);
    addCommand(map, Id::AnalysisShowScopeView, key('m'), main, &Main::handleCommandAnalysisShowScopeView);
    addCommand(map, Id::AnalysisToggleScopeZoom, key('z'), scope,
               &KvScopeSection::handleCommandAnalysisToggleScopeZoom);
    addCommand(map, Id::AnalysisToggleScopeRuler, key('r'), scope,
               &KvScopeSection::handleCommandAnalysisToggleScopeRuler);
    addCommand(map, Id::AnalysisCenterScopeRuler, key('c'), scope,
               &KvScopeSection::handleCommandAnalysisCenterScopeRuler);
    addCommand(map, Id::AnalysisToggleScopeDetails, key('v'), scope,
               &KvScopeSection::handleCommandAnalysisParameterWindow);
    addCommand(map, Id::AnalysisToggleScopeLegend, key('l'), scope,
               &KvScopeSection::handleCommandAnalysisToggleScopeLegend);

    addDialogCommand(Id::HelpShowHelp, key(KeyPress::F1Key),
                     [this](KvIDialogs& dialogs) { dialogs.showHelp(mainParent(), juce::String()); });
    addCommand(map, Id::HelpContactSupport, none, main, &Main::handleCommandHelpContactSupport);
    addCommand(map, Id::HelpFeedback, none, main, &Main::handleCommandHelpFeedback);
    addDialogCommand(Id::HelpWhatsNew, none, [this](KvIDialogs& dialogs) { dialogs.showWhatsNew(mainParent()); });
    addDialogCommand(Id::HelpAbout, none, [this](KvIDialogs& dialogs) { dialogs.showAbout(recordParent()); });
    addDialogCommand(Id::HelpShowAcknowledgements, none,
                     [this](KvIDialogs& dialogs) { dialogs.showAcknowledgements(mainParent()); });

    // 66 entries need 66 different ids: a repeated id would be dropped by addFunction and leave
    // 65. A new command also means raising num_production_items, and its id must lie within 1 to
    // that number, because the handler's disableAllCommands and identifier log go by it.
    KV_ASSERT(static_cast<int>(m_command_map.size()) == num_production_items);
}

void KvCommands::addExceptionErrorCommands(KvCommandIdentifier base)
{
    // The bound is inclusive: values 0 to 6 give seven commands. Each id is computed as base + i,
    // so the command ids from base on must be consecutive and in the order of ErrorType; i = 2
    // lands on base + 2.
    for (int i = 0; i <= static_cast<int>(ErrorType::NewOperatorFault); ++i)
    {
        const auto type = static_cast<ErrorType>(i);
        // Any other base selects the pool thread message.
        const bool main_thread = base == Id::TestRaiseExceptionMainThread;
        // Named after the error type alone, so the two groups carry the same seven names under
        // different ids. Type and thread are captured by value, because the function runs after
        // the loop has ended.
        addFunction(m_command_map, static_cast<Id>(static_cast<int>(base) + i), juce::String(KV::Enum::name(type).data(),
                    KV::Enum::name(type).size()), ICommand::NoShortcut,
                    [type, main_thread]()
                    {
                        // Posts a request instead of raising the fault, so the error arises in the
                        // code that handles the message, outside this command's own call.
                        if (main_thread)
                            KV::Messaging::KvMessageHandler::postMessageAsync(new MessageExceptionMainThread(type));
                        else
                            KV::Messaging::KvMessageHandler::postMessageAsync(new MessageExceptionPoolThread(type));
                    });
    }
}

void KvCommands::addDeveloperCommands()
{
    // No menu shows them: keys reach them.
    addFunction(m_command_map, Id::TestStartTestDialog, enumeratorName(Id::TestStartTestDialog),
                key('t', command_key | shift_key), [this]() { m_dialogs->showTestDialog(mainParent()); });
    addFunction(m_command_map, Id::TestStopTest, enumeratorName(Id::TestStopTest), key('x', command_key | shift_key),
                []() { KV::Messaging::KvMessageHandler::postMessageAsync(new MessageStopTest()); });
    addExceptionErrorCommands(Id::TestRaiseExceptionMainThread);
    addExceptionErrorCommands(Id::TestRaiseExceptionPoolThread);
    // A repeated call keeps the first listener. It is held only to stay alive as long as this
    // object; shared_ptr<void> does that without the type being known here, as the deleter was
    // stored when the pointer was created.
    if (!m_exception_handler_test)
        m_exception_handler_test = InterfaceManager().getInterface<KvILifecycleParts>()->createExceptionHandlerTest();
}
} // namespace KV::UI
