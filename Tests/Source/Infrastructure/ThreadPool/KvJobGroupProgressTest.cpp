/*
 * Pins two calculations of the job group, the overall percentage and the choice of progress text,
 * by calling static functions directly, so no pool, thread or message loop is involved.
 */
#include "Infrastructure/ThreadPool/KvThreadPoolJobGroup.h"

#include <gtest/gtest.h>

namespace
{
using KV::ThreadPool::KvJobGroup;
using Input = KvJobGroup::ProgressInput;

struct PercentageCase
{
    const char* name;
    std::vector<Input> jobs;
    double expected;
};

TEST(KvJobGroupProgress, GroupPercentageTable)
{
    // The expected values fit shares cut to whole numbers before they are added: weights 10 and 30
    // become 25 and 75, and halfway 12.5 and 37.5 count as 12 + 37 = 49. Three unweighted jobs get
    // 33 each, hence 99, and with 101 jobs the share is 0, so 100 depends on the finished flag.
    const std::vector<PercentageCase> cases{
        {"no job", {}, 0},
        {"three unweighted at 100/40/0", {{100, 100, 0}, {40, 100, 0}, {0, 100, 0}}, 46},
        {"three unweighted complete", {{100, 100, 0}, {100, 100, 0}, {100, 100, 0}}, 99},
        {"two unweighted complete", {{100, 100, 0}, {100, 100, 0}}, 100},
        {"weights adding up to 100", {{100, 100, 10}, {100, 100, 30}, {100, 100, 60}}, 100},
        {"weights 10 and 30 halfway", {{50, 100, 10}, {50, 100, 30}}, 49},
        {"other maximum", {{5, 10, 0}}, 50},
        {"zero maximum running", {{0, 0, 0}, {100, 100, 0}}, 50},
        {"zero maximum finished", {{0, 0, 0, true}, {100, 100, 0}}, 100},
        {"zero total weight running", std::vector<Input>(101, Input{50, 100, 0}), 0},
        {"zero total weight finished", std::vector<Input>(101, Input{100, 100, 0, true}), 100},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KvJobGroup::computeGroupPercentage(c.jobs), c.expected) << c.name;
}

TEST(KvJobGroupProgress, TextMovesFromFirstToLastRunningJob)
{
    const std::vector<juce::String> names{"Layout", "Analysis", "Preview"};
    EXPECT_EQ(KvJobGroup::selectProgressText({}, 50), juce::String());
    EXPECT_EQ(KvJobGroup::selectProgressText(names, 0), "Layout");
    EXPECT_EQ(KvJobGroup::selectProgressText(names, 50), "Analysis");
    EXPECT_EQ(KvJobGroup::selectProgressText(names, 100), "Preview");
    // Percentages outside 0 to 100 select the last name, even those below 0.
    EXPECT_EQ(KvJobGroup::selectProgressText(names, -20), "Preview");
    EXPECT_EQ(KvJobGroup::selectProgressText(names, 400), "Preview");
}
} // namespace
