/*
 * Moves side data out of memory and back again. Sending out works in two phases, writing the files
 * under the read lock and freeing the memory under the write lock, so that readers are shut out
 * only briefly. Bringing back wraps the side's own loading with status messages and a way to stop
 * it.
 */
#include "Components/ProjectHandling/KvSideMemorySteps.h"

#include "Components/AudioThumbnail/KvAudioThumbnail.h"
#include "Components/ProjectData/KvProjectData.h"
#include "Components/ProjectData/Sides/KvSide.h"
#include "Components/ProjectHandling/KvIProjectHandler.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Components/TextTranslationHandler/KvTextTranslation.h"
#include "Infrastructure/Common/KvApplicationState.h"
#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/Messaging/KvMessagePayloadUpdateStatusInfo.h"
#include "Utilities/FinalAction.h"

namespace KV::ProjectHandling
{
std::vector<int> KvSideMemorySteps::sendSidesOut(
    const std::function<std::vector<int>(const KvProjectDataAccess&)>& choose)
{
    const juce::File folder = KvProjectDataUnlockedAccess::getProjectHandler()->getSideDataFolder();
    std::vector<int> leaving;
    {
        KvProjectDataLock lock(LockFlags::AccessRead, KV_SOURCE_LOCATION);
        if (!lock.isLocked())
            return {};
        const auto access = lock.getAccess();
        leaving = choose(access);
        // Without a working folder every side stays in memory.
        if (folder == juce::File())
            return {};
        static_cast<void>(access.getProjectDataConst().writeSideDataFiles(leaving, folder));
    }
    // With nothing to free, the thumbnail jobs are not disturbed and the write lock is not taken.
    if (leaving.empty())
        return {};
    // The thumbnail jobs read the sides' audio without the lock.
    const auto job_lock = KV::Waveform::KvAudioThumbnail::holdBackJobs(KV_SOURCE_LOCATION);
    // The read lock ended with the block above; the write lock is taken anew, after the job lock.
    KvProjectDataLock lock(LockFlags::AccessWrite, KV_SOURCE_LOCATION);
    if (!lock.isLocked())
        return {};
    lock.getAccess().getProjectData().releaseSides(leaving, folder);
    return leaving;
}

KV::Data::KvSideGrooveStore::LoadResult KvSideMemorySteps::bringBackShowingProgress(
    const KV::Data::KvSide& side, KV::Data::KvMasterFileRead::Purpose purpose, const std::function<bool()>& stop_asked,
    const std::function<void()>& before_reading)
{
    // Nothing has to be read, so no status is shown and before_reading is not called.
    if (side.isDataInMemory())
        return side.bringDataBack(nullptr, purpose);
    const juce::String text = KV::Resources::translate(KV::Resources::TextIdMainSideInfoLabelSide) + " "
                              + side.getLabel() + ": "
                              + KV::Resources::translate(KV::Resources::TextIdMainStatusLoadingGrooveData);
    postStatus(text, 0.0);
    // Runs on every way out, exceptions and a stopped load included. The return value is computed
    // first, so the ready text follows the last percentage. The -1.0 lies outside 0 to 100 and
    // removes the progress bar.
    const auto finished = Orlisk::Lib::Util::finally(
        [] { postStatus(KV::Resources::translate(KV::Resources::TextIdMainStatusReady), -1.0); });
    // The monitor measures progress against the size still to be brought back. An empty stop_asked
    // is allowed and then only the application's shutdown stops the load.
    KV::Data::KvSideLoadMonitor monitor(
        side.getMemorySizeToBringBack(), [text](int percent) { postStatus(text, percent); },
        [&stop_asked] { return (stop_asked && stop_asked()) || KV::Main::KvApplicationState::isShuttingDown(); });
    if (before_reading)
        before_reading();
    return side.bringDataBack(&monitor, purpose);
}

void KvSideMemorySteps::postStatus(const juce::String& text, double percent)
{
    using Message = KV::Messaging::KvMessage<KV::Messaging::KvMessageId::UpdateStatusInfo,
                                             KV::Messaging::KvMessagePayloadUpdateStatusInfo>;
    // Posted asynchronously, so a loading thread does not wait for the status bar.
    KV::Messaging::KvMessageHandler::postMessageAsync(new Message(text.toStdString(), percent));
}
} // namespace KV::ProjectHandling
