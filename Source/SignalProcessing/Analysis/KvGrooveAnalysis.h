#pragma once

#include <array>

#include "Components/ProjectData/Issues/KvIssueContainer.h"
#include "SignalProcessing/Analysis/KvAnalysisBuffer.h"

namespace KV::Data
{
class KvGrooveBuffer;
class KvAnalysisSettings;
class KvProjectSettings;
class KvSide;
} // namespace KV::Data

namespace KV::ThreadPool
{
class KvJobControlObject;
}

namespace KV::SignalProcessing
{
// The analysis of one side's laid-out groove: block statistics into the
// side's analysis buffer, then the issues found in them. Made by the side's
// analysis job for one run, which holds the project-data write lock for the
// whole run; the object takes no lock itself.
//
// Progress: the statistics take the first half of the job's maximum, the
// issue detection the second half. A cancelled step empties the side's issue
// lists, so no issue is left with positions of an unfinished step.
class KvGrooveAnalysis
{
public:
    // Binds to the side at the index of the registered project and to its
    // settings and sample rate, without locking: the caller runs under the
    // write lock of the groove processing run.
    explicit KvGrooveAnalysis(int side_index);
    // The side's groove (read), analysis buffer and issue container (written),
    // the project's analysis settings and the project sample rate.
    KvGrooveAnalysis(const KV::Data::KvGrooveBuffer& groove, KV::Data::KvAnalysisBuffer& analysis_buffer,
                     KV::Data::KvIssueContainer& issue_container, const KV::Data::KvAnalysisSettings& settings,
                     double sample_rate);

    // Fills the analysis buffer with one record per whole block and sets the block length.
    void calculateStatistics(KV::ThreadPool::KvJobControlObject& job_control);
    // Turns the records into issues, positions counted from the first audio sample.
    void analyseIssues(KV::ThreadPool::KvJobControlObject& job_control);

    // Groove samples below which the gap to the last issue of the parameter lets a problem block join it.
    int getIssueClusterDistance(KV::Data::KvAnalysisParameter parameter) const;
    int getBlockSize() const noexcept { return m_block_size; }

    // Configuration item 16 (ms) at the sample rate, truncated. Raises a
    // configuration error when that is below one sample.
    static int computeBlockSize(double sample_rate);
    // True when the project state says the analysis data is present and current;
    // false when no project state is registered.
    static bool isAnalysisCurrent();

private:
    KvGrooveAnalysis(KV::Data::KvSide& side, const KV::Data::KvProjectSettings& settings);

    // What one problem block contributes to its parameter's issues.
    struct BlockFinding
    {
        KV::Data::KvAnalysisParameter parameter;
        KV::Data::KvIssueLevel level;
        KV::Data::KvIssueFix fix;
        float value;      // the block's own value, compared for the peak
        int index;        // groove sample of that value
        double peak_value; // what the issue stores as its peak value
        bool larger_is_worse;
        bool level_must_match;
    };

    void checkStylusVelocity(KV::Data::KvIssueVector& issues, const KV::Data::KvAnalysisBlock& block, float ratio);
    void checkGrooveWidth(KV::Data::KvIssueVector& issues, const KV::Data::KvAnalysisBlock& block, float ratio);
    void checkGrooveDepth(KV::Data::KvIssueVector& issues, const KV::Data::KvAnalysisBlock& block, float ratio);
    void checkLandWidth(KV::Data::KvIssueVector& issues, const KV::Data::KvAnalysisBlock& block, float ratio);
    void checkBlock(KV::Data::KvIssueVector& issues, const KV::Data::KvAnalysisBlock& block, float ratio,
                    const BlockFinding& finding);
    void clearIssues();

    int m_block_size = 0;
    const KV::Data::KvGrooveBuffer& m_groove;
    KV::Data::KvAnalysisBuffer& m_analysis_buffer;
    KV::Data::KvIssueContainer& m_issue_container;
    const KV::Data::KvAnalysisSettings& m_settings;
    double m_sample_rate;
    // Cluster distances per parameter value, taken once per issue step.
    std::array<int, 4> m_cluster_distances{};
};
} // namespace KV::SignalProcessing
