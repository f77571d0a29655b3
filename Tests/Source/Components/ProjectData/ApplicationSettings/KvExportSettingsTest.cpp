/*
 * Checks the export settings records: the values a new record holds, which values an item accepts,
 * how the issue settings hash depends on member order, and what assigning a whole record
 * announces. Members are changed through set with the silent and setter arguments, then read back
 * directly or by hash. Only the last test listens for notifications, and it attaches its recording
 * client after the source record has been prepared.
 */
#include "Source/Components/ProjectData/ProjectSettings/KvSettingsTestEnvironment.h"

#include "Components/ProjectData/ApplicationSettings/KvExportSettings.h"
#include "Components/ProjectData/Typewrapper/KvNotificationData_Group.h"
#include "Utilities/KvFile.h"

#include <gtest/gtest.h>

namespace
{
using namespace KV::Data;
using KV::Test::KvRecordingClient;
using Orlisk::Typewrapper::ChangeOptions;
using Orlisk::Typewrapper::ChangeSource;

using KV::Test::silent;
using KV::Test::setter;

class KvExportSettingsTest : public KV::Test::KvSettingsTestEnvironment
{
};

TEST_F(KvExportSettingsTest, NewRecordHoldsTheDefaults)
{
    const KvExportSettings settings;
    // Looked up at run time, so the expected default path holds on whatever machine and account
    // runs the test.
    const juce::File desktop = KV::Util::KvFile::getApplicationPath(KV::Util::KvFile::ApplicationPathType::UserDesktop);
    const auto& preview = settings.m_export_preview_settings;
    EXPECT_EQ(preview.m_export_audio_format.get(), KvExportAudioFormat::WAV24);
    EXPECT_TRUE(preview.m_export_merge_tracks.get());
    EXPECT_FALSE(preview.m_export_normalize_audio.get());
    EXPECT_FALSE(preview.m_export_include_issues.get());
    EXPECT_EQ(preview.m_export_path.get(), desktop);
    const auto& master = settings.m_export_lathe_master_settings;
    EXPECT_EQ(master.m_export_audio_format.get(), KvExportAudioFormat::WAV24);
    EXPECT_EQ(master.m_display_units_export_lathe_master.get(), KvDisplayUnits::Metric);
    EXPECT_TRUE(master.m_export_include_track_list.get());
    EXPECT_EQ(master.m_export_path.get(), desktop);
    const auto& issues = settings.m_export_issue_settings;
    EXPECT_EQ(issues.m_export_issue_format.get(), KvExportIssueFormat::Html);
    EXPECT_EQ(issues.m_display_units_export_issues.get(), KvDisplayUnits::Metric);
    EXPECT_EQ(issues.m_issue_sorting.get(), KvIssueSorting::Timestamp);
    EXPECT_EQ(issues.m_issue_level_filter.get(), KvIssueFilter::WarningsAndErrors);
    EXPECT_TRUE(issues.m_export_issue_width.get() && issues.m_export_issue_depth.get()
                && issues.m_export_issue_land.get() && issues.m_export_issue_velocity.get());
    EXPECT_EQ(issues.m_export_path.get(), desktop);
}

TEST_F(KvExportSettingsTest, PoolsTakeTheirValuesAndRefuseOthers)
{
    KvExportSettings settings;
    auto& issues = settings.m_export_issue_settings;
    // Walks the whole enumeration, so an enumerator added later fails here until the pool of the
    // filter item accepts it.
    for (const auto filter : KV::Enum::values<KvIssueFilter>())
        EXPECT_TRUE(issues.m_issue_level_filter.set(filter, silent, setter)) << KV::Enum::name(filter);
    auto& format = settings.m_export_preview_settings.m_export_audio_format;
    // The cast makes a value outside the pool. The refusal shows as a false return, and the former
    // value stays in place.
    EXPECT_FALSE(format.set(static_cast<KvExportAudioFormat>(3), silent, setter));
    EXPECT_EQ(format.get(), KvExportAudioFormat::WAV24);
}

TEST_F(KvExportSettingsTest, IssueHashFollowsItsOwnMemberOrder)
{
    // The four parameter flags enter as land, velocity, depth, width: clearing
    // width or land alone gives different hashes.
    KvExportIssueSettings without_width;
    // Both records have exactly one flag cleared, so a fold that ignored position, such as a plain
    // sum, would give them equal hashes.
    without_width.m_export_issue_width.set(false, silent, setter);
    KvExportIssueSettings without_land;
    without_land.m_export_issue_land.set(false, silent, setter);
    EXPECT_NE(without_width.getHash(), without_land.getHash());
    // Shows that clearing a flag moves the hash away from that of the defaults.
    EXPECT_NE(without_width.getHash(), KvExportIssueSettings().getHash());
}

TEST_F(KvExportSettingsTest, AssignFromDeliversOneApplicationSettingsGroupChange)
{
    KvExportSettings target;
    KvExportSettings source;
    // Changes go into two different sub-records, so the single notification expected below has to
    // stand for both.
    source.m_export_issue_settings.m_export_issue_format.set(KvExportIssueFormat::Csv, silent, setter);
    source.m_export_preview_settings.m_export_path.set(juce::File("/tmp/preview"), silent, setter);
    KvRecordingClient client;
    target.assignFrom(source);
    const auto received = client.received();
    // Asserted rather than expected, because the next statement reads element 0.
    ASSERT_EQ(received.size(), 1u);
    const auto group = std::dynamic_pointer_cast<KvNotificationData_Group>(received[0]);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->getGroupId(), ItemGroupId::ApplicationSettings);
    EXPECT_EQ(target.getHash(), source.getHash());
    // Read directly as well, since equal hashes alone do not show which value arrived.
    EXPECT_EQ(target.m_export_preview_settings.m_export_path.get(), juce::File("/tmp/preview"));
}
} // namespace
