/*
 * Checks the analysis settings record: its defaults, how its thresholds react to a switch between
 * metric and imperial display units, what an assignment reports and posts, and what enters its
 * hash. The unit switch reaches records that already exist: a threshold still at its untouched
 * default moves to the default of the new system, while one that was set keeps its value. During
 * assignFrom a recording client collects the notifications and a message recorder collects the
 * posted messages, because the origin decides about the message but not about the notification.
 */
#include "KvSettingsTestEnvironment.h"

#include "Components/ProjectData/ProjectSettings/KvAnalysisSettings.h"
#include "Components/ProjectData/Typewrapper/KvNotificationData_Group.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using namespace KV::Data;
using KV::Messaging::KvMessageId;
using KV::Test::KvRecordingClient;
using KV::Test::KvSettingsMessageRecorder;
using Orlisk::Typewrapper::ChangeOptions;
using Orlisk::Typewrapper::ChangeSource;
using units::length::millimeter_t;
using units::velocity::centimeters_per_second_t;

using KV::Test::report;
using KV::Test::setter;

class KvAnalysisSettingsTest : public KV::Test::KvSettingsTestEnvironment
{
};

TEST_F(KvAnalysisSettingsTest, NewRecordHoldsItsDefaultsAndTheFilterPoolOrder)
{
    const KvAnalysisSettings settings;
    EXPECT_EQ(settings.m_issue_sorting.get(), KvIssueSorting::Timestamp);
    EXPECT_EQ(settings.m_issue_level_filter.get(), KvIssueFilter::WarningsAndErrors);
    EXPECT_EQ(settings.m_groove_width_warning_threshold.get(), millimeter_t(0.025));
    EXPECT_EQ(settings.m_groove_depth_warning_threshold.get(), millimeter_t(0.075));
    EXPECT_EQ(settings.m_land_width_warning_threshold.get(), millimeter_t(0.01));
    EXPECT_EQ(settings.m_stylus_velocity_warning_threshold.get(), centimeters_per_second_t(10.0));
    // The pool is compared as a vector, so a changed order fails just as a missing entry does.
    const std::vector<KvIssueFilter> filters{KvIssueFilter::WarningsAndErrors, KvIssueFilter::ErrorsOnly,
                                             KvIssueFilter::WarningsOnly};
    EXPECT_EQ(settings.m_issue_level_filter.getValuePool(), filters);
}

TEST_F(KvAnalysisSettingsTest, ThresholdsAtTheirDefaultsFollowTheUnitSystemOthersStay)
{
    // Both records go through the same switches; they differ only in the two thresholds set
    // beforehand on the second one.
    KvAnalysisSettings untouched;
    KvAnalysisSettings changed;
    changed.m_groove_width_warning_threshold.set(millimeter_t(0.03), report, setter);
    // The metric minimum, not the default.
    changed.m_groove_depth_warning_threshold.set(millimeter_t(0.05), report, setter);

    // false selects imperial units: the untouched 0.025 mm becomes 0.0254 mm, which is 0.001 inch,
    // and the maximum moves along with it.
    setApplicationDisplayUnits(false);
    EXPECT_EQ(untouched.m_groove_width_warning_threshold.get(), millimeter_t(0.0254));
    EXPECT_EQ(untouched.m_groove_width_warning_threshold.getMaximum(), millimeter_t(0.0508));
    EXPECT_EQ(untouched.m_groove_depth_warning_threshold.get(), millimeter_t(0.0635));
    EXPECT_EQ(untouched.m_land_width_warning_threshold.get(), millimeter_t(0.01016));
    EXPECT_EQ(untouched.m_stylus_velocity_warning_threshold.get(), centimeters_per_second_t(10.0));
    EXPECT_EQ(changed.m_groove_width_warning_threshold.get(), millimeter_t(0.03));
    EXPECT_EQ(changed.m_groove_depth_warning_threshold.get(), millimeter_t(0.05));
    // The new minimum 0.0508 lies above the 0.05 still held: a switch moves the range but does not
    // clamp a value that was set.
    EXPECT_EQ(changed.m_groove_depth_warning_threshold.getMinimum(), millimeter_t(0.0508));

    setApplicationDisplayUnits(true);
    EXPECT_EQ(untouched.m_groove_width_warning_threshold.get(), millimeter_t(0.025));
    EXPECT_EQ(untouched.m_groove_depth_warning_threshold.get(), millimeter_t(0.075));
    EXPECT_EQ(untouched.m_land_width_warning_threshold.get(), millimeter_t(0.01));
    EXPECT_EQ(changed.m_groove_width_warning_threshold.get(), millimeter_t(0.03));
}

TEST_F(KvAnalysisSettingsTest, AssignFromReportsOneGroupChangeAndPostsOnlyForAnOrigin)
{
    KV::Test::KvMessagingTestEnvironment messaging;
    KvSettingsMessageRecorder messages;
    KvAnalysisSettings target;
    KvAnalysisSettings source;
    source.m_issue_level_filter.set(KvIssueFilter::ErrorsOnly, report, setter);
    // NoMessage goes first, so a message posted for it would stand ahead of the expected one in
    // the recorder's list.
    for (const auto origin : {SettingsChangeOrigin::NoMessage, SettingsChangeOrigin::SettingsDialog})
    {
        KvRecordingClient client;
        target.assignFrom(source, origin);
        const auto received = client.received();
        // ASSERT ends the test on a wrong count, because received[0] must not be read from an
        // empty list.
        ASSERT_EQ(received.size(), 1u);
        const auto group = std::dynamic_pointer_cast<KvNotificationData_Group>(received[0]);
        ASSERT_TRUE(group);
        EXPECT_EQ(group->getGroupId(), ItemGroupId::ProjectAnalysisSettings);
    }
    EXPECT_EQ(target.m_issue_level_filter.get(), KvIssueFilter::ErrorsOnly);
    ASSERT_TRUE(messages.waitFor(1));
    const std::vector<KvSettingsMessageRecorder::Received> expected{
        {KvMessageId::AnalysisSettingsChanged, SettingsChangeOrigin::SettingsDialog}};
    EXPECT_EQ(messages.received(), expected);
}

TEST_F(KvAnalysisSettingsTest, EqualValuesHashEqualAndTheVelocityThresholdCounts)
{
    KvAnalysisSettings first;
    KvAnalysisSettings second;
    EXPECT_EQ(first.getHash(), second.getHash());
    // 12.0 instead of the default 10.0 is the one difference between the two records.
    second.m_stylus_velocity_warning_threshold.set(centimeters_per_second_t(12.0), report, setter);
    EXPECT_NE(first.getHash(), second.getHash());
}
} // namespace
