/*
 * Gives the parameter, level and fix of each new issue a pool of values plus one value out of that
 * pool. An enum value added later is in a pool only once listed here.
 */
#include "Components/ProjectData/Issues/KvIssue.h"

namespace KV::Data
{
KvIssue::KvIssue()
{
    m_parameter.setValuePool(
        {KvAnalysisParameter::Width, KvAnalysisParameter::Depth, KvAnalysisParameter::Land, KvAnalysisParameter::Velocity},
        KvAnalysisParameter::Velocity);
    // Info and Notice are never given to an issue.
    m_level.setValuePool({KvIssueLevel::Undefined, KvIssueLevel::Warning, KvIssueLevel::Error}, KvIssueLevel::Undefined);
    m_fix.setValuePool({KvIssueFix::Undefined, KvIssueFix::ReduceBass, KvIssueFix::ReduceTreble,
                        KvIssueFix::ReduceStereoWidth, KvIssueFix::IncreaseLand},
                       KvIssueFix::Undefined);
}
} // namespace KV::Data
