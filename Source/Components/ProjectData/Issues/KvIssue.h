#pragma once

#include <vector>

#include "Components/ProjectData/Issues/KvAnalysisParameter.h"
#include "Components/ProjectData/Issues/KvIssueFix.h"
#include "Components/ProjectData/Issues/KvIssueLevel.h"
#include "Components/ProjectData/Typewrapper/KvDataClassMarkers.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataType.h"
#include "Components/ProjectData/Typewrapper/ValuePool.h"

namespace KV::Data
{
// One finding of the groove analysis: a stretch of a side where one analysed
// quantity passes its threshold. Copies and moves are values; assigning one
// issue to another reports each value's change.
class KvIssue
{
public:
    KvIssue();

private:
    KV_DATA_CLASS_BEGIN(ProjectAnalysisIssue);

public:
    KvProjectDataType<KvAnalysisParameter, Orlisk::Typewrapper::ValuePool> m_parameter{ItemId::AnalysisParameter};
    KvProjectDataType<KvIssueLevel, Orlisk::Typewrapper::ValuePool> m_level{ItemId::IssueLevel};
    KvProjectDataType<KvIssueFix, Orlisk::Typewrapper::ValuePool> m_fix{ItemId::IssueFix};
    KvProjectDataType<int> m_start_sample{ItemId::StartSample, 0};
    KvProjectDataType<int> m_stop_sample{ItemId::StopSample, 0};
    KvProjectDataType<int> m_peak_sample{ItemId::IssuePeakSample, 0};
    KvProjectDataType<double> m_peak_value{ItemId::IssuePeakValue, 0.0};
    KvProjectDataType<double> m_weight{ItemId::IssueWeight, 0.0};

private:
    KV_DATA_CLASS_END(ProjectAnalysisIssue);
};

using KvIssueVector = std::vector<KvIssue>;
} // namespace KV::Data
