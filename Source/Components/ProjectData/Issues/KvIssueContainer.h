#pragma once

#include <unordered_map>

#include "Components/ProjectData/Issues/KvIssue.h"
#include "Components/ProjectData/Issues/KvIssueFilter.h"
#include "Components/ProjectData/Issues/KvIssueSorting.h"

namespace KV::Data
{
// The analysis issues of one side, one list per analysed quantity. The groove
// analysis writes the lists; everyone else reads filtered, sorted copies.
class KvIssueContainer
{
public:
    using IssueMap = std::unordered_map<KvAnalysisParameter, KvIssueVector>;

    KvIssueContainer();

    // All issues of every level, unfiltered.
    int getIssueCount() const;
    IssueMap& getIssuesRef() noexcept { return m_issues; }

    // A filtered, sorted copy of one quantity's list. Sends no change notification.
    KvIssueVector getIssues(const KvAnalysisParameter& parameter, KvIssueSorting sorting, KvIssueFilter filter) const;
    // Velocity, width, depth and land issues, each group filtered and sorted on its own.
    KvIssueVector getAllIssues(KvIssueSorting sorting, KvIssueFilter filter) const;

    // Keeps the issues of the filter's level(s), in their order.
    void filterIssues(KvIssueVector& issues, KvIssueFilter filter) const;
    // Timestamp: start sample ascending; Relevance: weight descending (a weight
    // that is not a number comes last). Other values keep the order.
    void sortIssues(KvIssueVector& issues, KvIssueSorting sorting) const;

private:
    IssueMap m_issues;
    KvIssue m_default_issue;
};
} // namespace KV::Data
