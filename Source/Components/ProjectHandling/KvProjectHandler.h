#pragma once

#include "Components/FileHandlers/ProjectFiles/KvProjectFileHandler.h"
#include "Components/ProjectData/ApplicationSettings/KvApplicationSettings.h"
#include "Components/ProjectData/KvProjectData.h"
#include "Components/ProjectData/ProjectSettings/KvProjectSettings.h"
#include "Components/ProjectHandling/KvIProjectHandler.h"
#include "Components/ProjectHandling/KvIProjectState.h"
#include "Components/ProjectHandling/KvGrooveProcessing.h"
#include "Components/ProjectHandling/KvIStateMachineActions.h"
#include "Components/ProjectHandling/KvProjectProcessing.h"
#include "Components/ProjectHandling/KvTrackProcessing.h"
#include "Infrastructure/StateMachine/KvIStateMachineListener.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace KV::ProjectHandling
{
// The home of the open project: its records, its working directory, the
// application settings and the current side. It carries out the actions of
// the state table (on the state-machine thread) and brings the project state
// flags up to date after each; it logs the sides and tracks whenever project
// or track processing ends.
class KvProjectHandler : public KvIProjectHandler,
                         public KV::StateMachine::KvIStateMachineListener,
                         public KvIStateMachineActions
{
public:
    KvProjectHandler();
    ~KvProjectHandler() override;

    KvProjectHandler(const KvProjectHandler&) = delete;
    KvProjectHandler& operator=(const KvProjectHandler&) = delete;

    // Interfaceable
    void setRunLevel(RunLevel level) override;

    // KvIProjectHandler
    juce::String getProjectFileName() override;
    juce::File getFile(const juce::String& file_name) override;
    KvMasterFileCheck::Master getMasterFile(const juce::String& file_name) const override;
    std::int64_t getWorkingDirectorySize() override;
    juce::File getSideDataFolder() const override;
    void deleteFile(const juce::String& file_name) override;
    void purgeTemporaryProjectFolder() override;
    void projectNew() override;
    std::int64_t getUsedMemorySize() const override;
    int getNumSides() const override;
    void writeApplicationSettingsFile() override;
    void loadApplicationSettings() override;
    juce::File getProjectFile() override;
    // The open project's working directory.
    juce::File getWorkingDirectory() const { return m_project_file_handler.getWorkingDirectory(); }
    // Copies the file into the working directory under the name, as adding a
    // track does: tests put master files in with names of their own.
    void addFileForTesting(const juce::File& source, const juce::String& name)
    {
        m_project_file_handler.addFile(source, name);
    }

    KV::Data::KvProjectData& getProjectData() override { return m_project_data; }
    const KV::Data::KvProjectData& getProjectDataConst() const override { return m_project_data; }
    KV::Data::KvProjectSettings& getProjectSettings() override { return m_project_settings; }
    const KV::Data::KvProjectSettings& getProjectSettingsConst() const override { return m_project_settings; }
    KV::Data::KvApplicationSettings& getApplicationSettings() override { return m_application_settings; }
    const KV::Data::KvApplicationSettings& getApplicationSettingsConst() const override
    {
        return m_application_settings;
    }
    KV::Data::KvSide& getCurrentSide() override;
    const KV::Data::KvSide& getCurrentSideConst() const override;
    int getCurrentSideIndex() const override { return m_current_side_index.load(); }
    int setCurrentSideIndex(int index) override;

    // Called on the state-machine thread just before a side out of memory
    // starts to come back for a switch, with its index: tests hold the load
    // there to meet it with a later selection.
    static void setLoadStartHookForTesting(std::function<void(int)> hook);

    // KvIStateMachineListener (message thread)
    void StateEntry(StateMachineClient::StateId state, StateMachineClient::EventPtr event) override;
    void StateExit(StateMachineClient::StateId state, StateMachineClient::EventPtr event) override;

    // KvIStateMachineActions (state-machine thread)
    void handleEventSwitchCurrentSide(KV::StateMachine::KvEventSwitchCurrentSide::SharedPtr event) override;
    void handleEventAddTracks(KV::StateMachine::KvEventAddTracks::SharedPtr event) override;
    void handleEventAddSide(KV::StateMachine::KvEvent<EventId::AddSide>::SharedPtr event) override;
    void handleEventRemoveSides(KV::StateMachine::KvEventRemoveSides::SharedPtr event) override;
    void handleEventRemoveTracks(KV::StateMachine::KvEventRemoveTracks::SharedPtr event) override;
    void handleEventMoveTracks(KV::StateMachine::KvEventMoveTracks::SharedPtr event) override;
    void handleEventNewProject(KvEventNewProject::SharedPtr event) override;
    void handleEventLoadProject(KvEventLoadProject::SharedPtr event) override;
    void handleEventSaveProject(KvEventSaveProject::SharedPtr event) override;
    void handleEventGenerateGroove(KV::StateMachine::KvEventGenerateGroove::SharedPtr event) override;
    void handleEventClearGroove(KV::StateMachine::KvEvent<EventId::ClearGroove>::SharedPtr event) override;
    void handleEventCancelGrooveProcessing(
        KV::StateMachine::KvEvent<EventId::CancelGrooveProcessing>::SharedPtr event) override;

private:
    // The index limited to the sides there are.
    int limitSideIndex(int index) const;
    // The sides that leave memory so that the selected one fits the budget
    // when it comes back. Read lock held.
    std::vector<int> sidesToMakeRoomFor(int selected) const;
    // Pinned (exported) or played now. Read lock held.
    bool isSideInUse(int index) const;
    // Brings the side back under the read lock, its progress in the status
    // bar; stops when the switch is superseded.
    KV::Data::KvSideGrooveStore::LoadResult bringSideBack(int selected,
                                                         const KV::StateMachine::KvEventSwitchCurrentSide& event);
    // Tells the user and has the groove run lay the side out again.
    void regenerateLostSide(int index);
    // Shows why the selected side did not come back, without passing it on:
    // the transition then ends as usual, on the side shown before.
    static void reportSideNotBroughtBack(const std::exception_ptr& failure);
    // HasTrackData again from the sides, read under the project-data read lock.
    void rebuildHasTrackData();
    // The side and track list, written as one block; skipped while another
    // thread holds the project data.
    void logSidesAndTracks() const;
    static void reportUnknownState();
    // Unsaved after a change of tracks, the groove out of date where there is
    // one, and HasTrackData anew when the number of tracks may have changed.
    void markTracksChanged(bool track_count_may_change);

    KvIProjectState* m_project_state;
    std::atomic<int> m_current_side_index{0};
    KvProjectFileHandler m_project_file_handler;
    KV::Data::KvProjectData m_project_data;
    KV::Data::KvProjectSettings m_project_settings;
    KV::Data::KvApplicationSettings m_application_settings;
    KvTrackProcessing m_track_processing;
    KvProjectProcessing m_project_processing;
    KvGrooveProcessing m_groove_processing;
    // Counts loads: the flag task of a new project made before a load's
    // flags were set does nothing when it runs later.
    std::shared_ptr<std::atomic<std::uint64_t>> m_load_count = std::make_shared<std::atomic<std::uint64_t>>(0);
};
} // namespace KV::ProjectHandling
