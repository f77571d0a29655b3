/*
 * Checks the rules a wrapped project value follows when it is written, copied or assigned. A table
 * of single write attempts covers pools and ranges, and further tests cover defaults, units,
 * notifications, assignment between values and the refusal of NaN and infinity. A recording client
 * counts the change notifications that reach it, so tests can tell a silent store from a reported
 * one and a refused one from both. Notifications need the dispatcher that the fixture registers;
 * one test takes it away for a moment and must put it back.
 */
#include "KvProjectDataTestEnvironment.h"
#include "KvRecordingClient.h"

#include "Components/ProjectData/Typewrapper/KvNotificationData_Item.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataType.h"
#include "Components/ProjectData/Typewrapper/Unit.h"
#include "Components/ProjectData/Typewrapper/ValuePool.h"
#include "Components/ProjectData/Typewrapper/ValueRange.h"
#include "Exceptions/OrliskException.h"
#include "Utilities/KvUuid.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

namespace
{
using namespace KV::Data;
using Orlisk::Typewrapper::ChangeOptions;
using Orlisk::Typewrapper::ChangeSource;
using Orlisk::Typewrapper::Unit;
using Orlisk::Typewrapper::ValuePool;
using Orlisk::Typewrapper::ValueRange;
using KV::Test::KvRecordingClient;

using Millimeter = units::length::millimeter_t;
using Decibel = units::KV::level::pseudo_dB_t;
using IntPoolValue = KvProjectDataType<int, ValuePool>;
using DecibelPoolValue = KvProjectDataType<Decibel, Unit, ValuePool>;
using MillimeterRangeValue = KvProjectDataType<Millimeter, Unit, ValueRange>;
using IntRangeValue = KvProjectDataType<int, ValueRange>;

class KvProjectDataTypeTest : public KV::Test::KvProjectDataTestEnvironment
{
};

// One write attempt against a value with policies: whether it was taken and
// the value held afterwards.
struct PolicyCase
{
    const char* name;
    // Returns whether the write was taken and the value held afterwards. The value is given as
    // double so that int, decibel and millimetre cases fit in one table.
    std::function<std::pair<bool, double>()> attempt;
    bool accepted;
    double value_after;
};

TEST_F(KvProjectDataTypeTest, PoliciesAcceptAndRefuseAsTheirRulesSay)
{
    // With no options set, a store sends no notification, so the table looks at acceptance and
    // value alone.
    const auto set = ChangeOptions::None;
    const auto source = ChangeSource::Setter;
    // For double, min() is the smallest positive normal number, about 2.2e-308, not the most
    // negative one. For int, min() is the most negative value. The two cases on unset minimums
    // depend on this difference.
    const double smallest_normal = std::numeric_limits<double>::min();

    const std::vector<PolicyCase> cases = {
        {"empty pool accepts anything",
         [&] {
             IntPoolValue v(ItemId::ScopeViewRulerZoomFactor, 1);
             return std::pair{v.set(30, set, source), double(v.get())};
         },
         true, 30},
        {"pool refuses a value it does not hold",
         [&] {
             IntPoolValue v(ItemId::ScopeViewRulerZoomFactor);
             // The second argument becomes the value, because this one was constructed without a
             // default. It therefore holds 12, and still does after 30 is refused.
             v.setValuePool({12, 24, 36, 48}, 12);
             return std::pair{v.set(30, set, source), double(v.get())};
         },
         false, 12},
        {"pool accepts a value it holds",
         [&] {
             IntPoolValue v(ItemId::ScopeViewRulerZoomFactor);
             v.setValuePool({12, 24, 36, 48}, 12);
             return std::pair{v.set(24, set, source), double(v.get())};
         },
         true, 24},
        {"double pool compares to the last bit",
         [&] {
             DecibelPoolValue v(ItemId::FilterSlope);
             v.setValuePool({Decibel(0.3), Decibel(6.0)}, Decibel(6.0));
             // In doubles 0.1 + 0.2 gives 0.30000000000000004, the next number above the one
             // stored for 0.3. The pool still takes it, so the comparison allows for rounding in
             // the last place.
             return std::pair{v.set(Decibel(0.1 + 0.2), set, source), v.get().to<double>()};
         },
         true, 0.1 + 0.2},
        {"double pool refuses a near but different value",
         [&] {
             DecibelPoolValue v(ItemId::FilterSlope);
             v.setValuePool({Decibel(0.3), Decibel(6.0)}, Decibel(6.0));
             // The difference of 0.0000001 is far more than rounding, so the write is refused and
             // 6.0 stays.
             return std::pair{v.set(Decibel(0.3000001), set, source), v.get().to<double>()};
         },
         false, 6.0},
        {"range accepts its lower end",
         [&] {
             MillimeterRangeValue v(ItemId::MinLand);
             // The arguments are minimum, maximum and default. Both ends belong to the range, so 5
             // and 50 are accepted.
             v.setRange(Millimeter(5), Millimeter(50), Millimeter(10));
             return std::pair{v.set(Millimeter(5), set, source), v.get().to<double>()};
         },
         true, 5},
        {"range accepts its upper end",
         [&] {
             MillimeterRangeValue v(ItemId::MinLand);
             v.setRange(Millimeter(5), Millimeter(50), Millimeter(10));
             return std::pair{v.set(Millimeter(50), set, source), v.get().to<double>()};
         },
         true, 50},
        {"range refuses just below",
         [&] {
             MillimeterRangeValue v(ItemId::MinLand);
             v.setRange(Millimeter(5), Millimeter(50), Millimeter(10));
             // A value outside the range is refused, not clamped: the result is the earlier 10,
             // not the nearest end 5.
             return std::pair{v.set(Millimeter(4.999), set, source), v.get().to<double>()};
         },
         false, 10},
        {"range refuses just above",
         [&] {
             MillimeterRangeValue v(ItemId::MinLand);
             v.setRange(Millimeter(5), Millimeter(50), Millimeter(10));
             return std::pair{v.set(Millimeter(50.001), set, source), v.get().to<double>()};
         },
         false, 10},
        {"unset range refuses everything (constructed from its id)",
         [&] {
             MillimeterRangeValue v(ItemId::MinLand);
             // Without a range even an ordinary value such as 1 is refused, and the value stays at
             // its initial 0. A range type must get its range before it can be written.
             return std::pair{v.set(Millimeter(1), set, source), v.get().to<double>()};
         },
         false, 0},
        {"unset range refuses everything (constructed with a default)",
         [&] {
             IntRangeValue v(ItemId::DebugGrooveCount, 7);
             // Writing 7 over 7 is refused too: the policy is asked before the value, whether or
             // not anything would change.
             return std::pair{v.set(7, set, source), double(v.get())};
         },
         false, 7},
        {"a minimum at the smallest normal number counts as unset",
         [&] {
             MillimeterRangeValue v(ItemId::MinLand);
             v.setRange(Millimeter(smallest_normal), Millimeter(50), Millimeter(10));
             // 20 lies between the minimum and 50, but this minimum is the mark for a range that
             // was never set. setRange still put its default of 10 in place, and that is what
             // remains.
             return std::pair{v.set(Millimeter(20), set, source), v.get().to<double>()};
         },
         false, 10},
        {"a minimum of 0 is usable",
         [&] {
             MillimeterRangeValue v(ItemId::MinLand);
             v.setRange(Millimeter(0), Millimeter(50), Millimeter(10));
             // 0 is distinct from the mark for an unset minimum, so the range from 0 to 50 works
             // and includes 0.
             return std::pair{v.set(Millimeter(0), set, source), v.get().to<double>()};
         },
         true, 0},
        {"an int range at the type's limit counts as unset",
         [&] {
             IntRangeValue v(ItemId::DebugGrooveCount);
             v.setRange(std::numeric_limits<int>::min(), 100, 1);
             // The lowest int plays the same role here: 5 would fit between it and 100, yet the
             // range counts as unset and the default 1 stays.
             return std::pair{v.set(5, set, source), double(v.get())};
         },
         false, 1},
        {"minimum above maximum refuses everything",
         [&] {
             IntRangeValue v(ItemId::DebugGrooveCount);
             v.setRange(10, 1, 5);
             // No number is at least 10 and at most 1. The default 5 was still taken over by
             // setRange, which does not check it against the limits, so the refused write leaves
             // 5.
             return std::pair{v.set(5, set, source), double(v.get())};
         },
         false, 5},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each attempt builds its own value when it is called here, so the cases do not depend on
        // one another or on their order.
        const auto [accepted, value] = c.attempt();
        EXPECT_EQ(accepted, c.accepted);
        EXPECT_DOUBLE_EQ(value, c.value_after);
    }
}

TEST_F(KvProjectDataTypeTest, FirstPolicySetterGivesDefaultOnlyToValuesWithoutOne)
{
    MillimeterRangeValue fresh(ItemId::MinLand);
    // Constructed from an id alone, the value has no default yet, so the third argument becomes
    // both its default and its current value.
    fresh.setRange(Millimeter(0), Millimeter(0.05), Millimeter(0.025));
    EXPECT_DOUBLE_EQ(fresh.get().to<double>(), 0.025);
    EXPECT_DOUBLE_EQ(fresh.getDefault().to<double>(), 0.025);
    EXPECT_TRUE(fresh.isInitialised());

    MillimeterRangeValue with_default(ItemId::MinLand, Millimeter(0.01));
    // The default of 0.01 from the constructor wins over the 0.025 given here, while the limits
    // are taken over as usual.
    with_default.setRange(Millimeter(0), Millimeter(0.05), Millimeter(0.025));
    EXPECT_DOUBLE_EQ(with_default.get().to<double>(), 0.01);
    EXPECT_DOUBLE_EQ(with_default.getDefault().to<double>(), 0.01);
    EXPECT_DOUBLE_EQ(with_default.getMaximum().to<double>(), 0.05);

    IntPoolValue pooled(ItemId::ScopeViewRulerZoomFactor, 30);
    // 30 is not in the new pool and is kept nevertheless. A pool restricts later writes and does
    // not correct what is already stored.
    pooled.setValuePool({12, 24}, 12);
    EXPECT_EQ(pooled.get(), 30) << "a new pool leaves the current value alone";
    EXPECT_EQ(pooled.getDefault(), 30);
}

TEST_F(KvProjectDataTypeTest, UnitsConvertThroughTheLibraryAndStayDistinctTypes)
{
    using units::KV::count::revolutions_t;
    using units::KV::pitch::lines_per_inch_t;
    using units::KV::pitch::lines_per_mm_t;
    // Checked while compiling: the program's own units must be separate types, so that overloads
    // and templates can tell a level, a pitch and a count apart.
    static_assert(!std::is_same_v<Decibel, units::dimensionless::scalar_t>);
    static_assert(!std::is_same_v<Decibel, lines_per_mm_t>);
    static_assert(!std::is_same_v<lines_per_mm_t, revolutions_t>);
    static_assert(!std::is_same_v<lines_per_mm_t, lines_per_inch_t>);

    // One inch is 25.4 mm by definition; 1 kHz is 1000 Hz; 180 degrees is pi radians.
    EXPECT_DOUBLE_EQ(units::length::inch_t(Millimeter(25.4)).to<double>(), 1.0);
    EXPECT_DOUBLE_EQ(units::frequency::hertz_t(units::frequency::kilohertz_t(1.0)).to<double>(), 1000.0);
    EXPECT_DOUBLE_EQ(units::angle::radian_t(units::angle::degree_t(180.0)).to<double>(), 3.14159265358979323846);
    EXPECT_DOUBLE_EQ(units::velocity::meters_per_second_t(units::velocity::centimeters_per_second_t(250.0)).to<double>(),
                     2.5);
    // The program's own units have size 1; lines per mm and per inch convert one to one.
    EXPECT_DOUBLE_EQ(lines_per_inch_t(lines_per_mm_t(10.0)).to<double>(), 10.0);
    EXPECT_DOUBLE_EQ(double(Decibel(-3.0)), -3.0);
}

TEST_F(KvProjectDataTypeTest, WritesAreReportedAsTheirOptionsSay)
{
    KvRecordingClient client;
    KvProjectDataType<std::string> title(ItemId::TrackTitle, "a");

    // The text equals the one already stored. No comparison with the old value comes before the
    // report, so clients must expect notifications without a real change.
    title = "a";
    ASSERT_EQ(client.count(), 1U) << "storing the value already there is still a change";
    auto item = KvNotificationData::castTo<KvNotificationData_Item>(client.received()[0]);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->getItemId(), ItemId::TrackTitle);
    EXPECT_EQ(item->getSource(), ChangeSource::Assignment);
    EXPECT_EQ(item->getOptions(), ChangeOptions::SendNotification);

    // Without SendNotification the value is stored but the client's count stays at 1.
    EXPECT_TRUE(title.set("b", ChangeOptions::None, ChangeSource::Setter));
    EXPECT_EQ(title.get(), "b");
    EXPECT_EQ(client.count(), 1U);

    EXPECT_TRUE(title.set("c", ChangeOptions::SendNotification, ChangeSource::Setter));
    ASSERT_EQ(client.count(), 2U);
    EXPECT_EQ(client.received()[1]->getSource(), ChangeSource::Setter);

    // A manual notification goes out even with no options set, and it leaves the value alone.
    // Source and options arrive as they were passed in.
    title.postManualNotification(ChangeOptions::None, ChangeSource::Reset);
    ASSERT_EQ(client.count(), 3U);
    EXPECT_EQ(client.received()[2]->getSource(), ChangeSource::Reset);
    EXPECT_EQ(client.received()[2]->getOptions(), ChangeOptions::None);
    EXPECT_EQ(title.get(), "c");

    IntPoolValue pooled(ItemId::ScopeViewRulerZoomFactor);
    // Without a default from the constructor the value starts at 1, the pool's default, so the
    // refused 3 below leaves 1 in both attempts.
    pooled.setValuePool({1, 2}, 1);
    EXPECT_FALSE(pooled.set(3, ChangeOptions::SendNotification, ChangeSource::Setter));
    EXPECT_EQ(pooled = 3, 1) << "operator= returns the unchanged value";
    EXPECT_EQ(client.count(), 3U) << "a refused value is not reported";
}

TEST_F(KvProjectDataTypeTest, CopiesReportNothingAndAssignmentsFollowTheirOrder)
{
    MillimeterRangeValue source(ItemId::MinLand);
    source.setRange(Millimeter(100), Millimeter(200), Millimeter(150));
    MillimeterRangeValue target(ItemId::LeadInPitch);
    target.setRange(Millimeter(0), Millimeter(10), Millimeter(5));

    // Created after both ranges are set, so the counts below cover only the copy and the
    // assignments.
    KvRecordingClient client;
    // Constructing a copy takes over id and value without a report. Assigning to an existing
    // value, as below, does report.
    const MillimeterRangeValue copy(source);
    EXPECT_EQ(client.count(), 0U);
    EXPECT_EQ(copy.getItemId(), ItemId::MinLand);
    EXPECT_DOUBLE_EQ(copy.get().to<double>(), 150);

    // 150 lies outside the target's old range but inside the source's, which
    // the target takes over first: stored and reported once; the target ends
    // with the source's range, default, value and item id.
    target = source;
    EXPECT_EQ(client.count(), 1U);
    EXPECT_DOUBLE_EQ(target.get().to<double>(), 150);
    EXPECT_DOUBLE_EQ(target.getDefault().to<double>(), 150);
    EXPECT_DOUBLE_EQ(target.getMinimum().to<double>(), 100);
    EXPECT_EQ(target.getItemId(), ItemId::MinLand);

    // Reported with the target's old id: the id follows the value.
    IntPoolValue pool_source(ItemId::ScopeViewRulerZoomFactor);
    pool_source.setValuePool({12, 24}, 24);
    IntPoolValue pool_target(ItemId::WindowSizeWidth);
    // The target has no pool of its own yet. It ends with the source's pool and value, and the
    // report is the second one this client receives.
    pool_target = std::move(pool_source);
    ASSERT_EQ(client.count(), 2U);
    auto item = KvNotificationData::castTo<KvNotificationData_Item>(client.received()[1]);
    EXPECT_EQ(item->getItemId(), ItemId::WindowSizeWidth);
    EXPECT_EQ(pool_target.get(), 24);
    EXPECT_EQ(pool_target.getValuePool(), (std::vector<int>{12, 24}));
    EXPECT_TRUE(pool_source.getValuePool().empty()) << "a move leaves the source's pool empty";
}

// A value of the source's pool that the target's old pool lacks is taken
// over with the pool, by copy and by move, not left behind until a second
// assignment.
TEST_F(KvProjectDataTypeTest, AssignmentChecksTheValueAgainstTheSourcesPool)
{
    for (const bool move : {false, true})
    {
        SCOPED_TRACE(move ? "move" : "copy");
        IntPoolValue source(ItemId::ScopeViewRulerZoomFactor);
        source.setValuePool({12, 24, 36}, 12);
        // 36 is in the source's pool but not in the target's {12, 24}. Checked against the old
        // pool, the assignment would leave the target at 12.
        ASSERT_TRUE(source.set(36, ChangeOptions::None, ChangeSource::Assignment));
        IntPoolValue target(ItemId::ScopeViewRulerZoomFactor);
        target.setValuePool({12, 24}, 12);

        // A new client for each pass, so the expected single report belongs to the one copy or
        // move assignment that follows.
        KvRecordingClient client;
        if (move)
            target = std::move(source);
        else
            target = source;
        EXPECT_EQ(target.get(), 36);
        EXPECT_EQ(target.getValuePool(), (std::vector<int>{12, 24, 36}));
        EXPECT_EQ(client.count(), 1U);

        IntPoolValue narrow(ItemId::ScopeViewRulerZoomFactor);
        narrow.setValuePool({12}, 12);
        // The target holds 36, which the narrower pool {12} lacks. Pool and value arrive together,
        // so the target ends at 12 and not with a value outside its pool.
        target = narrow;
        EXPECT_EQ(target.get(), 12) << "a narrower source takes its own value along";
    }
}

// No store puts NaN or infinity into a value, also where no range or pool
// would refuse it: the setter, the value assignment and the copy assignment.
TEST_F(KvProjectDataTypeTest, NaNIsRefusedAtEveryStore)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    // NaN is tried with both signs, and infinity in both directions, because a check for only one
    // of them would let the others pass.
    for (const double bad : {std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN(), inf,
                             -inf})
    {
        SCOPED_TRACE(bad);
        KvRecordingClient client;
        KvProjectDataType<double> plain(ItemId::AudioGain, 1.5);
        EXPECT_FALSE(plain.set(bad, ChangeOptions::SendNotification, ChangeSource::Setter));
        // The assignment operator gives no success flag, so the unchanged 1.5 below is the sign
        // that it refused.
        plain = bad;
        EXPECT_EQ(plain.get(), 1.5);

        // The same rule must hold for a number wrapped in a unit type, here without a range that
        // might refuse it first.
        KvProjectDataType<Millimeter, Unit> length(ItemId::MinLand, Millimeter(0.5));
        EXPECT_FALSE(length.set(Millimeter(bad), ChangeOptions::SendNotification, ChangeSource::Assignment));
        EXPECT_EQ(length.get().to<double>(), 0.5);

        KvProjectDataType<double> source(ItemId::AudioGain, 2.0);
        // This reference bypasses the setter's check, which is how the source comes to hold the
        // bad number. The copy assignment on the next line then has to refuse it by itself.
        source.getValueRefForDocument() = bad;
        plain = source;
        EXPECT_EQ(plain.get(), 1.5);
        // Four refused writes, two of them with SendNotification requested, must not produce a
        // report.
        EXPECT_EQ(client.count(), 0U);
    }
}

TEST_F(KvProjectDataTypeTest, UuidValuesStartWithDifferentRandomIds)
{
    KvProjectDataType<KV::Util::KvUuid> a(ItemId::EffectId);
    KvProjectDataType<KV::Util::KvUuid> b(ItemId::EffectId);
    EXPECT_NE(a.get(), b.get());
    // The random id is the current value only and differs from the default, so an id cannot be
    // recognised as new by comparing it with the default of another value.
    EXPECT_NE(a.get(), a.getDefault());
}

TEST_F(KvProjectDataTypeTest, ChangeWithoutDispatcherFailsAfterStoring)
{
    KvProjectDataType<int> count(ItemId::SampleCount, 0);
    InterfaceManager manager;
    // Keeps the pointer so the same dispatcher can be registered again at the end of the test.
    auto* dispatcher = manager.getInterface<KvIProjectDataChangeNotificationDispatcher>();
    manager.removeInterface<KvIProjectDataChangeNotificationDispatcher>();

    // The value is stored before the notification is sent, so the exception comes too late to
    // prevent the change: 5 is in place afterwards. Callers that catch it must not assume the old
    // value.
    EXPECT_THROW(count = 5, Orlisk::Lib::Exception::OrliskException);
    EXPECT_EQ(count.get(), 5);

    // Puts the dispatcher back before TearDown destroys the component that registered it. The
    // checks above are EXPECT and not ASSERT, so a failed one does not skip this line.
    manager.setInterface<KvIProjectDataChangeNotificationDispatcher>(dispatcher);
}
// An issue's weight alone takes positive infinity (a width or land of zero
// or less); it refuses NaN and negative infinity like every value, and its
// peak value takes no infinity.
TEST_F(KvProjectDataTypeTest, OnlyAnIssueWeightTakesPositiveInfinity)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        ItemId item;
        double value;
        bool stored;
    };
    // The item id decides, not the type: all rows use a plain double. 1e308 is huge but finite and
    // is accepted, and the same infinity that IssueWeight takes is refused for the other two ids.
    const Case cases[] = {
        {ItemId::IssueWeight, inf, true},
        {ItemId::IssueWeight, -inf, false},
        {ItemId::IssueWeight, std::numeric_limits<double>::quiet_NaN(), false},
        {ItemId::IssueWeight, 1e308, true},
        {ItemId::IssuePeakValue, inf, false},
        {ItemId::UsedCapacity, inf, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        // Starts at 2.0, which differs from the tested values, so a refused write is recognised by
        // 2.0 still being there.
        KvProjectDataType<double> item(c.item, 2.0);
        EXPECT_EQ(item.set(c.value, ChangeOptions::None, ChangeSource::Setter), c.stored);
        if (c.stored)
            EXPECT_EQ(item.get(), c.value);
        else
            EXPECT_EQ(item.get(), 2.0);
    }
}
} // namespace
