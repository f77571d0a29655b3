#include "KvSettingsTestEnvironment.h"

#include "Components/ProjectData/ProjectSettings/KvGrooveSettings.h"
#include "Components/ProjectData/Typewrapper/KvNotificationData_Item.h"
#include "Utilities/KvAssertUtils.h"

#include <gtest/gtest.h>

#include <array>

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
    EXPECT_EQ(valuesOf(groove), (Values{0.0508, 0.06985, 0.0381, 1.5875, 1.5875, 6.35}));
    EXPECT_EQ(groove.m_lead_in_pitch.getMinimum(), millimeter_t(1.411111111111111));
    EXPECT_EQ(groove.m_lead_in_pitch.getMaximum(), millimeter_t(1.8142857142857143));
    EXPECT_EQ(groove.m_lead_out_pitch.getMinimum(), millimeter_t(4.2333333333333325));
    EXPECT_EQ(groove.m_basic_width.getMaximum(), millimeter_t(0.12192));

    setApplicationDisplayUnits(true);
    // The untouched 0.075 comes back as the metric standard 0.07.
    EXPECT_EQ(valuesOf(groove), (Values{0.05, 0.07, 0.04, 1.2, 1.2, 6.4}));
    EXPECT_EQ(defaultsOf(groove), valuesOf(groove));
}

TEST_F(KvGrooveSettingsTest, UserValueKeepsItsMillimetresOutsideTheNewRange)
{
    KvGrooveSettings groove;
    groove.m_lead_in_pitch.set(millimeter_t(1.0), report, setter);
    setApplicationDisplayUnits(false);
    EXPECT_EQ(groove.m_lead_in_pitch.get(), millimeter_t(1.0));
    EXPECT_EQ(groove.m_lead_in_pitch.getDefault(), millimeter_t(1.5875));
}

TEST_F(KvGrooveSettingsTest, LeadInRevolutionsStayOutOfTheHashMinimumWidthEntersIt)
{
    const std::size_t default_hash = KvGrooveSettings().getHash();
    KvGrooveSettings groove;
    groove.m_lead_in_revolutions.set(units::KV::count::revolutions_t(4.5), report, setter);
    EXPECT_EQ(groove.getHash(), default_hash);
    groove.m_minimum_width.set(millimeter_t(0.05), report, setter);
    EXPECT_NE(groove.getHash(), default_hash);
}

TEST_F(KvGrooveSettingsTest, JsonLeavesTheMinimumWidthAndKeepsAnOutOfPoolMarkerTime)
{
    KvGrooveSettings written;
    written.m_minimum_width.set(millimeter_t(0.05), report, setter);
    const std::string text = KV::Test::toJson("groove", written);
    EXPECT_EQ(text.find("MinimumWidth"), std::string::npos);

    EXPECT_FALSE(written.m_marker_time.set(units::time::second_t(0.5), report, setter));
    KvGrooveSettings read;
    read.m_minimum_width.set(millimeter_t(0.035), report, setter);
    KV::Test::fromJson("groove", KV::Test::replaced(text, "\"MarkerTime\": 0.9", "\"MarkerTime\": 0.5"), read);
    EXPECT_EQ(read.m_minimum_width.get(), millimeter_t(0.035));
    EXPECT_EQ(read.m_marker_time.get(), units::time::second_t(0.5));
}

TEST_F(KvGrooveSettingsTest, CopyDoesNotReactToTheDisplayUnits)
{
    KvGrooveSettings original;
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
    auto notification = std::make_shared<KvNotificationData_Item>(ItemId::BasicWidth, setter, report);
    groove.projectDataItemChanged(notification);
    notification->setReportUnhandled(true);
    EXPECT_TRUE(KV::Util::expectAssertion(KV::Util::KvAssertionControl::AssertionMode::ThrowException,
                                          [&] { groove.projectDataItemChanged(notification); }));
}
} // namespace
