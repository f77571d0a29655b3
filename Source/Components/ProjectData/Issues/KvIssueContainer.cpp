/*
 * Keeps one issue list per analysed quantity and hands out filtered, sorted copies of them.
 * getAllIssues builds on getIssues, which copies one list and passes the copy through filterIssues
 * and then sortIssues. Both of these work in place on the vector they are given and never touch
 * the stored lists.
 */
#include "Components/ProjectData/Issues/KvIssueContainer.h"

#include <algorithm>
#include <cmath>

#include "Components/ProjectData/Typewrapper/KvProjectDataChangePropagationInhibitor.h"
#include "Utilities/KvAssertUtils.h"

namespace KV::Data
{
namespace
{
constexpr std::int32_t start_at_once = 1;
}

KvIssueContainer::KvIssueContainer()
{
    m_issues.max_load_factor(1.0f);
    // All four keys exist from the start, with empty lists, because getIssues looks a quantity up
    // with at(), which throws for a missing key.
    m_issues = IssueMap{{KvAnalysisParameter::Width, {}},
                        {KvAnalysisParameter::Depth, {}},
                        {KvAnalysisParameter::Land, {}},
                        {KvAnalysisParameter::Velocity, {}}};
}

int KvIssueContainer::getIssueCount() const
{
    std::size_t count = 0;
    for (const auto& [parameter, issues] : m_issues)
        count += issues.size();
    return static_cast<int>(count);
}

void KvIssueContainer::filterIssues(KvIssueVector& issues, KvIssueFilter filter) const
{
    // WarningsAndErrors, like any other value not named here, returns before the erase, so the
    // list stays whole.
    KvIssueLevel kept = KvIssueLevel::Undefined;
    if (filter == KvIssueFilter::WarningsOnly)
        kept = KvIssueLevel::Warning;
    else if (filter == KvIssueFilter::ErrorsOnly)
        kept = KvIssueLevel::Error;
    else
        return;
    // The level must match exactly: WarningsOnly drops errors too. remove_if keeps the remaining
    // issues in their order.
    issues.erase(std::remove_if(issues.begin(), issues.end(),
                                [kept](const KvIssue& issue) { return issue.m_level.get() != kept; }),
                 issues.end());
}

void KvIssueContainer::sortIssues(KvIssueVector& issues, KvIssueSorting sorting) const
{
    if (issues.empty())
        return;
    // std::sort is not stable, so issues with equal start samples or equal weights may come out in
    // any order among themselves.
    if (sorting == KvIssueSorting::Timestamp)
        std::sort(issues.begin(), issues.end(), [](const KvIssue& a, const KvIssue& b) {
            return a.m_start_sample.get() < b.m_start_sample.get();
        });
    else if (sorting == KvIssueSorting::Relevance)
        // A strict order also with NaN weights, which would otherwise break the sort.
        std::sort(issues.begin(), issues.end(), [](const KvIssue& a, const KvIssue& b) {
            const double wa = a.m_weight.get();
            const double wb = b.m_weight.get();
            // Weights 0.3, NaN, 0.8 become 0.8, 0.3, NaN; two NaNs count as equal.
            return !std::isnan(wa) && (std::isnan(wb) || wa > wb);
        });
}

KvIssueVector KvIssueContainer::getIssues(const KvAnalysisParameter& parameter, KvIssueSorting sorting,
                                          KvIssueFilter filter) const
{
    KV_ASSERT(m_issues.find(parameter) != m_issues.end());
    // Filtering and sorting assign issues, which reports each value; these
    // are copies, so nobody is told.
    KvProjectDataChangePropagationInhibitor inhibitor(InhibitionType::CurrentThread, start_at_once);
    KvIssueVector result(m_issues.at(parameter));
    filterIssues(result, filter);
    sortIssues(result, sorting);
    return result;
}

KvIssueVector KvIssueContainer::getAllIssues(KvIssueSorting sorting, KvIssueFilter filter) const
{
    // Covers the merging below as well, since the inhibitor inside getIssues ends with that call.
    KvProjectDataChangePropagationInhibitor inhibitor(InhibitionType::CurrentThread, start_at_once);
    KvIssueVector result;
    // Sorting stays within each group: by relevance, a velocity issue of weight 0.1 still precedes
    // a width issue of weight 0.9.
    for (const auto parameter : {KvAnalysisParameter::Velocity, KvAnalysisParameter::Width, KvAnalysisParameter::Depth,
                                 KvAnalysisParameter::Land})
    {
        KvIssueVector part = getIssues(parameter, sorting, filter);
        result.insert(result.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
    }
    return result;
}
} // namespace KV::Data
