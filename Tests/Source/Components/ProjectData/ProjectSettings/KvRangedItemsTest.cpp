/*
 * Feeds NaN, both infinities and the two range bounds to a table of floating-point settings items
 * and checks which of them the setter accepts. A row pairs a label with a callable; on() makes one
 * that builds the owning record and passes the chosen member to tryValues(), which returns the
 * outcomes as plain flags. The loop at the end holds the assertions, so the helpers report nothing
 * themselves. The base fixture supplies the display units that some ranges depend on.
 */
#include "KvSettingsTestEnvironment.h"

#include "Components/ProjectData/Effects/KvAudioEffectDCBlocker.h"
#include "Components/ProjectData/Effects/KvAudioEffectElliptic.h"
#include "Components/ProjectData/Effects/KvAudioEffectGain.h"
#include "Components/ProjectData/Effects/KvAudioEffectHighPass.h"
#include "Components/ProjectData/Effects/KvAudioEffectHighShelf.h"
#include "Components/ProjectData/Effects/KvAudioEffectLowPass.h"
#include "Components/ProjectData/Effects/KvAudioEffectLowShelf.h"
#include "Components/ProjectData/ProjectSettings/KvAnalysisSettings.h"
#include "Components/ProjectData/ProjectSettings/KvDebugSettings.h"
#include "Components/ProjectData/ProjectSettings/KvGrooveSettings.h"
#include "Components/ProjectData/ProjectSettings/KvLatheSettings.h"
#include "Components/ProjectData/ProjectSettings/KvPitchControlSettings.h"
#include "Components/ProjectData/ProjectSettings/KvRecordSettings.h"
#include "Infrastructure/ConfigManagement/KvConfigItemDefinitions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

namespace
{
using namespace KV::Data;
using Orlisk::Typewrapper::ChangeOptions;
using Orlisk::Typewrapper::ChangeSource;

// What the setter of a ranged item did with each value.
struct SetterResults
{
    // The flags other than value_kept hold what set() returned, so true means accepted: the test
    // wants false for the first three and true for the two bounds.
    bool nan = false;
    bool positive_infinity = false;
    bool negative_infinity = false;
    bool minimum = false;
    bool maximum = false;
    bool value_kept = false; // the value before the refused ones is still there
};

// The order matters: the refused values go first and the stored value is compared before the
// bounds are tried, because an accepted bound replaces that value.
template <class Item>
SetterResults tryValues(Item& item)
{
    using T = typename Item::ValueType;
    // The number is converted to the item's own value type, so it counts in that item's unit. No
    // notification is requested.
    const auto set = [&item](double value) { return item.set(T(value), ChangeOptions::None, ChangeSource::Setter); };
    SetterResults results;
    const double before = item.get().value();
    results.nan = set(std::numeric_limits<double>::quiet_NaN());
    results.positive_infinity = set(std::numeric_limits<double>::infinity());
    results.negative_infinity = set(-std::numeric_limits<double>::infinity());
    // Exact comparison is right here, as nothing is computed. A NaN that got stored would fail it
    // too, since NaN equals nothing.
    results.value_kept = item.get().value() == before;
    // The bounds are read from the item when needed, so the table carries no numbers and follows
    // ranges that change with the display units.
    results.minimum = set(item.getMinimum().value());
    results.maximum = set(item.getMaximum().value());
    return results;
}

// Builds the record that owns the item afresh and tries the values on it.
template <class Record, class Item>
std::function<SetterResults()> on(Item Record::*member)
{
    // Only the member pointer is captured. Record is deduced from it as the class that declares
    // the member.
    return [member]
    {
        // A new record for each run keeps a bound stored by one row out of the next. The flags are
        // returned by value, so they outlive the record.
        auto record = std::make_unique<Record>();
        return tryValues((*record).*member);
    };
}

class KvRangedItemsTest : public KV::Test::KvSettingsTestEnvironment
{
protected:
    // Held by the fixture because this item is reached without on(); the last table row captures
    // this to get at it.
    KV::Config::KvConfigItemDefinitions m_configuration;
};

// Every ranged item of a floating-point value, whatever the source of the
// value (a document, an older project, a dialog), goes through this check.
TEST_F(KvRangedItemsTest, EveryRangedNumberRefusesNaNAndInfinityAndTakesItsBounds)
{
    struct Row
    {
        const char* item;
        std::function<SetterResults()> run;
    };
    // The list is kept by hand: a new ranged item is checked only once it has a row here.
    const Row rows[] = {
        {"LeadInStartDiameter", on(&KvRecordSettings::m_lead_in_start_diameter)},
        {"LeadInEndDiameter", on(&KvRecordSettings::m_lead_in_end_diameter)},
        {"AudioEndDiameter", on(&KvRecordSettings::m_audio_end_diameter)},
        {"LockOutDiameter", on(&KvRecordSettings::m_lock_out_diameter)},
        {"BasicWidth", on(&KvGrooveSettings::m_basic_width)},
        {"SecondWidth", on(&KvGrooveSettings::m_second_width)},
        {"MinimumWidth", on(&KvGrooveSettings::m_minimum_width)},
        {"LeadInPitch", on(&KvGrooveSettings::m_lead_in_pitch)},
        {"LeadInRevolutions", on(&KvGrooveSettings::m_lead_in_revolutions)},
        {"MarkerPitch", on(&KvGrooveSettings::m_marker_pitch)},
        {"LeadOutPitch", on(&KvGrooveSettings::m_lead_out_pitch)},
        {"GrooveWidthWarningThreshold", on(&KvAnalysisSettings::m_groove_width_warning_threshold)},
        {"GrooveDepthWarningThreshold", on(&KvAnalysisSettings::m_groove_depth_warning_threshold)},
        {"LandWidthWarningThreshold", on(&KvAnalysisSettings::m_land_width_warning_threshold)},
        {"StylusVelocityWarningThreshold", on(&KvAnalysisSettings::m_stylus_velocity_warning_threshold)},
        {"InputSensitivity", on(&KvLatheSettings::m_input_sensitivity)},
        {"PeakVelocity", on(&KvLatheSettings::m_peak_velocity)},
        {"MinLand", on(&KvPitchControlSettings::m_min_land)},
        {"DebugGrooveStartDiameter", on(&KvDebugSettings::m_debug_groove_start_diameter)},
        {"DebugGroovePitch", on(&KvDebugSettings::m_debug_groove_pitch)},
        {"LowShelf Frequency", on(&KvAudioEffectLowShelf::Frequency)},
        {"LowShelf FilterQ", on(&KvAudioEffectLowShelf::FilterQ)},
        {"LowShelf AudioGain", on(&KvAudioEffectLowShelf::AudioGain)},
        {"HighShelf Frequency", on(&KvAudioEffectHighShelf::Frequency)},
        {"HighShelf FilterQ", on(&KvAudioEffectHighShelf::FilterQ)},
        {"HighShelf AudioGain", on(&KvAudioEffectHighShelf::AudioGain)},
        {"HighPass Frequency", on(&KvAudioEffectHighPass::Frequency)},
        {"LowPass Frequency", on(&KvAudioEffectLowPass::Frequency)},
        {"DCBlocker Frequency", on(&KvAudioEffectDCBlocker::Frequency)},
        {"Elliptic Frequency", on(&KvAudioEffectElliptic::Frequency)},
        {"Gain AudioGain", on(&KvAudioEffectGain::AudioGain)},
        {"configuration gain range", [this] { return tryValues(m_configuration.m_gain_range_db); }},
    };
    for (const auto& row : rows)
    {
        // The assertions below are shared by the rows, so the trace is what names the failing
        // item.
        SCOPED_TRACE(row.item);
        const SetterResults results = row.run();
        EXPECT_FALSE(results.nan);
        EXPECT_FALSE(results.positive_infinity);
        EXPECT_FALSE(results.negative_infinity);
        EXPECT_TRUE(results.value_kept);
        // Both bounds belong to the range, so setting exactly the minimum or maximum must succeed.
        EXPECT_TRUE(results.minimum);
        EXPECT_TRUE(results.maximum);
    }
}
} // namespace
