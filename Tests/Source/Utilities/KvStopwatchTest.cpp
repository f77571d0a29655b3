/*
 * Checks when KvStopwatch writes its duration to the log and how the elapsed time behaves before
 * and after stop(), reading the output through KvTestLogCapture.
 */
#include <gtest/gtest.h>

#include "Libraries/Logging/KvTestLogCapture.h"
#include "Utilities/KvStopwatch.h"

using KV::Util::KvStopwatch;

TEST(KvStopwatchTest, ModeZeroLogsTheDurationWhenDestroyedOtherModesStayQuiet)
{
    KV::Test::KvTestLogCapture capture;
    {
        KvStopwatch quiet(1);
    }
    EXPECT_TRUE(capture.lines().empty());
    {
        // Built without a mode, it logs when destroyed, so this scope must close before the lines
        // are read.
        KvStopwatch watch;
    }
    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, el::Level::Trace);
    const auto prefix = KV::Test::KvTestLogCapture::expectedPrefix("     Clock") + "Duration: ";
    ASSERT_EQ(lines[0].message.rfind(prefix, 0), 0u) << lines[0].message;
    EXPECT_GE(std::stod(lines[0].message.substr(prefix.size())), 0.0);
}

TEST(KvStopwatchTest, ElapsedRunsUntilStoppedThenHolds)
{
    KvStopwatch watch(1);
    const float running = watch.getElapsedSeconds();
    EXPECT_GE(running, 0.0f);
    watch.stop();
    const float stopped = watch.getElapsedSeconds();
    EXPECT_GE(stopped, running);
    // Exact float comparison works because the time is frozen; a running watch could give a later
    // value.
    EXPECT_EQ(watch.getElapsedSeconds(), stopped);

    KV::Test::KvTestLogCapture capture;
    watch.logElapsed("Step took ");
    const auto messages = capture.messagesContaining("Step took ");
    ASSERT_EQ(messages.size(), 1u);
}
