/*
 * Checks a single analysis issue and the container that stores issues by analysis parameter. Tests
 * fill the lists returned by getIssuesRef and then read them back through getIssues or
 * getAllIssues, which filter and sort copies and leave the stored lists alone. Each issue is given
 * its own start sample, so a list of start samples is enough to show both which issues were
 * returned and in what order. Recording clients show which operations send notifications.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Components/ProjectData/Issues/KvIssueContainer.h"
#include "Components/ProjectData/Typewrapper/KvNotificationData_Item.h"
#include "Source/Components/ProjectData/Typewrapper/KvProjectDataTestEnvironment.h"
#include "Source/Components/ProjectData/Typewrapper/KvRecordingClient.h"

using namespace KV::Data;
using Orlisk::Typewrapper::ChangeOptions;
using Orlisk::Typewrapper::ChangeSource;

namespace
{
constexpr double infinity = std::numeric_limits<double>::infinity();

// The values that matter for filtering and sorting. Within one list the start sample also
// identifies the issue in the expected results, so keep it unique there.
struct IssueSpec
{
    int start;
    KvIssueLevel level;
    double weight;
};

// Builds an issue without notifications. The results of set are not looked at, so pass only levels
// the pool accepts: a refused one such as Info would leave the default, Undefined, in place.
KvIssue makeIssue(const IssueSpec& spec, KvAnalysisParameter parameter = KvAnalysisParameter::Width)
{
    KvIssue issue;
    issue.m_parameter.set(parameter, ChangeOptions::None, ChangeSource::Setter);
    issue.m_level.set(spec.level, ChangeOptions::None, ChangeSource::Setter);
    issue.m_start_sample.set(spec.start, ChangeOptions::None, ChangeSource::Setter);
    issue.m_weight.set(spec.weight, ChangeOptions::None, ChangeSource::Setter);
    return issue;
}

// Reduces a result to its start samples, so that one vector comparison covers both selection and
// order.
std::vector<int> starts(const KvIssueVector& issues)
{
    std::vector<int> result;
    for (const auto& issue : issues)
        result.push_back(issue.m_start_sample.get());
    return result;
}

using KvIssueTest = KV::Test::KvProjectDataTestEnvironment;
using KvIssueContainerTest = KV::Test::KvProjectDataTestEnvironment;
} // namespace

TEST_F(KvIssueTest, DefaultValuesAndLevelPool)
{
    KV::Test::KvRecordingClient client;
    KvIssue issue;
    EXPECT_EQ(issue.m_parameter.get(), KvAnalysisParameter::Velocity);
    EXPECT_EQ(issue.m_level.get(), KvIssueLevel::Undefined);
    EXPECT_EQ(issue.m_fix.get(), KvIssueFix::Undefined);
    EXPECT_EQ(issue.m_start_sample.get() + issue.m_stop_sample.get() + issue.m_peak_sample.get(), 0);
    EXPECT_EQ(issue.m_peak_value.get(), 0.0);
    EXPECT_EQ(issue.m_weight.get(), 0.0);
    // Copy construction is silent, unlike the assignment tested further down.
    KvIssue copy(issue);
    EXPECT_EQ(client.count(), 0u);

    struct Case
    {
        KvIssueLevel level;
        bool accepted;
    };
    // Undefined comes last on purpose. The level then goes from Undefined to Warning, Error and
    // back to Undefined, so each accepted case is a real change and accounts for exactly one
    // notification.
    for (const Case c : {Case{KvIssueLevel::Info, false}, Case{KvIssueLevel::Notice, false},
                         Case{KvIssueLevel::Warning, true}, Case{KvIssueLevel::Error, true},
                         Case{KvIssueLevel::Undefined, true}})
    {
        client.clear();
        // A refused level must leave this value in place and send nothing.
        const KvIssueLevel before = issue.m_level.get();
        EXPECT_EQ(issue.m_level.set(c.level, ChangeOptions::SendNotification, ChangeSource::Setter), c.accepted);
        EXPECT_EQ(issue.m_level.get(), c.accepted ? c.level : before);
        EXPECT_EQ(client.count(), c.accepted ? 1u : 0u);
    }
    // Neither item limits its range here: an infinite weight and a negative start are valid, and
    // the sort table below uses both.
    EXPECT_TRUE(issue.m_weight.set(infinity, ChangeOptions::None, ChangeSource::Setter));
    EXPECT_TRUE(issue.m_start_sample.set(-5, ChangeOptions::None, ChangeSource::Setter));
}

TEST_F(KvIssueTest, FixNamesFollowTheAnalysisValues)
{
    // The casts tie each name to its number, so reordering the enumerators fails here even if all
    // the names are kept.
    EXPECT_EQ(KV::Enum::name(static_cast<KvIssueFix>(1)), "ReduceBass");
    EXPECT_EQ(KV::Enum::name(static_cast<KvIssueFix>(2)), "ReduceTreble");
    EXPECT_EQ(KV::Enum::name(static_cast<KvIssueFix>(3)), "ReduceStereoWidth");
    EXPECT_EQ(KV::Enum::name(static_cast<KvIssueFix>(4)), "IncreaseLand");
}

TEST_F(KvIssueTest, AssignmentReportsEightChanges)
{
    KV::Test::KvRecordingClient client;
    KvIssue a;
    KvIssue b;
    // Both issues hold the same defaults, yet the assignment sends eight notifications, as many as
    // the issue members checked in the defaults test. It does not skip members whose value stays
    // the same.
    b = a;
    EXPECT_EQ(client.count(), 8u);
    bool parameter_seen = false;
    // Notifications of another class give a null pointer in the cast and are passed over.
    for (const auto& notification : client.received())
        if (const auto item = std::dynamic_pointer_cast<KvNotificationData_Item>(notification))
            parameter_seen |= item->getItemId() == ItemId::AnalysisParameter;
    EXPECT_TRUE(parameter_seen);
}

TEST_F(KvIssueContainerTest, FilterTable)
{
    KvIssueContainer container;
    auto& list = container.getIssuesRef()[KvAnalysisParameter::Width];
    list.push_back(makeIssue({1, KvIssueLevel::Warning, 1.0}));
    list.push_back(makeIssue({2, KvIssueLevel::Error, 1.0}));
    list.push_back(makeIssue({3, KvIssueLevel::Undefined, 1.0}));
    list.push_back(makeIssue({4, KvIssueLevel::Warning, 1.0}));

    struct Case
    {
        KvIssueFilter filter;
        std::vector<int> starts;
    };
    // The undefined issue 3 appears only when both levels are asked for. An unknown filter value,
    // here 9, drops nothing instead of returning an empty list.
    for (const Case& c : {Case{KvIssueFilter::WarningsAndErrors, {1, 2, 3, 4}}, Case{KvIssueFilter::WarningsOnly, {1, 4}},
                         Case{KvIssueFilter::ErrorsOnly, {2}}, Case{static_cast<KvIssueFilter>(9), {1, 2, 3, 4}}})
    {
        SCOPED_TRACE(static_cast<int>(c.filter));
        EXPECT_EQ(starts(container.getIssues(KvAnalysisParameter::Width, KvIssueSorting::Timestamp, c.filter)), c.starts);
    }
    // The count covers what is stored, regardless of the filters used before.
    EXPECT_EQ(container.getIssueCount(), 4);
}

TEST_F(KvIssueContainerTest, SortTable)
{
    // Comparisons such as less or greater are false for NaN on either side, so the sort has to
    // give it a definite place; the expected place is last.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char* label;
        std::vector<IssueSpec> stored;
        KvIssueSorting sorting;
        std::vector<int> starts;
    };
    // In the sorted cases the stored order differs from the expected one, so returning the list
    // untouched would fail. In the last case either sorting would give 1, 5, so the expected 5, 1
    // proves that an unknown sorting leaves the order alone.
    const Case cases[] = {
        {"timestamp", {{30, KvIssueLevel::Warning, 0}, {10, KvIssueLevel::Warning, 0}, {20, KvIssueLevel::Warning, 0}},
         KvIssueSorting::Timestamp, {10, 20, 30}},
        {"negative start first", {{0, KvIssueLevel::Warning, 0}, {-7, KvIssueLevel::Warning, 0}},
         KvIssueSorting::Timestamp, {-7, 0}},
        {"relevance, infinity first",
         {{1, KvIssueLevel::Warning, 1.5}, {2, KvIssueLevel::Warning, 3.0}, {3, KvIssueLevel::Error, infinity}},
         KvIssueSorting::Relevance, {3, 2, 1}},
        {"NaN weight last",
         {{1, KvIssueLevel::Warning, nan}, {2, KvIssueLevel::Warning, 0.5}, {3, KvIssueLevel::Warning, 2.0}},
         KvIssueSorting::Relevance, {3, 2, 1}},
        {"unknown sorting keeps order", {{5, KvIssueLevel::Warning, 0}, {1, KvIssueLevel::Warning, 9}},
         static_cast<KvIssueSorting>(7), {5, 1}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        KvIssueContainer container;
        for (const auto& spec : c.stored)
            container.getIssuesRef()[KvAnalysisParameter::Land].push_back(makeIssue(spec, KvAnalysisParameter::Land));
        EXPECT_EQ(starts(container.getIssues(KvAnalysisParameter::Land, c.sorting, KvIssueFilter::WarningsAndErrors)),
                  c.starts);
    }
}

// Velocity issues first, then width, depth and land, each group on its own;
// reading sends no notification and leaves the container as it was.
TEST_F(KvIssueContainerTest, AllIssuesInQuantityOrderWithoutNotifications)
{
    // Filled as land, width, velocity, depth, so the order of insertion cannot pass for the
    // expected order of the groups.
    KvIssueContainer container;
    container.getIssuesRef()[KvAnalysisParameter::Land].push_back(
        makeIssue({40, KvIssueLevel::Error, 4.0}, KvAnalysisParameter::Land));
    container.getIssuesRef()[KvAnalysisParameter::Width].push_back(
        makeIssue({20, KvIssueLevel::Error, infinity}, KvAnalysisParameter::Width));
    container.getIssuesRef()[KvAnalysisParameter::Velocity].push_back(
        makeIssue({11, KvIssueLevel::Warning, 1.0}, KvAnalysisParameter::Velocity));
    container.getIssuesRef()[KvAnalysisParameter::Velocity].push_back(
        makeIssue({10, KvIssueLevel::Warning, 2.0}, KvAnalysisParameter::Velocity));
    container.getIssuesRef()[KvAnalysisParameter::Depth].push_back(
        makeIssue({30, KvIssueLevel::Warning, 3.0}, KvAnalysisParameter::Depth));

    // Created after the filling, so that it records only what reading might send.
    KV::Test::KvRecordingClient client;
    // Sorting works within a group. Velocity gives 10 before 11 because weight 2.0 beats 1.0, and
    // the width issue 20 still follows them although its weight is infinite.
    EXPECT_EQ(starts(container.getAllIssues(KvIssueSorting::Relevance, KvIssueFilter::WarningsAndErrors)),
              (std::vector<int>{10, 11, 20, 30, 40}));
    EXPECT_EQ(starts(container.getAllIssues(KvIssueSorting::Timestamp, KvIssueFilter::ErrorsOnly)),
              (std::vector<int>{20, 40}));
    // Clearing the returned list must not touch the container, which the count of 5 confirms
    // below.
    KvIssueVector copy = container.getIssues(KvAnalysisParameter::Velocity, KvIssueSorting::Timestamp,
                                             KvIssueFilter::WarningsAndErrors);
    copy.clear();
    EXPECT_EQ(client.count(), 0u);
    // The stored list is still 11, 10, so the sorted reads above did not reorder it.
    EXPECT_EQ(starts(container.getIssuesRef()[KvAnalysisParameter::Velocity]), (std::vector<int>{11, 10}));
    EXPECT_EQ(container.getIssueCount(), 5);
}

TEST_F(KvIssueContainerTest, NewContainerIsEmpty)
{
    KvIssueContainer container;
    EXPECT_EQ(container.getIssueCount(), 0);
    // The four parameters have their entries from the start, though each list is empty.
    EXPECT_EQ(container.getIssuesRef().size(), 4u);
    EXPECT_TRUE(container.getAllIssues(KvIssueSorting::Timestamp, KvIssueFilter::WarningsAndErrors).empty());
    EXPECT_TRUE(container.getIssues(KvAnalysisParameter::Depth, KvIssueSorting::Relevance, KvIssueFilter::ErrorsOnly).empty());
}
