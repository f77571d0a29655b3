#include "SignalProcessing/Layout/Handler/KvGrooveRunPlan.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace KV::SignalProcessing
{
void PrintTo(const KvGrooveRunPlan::Step& step, std::ostream* out)
{
    *out << "leaving {";
    for (const int side : step.leaving)
        *out << " " << side;
    *out << " } starting {";
    for (const int side : step.starting)
        *out << " " << side;
    *out << " }";
}
} // namespace KV::SignalProcessing

namespace
{
using KV::SignalProcessing::KvGrooveRunPlan;
using Side = KvGrooveRunPlan::Side;
using Layout = KvGrooveRunPlan::Layout;
using Step = KvGrooveRunPlan::Step;

struct PlanMoment
{
    // The side whose analysis and preview ended, holding `bytes` (-1: the start).
    int ended;
    std::int64_t bytes;
    Step expected;
};

struct PlanCase
{
    const char* name;
    std::int64_t budget;
    int current;
    std::vector<Side> sides; // index, bytes, bytes when back, last use, may leave
    std::vector<Layout> layouts;
    bool all_fit;
    std::vector<PlanMoment> moments;
};

void PrintTo(const PlanCase& plan_case, std::ostream* out)
{
    *out << plan_case.name;
}

// Every figure worked out by hand from the rule: a layout starts when what
// the other sides hold (a side in flight by its estimate) plus its estimate
// fits the budget, sides leaving first when that makes it fit or when
// nothing is in flight.
const PlanCase plan_cases[] = {
    // MiB: 20-minute 96 kHz sides (4506 at their peak, 4400 after, 880 of
    // audio before), half of a 23 GiB machine.
    {"TwoLongSidesFitTheDefaultBudgetTogetherAndBothStay",
     11776,
     0,
     {{0, 880, 880, 2, true}, {1, 880, 880, 1, true}},
     {{1, 4506}, {0, 4506}},
     true,
     {{-1, 0, {{}, {1, 0}}}, {1, 4400, {{}, {}}}, {0, 4400, {{}, {}}}}},
    // 880 + 4506 fits 6 GiB, 4506 + 4506 does not: side 0 waits until side
    // 1 ended (4400 + 4506 over) and left.
    {"TwoLongSidesWithinSixGiBGoOneAfterTheOtherAndOnlyTheCurrentStays",
     6144,
     0,
     {{0, 880, 880, 2, true}, {1, 880, 880, 1, true}},
     {{1, 4506}, {0, 4506}},
     false,
     {{-1, 0, {{}, {1}}}, {1, 4400, {{1}, {0}}}, {0, 4400, {{}, {}}}}},
    {"SmallSidesAllAtOnce",
     10,
     0,
     {{0, 0, 0, 0, true}, {1, 0, 0, 0, true}, {2, 0, 0, 0, true}},
     {{1, 1}, {2, 1}, {0, 1}},
     true,
     {{-1, 0, {{}, {1, 2, 0}}}, {1, 1, {{}, {}}}, {2, 1, {{}, {}}}, {0, 1, {{}, {}}}}},
    // Held 9 at the start. Side 0: 9 + 4 = 13; the waiting sides leave
    // first, least recently used first: 2 (use 1) -> 11, 1 (use 5) -> 9.
    // Side 1: 4 + 3 + 2 + 4 = 13; the waiting current side 3 leaves -> 10.
    // Side 2: 4 + 4 + 2 + 4 = 14; side 4 alone leaves 12: nothing leaves, it
    // waits. After side 0 (3): 3 + 4 + 2 + 4 = 13; side 4 (use 0), then side
    // 0 (use 2) -> 8. Side 3: 4 + 4 + 4 = 12, nothing to send: waits. After
    // side 1 (3): 3 + 4 + 4 = 11; side 1 leaves -> 8. At the end 3 + 3 stay.
    {"WaitingSidesLeaveFirstLeastRecentlyUsedFirstAndASideInFlightNever",
     10,
     3,
     {{0, 0, 0, 2, true}, {1, 2, 2, 5, true}, {2, 2, 2, 1, true}, {3, 3, 3, 9, true}, {4, 2, 2, 0, true}},
     {{0, 4}, {1, 4}, {2, 4}, {3, 4}},
     false,
     {{-1, 0, {{2, 1, 3}, {0, 1}}},
      {0, 3, {{4, 0}, {2}}},
      {1, 3, {{1}, {3}}},
      {2, 3, {{}, {}}},
      {3, 3, {{}, {}}}}},
    // The current side is not laid out (a run of lost sides only): 6 + 6
    // does not fit, but it never leaves; side 1 runs alone. At the end
    // 6 + 5 is over the budget: side 1 leaves.
    {"ACurrentSideNotLaidOutNeverLeavesAndTheEndKeepsTheBudget",
     10,
     0,
     {{0, 6, 6, 9, true}, {1, 0, 4, 1, true}},
     {{1, 6}},
     false,
     {{-1, 0, {{}, {1}}}, {1, 5, {{1}, {}}}}},
    // 5 + 3 + 12: side 2 leaves, the pinned side 1 stays; 17 is still over,
    // the side runs anyway. At the end 5 + 11 is over, but neither the
    // pinned side nor the current one leaves.
    {"APinnedSideNeverLeavesAndOneSideOverTheBudgetStillRuns",
     10,
     0,
     {{0, 0, 0, 3, true}, {1, 5, 5, 0, false}, {2, 3, 3, 1, true}},
     {{0, 12}},
     false,
     {{-1, 0, {{2}, {0}}}, {0, 11, {{}, {}}}}},
};

class KvGrooveRunPlanTest : public ::testing::TestWithParam<PlanCase>
{
};

TEST_P(KvGrooveRunPlanTest, StartsAndSendsOutAsTheBudgetAllows)
{
    const auto& param = GetParam();
    KvGrooveRunPlan plan(param.sides, param.layouts, param.current, param.budget);
    EXPECT_EQ(plan.allSidesFit(), param.all_fit);
    for (std::size_t i = 0; i < param.moments.size(); ++i)
    {
        const auto& moment = param.moments[i];
        SCOPED_TRACE("moment " + std::to_string(i) + ", ended side " + std::to_string(moment.ended));
        if (moment.ended >= 0)
            plan.sideEnded(moment.ended, moment.bytes);
        EXPECT_EQ(plan.next(), moment.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, KvGrooveRunPlanTest, ::testing::ValuesIn(plan_cases),
                         [](const auto& info) { return std::string(info.param.name); });
} // namespace
