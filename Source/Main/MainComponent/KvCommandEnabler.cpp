/*
 * Computes which application commands are enabled and which are ticked, and posts the result as
 * messages. For the resting state a constant table is evaluated against two project flags and sent
 * as one list. Smaller updates then set the groups that depend on the view, the playback source
 * and the analysis parameter. The public methods of such a group pass their own constant to a
 * shared private method, which derives the whole group from it. The resting list and the view
 * update both write the scope commands, so their order matters: MainComponent posts the list
 * first.
 */
#include "Main/MainComponent/KvCommandEnabler.h"

#include "Components/ProjectHandling/KvIProjectState.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "UserInterface/Command/KvCommandHandler.h"

#include <initializer_list>

namespace KV::Main
{
namespace
{
using Id = KV::UI::KvCommandIdentifier;
using KV::Messaging::KvMessageHandler;
using KV::UI::KvCommandHandler;

// When a command of the resting state is enabled.
enum class EnabledWhen
{
    Always,
    // Off in the resting list whatever the project holds. The two playback source commands use it;
    // their ticks are still posted by updateCommandsPlaybackSource.
    Never,
    HasTrackData,
    HasAnalysisData
};

// One table row. It stores a condition and no result, so the same constant table serves each
// update and is evaluated again with the flags of that moment.
struct CommandCondition
{
    Id id;
    EnabledWhen when;
};

// Area by area, in the order the commands are added.
constexpr CommandCondition disc_layout_commands[] = {
    {Id::ApplicationQuit, EnabledWhen::Always},
    {Id::ShowApplicationSettings, EnabledWhen::Always},
    {Id::ShowLayoutSettings, EnabledWhen::Always},
    {Id::ShowAnalysisSettings, EnabledWhen::Always},
    {Id::ProjectNew, EnabledWhen::Always},
    {Id::ProjectOpen, EnabledWhen::Always},
    {Id::ProjectSave, EnabledWhen::Always},
    {Id::ProjectSaveAs, EnabledWhen::Always},
    {Id::ProjectExport, EnabledWhen::HasAnalysisData},
    {Id::ProjectInfo, EnabledWhen::Always},
    {Id::ProjectGenerate, EnabledWhen::HasTrackData},
    {Id::ProjectClear, EnabledWhen::HasAnalysisData},
    {Id::PresetSave, EnabledWhen::Always},
    {Id::PresetEdit, EnabledWhen::Always},
    {Id::PresetDelete, EnabledWhen::Always},
    {Id::TransportTogglePlayback, EnabledWhen::HasTrackData},
    {Id::TransportReturnToLastPlayPosition, EnabledWhen::HasTrackData},
    {Id::TransportPlayDigitalMaster, EnabledWhen::Never},
    {Id::TransportPlayAnalogPreview, EnabledWhen::Never},
    {Id::TransportSkipToNextTrack, EnabledWhen::HasTrackData},
    {Id::TransportSkipToPreviousTrack, EnabledWhen::HasTrackData},
    {Id::TransportForward, EnabledWhen::HasTrackData},
    {Id::TransportForward1smpl, EnabledWhen::HasTrackData},
    {Id::TransportForward10smpl, EnabledWhen::HasTrackData},
    {Id::TransportForwardOneRevolution, EnabledWhen::HasTrackData},
    {Id::TransportRewind, EnabledWhen::HasTrackData},
    {Id::TransportRewind1smpl, EnabledWhen::HasTrackData},
    {Id::TransportRewind10smpl, EnabledWhen::HasTrackData},
    {Id::TransportRewindOneRevolution, EnabledWhen::HasTrackData},
    {Id::TransportRewind1ms, EnabledWhen::HasTrackData},
    {Id::TransportRewind10ms, EnabledWhen::HasTrackData},
    {Id::TransportRewind100ms, EnabledWhen::HasTrackData},
    {Id::TransportRewind1000ms, EnabledWhen::HasTrackData},
    {Id::TransportForward1000ms, EnabledWhen::HasTrackData},
    {Id::TransportForward100ms, EnabledWhen::HasTrackData},
    {Id::TransportForward10ms, EnabledWhen::HasTrackData},
    {Id::TransportForward1ms, EnabledWhen::HasTrackData},
    {Id::TransportSkipToTimestamp, EnabledWhen::HasTrackData},
    {Id::WaveformZoomIn, EnabledWhen::HasTrackData},
    {Id::WaveformZoomOut, EnabledWhen::HasTrackData},
    {Id::WaveformZoomFull, EnabledWhen::HasTrackData},
    {Id::AnalysisShowStylusVelocity, EnabledWhen::HasAnalysisData},
    {Id::AnalysisShowGrooveWidth, EnabledWhen::HasAnalysisData},
    {Id::AnalysisShowGrooveDepth, EnabledWhen::HasAnalysisData},
    {Id::AnalysisShowLand, EnabledWhen::HasAnalysisData},
    {Id::AnalysisShowGrooveView, EnabledWhen::HasAnalysisData},
    {Id::AnalysisShowScopeView, EnabledWhen::HasAnalysisData},
    {Id::AnalysisToggleScopeZoom, EnabledWhen::HasAnalysisData},
    {Id::AnalysisToggleScopeRuler, EnabledWhen::HasAnalysisData},
    {Id::AnalysisCenterScopeRuler, EnabledWhen::HasAnalysisData},
    {Id::AnalysisToggleScopeDetails, EnabledWhen::HasAnalysisData},
    {Id::AnalysisToggleScopeLegend, EnabledWhen::HasAnalysisData},
    {Id::HelpShowHelp, EnabledWhen::Always},
    {Id::HelpContactSupport, EnabledWhen::Always},
    {Id::HelpFeedback, EnabledWhen::Always},
    {Id::HelpWhatsNew, EnabledWhen::Always},
    {Id::HelpAbout, EnabledWhen::Always},
    {Id::HelpShowAcknowledgements, EnabledWhen::Always},
};

// These commands also stand in the table above under HasAnalysisData, so two paths write their
// enabled state: the resting list by data and updateCommandsViews by view. A command listed only
// here would not come back with the resting list.
constexpr Id scope_commands[] = {Id::AnalysisToggleScopeZoom, Id::AnalysisToggleScopeRuler,
                                 Id::AnalysisCenterScopeRuler, Id::AnalysisToggleScopeDetails,
                                 Id::AnalysisToggleScopeLegend};

// The group in which one tick excludes the others. A parameter command missing here would keep its
// old tick when another one is chosen.
constexpr Id analysis_parameter_commands[] = {Id::AnalysisShowStylusVelocity, Id::AnalysisShowGrooveWidth,
                                              Id::AnalysisShowGrooveDepth, Id::AnalysisShowLand};

// The message is allocated here and handed over as a raw pointer. No copy of the pointer is kept,
// so nothing here may use or delete it after the post.
void postEnabled(Id id, bool enabled)
{
    KvMessageHandler::postMessageAsync(new KvCommandHandler::MessageChangeCommandEnabled(
        KV::Messaging::KvMessagePayloadCommandIdAndBool(id, enabled)));
}

void postTicked(Id id, bool ticked)
{
    KvMessageHandler::postMessageAsync(new KvCommandHandler::MessageChangeCommandTicked(
        KV::Messaging::KvMessagePayloadCommandIdAndBool(id, ticked)));
}
} // namespace

// The interface is looked up once and kept as a plain pointer that is used without a null check.
// It has to be registered before this object is built and must outlive it.
KvCommandEnabler::KvCommandEnabler()
    : m_project_state(InterfaceManager().getInterface<KV::ProjectHandling::KvIProjectState>())
{
}

// Undoes the disableAllCommands of a processing run, so a command that should work at rest needs a
// row in the table. With track data but no analysis data, ProjectGenerate and the transport rows
// come on while ProjectExport and ProjectClear stay off.
void KvCommandEnabler::updateCommandsStateDiscLayout()
{
    using KV::ProjectHandling::ProjectStateFlags;
    // Both flags are read once before the loop, so all rows of one message are judged by the same
    // values even if a flag changes meanwhile.
    const bool has_analysis_data = m_project_state->hasFlags(ProjectStateFlags::HasAnalysisData);
    const bool has_track_data = m_project_state->hasFlags(ProjectStateFlags::HasTrackData);
    KV::Messaging::KvMessagePayloadCommandIdAndBoolList list;
    for (const auto& command : disc_layout_commands)
    {
        // Starts as false so that a condition without a case below would leave its command off
        // instead of reading an unset value.
        bool enabled = false;
        switch (command.when)
        {
        case EnabledWhen::Always: enabled = true; break;
        case EnabledWhen::Never: enabled = false; break;
        case EnabledWhen::HasTrackData: enabled = has_track_data; break;
        case EnabledWhen::HasAnalysisData: enabled = has_analysis_data; break;
        }
        // Disabled commands are added too. Without them a command enabled by an earlier list would
        // stay on after its data has gone.
        list.addCommand(command.id, enabled);
    }
    KvMessageHandler::postMessageAsync(new KvCommandHandler::MessageChangeCommandsEnabled(list));
}

// With scope_view true the five scope commands go on, the groove view loses its tick and the scope
// view gains it; false gives the reverse. The sections themselves are switched by the caller.
void KvCommandEnabler::updateCommandsViews(bool scope_view)
{
    for (const auto id : scope_commands)
        postEnabled(id, scope_view);
    // Both ticks come from the one argument with opposite sign, so the two views are not ticked
    // together.
    postTicked(Id::AnalysisShowGrooveView, !scope_view);
    postTicked(Id::AnalysisShowScopeView, scope_view);
}

void KvCommandEnabler::updateCommandsGrooveView() { updateCommandsViews(false); }
void KvCommandEnabler::updateCommandsScopeView() { updateCommandsViews(true); }

// Posts ticks only. The audio controller and the waveform must be switched by the caller, as
// MainComponent does just before it calls here.
void KvCommandEnabler::updateCommandsPlaybackSource(bool analog_preview)
{
    postTicked(Id::TransportPlayDigitalMaster, !analog_preview);
    postTicked(Id::TransportPlayAnalogPreview, analog_preview);
}

void KvCommandEnabler::updateCommandsDigitalMaster() { updateCommandsPlaybackSource(false); }
void KvCommandEnabler::updateCommandsAnalogPreview() { updateCommandsPlaybackSource(true); }

// Choosing AnalysisShowLand gives a list with land true and the other three false, so the old tick
// goes in the same message that sets the new one. An id from outside the group would clear all
// four.
void KvCommandEnabler::updateCommandsAnalysisParameter(Id chosen)
{
    KV::Messaging::KvMessagePayloadCommandIdAndBoolList list;
    for (const auto id : analysis_parameter_commands)
        list.addCommand(id, id == chosen);
    KvMessageHandler::postMessageAsync(new KvCommandHandler::MessageChangeCommandsTicked(list));
}

void KvCommandEnabler::updateCommandsGrooveWidth() { updateCommandsAnalysisParameter(Id::AnalysisShowGrooveWidth); }
void KvCommandEnabler::updateCommandsGrooveDepth() { updateCommandsAnalysisParameter(Id::AnalysisShowGrooveDepth); }
void KvCommandEnabler::updateCommandsLand() { updateCommandsAnalysisParameter(Id::AnalysisShowLand); }
void KvCommandEnabler::updateCommandsStylusVelocity()
{
    updateCommandsAnalysisParameter(Id::AnalysisShowStylusVelocity);
}
} // namespace KV::Main
