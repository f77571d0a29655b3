/*
 * Checks the layout settings, which hold the lathe, pitch control, record and groove records as
 * one unit. An assignment must appear to clients as one layout change, not as changes of the
 * nested records, and it posts a message only when an origin is given. The hash is built from the
 * nested records, the time per revolution is derived from the playback speed, and reading from
 * JSON fails as soon as one of the four nested objects is absent.
 */
#include "KvSettingsTestEnvironment.h"

#include "Components/ProjectData/ProjectSettings/KvLayoutSettings.h"
#include "Components/ProjectData/Typewrapper/KvNotificationData_Group.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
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

using KV::Test::silent;
using KV::Test::setter;

class KvLayoutSettingsTest : public KV::Test::KvSettingsTestEnvironment
{
};

TEST_F(KvLayoutSettingsTest, AssignFromDeliversOnlyTheLayoutGroupNotificationAndPostsOnlyForAnOrigin)
{
    // Declared first and so destroyed last: the messaging environment outlives the recorder and
    // the records that use it.
    KV::Test::KvMessagingTestEnvironment messaging;
    KvSettingsMessageRecorder messages;
    KvLayoutSettings target;
    KvLayoutSettings source;
    // The source differs from the defaults in two of its nested records, so the comparison of
    // hashes below fails if either one is not copied.
    source.m_record_settings.m_playback_speed.set(KvPlaybackSpeed::FourtyFive, silent, setter);
    source.m_pitch_control_settings.m_pitch_control_mode.set(KvPitchControlMode::Norm, silent, setter);

    for (const auto origin : {SettingsChangeOrigin::NoMessage, SettingsChangeOrigin::SettingsDialog})
    {
        // A client for each pass, created after the source was prepared, sees just the
        // notifications of one assignFrom.
        KvRecordingClient client;
        target.assignFrom(source, origin);
        const auto received = client.received();
        ASSERT_EQ(received.size(), 1u);
        const auto group = std::dynamic_pointer_cast<KvNotificationData_Group>(received[0]);
        ASSERT_TRUE(group);
        EXPECT_EQ(group->getGroupId(), ItemGroupId::LayoutSettings);
    }
    EXPECT_EQ(target.getHash(), source.getHash());
    EXPECT_EQ(target.m_pitch_control_settings.m_pitch_control_mode.get(), KvPitchControlMode::Norm);

    // The message recorder has to wait for delivery, unlike the client, whose notifications are
    // read straight after the call.
    ASSERT_TRUE(messages.waitFor(1));
    const std::vector<KvSettingsMessageRecorder::Received> expected{
        {KvMessageId::LayoutSettingsChanged, SettingsChangeOrigin::SettingsDialog}};
    EXPECT_EQ(messages.received(), expected);
}

TEST_F(KvLayoutSettingsTest, EveryHashedItemOfTheFourRecordsChangesTheHash)
{
    // Two items from each of the four records, each with the name shown on failure. They are
    // samples: they prove that every nested record reaches the hash, not that every item does.
    const std::vector<std::pair<std::string, std::function<void(KvLayoutSettings&)>>> changes{
        {"LatheModel", [](auto& s) { s.m_lathe_settings.m_lathe_model.set(KvLatheModel::VMS70, silent, setter); }},
        {"InputSensitivity", [](auto& s)
         { s.m_lathe_settings.m_input_sensitivity.set(units::KV::level::pseudo_dB_t(-6.0), silent, setter); }},
        {"MinLand", [](auto& s) { s.m_pitch_control_settings.m_min_land.set(millimeter_t(0.02), silent, setter); }},
        {"AutoEcho", [](auto& s) { s.m_pitch_control_settings.m_auto_echo.set(false, silent, setter); }},
        {"PlaybackSpeed",
         [](auto& s) { s.m_record_settings.m_playback_speed.set(KvPlaybackSpeed::FourtyFive, silent, setter); }},
        {"LockOutDiameter",
         [](auto& s) { s.m_record_settings.m_lock_out_diameter.set(millimeter_t(100.0), silent, setter); }},
        {"MinimumWidth", [](auto& s) { s.m_groove_settings.m_minimum_width.set(millimeter_t(0.05), silent, setter); }},
        {"LeadOutSecondWidth", [](auto& s) { s.m_groove_settings.m_lead_out_second_width.set(false, silent, setter); }},
    };
    const std::size_t default_hash = KvLayoutSettings().getHash();
    for (const auto& [name, change] : changes)
    {
        KvLayoutSettings settings;
        // A fresh record must hash like the default first; otherwise the inequality after the
        // change would prove nothing.
        EXPECT_EQ(settings.getHash(), default_hash) << name;
        change(settings);
        EXPECT_NE(settings.getHash(), default_hash) << name;
    }

    KvLayoutSettings settings;
    // The counterpart to the list: this item is changed as well, from 3.0 to 4.0, and the hash has
    // to stay.
    settings.m_groove_settings.m_lead_in_revolutions.set(units::KV::count::revolutions_t(4.0), silent, setter);
    EXPECT_EQ(settings.getHash(), default_hash) << "LeadInRevolutions is not hashed";
}

TEST_F(KvLayoutSettingsTest, SecondsPerRevolutionFollowThePlaybackSpeed)
{
    KvLayoutSettings settings;
    // At 33 1/3 revolutions per minute one revolution takes 60 / 33.333 = 1.8 seconds; at 45 it
    // takes 60 / 45 = 1.3333 seconds.
    EXPECT_EQ(settings.getSecondsPerRevolution(), 1.8);
    settings.m_record_settings.m_playback_speed.set(KvPlaybackSpeed::FourtyFive, silent, setter);
    EXPECT_EQ(settings.getSecondsPerRevolution(), 1.3333333333333333);
}

TEST_F(KvLayoutSettingsTest, LayoutObjectWithoutOneOfItsRecordsFailsToRead)
{
    KvLayoutSettings written;
    for (const std::string record : {"lathe", "pitch_control", "record", "groove"})
    {
        const std::string text = KV::Test::toJson("layout", written);
        // The key is matched with its quotes and colon, so \"record\": does not hit a longer key
        // such as RecordLayout. Renaming it keeps the document well formed while the expected
        // object is gone.
        const std::string document = KV::Test::replaced(text, "\"" + record + "\":", "\"other\":");
        KvLayoutSettings read;
        try
        {
            KV::Test::fromJson("layout", document, read);
            // Reached only if the read did not throw. The try block is used instead of
            // EXPECT_THROW because the message is checked too.
            ADD_FAILURE() << "no failure without " << record;
        }
        catch (const cereal::Exception& error)
        {
            EXPECT_EQ(std::string(error.what()), "JSON Parsing failed - provided NVP (" + record + ") not found");
        }
    }
}
} // namespace
