#pragma once

#include "Infrastructure/ThreadPool/KvJobControlObject.h"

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
};
} // namespace KV::SignalProcessing
