#pragma once

#include "Infrastructure/ThreadPool/KvJobControlObject.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace KV::SignalProcessing
{
// The work a groove processing run does on the project, one call per job.
// The handler calls these under the project-data write lock it holds for the
// whole run; each job call touches only its own side. A call reports failure
// by throwing and a cancel by returning early (it reads the control object).
class KvIGrooveProcessingSteps
{
public:
    using Ptr = std::shared_ptr<KvIGrooveProcessingSteps>;

    virtual ~KvIGrooveProcessingSteps() = default;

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
    // the layout's working memory), for keeping the sides in flight within memory.
    virtual std::int64_t estimateRunBytes(int side_index) = 0;
    // Called once before the first layout, with the side laid out first:
    // what waits for its turn leaves memory. The track audio of every side
    // but the current one and the first (when it can be read again from its
    // master file; a side's layout reads its own back), and, when other sides
    // are laid out before it, the current side's groove and preview from an
    // earlier run (to its data file, kept in memory if the write fails).
    virtual void releaseWaitingSides(int first_side) = 0;
    // Called once the side's analysis and preview have both ended uncancelled:
    // a side other than the current one sends its groove and preview to its
    // data file and frees their memory (kept in memory if the write fails);
    // the current one of a project of several sides writes its file too but
    // stays in memory. A side other than the current one frees its track
    // audio too.
    virtual void releaseSide(int side_index) = 0;
};
} // namespace KV::SignalProcessing
