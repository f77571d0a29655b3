#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "Components/ProjectData/Sides/KvSideMemoryBudget.h"
#include "Support/KvEnvironmentOverride.h"
#include "Support/KvLogCapture.h"
#include "Utilities/SystemMemory.h"

using KV::Data::KvSideMemoryBudget;

// The budget setting as the user writes it: a size is taken as it is, and
// one beyond the machine's memory is taken with a word in the log; anything
// else is ignored with a word in the log, and half the memory holds.
TEST(KvSideMemoryBudgetSettingTest, ASettingIsTakenOrIgnoredAndTheLogSaysWhy)
{
    const auto physical = static_cast<std::int64_t>(Orlisk::Lib::Util::getSystemMemorySize(1));
    ASSERT_GT(physical, std::int64_t{1} << 30);
    const std::int64_t half = physical / 2;
    const std::int64_t quarter_in_mib = physical / 4 / (1 << 20);
    struct Case
    {
        std::string value;
        std::int64_t budget;
        const char* logged; // nullptr: no warning
    };
    const Case cases[] = {
        {std::to_string(quarter_in_mib) + "M", quarter_in_mib << 20, nullptr},
        {"1000T", std::int64_t{1000} << 40, "more than the machine's memory"},
        {"lots", half, "is not a size, ignored: lots"},
        {"0", half, "is not a size, ignored: 0"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        const KV::Test::KvEnvironmentOverride setting(KvSideMemoryBudget::EnvironmentVariable, c.value);
        const KV::Test::KvLogCapture log;
        EXPECT_EQ(KvSideMemoryBudget::getBudget(), c.budget);
        if (c.logged != nullptr)
            EXPECT_TRUE(log.contains(c.logged));
        else
            EXPECT_FALSE(log.contains(KvSideMemoryBudget::EnvironmentVariable));
    }
}
