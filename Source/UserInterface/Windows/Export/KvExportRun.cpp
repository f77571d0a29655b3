/*
 * Runs an export as a job on the thread pool and reports its end on the message thread. start()
 * puts the steps into a shared object that the job and its closing callback both hold, so they
 * outlive the caller. The job calls runExport(), which collects the side ids under one read lock
 * and then takes a new lock for each side. Its ExportResult travels to the callback, which chooses
 * the message and calls `ended` last.
 */
#include "UserInterface/Windows/Export/KvExportRun.h"

#include <memory>
#include <mutex>
#include <vector>

#include "Components/ProjectData/KvProjectData.h"
#include "Components/ProjectData/Sides/KvSideMemoryBudget.h"
#include "Components/ProjectHandling/KvSideMemorySteps.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Components/TextTranslationHandler/KvTextTranslation.h"
#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ErrorHandler/KvErrorCodes.h"
#include "Infrastructure/ErrorHandler/KvErrorHandler.h"
#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"
#include "Infrastructure/ErrorHandler/KvErrorKinds.h"
#include "Infrastructure/ThreadPool/KvIThreadPool.h"
#include "Infrastructure/Threading/KvMainThreadTask.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Logging/KvLog.h"
#include "UserInterface/Windows/Export/KvExportPanel.h"
#include "Utilities/FinalAction.h"

namespace KV::UI
{
namespace
{
namespace Text = KV::Resources;
using KV::Data::KvSideGrooveStore;
using KV::ProjectHandling::KvProjectDataLock;
using KV::ProjectHandling::KvSideMemorySteps;
using KV::ProjectHandling::LockFlags;
using Access = KvExportRun::Access;

// Guards the hook below: it can be replaced on one thread while a worker copies it.
std::mutex s_export_hook_mutex;
std::function<void(const Access&, int)> s_export_side_hook;

enum class ExportOutcome
{
    Finished,
    // Comes with a text in ExportResult::refusal, either from `begin` or for a side whose data was
    // lost.
    Refused,
    Failed,
    // The application quits: nothing more is said.
    Stopped
};

struct ExportResult
{
    // Failed is the default because an exception out of runExport() skips the assignment in the
    // job, and the callback then sees this value.
    ExportOutcome outcome = ExportOutcome::Failed;
    juce::String refusal;
};

// A worker waits for the lock; it is refused only to a thread that holds one.
void waitForReadLock(KvProjectDataLock& lock)
{
    lock.lock(KV::ProjectHandling::AccessType::Read);
    // Without this check the caller would go on to getAccess() with no lock held; raiseBusy() does
    // not return.
    if (!lock.isLocked())
        KvExportPanel::raiseBusy(KV_SOURCE_LOCATION);
}

// The index of the side with this id; -1 when there is none.
int sideIndexOf(const KV::Data::KvProjectData& data, const juce::Uuid& id)
{
    // The index holds only under the caller's current lock and has to be looked up again after
    // each new one.
    const auto& sides = data.getSidesRefConst();
    for (std::size_t i = 0; i < sides.size(); ++i)
        if (sides[i].getUuid() == id)
            return static_cast<int>(i);
    return -1;
}

// Sends sides out until the side with the id (none: nothing more) fits the
// budget beside the others: never that side, the current one or a pinned one.
void makeRoomForSide(const juce::Uuid& coming)
{
    KvSideMemorySteps::sendSidesOut([&coming](const Access& access) {
        const auto& data = access.getProjectDataConst();
        std::vector<int> keep{access.getCurrentSideIndex()};
        std::int64_t needed = 0;
        // An id that matches no side leaves `needed` at 0 and only the current side in `keep`.
        if (const int index = sideIndexOf(data, coming); index >= 0)
        {
            const auto& side = data.getSideRefConst(index);
            keep.push_back(index);
            needed = side.getMemorySizeToBringBack();
        }
        return data.chooseSidesToRelease(needed, keep, KV::Data::KvSideMemoryBudget::getBudget());
    });
}

void callExportSideHook(const Access& access, int index)
{
    // The hook is copied under the mutex and called after its release, so a hook that holds the
    // run does not block setSideHookForTesting() as well.
    std::function<void(const Access&, int)> hook;
    {
        std::lock_guard lock(s_export_hook_mutex);
        hook = s_export_side_hook;
    }
    if (hook)
        hook(access, index);
}

ExportResult runExport(const KvExportRun::Steps& steps)
{
    std::vector<juce::Uuid> sides;
    {
        // The block ends this lock before the loop, since a thread that still holds one is refused
        // the next.
        KvProjectDataLock lock(LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
        waitForReadLock(lock);
        const auto access = lock.getAccess();
        if (const juce::String refusal = steps.begin(access); refusal.isNotEmpty())
            return {ExportOutcome::Refused, refusal};
        // A side added after this point is not exported; one removed before its turn ends the run
        // with the exception below.
        for (const auto& side : access.getProjectDataConst().getSidesRefConst())
            sides.push_back(side.getUuid());
    }
    const juce::String exporting = Text::translate(Text::TextIdMainStatusExportProject);
    for (std::size_t i = 0; i < sides.size(); ++i)
    {
        makeRoomForSide(sides[i]);
        KvProjectDataLock lock(LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
        waitForReadLock(lock);
        const auto access = lock.getAccess();
        const int index = sideIndexOf(access.getProjectDataConst(), sides[i]);
        if (index < 0)
            KV::ErrorHandling::KvErrorHandler::setErrorAndThrow<KV::ErrorHandling::ErrorCode::Internal::UndefinedEntity>(
                KV_SOURCE_LOCATION);
        const auto& side = access.getProjectDataConst().getSideRefConst(index);
        // Never sent out while it is written.
        side.pin();
        // Declared after `lock` and so destroyed before it: the side is unpinned while the lock
        // still protects the reference, on every way out of this pass.
        const auto unpin = Orlisk::Lib::Util::finally([&side] { side.unpin(); });
        side.markUsed();
        const auto loaded =
            KvSideMemorySteps::bringBackShowingProgress(side, KV::Data::KvMasterFileRead::Purpose::Export, {});
        if (loaded == KvSideGrooveStore::LoadResult::Stopped)
            return {ExportOutcome::Stopped, {}};
        if (loaded == KvSideGrooveStore::LoadResult::Lost)
        {
            KV_LOG(Warning, FileHandling, "Export stopped: the data of side " << side.getLabel() << " was lost.");
            return {ExportOutcome::Refused,
                    Text::translateAndReplace(Text::TextIdDialogExportSideDataLostMessage, {"Side", side.getLabel()})};
        }
        // Share of the sides already written: with four sides the loop posts 0, 25, 50 and 75. It
        // comes after the load, whose own progress would otherwise stay in the status bar.
        KvSideMemorySteps::postStatus(exporting, 100.0 * static_cast<double>(i) / static_cast<double>(sides.size()));
        callExportSideHook(access, static_cast<int>(i));
        // The step gets the place in the id list, not `index`: if the first of three sides is
        // removed after its turn, the third is still passed as 2 although it now stands at 1.
        steps.side(access, side, static_cast<int>(i));
    }
    // Reached only when all sides were written; the refused and stopped runs have returned before.
    makeRoomForSide(juce::Uuid::null());
    return {ExportOutcome::Finished, {}};
}
} // namespace

void KvExportRun::setSideHookForTesting(std::function<void(const Access&, int)> hook)
{
    std::lock_guard lock(s_export_hook_mutex);
    s_export_side_hook = std::move(hook);
}

bool KvExportRun::start(Steps steps, juce::Component* parent)
{
    const auto shared = std::make_shared<const Steps>(std::move(steps));
    // The parent may be deleted while the worker runs; a refusal is then shown with a null parent.
    const juce::Component::SafePointer<juce::Component> owner(parent);
    auto job = [shared, owner]
    {
        ExportResult result;
        // Keeps an exception inside the job, so that a failed run still resets the status and
        // posts the callback.
        KV::ErrorHandling::KvTryCatchWrapper::tryCatchFinally(
            KV_SOURCE_LOCATION, [&result, &shared] { result = runExport(*shared); }, KV::ErrorHandling::defaultCatchFunction,
            KV::ErrorHandling::defaultFinallyData);
        KvSideMemorySteps::postStatus(Text::translate(Text::TextIdMainStatusReady), -1.0);
        KV::Threading::KvMainThreadTask::callNonBlocking(
            KV_SOURCE_LOCATION, KV::ErrorHandling::KvTryCatchWrappedCallable(
                                    [shared, owner, result]
                                    {
                                        // A wrapper of its own for the message and `finished`: an
                                        // exception from either must not skip `ended`.
                                        KV::ErrorHandling::KvTryCatchWrapper::tryCatchFinally(
                                            KV_SOURCE_LOCATION,
                                            [&]
                                            {
                                                // Failed and Stopped match neither branch and go
                                                // straight to `ended`.
                                                if (result.outcome == ExportOutcome::Refused)
                                                    KvExportPanel::showRefused(result.refusal, owner.getComponent());
                                                else if (result.outcome == ExportOutcome::Finished)
                                                    shared->finished();
                                            },
                                            KV::ErrorHandling::defaultCatchFunction,
                                            KV::ErrorHandling::defaultFinallyData);
                                        shared->ended();
                                    }));
    };
    auto* pool = InterfaceManager().getInterface<KV::ThreadPool::KvIThreadPool>();
    if (!pool->launchJob("Export", job, KV::ThreadPool::KvJobGroupId::StandAlone, {}).isNull())
        return true;
    KV_LOG(Warning, FileHandling, "Export not started: the thread pool refused its job.");
    // Runs inside start() on the calling thread, so whatever `ended` touches must be ready before
    // start() is called.
    shared->ended();
    return false;
}
} // namespace KV::UI
