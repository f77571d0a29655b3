/*
 * Checks the lathe settings record: defaults, value pools, hash, assignment and the links between
 * its items. While a KvLayoutDialogChanges object exists, a reported choice of lathe model also
 * sets the pitch computer, and a velocity calibration sets the peak velocity; without that object
 * the same calls change just the item itself. The tests therefore create the object after any
 * silent preparation and before the choices they examine. A separate test at the end checks which
 * pairs of lathe model and pitch computer count as supported.
 */
#include "KvSettingsTestEnvironment.h"

#include "Components/ProjectData/ProjectSettings/KvLatheSettings.h"
#include "Components/ProjectData/Typewrapper/KvNotificationData_Item.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <initializer_list>

namespace
{
using namespace KV::Data;
using KV::Test::KvLayoutDialogChanges;
using Orlisk::Typewrapper::ChangeOptions;
using Orlisk::Typewrapper::ChangeSource;
using units::KV::level::pseudo_dB_t;
using units::velocity::centimeters_per_second_t;

using KV::Test::report;
using KV::Test::setter;

// The hash rule written out independently: seed ^= h + 0x9e3779b9 + (seed << 6) + (seed >> 2).
std::uint64_t referenceHash(std::initializer_list<std::uint64_t> values)
{
    // Unsigned arithmetic wraps by definition, so overflow is part of the rule. A zero still
    // counts: the first one turns the seed from 0 into 0x9e3779b9, so the number and the order of
    // the values matter.
    std::uint64_t seed = 0;
    for (const std::uint64_t h : values)
        seed ^= h + 0x9e3779b9ULL + (seed << 6) + (seed >> 2);
    return seed;
}

class KvLatheSettingsTest : public KV::Test::KvSettingsTestEnvironment
{
};

TEST_F(KvLatheSettingsTest, DefaultRecordHoldsThePartDefaultsAndItsKnownHash)
{
    const KvLatheSettings lathe;
    EXPECT_EQ(lathe.m_lathe_model.get(), KvLatheModel::VMS80);
    EXPECT_EQ(lathe.m_pitch_computer.get(), KvPitchComputer::VMS80);
    EXPECT_EQ(lathe.m_input_sensitivity.get(), pseudo_dB_t(0.0));
    EXPECT_EQ(lathe.m_velocity_calibration.get(), KvVelocityCalibration::DIN);
    EXPECT_EQ(lathe.m_peak_velocity.get(), centimeters_per_second_t(8.0));
    // LatheModel 0, PitchComputer 0, InputSensitivity 0 dB (hashes as 0), DIN 0, 8 cm/s by its bit pattern.
    EXPECT_EQ(lathe.getHash(), referenceHash({0, 0, 0, 0, std::bit_cast<std::uint64_t>(8.0)}));
}

TEST_F(KvLatheSettingsTest, PoolsRefuseTheModelsNoLayoutSupports)
{
    // A refused set returns false. The pools are narrower than the enums: these enumerators exist,
    // but the items do not accept them.
    KvLatheSettings lathe;
    EXPECT_FALSE(lathe.m_lathe_model.set(KvLatheModel::Vantrel, report, setter));
    for (const auto computer :
         {KvPitchComputer::VMS70, KvPitchComputer::Zuma, KvPitchComputer::DJR, KvPitchComputer::Vantrel})
        EXPECT_FALSE(lathe.m_pitch_computer.set(computer, report, setter)) << KV::Enum::name(computer);
    EXPECT_FALSE(lathe.m_input_sensitivity.set(pseudo_dB_t(12.5), report, setter));
    // 4.9 is just below 5.0, the peak velocity that the NAB calibration sets.
    EXPECT_FALSE(lathe.m_peak_velocity.set(centimeters_per_second_t(4.9), report, setter));
}

TEST_F(KvLatheSettingsTest, DialogChoiceOfLatheModelSetsItsPitchComputer)
{
    // The choice made in the dialog and the two values the record must hold afterwards.
    struct Case
    {
        KvLatheModel chosen;
        KvLatheModel model_after;
        KvPitchComputer computer_after;
    };
    // ComingSoon snaps back to VMS80 and leaves the pitch computer as it was (Pitch18 here).
    const Case cases[] = {{KvLatheModel::VMS70, KvLatheModel::VMS70, KvPitchComputer::Pitch18},
                          {KvLatheModel::VMS80, KvLatheModel::VMS80, KvPitchComputer::VMS80},
                          {KvLatheModel::ComingSoon, KvLatheModel::VMS80, KvPitchComputer::Pitch18}};
    for (const auto& c : cases)
    {
        KvLatheSettings lathe;
        // Pitch18 is set silently and before the dialog object exists, so it causes no reaction.
        // It differs from the default VMS80, which makes the second case visible.
        lathe.m_pitch_computer.set(KvPitchComputer::Pitch18, ChangeOptions::None, setter);
        KvLayoutDialogChanges dialog;
        // In the second case the record already holds VMS80, yet the pitch computer must move from
        // Pitch18 to VMS80: the reaction follows the reported choice, not a difference in value.
        lathe.m_lathe_model.set(c.chosen, report, setter);
        EXPECT_EQ(lathe.m_lathe_model.get(), c.model_after) << KV::Enum::name(c.chosen);
        EXPECT_EQ(lathe.m_pitch_computer.get(), c.computer_after) << KV::Enum::name(c.chosen);
    }
}

TEST_F(KvLatheSettingsTest, PitchComputerPlaceholderSnapsBackButAMismatchIsKept)
{
    KvLatheSettings lathe;
    KvLayoutDialogChanges dialog;
    // The model choice comes first and brings Pitch18 with it, so the placeholder below has to end
    // at Pitch18 and not at the record's default VMS80.
    lathe.m_lathe_model.set(KvLatheModel::VMS70, report, setter);
    lathe.m_pitch_computer.set(KvPitchComputer::ComingSoon, report, setter);
    EXPECT_EQ(lathe.m_pitch_computer.get(), KvPitchComputer::Pitch18);
    // VMS70 with VMS80 is not a supported pair, but the choice of a pitch computer is neither
    // corrected nor does it change the model.
    lathe.m_pitch_computer.set(KvPitchComputer::VMS80, report, setter);
    EXPECT_EQ(lathe.m_pitch_computer.get(), KvPitchComputer::VMS80);
}

TEST_F(KvLatheSettingsTest, VelocityCalibrationSetsThePeakVelocity)
{
    KvLatheSettings lathe;
    KvLayoutDialogChanges dialog;
    // 12.0 matches neither of the fixed calibration values, 5.0 for NAB and 8.0 for DIN, so each
    // overwrite can be seen.
    lathe.m_peak_velocity.set(centimeters_per_second_t(12.0), report, setter);
    lathe.m_velocity_calibration.set(KvVelocityCalibration::NAB, report, setter);
    EXPECT_EQ(lathe.m_peak_velocity.get(), centimeters_per_second_t(5.0));
    // Set again because NAB has just replaced it; Custom must then leave the value alone.
    lathe.m_peak_velocity.set(centimeters_per_second_t(12.0), report, setter);
    lathe.m_velocity_calibration.set(KvVelocityCalibration::Custom, report, setter);
    EXPECT_EQ(lathe.m_peak_velocity.get(), centimeters_per_second_t(12.0));
    lathe.m_velocity_calibration.set(KvVelocityCalibration::DIN, report, setter);
    EXPECT_EQ(lathe.m_peak_velocity.get(), centimeters_per_second_t(8.0));
}

TEST_F(KvLatheSettingsTest, ChangesOutsideTheDialogCauseNoReaction)
{
    // No KvLayoutDialogChanges object is created here, so the same reported changes as above must
    // leave the pitch computer and the peak velocity at their defaults.
    KvLatheSettings lathe;
    lathe.m_lathe_model.set(KvLatheModel::VMS70, report, setter);
    lathe.m_velocity_calibration.set(KvVelocityCalibration::NAB, report, setter);
    EXPECT_EQ(lathe.m_pitch_computer.get(), KvPitchComputer::VMS80);
    EXPECT_EQ(lathe.m_peak_velocity.get(), centimeters_per_second_t(8.0));
}

TEST_F(KvLatheSettingsTest, EveryItemEntersTheHashAndBothZerosHashAlike)
{
    const std::size_t default_hash = KvLatheSettings().getHash();
    {
        KvLatheSettings lathe;
        // -0.0 equals 0.0 but has another bit pattern, so hashing the raw bits would give two
        // equal records different hashes.
        lathe.m_input_sensitivity.set(pseudo_dB_t(-0.0), ChangeOptions::None, setter);
        EXPECT_EQ(lathe.getHash(), default_hash);
    }
    // One change for each of the five items, each to a value other than its default. An item added
    // to the record and its hash needs an entry here.
    const std::function<void(KvLatheSettings&)> changes[] = {
        [](auto& l) { l.m_lathe_model.set(KvLatheModel::VMS70, ChangeOptions::None, setter); },
        [](auto& l) { l.m_pitch_computer.set(KvPitchComputer::Pitch18, ChangeOptions::None, setter); },
        [](auto& l) { l.m_input_sensitivity.set(pseudo_dB_t(1.0), ChangeOptions::None, setter); },
        [](auto& l) { l.m_velocity_calibration.set(KvVelocityCalibration::Custom, ChangeOptions::None, setter); },
        [](auto& l) { l.m_peak_velocity.set(centimeters_per_second_t(9.0), ChangeOptions::None, setter); },
    };
    for (const auto& change : changes)
    {
        // A fresh record for every change, so that one item alone accounts for the different hash.
        KvLatheSettings lathe;
        change(lathe);
        EXPECT_NE(lathe.getHash(), default_hash);
    }
}
TEST_F(KvLatheSettingsTest, AssignmentReportsEveryItemAssignFromOnlyTheGroup)
{
    KvLatheSettings target;
    const KvLatheSettings source;
    {
        // The block ends this client before the second part, so the notifications of the
        // assignment are not counted there.
        KV::Test::KvRecordingClient client;
        // Source and target hold the same values, and still each item is reported: assignment does
        // not skip equal values.
        target = source;
        const auto received = client.received();
        // The exact count also keeps the index into the five expected ids in range.
        ASSERT_EQ(received.size(), 5u);
        const ItemId expected[] = {ItemId::LatheModel, ItemId::PitchComputer, ItemId::InputSensitivity,
                                   ItemId::VelocityCalibration, ItemId::PeakVelocity};
        for (std::size_t i = 0; i < received.size(); ++i)
        {
            const auto item = std::dynamic_pointer_cast<KvNotificationData_Item>(received[i]);
            ASSERT_TRUE(item);
            EXPECT_EQ(item->getItemId(), expected[i]);
            EXPECT_EQ(item->getSource(), ChangeSource::Assignment);
        }
    }
    KV::Test::KvRecordingClient client;
    // The same copy through assignFrom yields a single notification for the whole record instead
    // of five.
    target.assignFrom(source);
    ASSERT_EQ(client.count(), 1u);
    EXPECT_EQ(client.received()[0]->getKind(), 1);
}
} // namespace

namespace
{
// Every lathe model against every pitch computer: exactly the three pairs a
// groove layout exists for are supported.
TEST(KvLatheSettingsPairs, OnlyThePairsWithALayoutAreSupported)
{
    using KV::Data::KvLatheModel;
    using KV::Data::KvPitchComputer;
    // The order of both arrays fixes the meaning of the table's rows and columns; a new enumerator
    // needs an entry here and a matching row or column.
    const KvLatheModel models[] = {KvLatheModel::VMS80, KvLatheModel::VMS70, KvLatheModel::Vantrel,
                                   KvLatheModel::ComingSoon};
    const KvPitchComputer computers[] = {KvPitchComputer::VMS80,  KvPitchComputer::Pitch18, KvPitchComputer::VMS70,
                                         KvPitchComputer::Zuma,   KvPitchComputer::DJR,     KvPitchComputer::Vantrel,
                                         KvPitchComputer::ComingSoon};
    // Rows: lathe models; columns: pitch computers, in the order above.
    const bool supported[4][7] = {
        {true, false, false, false, false, false, false},
        {false, true, false, false, false, false, false},
        {false, false, false, false, false, true, false},
        {false, false, false, false, false, false, false},
    };
    // All 28 combinations are checked. Vantrel with Vantrel counts as supported, although the
    // items of a record refuse both values: the pair check and the pools are separate rules.
    for (int m = 0; m < 4; ++m)
        for (int c = 0; c < 7; ++c)
            EXPECT_EQ(KV::Data::KvLatheSettings::isSupportedPair(models[m], computers[c]), supported[m][c])
                << "lathe " << m << ", pitch computer " << c;
}
} // namespace
