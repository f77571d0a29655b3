/*
 * Checks the groove settings record against unit switches, copying, hashing and JSON. The central
 * rule is that each item remembers whether it was set: an untouched item takes the default of the
 * new unit system, while a typed or loaded one keeps its millimetres even outside the new range.
 * That state travels with assignFrom, and a unit round trip from metric to imperial and back makes
 * it visible. A record built by copying is not registered for notifications, so it does not follow
 * the switch at all.
 */
#include "KvSettingsTestEnvironment.h"

#include "Components/ProjectData/ProjectSettings/KvGrooveSettings.h"
#include "Components/ProjectData/Typewrapper/KvNotificationData_Item.h"
#include "Support/KvFailedChecks.h"
#include "Utilities/KvAssertionControl.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

namespace
{
using namespace KV::Data;
using Orlisk::Typewrapper::ChangeOptions;
using Orlisk::Typewrapper::ChangeSource;
using units::length::millimeter_t;

using KV::Test::report;
using KV::Test::setter;

// Basic, second and minimum width, lead-in, marker and lead-out pitch.
using Values = std::array<double, 6>;

// Reads the six lengths as plain doubles, so one comparison covers them together. std::array
// compares its doubles exactly, without a tolerance, and the order must match that of defaultsOf.
Values valuesOf(const KvGrooveSettings& groove)
{
    return {groove.m_basic_width.get().value(),   groove.m_second_width.get().value(),
            groove.m_minimum_width.get().value(), groove.m_lead_in_pitch.get().value(),
            groove.m_marker_pitch.get().value(),  groove.m_lead_out_pitch.get().value()};
}

Values defaultsOf(const KvGrooveSettings& groove)
{
    return {groove.m_basic_width.getDefault().value(),   groove.m_second_width.getDefault().value(),
            groove.m_minimum_width.getDefault().value(), groove.m_lead_in_pitch.getDefault().value(),
            groove.m_marker_pitch.getDefault().value(),  groove.m_lead_out_pitch.getDefault().value()};
}

class KvGrooveSettingsTest : public KV::Test::KvSettingsTestEnvironment
{
};

TEST_F(KvGrooveSettingsTest, UnitSwitchTableAndTheSecondWidthThatComesBackAs007)
{
    KvGrooveSettings groove;
    EXPECT_EQ(valuesOf(groove), (Values{0.05, 0.075, 0.04, 1.2, 1.2, 6.4}));

    setApplicationDisplayUnits(false);
    // The imperial pitches are one inch divided by a whole number: 25.4 / 16 = 1.5875 and 25.4 / 4
    // = 6.35. The limits below follow the same pattern, with 25.4 / 18 = 1.4111 and 25.4 / 14 =
    // 1.8143 for the lead-in pitch.
    EXPECT_EQ(valuesOf(groove), (Values{0.0508, 0.06985, 0.0381, 1.5875, 1.5875, 6.35}));
    EXPECT_EQ(groove.m_lead_in_pitch.getMinimum(), millimeter_t(1.411111111111111));
    EXPECT_EQ(groove.m_lead_in_pitch.getMaximum(), millimeter_t(1.8142857142857143));
    EXPECT_EQ(groove.m_lead_out_pitch.getMinimum(), millimeter_t(4.2333333333333325));
    EXPECT_EQ(groove.m_basic_width.getMaximum(), millimeter_t(0.12192));

    setApplicationDisplayUnits(true);
    // The untouched 0.075 comes back as the metric standard 0.07.
    EXPECT_EQ(valuesOf(groove), (Values{0.05, 0.07, 0.04, 1.2, 1.2, 6.4}));
    // The defaults were moved by the switch too, so the second width of 0.07 is now its own
    // default and no longer differs from it.
    EXPECT_EQ(defaultsOf(groove), valuesOf(groove));
}

TEST_F(KvGrooveSettingsTest, UserValueKeepsItsMillimetresOutsideTheNewRange)
{
    KvGrooveSettings groove;
    // 1.0 mm is accepted in metric but lies below the imperial minimum of about 1.411 mm, so
    // clamping on the switch would show.
    groove.m_lead_in_pitch.set(millimeter_t(1.0), report, setter);
    setApplicationDisplayUnits(false);
    EXPECT_EQ(groove.m_lead_in_pitch.get(), millimeter_t(1.0));
    // Value and default part here: the default follows the unit system although the value does
    // not.
    EXPECT_EQ(groove.m_lead_in_pitch.getDefault(), millimeter_t(1.5875));
}

// Only an item nobody set follows the unit system. A basic width the user
// typed as 0.0508 mm (the imperial default) was lost on a switch to
// imperial and back, coming back as the metric 0.05; a value read from a
// document is kept the same way, also when it equals the metric default,
// and a copy keeps what its source was.
TEST_F(KvGrooveSettingsTest, ValuesSetByTheUserOrADocumentSurviveAUnitRoundTrip)
{
    // One way of bringing a fresh record into a state, with the basic width expected after the
    // switch to imperial and after the switch back.
    struct Case
    {
        const char* name;
        std::function<void(KvGrooveSettings&)> touch;
        double after_imperial;
        double after_metric;
    };
    const std::vector<Case> cases = {
        {"untouched", [](KvGrooveSettings&) {}, 0.0508, 0.05},
        {"typed, the imperial default", [](KvGrooveSettings& g) { g.m_basic_width.set(millimeter_t(0.0508), report, setter); },
         0.0508, 0.0508},
        {"typed, the metric default", [](KvGrooveSettings& g) { g.m_basic_width.set(millimeter_t(0.05), report, setter); },
         0.05, 0.05},
        {"read from a document",
         [](KvGrooveSettings& g) { KV::Test::fromJson("groove", KV::Test::toJson("groove", KvGrooveSettings()), g); },
         0.05, 0.05},
        {"copied from a typed one",
         [](KvGrooveSettings& g)
         {
             KvGrooveSettings typed;
             typed.m_basic_width.set(millimeter_t(0.0508), report, setter);
             // Only assignFrom carries the state over; the typed source is gone when the lambda
             // returns, before the units are switched.
             g.assignFrom(typed);
         },
         0.0508, 0.0508},
        {"copied from an untouched one", [](KvGrooveSettings& g) { g.assignFrom(KvGrooveSettings()); }, 0.0508, 0.05},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts in metric with a basic width of 0.05, whatever the pass before it left
        // behind.
        setApplicationDisplayUnits(true);
        KvGrooveSettings groove;
        c.touch(groove);
        setApplicationDisplayUnits(false);
        // In imperial an untouched record and one typed as 0.0508 read the same. Only the way back
        // tells them apart: the first returns to 0.05, the second stays at 0.0508.
        EXPECT_EQ(groove.m_basic_width.get(), millimeter_t(c.after_imperial));
        // The minimum width is never written to documents: it stays untouched.
        EXPECT_EQ(groove.m_minimum_width.get(), millimeter_t(0.0381));
        setApplicationDisplayUnits(true);
        EXPECT_EQ(groove.m_basic_width.get(), millimeter_t(c.after_metric));
        EXPECT_EQ(groove.m_basic_width.getDefault(), millimeter_t(0.05));
        EXPECT_EQ(groove.m_minimum_width.get(), millimeter_t(0.04));
    }
}

TEST_F(KvGrooveSettingsTest, LeadInRevolutionsStayOutOfTheHashMinimumWidthEntersIt)
{
    const std::size_t default_hash = KvGrooveSettings().getHash();
    KvGrooveSettings groove;
    groove.m_lead_in_revolutions.set(units::KV::count::revolutions_t(4.5), report, setter);
    EXPECT_EQ(groove.getHash(), default_hash);
    // The changed revolutions are still in the record, but they left the hash alone, so the
    // difference comes from the minimum width.
    groove.m_minimum_width.set(millimeter_t(0.05), report, setter);
    EXPECT_NE(groove.getHash(), default_hash);
}

TEST_F(KvGrooveSettingsTest, JsonLeavesTheMinimumWidthAndKeepsAnOutOfPoolMarkerTime)
{
    KvGrooveSettings written;
    written.m_minimum_width.set(millimeter_t(0.05), report, setter);
    const std::string text = KV::Test::toJson("groove", written);
    EXPECT_EQ(text.find("MinimumWidth"), std::string::npos);

    // set refuses 0.5 because the pool does not hold it; the read below has to keep the same
    // value, so reading does not apply the pool here.
    EXPECT_FALSE(written.m_marker_time.set(units::time::second_t(0.5), report, setter));
    KvGrooveSettings read;
    // 0.035 differs from the default 0.04 and from the 0.05 in the written record, so it shows
    // that the read neither resets nor fills this item.
    read.m_minimum_width.set(millimeter_t(0.035), report, setter);
    KV::Test::fromJson("groove", KV::Test::replaced(text, "\"MarkerTime\": 0.9", "\"MarkerTime\": 0.5"), read);
    EXPECT_EQ(read.m_minimum_width.get(), millimeter_t(0.035));
    EXPECT_EQ(read.m_marker_time.get(), units::time::second_t(0.5));
}

TEST_F(KvGrooveSettingsTest, CopyDoesNotReactToTheDisplayUnits)
{
    KvGrooveSettings original;
    // The copy constructor takes the values but not the registration, so a copy stays at 0.05 when
    // the original moves to 0.0508.
    const KvGrooveSettings copy(original);
    EXPECT_TRUE(original.isRegisteredForNotifications());
    EXPECT_FALSE(copy.isRegisteredForNotifications());
    setApplicationDisplayUnits(false);
    EXPECT_EQ(original.m_basic_width.get(), millimeter_t(0.0508));
    EXPECT_EQ(copy.m_basic_width.get(), millimeter_t(0.05));
}
TEST_F(KvGrooveSettingsTest, UnhandledItemIsReportedOnlyWhenTheSenderAsksForIt)
{
    KvGrooveSettings groove;
    // The notification is handed to the record directly and used twice; only the report flag
    // differs between the two calls.
    auto notification = std::make_shared<KvNotificationData_Item>(ItemId::BasicWidth, setter, report);
    groove.projectDataItemChanged(notification);
    notification->setReportUnhandled(true);
    // ThrowException turns the failed check into an exception for the duration of the call, so the
    // helper can observe it.
    EXPECT_TRUE(KV::Test::expectFailedCheck(KV::Util::KvAssertionControl::AssertionMode::ThrowException,
                                            [&] { groove.projectDataItemChanged(notification); }));
}
} // namespace
