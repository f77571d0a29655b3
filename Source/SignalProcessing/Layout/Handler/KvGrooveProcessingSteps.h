#pragma once

#include "SignalProcessing/Layout/Handler/KvIGrooveProcessingSteps.h"

namespace KV::SignalProcessing
{
// The steps of a run on the open project: the project handler's records,
// reached without locking under the run's write lock, and the project sample
// rate.
class KvGrooveProcessingSteps : public KvIGrooveProcessingSteps
{
public:
    void checkSettings() override;
    std::vector<int> getSidesWithTracks() override;
    // Chooses the layout by lathe model and pitch computer.
    void layoutSide(int side_index, KV::ThreadPool::KvJobControlObject& job_control) override;
    void analyseSide(int side_index, KV::ThreadPool::KvJobControlObject& job_control) override;
    void previewSide(int side_index, KV::ThreadPool::KvJobControlObject& job_control) override;
    int getCurrentSideIndex() override;
    std::int64_t estimateRunBytes(int side_index) override;
    std::int64_t getMemoryBudget() override;
    std::vector<KvGrooveRunPlan::Side> getSidesMemory() override;
    std::int64_t getSideMemory(int side_index) override;
    void releaseSides(const std::vector<int>& side_indices) override;
    void writeSideDataCopy(int side_index) override;
    bool wasSideLost(int side_index) override;
};
} // namespace KV::SignalProcessing
