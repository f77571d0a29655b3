#include "SignalProcessing/Layout/Handler/KvGrooveProcessingSteps.h"
#include "SignalProcessing/Layout/Handler/KvGrooveSettingsCheck.h"

#include "Components/ProjectData/KvProjectData.h"
#include "Components/ProjectData/ProjectSettings/KvProjectSettings.h"
#include "Components/ProjectData/Sides/KvSide.h"
#include "Components/ProjectData/Sides/KvSideMemoryBudget.h"
#include "Components/ProjectHandling/Lock/KvProjectDataAccess.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Infrastructure/SampleRate/KvSampleRateHandler.h"
#include "SignalProcessing/Analysis/KvGrooveRunAccess.h"
#include "SignalProcessing/Analysis/KvGrooveAnalysis.h"
#include "SignalProcessing/Layout/KvGrooveLayoutPitch18.h"
#include "SignalProcessing/Layout/KvGrooveLayoutVMS80.h"
#include "SignalProcessing/Layout/KvGrooveLayoutVantrel.h"
#include "SignalProcessing/Preview/KvGroovePreview.h"
#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"
#include "Infrastructure/Threading/KvApplicationThread.h"

#include <algorithm>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace KV::SignalProcessing
{
using KV::Data::KvLatheModel;
using KV::Data::KvPitchComputer;

namespace
{
// Peak bytes of a side's run per sample of its audio, measured with a 20-minute
// 96 kHz side (4.4 GiB): the groove (24), the preview (8) and the layout's
// working memory.
constexpr std::int64_t run_bytes_per_sample = 41;

// The project's working folder for side data (none: the sides stay in memory).
juce::File sideDataFolder()
{
    return KV::ProjectHandling::KvProjectDataUnlockedAccess::getProjectHandler()->getSideDataFolder();
}
} // namespace

void KvGrooveProcessingSteps::checkSettings()
{
    KvGrooveSettingsCheck::check(grooveRunAccess().getProjectSettingsConst(),
                                 KV::Audio::KvSampleRateHandler::getSampleRate(), KV_SOURCE_LOCATION);
}

std::vector<int> KvGrooveProcessingSteps::getSidesWithTracks()
{
    const auto& sides = grooveRunAccess().getProjectData().getSidesRef();
    std::vector<int> indices;
    for (std::size_t i = 0; i < sides.size(); ++i)
        if (sides[i].getTrackCount() > 0)
            indices.push_back(static_cast<int>(i));
    return indices;
}

void KvGrooveProcessingSteps::layoutSide(int side_index, KV::ThreadPool::KvJobControlObject& job_control)
{
    const auto access = grooveRunAccess();
    auto& side = access.getProjectData().getSideRef(side_index);
    const auto& settings = grooveRunAccess().getProjectSettingsConst();
    const auto& lathe = settings.m_layout_settings.m_lathe_settings;
    const auto model = lathe.m_lathe_model.get();
    const auto computer = lathe.m_pitch_computer.get();

    // A project or preset may bring such a pair, kept as loaded: never a
    // success over a stale groove, the run ends with an error.
    if (!KV::Data::KvLatheSettings::isSupportedPair(model, computer))
        throw std::invalid_argument("Unsupported Combination of Lathe Model and Pitch Computer");
    // The layout clears the groove anyway: a side out of memory is not read
    // back for it, and one in memory lends its old groove's memory to the new
    // one (freeing it and taking fresh pages costs more than the clearing).
    // Its old data file goes on a thread of its own, not waited for:
    // unlinking gigabytes took the file system seconds. Renamed first, so
    // that the side's next file, which takes the same name, is never touched.
    if (const juce::File old_file = side.discardGroove(); old_file != juce::File())
    {
        const juce::File doomed = old_file.getSiblingFile("." + old_file.getFileName() + "." + juce::Uuid().toString() + ".old");
        if (!old_file.moveFileTo(doomed))
            old_file.deleteFile();
        else
        {
            try
            {
                std::thread([doomed] {
                    KV::Threading::setCurrentThreadName("KvFileRemoval");
                    KV::ErrorHandling::KvTryCatchWrapper::tryCatchFinally(
                        KV_SOURCE_LOCATION, [&doomed] { doomed.deleteFile(); },
                        KV::ErrorHandling::defaultCatchFunction, KV::ErrorHandling::defaultFinallyData);
                }).detach();
            }
            catch (const std::system_error&)
            {
                doomed.deleteFile(); // no thread to be had: removed here
            }
        }
    }
    if (model == KvLatheModel::VMS80)
        KvGrooveLayoutVMS80(settings, side).run(job_control);
    else if (model == KvLatheModel::VMS70)
        KvGrooveLayoutPitch18(settings, side).run(job_control);
    else
        KvGrooveLayoutVantrel(settings, side).run(job_control);
}

void KvGrooveProcessingSteps::analyseSide(int side_index, KV::ThreadPool::KvJobControlObject& job_control)
{
    const auto access = grooveRunAccess();
    auto& side = access.getProjectData().getSideRef(side_index);
    KvGrooveAnalysis analysis(side.getGrooveBufferRefConst(), side.getAnalysisBufferRef(), side.getIssueContainerRef(),
                              access.getProjectSettingsConst().m_analysis_settings,
                              KV::Audio::KvSampleRateHandler::getSampleRate());
    analysis.calculateStatistics(job_control);
    analysis.analyseIssues(job_control);
}

void KvGrooveProcessingSteps::previewSide(int side_index, KV::ThreadPool::KvJobControlObject& job_control)
{
    const auto access = grooveRunAccess();
    auto& side = access.getProjectData().getSideRef(side_index);
    KvGroovePreview preview(side.getGrooveBufferRefConst(), side.getPreviewBufferRef(), access.getProjectSettingsConst(),
                            KV::Audio::KvSampleRateHandler::getSampleRate(), side.getLabel());
    preview.run(job_control);
}

bool KvGrooveProcessingSteps::wasSideLost(int side_index)
{
    return grooveRunAccess().getProjectDataConst().getSideRefConst(side_index).wasGrooveDataLost();
}

int KvGrooveProcessingSteps::getCurrentSideIndex()
{
    return grooveRunAccess().getCurrentSideIndex();
}

std::int64_t KvGrooveProcessingSteps::estimateRunBytes(int side_index)
{
    std::int64_t samples = 0;
    for (const auto& track : grooveRunAccess().getProjectDataConst().getSideRefConst(side_index).getTracksRefConst())
        samples += std::max<std::int64_t>(0, track.getSampleCount());
    return samples * run_bytes_per_sample;
}

std::int64_t KvGrooveProcessingSteps::getMemoryBudget()
{
    return KV::Data::KvSideMemoryBudget::getBudget();
}

std::vector<KvGrooveRunPlan::Side> KvGrooveProcessingSteps::getSidesMemory()
{
    // Without a working folder the sides stay in memory, audio and all.
    const bool may_leave = sideDataFolder() != juce::File();
    std::vector<KvGrooveRunPlan::Side> sides;
    const auto& all = grooveRunAccess().getProjectDataConst().getSidesRefConst();
    for (std::size_t i = 0; i < all.size(); ++i)
        sides.push_back({static_cast<int>(i), all[i].getUsedMemorySize(), all[i].getMemorySizeWhenBack(),
                         all[i].getLastUse(), may_leave && !all[i].isPinned()});
    return sides;
}

std::int64_t KvGrooveProcessingSteps::getSideMemory(int side_index)
{
    return grooveRunAccess().getProjectDataConst().getSideRefConst(side_index).getUsedMemorySize();
}

void KvGrooveProcessingSteps::releaseSides(const std::vector<int>& side_indices)
{
    const juce::File folder = sideDataFolder();
    if (folder != juce::File() && !side_indices.empty())
        grooveRunAccess().getProjectData().releaseSides(side_indices, folder);
}

void KvGrooveProcessingSteps::writeSideDataCopy(int side_index)
{
    // A failed write is reported by the side; the side stays in memory either way.
    if (const juce::File folder = sideDataFolder(); folder != juce::File())
        static_cast<void>(grooveRunAccess().getProjectDataConst().getSideRefConst(side_index).writeGrooveDataCopy(folder));
}
} // namespace KV::SignalProcessing
