#pragma once

#include "Infrastructure/ThreadPool/KvJobControlObject.h"
#include "SignalProcessing/Layout/Handler/KvGrooveRunPlan.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace KV::SignalProcessing
{
// The work a groove processing run does on the project, one call per job.
// The handler calls these under the project-data write lock it holds for the
// whole run; each step touches only its own side. A call reports failure
// by throwing and a cancel by returning early (it reads the control object).
class KvIGrooveProcessingSteps
{
public:
    using Ptr = std::shared_ptr<KvIGrooveProcessingSteps>;

    virtual ~KvIGrooveProcessingSteps() = default;

    // Raises error 351 (SettingOutOfRange) for a setting of the project that
    // the layout cannot work with; called once before any job of a run.
    virtual void checkSettings() = 0;
    // Positions (from 0, in side order) of the sides that hold tracks.
    virtual std::vector<int> getSidesWithTracks() = 0;
    // Lays out the side's groove for the project's lathe and pitch computer;
    // throws for a pair no layout exists for.
    virtual void layoutSide(int side_index, KV::ThreadPool::KvJobControlObject& job_control) = 0;
    // Statistics, then issues.
    virtual void analyseSide(int side_index, KV::ThreadPool::KvJobControlObject& job_control) = 0;
    virtual void previewSide(int side_index, KV::ThreadPool::KvJobControlObject& job_control) = 0;

    // The side's data file was lost: it is laid out, analysed and previewed
    // anew, whatever the project's flags say.
    virtual bool wasSideLost(int side_index) = 0;
    // The side the user works with (its run goes last; its data stays in memory).
    virtual int getCurrentSideIndex() = 0;
    // Bytes a side's run is expected to hold at its peak (groove, preview and
    // the layout's working memory), for keeping the sides within the budget.
    virtual std::int64_t estimateRunBytes(int side_index) = 0;
    // The side memory budget (KvSideMemoryBudget::getBudget()).
    virtual std::int64_t getMemoryBudget() = 0;
    // Every side of the project as the run begins: what it holds in memory,
    // when it was last used, whether it may leave (without a working folder
    // none may).
    virtual std::vector<KvGrooveRunPlan::Side> getSidesMemory() = 0;
    // Bytes the side holds in memory now.
    virtual std::int64_t getSideMemory(int side_index) = 0;
    // These sides send their groove and preview to their data files (no
    // write when a file is still current; kept in memory if a write fails)
    // and free them and their tracks' audio. Called at the start and from
    // the jobs, never while a step of these sides runs.
    virtual void releaseSides(const std::vector<int>& side_indices) = 0;
    // Writes the side's data file but keeps its data in memory, so that it
    // can leave later without a write.
    virtual void writeSideDataCopy(int side_index) = 0;
};
} // namespace KV::SignalProcessing
