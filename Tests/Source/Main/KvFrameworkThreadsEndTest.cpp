#include "Main/KvFrameworkThreadsEnd.h"

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <latch>

namespace
{
using namespace std::chrono_literals;

std::latch* g_end_may_finish = nullptr;

// Holds its thread in its end, after the thread's function has returned,
// until the test lets it go.
struct HeldEnd
{
    bool used = false;
    ~HeldEnd()
    {
        if (used && g_end_may_finish != nullptr)
            g_end_may_finish->wait();
    }
};
thread_local HeldEnd t_held_end;

class EndingThread : public juce::Thread
{
public:
    EndingThread() : juce::Thread("JUCE Ending") {}
    ~EndingThread() override { stopThread(10000); }
    void run() override { t_held_end.used = true; }
};

bool lists(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

TEST(KvFrameworkThreadsEndTest, AStoppedFrameworkThreadIsWaitedForUntilItsEndIsDone)
{
    std::latch end_may_finish(1);
    g_end_may_finish = &end_may_finish;
    {
        EndingThread thread;
        ASSERT_TRUE(thread.startThread());
        // The framework's stop returns once the function has returned ...
        ASSERT_TRUE(thread.stopThread(10000));
    }
    // ... while the system still lists the thread, held in its end.
    EXPECT_TRUE(lists(KV::Main::waitForFrameworkThreadsToEnd(20ms), "JUCE Ending"));

    end_may_finish.count_down();
    EXPECT_TRUE(KV::Main::waitForFrameworkThreadsToEnd(10s).empty());
    g_end_may_finish = nullptr;
}

TEST(KvFrameworkThreadsEndTest, OnlyThreadsStartedThroughTheFrameworkAreWaitedFor)
{
    const struct
    {
        const char* name;
        bool framework;
    } cases[] = {
        {"JUCE Timer", true},       {"Pool", true},          {"OpenGL Renderer", true}, {"KvStateMachineT", true},
        {"WebBrowserCompo", true},  {"llvmpipe-0", false},   {"kv_test:disk$0", false}, {"kv_tests_ui", false},
        {"Kelvane", false},         {"gmain", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KV::Main::isFrameworkThreadName(c.name), c.framework) << c.name;
}
} // namespace
