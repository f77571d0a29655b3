#include "Components/ProjectHandling/KvProjectHandler.h"

#include "Components/AudioController/KvIAudioController.h"
#include "Components/AudioThumbnail/KvAudioThumbnail.h"
#include "Components/FileHandlers/ProjectFiles/KvProjectFileErrors.h"
#include "Components/Presets/KvIPresetHandler.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataItemGroupHandler.h"
#include "Components/ProjectHandling/Legacy/KvLegacyProjectDataReader.h"
#include "Components/ProjectData/Sides/KvSideMemoryBudget.h"
#include "Components/ProjectHandling/KvIUserInteraction.h"
#include "Components/ProjectHandling/KvSideMemorySteps.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Components/TextTranslationHandler/KvTextTranslation.h"
#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"
#include "Infrastructure/StateMachine/KvIStateMachineClientRegistration.h"
#include "Infrastructure/StateMachine/KvPoster.h"
#include "Infrastructure/ThreadPool/KvThreadPoolDefinitions.h"
#include "Infrastructure/ThreadPool/KvThreadPoolLocks.h"
#include "Infrastructure/Threading/KvMainThreadTask.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Logging/KvLog.h"
#include "Utilities/FinalAction.h"
#include "Utilities/KvFile.h"
#include "Utilities/KvAssertUtils.h"

#include <algorithm>
#include <mutex>

namespace KV::ProjectHandling
{
using KV::StateMachine::KvEvent;
using KV::StateMachine::KvPoster;
using StateId = StateMachineClient::StateId;

namespace
{
// juce::MessageBoxIconType::WarningIcon, without the window module here.
constexpr int warning_icon = 2;

std::mutex s_hook_mutex;
std::function<void(int)> s_load_start_hook;
} // namespace

void KvProjectHandler::setLoadStartHookForTesting(std::function<void(int)> hook)
{
    std::lock_guard lock(s_hook_mutex);
    s_load_start_hook = std::move(hook);
}

KvProjectHandler::KvProjectHandler()
    : m_track_processing(m_project_file_handler), m_project_processing(this, &m_project_file_handler)
{
    InterfaceManager registry;
    registry.getInterface<KV::StateMachine::KvIStateMachineClientRegistration>()->registerClient(this);
    m_project_state = registry.getInterface<KvIProjectState>();

    // A bundle of the older format holds "config.json"; its reader lives here.
    m_project_file_handler.setLegacyProjectReader(
        [](const juce::File& config_file, const KvProjectFileHandler::LegacyRecords& records,
           KV::ThreadPool::KvJobControlObject& job)
        {
            KvLegacyProjectDataReader reader(config_file);
            records.sample_rate = reader.parse(records.metadata);
            reader.parse(records.project_settings, records.application_settings);
            reader.parse(records.project_data, job);
        });
}

KvProjectHandler::~KvProjectHandler() = default;

void KvProjectHandler::setRunLevel(RunLevel level)
{
    if (level == RunLevel::Running)
        KV::Data::KvProjectDataItemGroupHandler::getInstance().logGroupHierarchy();
}

juce::String KvProjectHandler::getProjectFileName()
{
    return m_project_file_handler.getProjectFile().getFileName();
}

juce::File KvProjectHandler::getFile(const juce::String& file_name)
{
    juce::File file;
    m_project_file_handler.getFile(file_name, file);
    return file;
}

KvMasterFileCheck::Master KvProjectHandler::getMasterFile(const juce::String& file_name) const
{
    return m_project_file_handler.getMasterFile(file_name);
}

juce::File KvProjectHandler::getSideDataFolder() const
{
    const juce::File working_directory = m_project_file_handler.getWorkingDirectory();
    if (working_directory == juce::File())
        return {};
    return working_directory.getChildFile(KV::Util::KvFile::SideDataFolderName);
}

std::int64_t KvProjectHandler::getWorkingDirectorySize()
{
    return m_project_file_handler.getWorkingDirectorySize();
}

void KvProjectHandler::deleteFile(const juce::String& file_name)
{
    m_project_file_handler.deleteFile(file_name);
}

void KvProjectHandler::purgeTemporaryProjectFolder()
{
    m_project_file_handler.purgeTemporaryProjectFolder();
}

juce::File KvProjectHandler::getProjectFile()
{
    return m_project_file_handler.getProjectFile();
}

void KvProjectHandler::projectNew()
{
    // The caller's own write lock.
    if (!KvProjectDataLock::isAccessAllowed(AccessType::Write))
        KV::Util::KvAssertionControl::checkFailed(KV_SOURCE_LOCATION,
                                                  "KvProjectDataLock::getCurrentAccessType() == AccessType::Write");

    const KV::ThreadPool::KvThreadPoolJobLock job_lock(
        static_cast<KV::ThreadPool::JobLockMode>(KV::ThreadPool::JobLockMode::DeleteAddedJobsWhileLocked
                                                 | KV::ThreadPool::JobLockMode::CancelAndWaitForFinishedJobs),
        KV::ThreadPool::ProjectDataJobGroups, KV_SOURCE_LOCATION);

    m_project_state->clearFlags();
    m_project_file_handler.resetForNewProject();
    m_project_data.reset();
    // Right after the reset: when the default preset fails below, the index
    // still names the one side there is.
    m_current_side_index = 0;

    InterfaceManager().getInterface<KV::Preset::KvIPresetHandler>()->applyDefaultPreset();

    // Queued behind the settings messages of the new project, which may mark
    // it changed. A load that sets its own flags before the task runs wins.
    // The task may run after this handler is gone (at shut-down): it holds
    // only the load counter and finds the project state in the registry.
    const std::uint64_t loads_before = m_load_count->load();
    KV::Threading::KvMainThreadTask::TaskData task(
        [load_count = m_load_count, loads_before]
        {
            InterfaceManager registry;
            if (load_count->load() != loads_before || !registry.hasInterface<KvIProjectState>())
                return;
            auto* project_state = registry.getInterface<KvIProjectState>();
            project_state->addFlag(ProjectStateFlags::IsSaved);
            project_state->addFlag(ProjectStateFlags::IsTemporary);
        });
    KV::Threading::KvMainThreadTask::call(task, KV_SOURCE_LOCATION, KV::Threading::MainThreadTaskFlags::ForceAsync);
}

std::int64_t KvProjectHandler::getUsedMemorySize() const
{
    std::int64_t bytes = 0;
    for (const auto& side : m_project_data.getSidesRefConst())
        bytes += side.getUsedMemorySize();
    return bytes;
}

int KvProjectHandler::getNumSides() const
{
    return m_project_data.getNumSides();
}

void KvProjectHandler::writeApplicationSettingsFile()
{
    m_project_file_handler.writeApplicationSettingsFile();
}

void KvProjectHandler::loadApplicationSettings()
{
    KV::ErrorHandling::KvTryCatchWrapper::tryCatchFinally(
        KV_SOURCE_LOCATION, [this] { m_project_file_handler.readApplicationSettingsFile(); },
        [this](KV::ErrorHandling::CatchData&)
        {
            // A missing or unreadable file is replaced by the settings in memory.
            KvProjectDataLock lock(LockFlags::AccessWrite, KV_SOURCE_LOCATION);
            if (!lock.isLocked())
            {
                KV_LOG(Warning, ProjectHandling, "Application settings file not rewritten: project data is busy.");
                return;
            }
            m_project_file_handler.writeApplicationSettingsFile();
        },
        KV::ErrorHandling::defaultFinallyData);
}

KV::Data::KvSide& KvProjectHandler::getCurrentSide()
{
    return m_project_data.getSideRef(m_current_side_index.load());
}

const KV::Data::KvSide& KvProjectHandler::getCurrentSideConst() const
{
    return m_project_data.getSideRefConst(m_current_side_index.load());
}

int KvProjectHandler::limitSideIndex(int index) const
{
    const int sides = m_project_data.getNumSides();
    return index < 0 ? 0 : (index < sides ? index : sides - 1);
}

int KvProjectHandler::setCurrentSideIndex(int index)
{
    const int sides = m_project_data.getNumSides();
    const int stored = limitSideIndex(index);
    // The current side is always in memory: the views read it on the message
    // thread, which never reads a data file (there a side that is out reads
    // as empty). A side whose data file was lost is laid out again by the
    // next groove run.
    if (stored >= 0 && stored < sides)
    {
        const auto& side = m_project_data.getSideRefConst(stored);
        if (!juce::MessageManager::existsAndIsCurrentThread())
            static_cast<void>(side.bringDataBack(nullptr, KV::Data::KvMasterFileRead::Purpose::Show));
        side.markUsed();
    }
    m_current_side_index = stored;
    return stored;
}

// -------------------------------------------------------------------------------------------
// State changes

void KvProjectHandler::StateEntry(StateMachineClient::StateId state, StateMachineClient::EventPtr)
{
    switch (state)
    {
    case StateId::DiscLayout:
    case StateId::ProjectProcessing:
    case StateId::GrooveProcessing:
    case StateId::TracksProcessing:
        break;
    default:
        reportUnknownState();
        break;
    }
}

void KvProjectHandler::StateExit(StateMachineClient::StateId state, StateMachineClient::EventPtr)
{
    switch (state)
    {
    case StateId::ProjectProcessing:
    case StateId::TracksProcessing:
        logSidesAndTracks();
        break;
    case StateId::DiscLayout:
    case StateId::GrooveProcessing:
        break;
    default:
        reportUnknownState();
        break;
    }
}

void KvProjectHandler::reportUnknownState()
{
    KV_ASSERT(!"Unknown StateEvent id in switch case");
}

void KvProjectHandler::logSidesAndTracks() const
{
    // Message thread: never wait for the project data, the next transition may hold it.
    KvProjectDataLock lock(LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
    if (!lock.tryLock(AccessType::Read))
    {
        KV_LOG(Debug, ProjectHandling, "Side and track list skipped: project data is busy.");
        return;
    }
    const auto access = lock.getAccess();
    const auto& project = access.getProjectDataConst();

    KvLogger::beginMultipleLogs();
    const auto end_block = Orlisk::Lib::Util::finally([] { KvLogger::endMultipleLogs(); });
    KV_LOG(Info, ProjectHandling, "Side and track list:");
    for (int s = 0; s < project.getNumSides(); ++s)
    {
        KV_LOG(Info, ProjectHandling, "   SideIndex:" << s);
        const auto& side = project.getSideRefConst(s);
        for (int t = 0; t < side.getTrackCount(); ++t)
        {
            const auto& track = side.getTrackRefConst(t);
            KV_LOG(Info, ProjectHandling,
                   "      TrackIndex:" << t << ", Name:" << track.getMasterFileName()
                                       << ", SamplesCount:" << track.getSampleCount());
        }
    }
}

// -------------------------------------------------------------------------------------------
// Actions

void KvProjectHandler::handleEventSwitchCurrentSide(KV::StateMachine::KvEventSwitchCurrentSide::SharedPtr event)
{
    // State-machine thread. A side out of memory comes back here under the
    // read lock, so the views, which read the current side on the message
    // thread, go on painting the side they show while the status bar tells
    // how far the new one got. The write lock is taken only to free memory
    // and to make the side current, both quick. The latest selection wins.
    if (event->isSuperseded())
    {
        KV_LOG(Debug, ProjectHandling, "Side switch to " << event->getSideIndex() << " superseded.");
        return;
    }
    int selected = 0;
    // The files are written while the views still read; the write lock only frees.
    const std::vector<int> leaving = KvSideMemorySteps::sendSidesOut([&](const KvProjectDataAccess&) {
        selected = limitSideIndex(event->getSideIndex());
        return sidesToMakeRoomFor(selected);
    });

    KV::Data::KvSideGrooveStore::LoadResult result = KV::Data::KvSideGrooveStore::LoadResult::Stopped;
    try
    {
        result = bringSideBack(selected, *event);
    }
    catch (...)
    {
        // A master file of the selected side could not be read: the side
        // shown stays current, with its data back if it had left for it.
        const auto failure = std::current_exception();
        const int shown = m_current_side_index.load();
        if (std::find(leaving.begin(), leaving.end(), shown) != leaving.end())
        {
            KvProjectDataLock lock(LockFlags::AccessRead, KV_SOURCE_LOCATION);
            KV::ErrorHandling::KvTryCatchWrapper::tryCatchFinally(
                KV_SOURCE_LOCATION,
                [this, shown] {
                    static_cast<void>(m_project_data.getSideRefConst(shown).bringDataBack(
                        nullptr, KV::Data::KvMasterFileRead::Purpose::Show));
                },
                KV::ErrorHandling::defaultCatchFunction, KV::ErrorHandling::defaultFinallyData);
        }
        // Not passed on: a failed action would leave the views without the
        // entry that follows it, half on the side selected.
        reportSideNotBroughtBack(failure);
        return;
    }
    if (result == KV::Data::KvSideGrooveStore::LoadResult::Stopped)
        return;
    {
        // The thumbnail jobs read the current side without the lock.
        const auto job_lock = KV::Waveform::KvAudioThumbnail::holdBackJobs(KV_SOURCE_LOCATION);
        KvProjectDataLock lock(LockFlags::AccessWrite, KV_SOURCE_LOCATION);
        if (!lock.isLocked())
        {
            KV_LOG(Warning, ProjectHandling, "Side not switched: project data is busy.");
            return;
        }
        setCurrentSideIndex(selected);
    }
    if (result == KV::Data::KvSideGrooveStore::LoadResult::Lost)
        regenerateLostSide(selected);
}

std::vector<int> KvProjectHandler::sidesToMakeRoomFor(int selected) const
{
    // Without a working folder every side stays in memory.
    if (getSideDataFolder() == juce::File())
        return {};
    const auto& side = m_project_data.getSideRefConst(selected);
    const std::int64_t budget = KV::Data::KvSideMemoryBudget::getBudget();
    // Its overviews are made once it is current: room for them too.
    const std::int64_t needed = side.getMemorySizeToShow();
    const int shown = m_current_side_index.load();
    // The side shown now stays while the new one comes back, when the budget
    // has room for both; else it leaves first and the views show it without
    // its groove until the new side is current.
    auto leaving = m_project_data.chooseSidesToRelease(needed, {selected, shown}, budget);
    std::int64_t after = m_project_data.getSidesMemoryInUse() + needed;
    for (const int index : leaving)
        after -= m_project_data.getSideRefConst(index).getUsedMemorySize();
    if (after > budget && shown != selected && !isSideInUse(shown))
        leaving = m_project_data.chooseSidesToRelease(needed, {selected}, budget);
    return leaving;
}

bool KvProjectHandler::isSideInUse(int index) const
{
    if (index < 0 || index >= m_project_data.getNumSides())
        return false;
    if (m_project_data.getSideRefConst(index).isPinned())
        return true;
    // The side played is the current one.
    auto* audio = InterfaceManager().hasInterface<::KvIAudioController>()
                      ? InterfaceManager().getInterface<::KvIAudioController>()
                      : nullptr;
    return index == m_current_side_index.load() && audio != nullptr && audio->isPlaying();
}

KV::Data::KvSideGrooveStore::LoadResult
KvProjectHandler::bringSideBack(int selected, const KV::StateMachine::KvEventSwitchCurrentSide& event)
{
    KvProjectDataLock lock(LockFlags::AccessRead, KV_SOURCE_LOCATION);
    if (!lock.isLocked())
        return KV::Data::KvSideGrooveStore::LoadResult::Stopped;
    return KvSideMemorySteps::bringBackShowingProgress(
        m_project_data.getSideRefConst(selected), KV::Data::KvMasterFileRead::Purpose::Show,
        [&event] { return event.isSuperseded(); },
        [selected] {
            std::function<void(int)> hook;
            {
                std::lock_guard hook_lock(s_hook_mutex);
                hook = s_load_start_hook;
            }
            if (hook)
                hook(selected);
        });
}

void KvProjectHandler::regenerateLostSide(int index)
{
    juce::String label;
    {
        KvProjectDataLock lock(LockFlags::AccessRead, KV_SOURCE_LOCATION);
        if (lock.isLocked())
            label = m_project_data.getSideRefConst(index).getLabel();
    }
    KV_LOG(Warning, ProjectHandling, "The data of side " << label << " was lost; it is generated again.");
    if (auto user = KV::UI::KvIUserInteraction::getUserInteraction())
        user->showMessage(nullptr, warning_icon, KV::Resources::translate(KV::Resources::TextIdDialogAlertSideDataLostTitle).toStdString(),
                          true,
                          KV::Resources::translateAndReplace(KV::Resources::TextIdDialogAlertSideDataLostMessage,
                                                            {"Side", label})
                              .toStdString());
    KvPoster::postEventAsync<KV::StateMachine::KvEventGenerateGroove>(
        KV::StateMachine::KvEventGenerateGroove::SourceOfGenerateGroove::LostSides);
}

void KvProjectHandler::reportSideNotBroughtBack(const std::exception_ptr& failure)
{
    KV::ErrorHandling::KvTryCatchWrapper::tryCatchFinally(
        KV_SOURCE_LOCATION, [&failure] { std::rethrow_exception(failure); }, KV::ErrorHandling::defaultCatchFunction,
        KV::ErrorHandling::defaultFinallyData);
}

void KvProjectHandler::handleEventNewProject(KvEventNewProject::SharedPtr event)
{
    m_project_processing.handleEventProjectNew(std::move(event));
}

void KvProjectHandler::handleEventLoadProject(KvEventLoadProject::SharedPtr event)
{
    // Whoever waits for the load is released once the flags are right, on every path.
    const auto release = Orlisk::Lib::Util::finally([&event] { event->getSynchronization().signal(); });
    // A failed load leaves the open project and its flags as they were.
    if (!m_project_processing.handleEventProjectLoad(event))
        return;

    ++*m_load_count;
    m_project_state->clearFlags();
    m_project_state->addFlag(ProjectStateFlags::IsSaved);
    m_project_state->removeFlag(ProjectStateFlags::IsTemporary);
    rebuildHasTrackData();
}

void KvProjectHandler::handleEventSaveProject(KvEventSaveProject::SharedPtr event)
{
    const auto release = Orlisk::Lib::Util::finally([&event] { event->getSynchronization().signal(); });
    // A failed save leaves the project unsaved, so nothing carries on as if it were on disk.
    if (!m_project_processing.handleEventProjectSave(event))
        return;
    m_project_state->addFlag(ProjectStateFlags::IsSaved);
    m_project_state->removeFlag(ProjectStateFlags::IsTemporary);
}

void KvProjectHandler::rebuildHasTrackData()
{
    m_project_state->removeFlag(ProjectStateFlags::HasTrackData);
    KvProjectDataLock lock(LockFlags::AccessRead, KV_SOURCE_LOCATION);
    for (const auto& side : lock.getAccess().getProjectDataConst().getSidesRefConst())
        if (side.getTrackCount() > 0)
        {
            m_project_state->addFlag(ProjectStateFlags::HasTrackData);
            return;
        }
}

void KvProjectHandler::handleEventAddTracks(KV::StateMachine::KvEventAddTracks::SharedPtr event)
{
    m_track_processing.handleEventAddFiles(std::move(event));
    markTracksChanged(true);
}

void KvProjectHandler::handleEventAddSide(KV::StateMachine::KvEvent<EventId::AddSide>::SharedPtr event)
{
    m_track_processing.handleEventAddSide(std::move(event));
    m_project_state->removeFlag(ProjectStateFlags::IsSaved);
}

void KvProjectHandler::handleEventRemoveSides(KV::StateMachine::KvEventRemoveSides::SharedPtr event)
{
    m_track_processing.handleEventRemoveSides(std::move(event));
    markTracksChanged(true);
}

void KvProjectHandler::handleEventRemoveTracks(KV::StateMachine::KvEventRemoveTracks::SharedPtr event)
{
    m_track_processing.handleEventRemoveTracks(std::move(event));
    markTracksChanged(true);
}

void KvProjectHandler::handleEventMoveTracks(KV::StateMachine::KvEventMoveTracks::SharedPtr event)
{
    m_track_processing.handleEventMoveTracks(std::move(event));
    markTracksChanged(false);
}

void KvProjectHandler::markTracksChanged(bool track_count_may_change)
{
    m_project_state->removeFlag(ProjectStateFlags::IsSaved);
    if (m_project_state->hasFlags(ProjectStateFlags::HasGrooveData))
    {
        m_project_state->addFlag(ProjectStateFlags::GrooveNeedsUpdate);
        m_project_state->addFlag(ProjectStateFlags::AnalysisNeedsUpdate);
        m_project_state->addFlag(ProjectStateFlags::PreviewNeedsUpdate);
    }
    if (track_count_may_change)
        rebuildHasTrackData();
}

void KvProjectHandler::handleEventGenerateGroove(KV::StateMachine::KvEventGenerateGroove::SharedPtr event)
{
    m_groove_processing.handleEventGenerateGroove(event);
}

void KvProjectHandler::handleEventClearGroove(KV::StateMachine::KvEvent<EventId::ClearGroove>::SharedPtr)
{
    m_groove_processing.handleEventClearGroove();
}

void KvProjectHandler::handleEventCancelGrooveProcessing(
    KV::StateMachine::KvEvent<EventId::CancelGrooveProcessing>::SharedPtr)
{
    m_groove_processing.handleEventCancelGrooveProcessing();
}

} // namespace KV::ProjectHandling
