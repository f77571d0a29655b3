#include "Test/Utilities/KvTestingDialogSupport.h"

#include "Components/ProjectData/ProjectSettings/KvSettingsItems.h"
#include "Infrastructure/Messaging/KvMessageHandlerInterfaceBase.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Source/Components/ProjectData/ProjectSettings/KvSettingsTestEnvironment.h"
#include "Source/Infrastructure/Messaging/KvMessagingTestEnvironment.h"
#include "Support/KvLogCapture.h"
#include "Support/KvTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

namespace
{
using KV::Data::ItemId;
using KV::Data::KvProjectDataType;
using KV::UI::KvTestDialogData_LayoutSettings;
using RangeItem = KvProjectDataType<double, Orlisk::Typewrapper::ValueRange>;
using PoolItem = KvProjectDataType<int, Orlisk::Typewrapper::ValuePool>;
using SwitchItem = KvProjectDataType<bool>;
using namespace std::chrono_literals;

KvTestDialogData_LayoutSettings& dialogSupportHook()
{
    return Orlisk::Lib::Util::Singleton<KvTestDialogData_LayoutSettings>::getInstance();
}

// The values an item holds right after each assignment of a cycle; a cycle
// that does not end fails instead of hanging.
template <class Item>
std::vector<typename Item::ValueType> recordedCycle(Item& item, void (*cycle)(Item&, std::function<void()>&))
{
    std::vector<typename Item::ValueType> seen;
    std::function<void()> record = [&] {
        seen.push_back(item.get());
        if (seen.size() > 1000)
            throw std::runtime_error("the cycle does not end");
    };
    cycle(item, record);
    return seen;
}

// Values report their changes as in the application.
struct KvTestingDialogSupportTest : KV::Test::KvSettingsTestEnvironment
{
};

struct RangeCase
{
    double minimum;
    double maximum;
    std::vector<double> assigned;
};

// A tenth of the range per step from the minimum, never the maximum; a range
// without room assigns nothing and leaves the value alone.
TEST_F(KvTestingDialogSupportTest, RangeCyclingAssignsTheMinimumAndNineStepsNeverTheMaximum)
{
    const RangeCase cases[] = {
        {0.0, 10.0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {2.5, 5.0, {2.5, 2.75, 3.0, 3.25, 3.5, 3.75, 4.0, 4.25, 4.5, 4.75}},
        {-20.0, 0.0, {-20, -18, -16, -14, -12, -10, -8, -6, -4, -2}},
        // A tenth of this range is lost when added to the minimum.
        {1e16, 1e16 + 2.0, {1e16}},
        {3.0, 3.0, {}},
        {0.0, 0.0, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.minimum << " .. " << c.maximum);
        RangeItem item(ItemId::BasicWidth);
        item.setRange(c.minimum, c.maximum, c.minimum);
        const auto seen = recordedCycle<RangeItem>(
            item, [](RangeItem& i, std::function<void()>& after) { KV::Test::Util::cycleValueRange(i, after); });
        EXPECT_EQ(seen, c.assigned);
        EXPECT_EQ(item.get(), c.assigned.empty() ? c.minimum : c.assigned.back());
    }
}

// The cycle walks the pool it copied when it began: narrowing the item's pool
// after the first assignment changes neither the number of assignments nor
// their order (a value the narrowed pool refuses leaves the item as it was).
TEST_F(KvTestingDialogSupportTest, PoolCyclingWalksTheListAsItWasWhenItBegan)
{
    struct Case
    {
        std::vector<int> pool;
        std::vector<int> narrowed_to; // empty: left alone
        std::vector<int> seen;
    };
    const Case cases[] = {
        {{7, 3, 5}, {}, {7, 3, 5}},
        {{1, 2, 3, 4}, {2, 4}, {1, 2, 2, 4}},
        {{1, 2, 3, 4, 5, 6, 7, 8}, {8}, {1, 1, 1, 1, 1, 1, 1, 8}},
        {{}, {}, {}},
    };
    for (const auto& c : cases)
    {
        PoolItem item(ItemId::MarkerTime);
        item.setValuePool(c.pool, c.pool.empty() ? 0 : c.pool.front());
        std::vector<int> seen;
        std::function<void()> record = [&] {
            seen.push_back(item.get());
            if (seen.size() == 1 && !c.narrowed_to.empty())
                item.setValuePool(c.narrowed_to, c.narrowed_to.front());
        };
        KV::Test::Util::cycleValuePool(item, record);
        EXPECT_EQ(seen, c.seen);
    }
}

// False, then true, whatever the switch held before.
TEST_F(KvTestingDialogSupportTest, SwitchCyclingEndsTrue)
{
    for (const bool initial : {false, true})
    {
        SwitchItem item(ItemId::SafetyGroove, initial);
        const auto seen = recordedCycle<SwitchItem>(
            item, [](SwitchItem& i, std::function<void()>& after) { KV::Test::Util::cycleSwitch(i, after); });
        EXPECT_EQ(seen, (std::vector<bool>{false, true}));
        EXPECT_TRUE(item.get());
    }
}

// The passes leave the four diameters alone and end on the second pass's
// lathe and pitch computer.
TEST_F(KvTestingDialogSupportTest, ThePassesLeaveTheDiametersAlone)
{
    KV::Data::KvLayoutSettings layout;
    const auto& record = layout.m_record_settings;
    const auto diameters = [&] {
        return std::vector<double>{record.m_lead_in_start_diameter.get().value(),
                                   record.m_lead_in_end_diameter.get().value(),
                                   record.m_audio_end_diameter.get().value(),
                                   record.m_lock_out_diameter.get().value()};
    };
    const auto before = diameters();
    int assignments = 0;
    std::function<void()> count = [&] { ++assignments; };
    KV::Test::Util::cycleLayoutSettingsVMS80(layout, count);
    EXPECT_EQ(layout.m_lathe_settings.m_lathe_model.get(), KV::Data::KvLatheModel::VMS80);
    const int first_pass = assignments;
    KV::Test::Util::cycleLayoutSettingsVMS70(layout, count);
    EXPECT_EQ(layout.m_lathe_settings.m_lathe_model.get(), KV::Data::KvLatheModel::VMS70);
    EXPECT_EQ(layout.m_lathe_settings.m_pitch_computer.get(), KV::Data::KvPitchComputer::Pitch18);
    EXPECT_EQ(diameters(), before);
    // Every switch of the passes ends true.
    const auto& groove = layout.m_groove_settings;
    const auto& pitch = layout.m_pitch_control_settings;
    for (const bool value : {groove.m_marker_second_width.get(), groove.m_safety_groove.get(),
                             groove.m_lead_in_second_width.get(), groove.m_lead_out_second_width.get(),
                             pitch.m_automation_enabled.get(), pitch.m_auto_echo.get()})
        EXPECT_TRUE(value);
    // Each pass has at least two assignments per switch item (6 and 3).
    EXPECT_GE(first_pass, 12);
    EXPECT_GE(assignments - first_pass, 6);
}

// Every read of the bounds or the pool and every assignment goes through the
// access step (the dialog's test runs them on the message thread), and the
// after-step never does.
TEST_F(KvTestingDialogSupportTest, EveryReadAndWriteOfAnItemGoesThroughTheAccessStep)
{
    int accesses = 0;
    bool inside = false;
    bool after_inside = false;
    const KV::Test::Util::AccessStep access = [&](const std::function<void()>& step) {
        ++accesses;
        inside = true;
        step();
        inside = false;
    };
    std::function<void()> after = [&] { after_inside = after_inside || inside; };
    RangeItem range(ItemId::BasicWidth);
    range.setRange(0.0, 10.0, 0.0);
    PoolItem pool(ItemId::MarkerTime);
    pool.setValuePool({4, 5, 6}, 4);
    SwitchItem flag(ItemId::SafetyGroove, true);
    struct Case
    {
        const char* what;
        std::function<void()> cycle;
        int accesses; // the reads, then one per assigned value
    };
    const Case cases[] = {
        {"range 0 .. 10", [&] { KV::Test::Util::cycleValueRange(range, after, access); }, 1 + 10},
        {"pool of three", [&] { KV::Test::Util::cycleValuePool(pool, after, access); }, 1 + 3},
        {"switch", [&] { KV::Test::Util::cycleSwitch(flag, after, access); }, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        accesses = 0;
        c.cycle();
        EXPECT_EQ(accesses, c.accesses);
    }
    EXPECT_FALSE(after_inside);
}

// The dialog's apply as the self-test reaches it: queued on the message
// thread by the thread that cycles, one per assigned value, never for the
// plain assignments.
struct KvTestingDialogSupportApplyTest : KV::Test::KvSettingsTestEnvironment
{
    void TearDown() override
    {
        dialogSupportHook().m_apply_function = nullptr;
        dialogSupportHook().m_layout_settings = nullptr;
        KV::Test::KvSettingsTestEnvironment::TearDown();
    }

    // Runs `work` on a thread of its own while this (message) thread delivers
    // the queued tasks, until it has ended and the queue is empty.
    void runOffTheMessageThread(const std::function<void()>& work)
    {
        std::atomic<bool> done{false};
        std::thread worker([&] {
            work();
            done = true;
        });
        const bool ended = KV::Test::pumpMessageLoopUntil([&] { return done.load(); }, 60s);
        worker.join();
        ASSERT_TRUE(ended);
        ASSERT_TRUE(KV::Test::deliverPosted());
    }

    KV::Test::KvMessagingTestEnvironment messaging;
};

TEST_F(KvTestingDialogSupportApplyTest, OneApplyPerCycledValueOnTheMessageThread)
{
    std::atomic<int> applies{0};
    std::atomic<bool> off_message_thread{false};
    dialogSupportHook().m_apply_function = [&] {
        if (!juce::MessageManager::getInstance()->isThisTheMessageThread())
            off_message_thread = true;
        ++applies;
    };
    struct Case
    {
        const char* what;
        std::function<void()> cycle;
        int applies;
    };
    RangeItem range(ItemId::BasicWidth);
    range.setRange(0.0, 10.0, 0.0);
    RangeItem empty_range(ItemId::SecondWidth);
    empty_range.setRange(4.0, 4.0, 4.0);
    PoolItem pool(ItemId::MarkerTime);
    pool.setValuePool({1, 2, 3}, 1);
    SwitchItem flag(ItemId::SafetyGroove, true);
    const Case cases[] = {
        {"range 0 .. 10", [&] { KV::Test::Util::cycleValueRange(range, true); }, 10},
        {"range 4 .. 4", [&] { KV::Test::Util::cycleValueRange(empty_range, true); }, 0},
        {"pool of three", [&] { KV::Test::Util::cycleValuePool(pool, true); }, 3},
        {"switch", [&] { KV::Test::Util::cycleSwitch(flag, true); }, 2},
        {"switch without apply", [&] { KV::Test::Util::cycleSwitch(flag, false); }, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        applies = 0;
        runOffTheMessageThread(c.cycle);
        EXPECT_EQ(applies.load(), c.applies);
    }
    EXPECT_FALSE(off_message_thread.load());
}

// The first pass applies once per cycled value and never after its two plain
// assignments: the applies equal the assignments the pass reports to the
// callable form, which counts the same cycles.
TEST_F(KvTestingDialogSupportApplyTest, APassAppliesOncePerCycledValue)
{
    KV::Data::KvLayoutSettings counted;
    int cycled = 0;
    std::function<void()> count = [&] { ++cycled; };
    KV::Test::Util::cycleLayoutSettingsVMS80(counted, count);

    std::atomic<int> applies{0};
    dialogSupportHook().m_apply_function = [&] { ++applies; };
    KV::Data::KvLayoutSettings layout;
    runOffTheMessageThread([&] { KV::Test::Util::cycleLayoutSettingsVMS80(layout, true); });
    EXPECT_EQ(applies.load(), cycled);
    EXPECT_GT(cycled, 0);
}

// apply() returns before the function runs; the function is the one the hook
// holds when the task runs, so a dialog gone in the meantime (hook emptied)
// is never called, and an empty hook is reported as a failed call.
TEST_F(KvTestingDialogSupportApplyTest, ApplyRunsTheHooksFunctionOfTheMomentOnTheMessageThread)
{
    std::atomic<int> first{0};
    dialogSupportHook().m_apply_function = [&] { ++first; };
    std::thread([] { dialogSupportHook().apply(); }).join();
    EXPECT_EQ(first.load(), 0) << "queued, not run by the calling thread";
    dialogSupportHook().m_apply_function = nullptr;
    KV::Test::KvLogCapture log;
    ASSERT_TRUE(KV::Test::deliverPosted());
    EXPECT_EQ(first.load(), 0) << "the function of a dialog that went";
    EXPECT_TRUE(log.contains("bad_function_call"))
        << "the empty hook's bad call, reported by the task's wrapper";
}
// While the application quits, apply() posts nothing: the loop is ending and
// a task posted to it would only be reported as lost.
TEST_F(KvTestingDialogSupportApplyTest, ApplyPostsNothingWhileTheApplicationQuits)
{
    // A loop that has been asked to quit and notes what it is handed.
    struct QuittingLoop : KvMessageHandlerInterfaceBase
    {
        void postMessage(juce::Message* message) override { juce::Message::Ptr owned(message); }
        bool isQuitMessagePosted() override { return true; }
        bool isMessageThread() override { return juce::MessageManager::existsAndIsCurrentThread(); }
        bool callOnMessageThread(std::function<void()>) override
        {
            ++handed;
            return true;
        }
        std::atomic<int> handed{0};
    };
    QuittingLoop quitting;
    auto* original = InterfaceManager().getInterface<KvMessageHandlerInterfaceBase>();
    InterfaceManager().removeInterface<KvMessageHandlerInterfaceBase>();
    InterfaceManager().setInterface<KvMessageHandlerInterfaceBase>(&quitting);
    dialogSupportHook().m_apply_function = [] {};
    std::thread([] { dialogSupportHook().apply(); }).join();
    InterfaceManager().removeInterface<KvMessageHandlerInterfaceBase>();
    InterfaceManager().setInterface<KvMessageHandlerInterfaceBase>(original);
    EXPECT_EQ(quitting.handed.load(), 0);
}
} // namespace
