/*
 * Checks when the four diameters of a record settings object follow a change of format or display
 * units and when they stay as stored. What decides is the origin of the change: a format set while
 * a KvLayoutDialogChanges object lives brings its standard diameters, while one set by assignment
 * leaves them alone. The units come from the fixture's general settings, and switching them moves
 * the ranges of existing records.
 */
#include "KvSettingsTestEnvironment.h"

#include "Components/ProjectData/ProjectSettings/KvRecordSettings.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
using namespace KV::Data;
using KV::Test::KvLayoutDialogChanges;
using Orlisk::Typewrapper::ChangeOptions;
using Orlisk::Typewrapper::ChangeSource;
using units::length::millimeter_t;

using KV::Test::report;
using KV::Test::setter;

using Diameters = std::array<double, 4>;

// Millimetres, from the outside inwards; the expected arrays below use the same order.
Diameters diametersOf(const KvRecordSettings& record)
{
    return {record.m_lead_in_start_diameter.get().value(), record.m_lead_in_end_diameter.get().value(),
            record.m_audio_end_diameter.get().value(), record.m_lock_out_diameter.get().value()};
}

class KvRecordSettingsTest : public KV::Test::KvSettingsTestEnvironment
{
};

TEST_F(KvRecordSettingsTest, DialogChoiceOfAFormatSetsItsStandardDiameters)
{
    struct Case
    {
        KvRecordLayout layout;
        bool metric;
        Diameters expected;
    };
    // The imperial rows are inch sizes times 25.4: for the seven-inch format, 6.625 in gives
    // 168.275 and 4.25 in gives 107.95.
    const Case cases[] = {
        {KvRecordLayout::SevenInch, true, {172.2, 168.3, 108.0, 97.4}},
        {KvRecordLayout::SevenInch, false, {172.2374, 168.275, 107.95, 98.425}},
        {KvRecordLayout::TenInch, true, {246.8, 241.8, 120.6, 106.4}},
        {KvRecordLayout::TenInch, false, {246.8626, 241.3, 120.65, 106.3498}},
        {KvRecordLayout::TwelveInch, false, {297.6626, 292.1, 120.65, 106.3498}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(KV::Enum::name(c.layout)) + (c.metric ? " metric" : " imperial"));
        KvRecordSettings record;
        setApplicationDisplayUnits(c.metric);
        // Must be a named object: a temporary would be gone before the format is set, and the
        // change would not count as made in the dialog.
        KvLayoutDialogChanges dialog;
        record.m_record_layout.set(c.layout, report, setter);
        EXPECT_EQ(diametersOf(record), c.expected);
        // Back to metric, as the next pass builds its record before it chooses its units.
        setApplicationDisplayUnits(true);
    }
}

TEST_F(KvRecordSettingsTest, CustomFormatKeepsTheDiameters)
{
    KvRecordSettings record;
    // 130.0 is no format's standard value, so an overwrite would show.
    record.m_audio_end_diameter.set(millimeter_t(130.0), report, setter);
    KvLayoutDialogChanges dialog;
    record.m_record_layout.set(KvRecordLayout::Custom, report, setter);
    EXPECT_EQ(diametersOf(record), (Diameters{297.6, 292.1, 130.0, 106.4}));
}

// Units are for display: a switch changes the ranges, never the diameters.
TEST_F(KvRecordSettingsTest, UnitSwitchChangesTheRangesAndKeepsTheDiameters)
{
    KvRecordSettings record;
    setApplicationDisplayUnits(false);
    EXPECT_FALSE(record.isMetric());
    EXPECT_EQ(diametersOf(record), (Diameters{297.6, 292.1, 120.6, 106.4}));
    // 3 in, and below 12.5 in, at 25.4 mm each. The metric minimum is lower, 70.0.
    EXPECT_EQ(record.m_lock_out_diameter.getMinimum(), millimeter_t(76.2));
    EXPECT_EQ(record.m_lead_in_start_diameter.getMaximum(), millimeter_t(317.5));
    // The defaults stay metric.
    EXPECT_EQ(record.m_lead_in_start_diameter.getDefault(), millimeter_t(297.6));

    setApplicationDisplayUnits(true);
    EXPECT_EQ(diametersOf(record), (Diameters{297.6, 292.1, 120.6, 106.4}));
    EXPECT_EQ(record.m_lock_out_diameter.getMinimum(), millimeter_t(70.0));
}

TEST_F(KvRecordSettingsTest, FormatChangeFromAPresetOrFileKeepsTheStoredDiameters)
{
    KvRecordSettings record;
    // No dialog object lives here and the source is Assignment, so the seven-inch diameters are
    // not applied.
    record.m_record_layout.set(KvRecordLayout::SevenInch, report, ChangeSource::Assignment);
    EXPECT_EQ(diametersOf(record), (Diameters{297.6, 292.1, 120.6, 106.4}));
}

TEST_F(KvRecordSettingsTest, CustomDiameterOutsideTheImperialRangeIsKeptButNotSetAnew)
{
    KvRecordSettings record;
    record.m_record_layout.set(KvRecordLayout::Custom, report, setter);
    // 70.0 is just allowed in metric units but lies below the imperial minimum of 76.2.
    record.m_lock_out_diameter.set(millimeter_t(70.0), report, setter);
    setApplicationDisplayUnits(false);
    EXPECT_EQ(record.m_lock_out_diameter.get(), millimeter_t(70.0));
    // Moves the item off 70.0, so that the refusal that follows shows in the kept 100.0 as well as
    // in the return value.
    record.m_lock_out_diameter.set(millimeter_t(100.0), report, setter);
    EXPECT_FALSE(record.m_lock_out_diameter.set(millimeter_t(70.0), report, setter));
    EXPECT_EQ(record.m_lock_out_diameter.get(), millimeter_t(100.0));
}

TEST_F(KvRecordSettingsTest, CustomPlaybackSpeedIsRefusedFromTheDialogAndFromJson)
{
    KvRecordSettings record;
    EXPECT_FALSE(record.m_playback_speed.set(KvPlaybackSpeed::Custom, report, setter));
    // replaced() fails the test if the quoted name is absent, so a changed spelling cannot leave
    // the document unaltered unnoticed.
    const std::string document =
        KV::Test::replaced(KV::Test::toJson("record", record), "\"ThirtyThree\"", "\"Custom\"");
    KV::Test::fromJson("record", document, record);
    EXPECT_EQ(record.m_playback_speed.get(), KvPlaybackSpeed::ThirtyThree);
}
} // namespace
