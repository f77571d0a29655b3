#include <gtest/gtest.h>

#include <JuceHeader.h>

#include <chrono>
#include <optional>

#include "Main/MainComponent/MainComponent.h"
#include "Support/KvLogCapture.h"
#include "Support/KvTestSupport.h"
#include "Support/UI/KvRunningComponents.h"

namespace
{
using namespace std::chrono_literals;

// The components taken down while the first state's job waits for its
// notifications to reach the message thread, which is the thread taking them
// down: the job gives up at once when the shut-down step stops the pool's
// jobs, and the pool ends empty with its threads. Before, the job waited out
// its minute while the pool waited five seconds for it and then killed the
// thread, which ended the program.
TEST(KvMainComponentTeardownTest, ComponentsTakenDownDuringTheFirstStatesJobEndAtOnce)
{
    KV::Test::KvLogCapture log;
    std::optional<KV::Test::KvRunningComponents> components(std::in_place);
    std::optional<KV::Main::MainComponent> main(std::in_place);
    // The message loop is not run: the notifications stay undelivered.
    ASSERT_TRUE(KV::Test::waitUntil([&] { return log.contains("State ENTRY for event <SetInitalState>"); }, 60s));

    const auto start = std::chrono::steady_clock::now();
    main.reset();
    components.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
    EXPECT_FALSE(log.contains("did not come back in time"));
    EXPECT_TRUE(log.contains("Notification barrier released: the state machine is stopping."));
}
} // namespace
