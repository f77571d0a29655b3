#include "Infrastructure/Logging/LogDispatcher.h"
#include "Logging/KvLog.h"
#include "Support/KvBoundedThread.h"
#include "Support/KvLogCapture.h"
#include "Support/KvTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

namespace
{
// A capture made while another thread logs (a window's render thread, say)
// takes the lines from then on and leaves the dispatcher's shared state
// alone: every logging thread reads it without a lock.
TEST(LogDispatcherTest, ACaptureInstalledWhileAnotherThreadLogsReceivesItsLines)
{
    KV::Test::KvLogCapture first;
    std::atomic<bool> stop{false};
    std::atomic<int> written{0};
    {
        KV::Test::KvBoundedThread writer(
            [&]
            {
                while (!stop.load())
                {
                    KV_LOG(Info, General, "line from the writer");
                    ++written;
                }
            });
        EXPECT_TRUE(KV::Test::waitUntil([&] { return written.load() > 0; }, std::chrono::seconds(30)));
        {
            KV::Test::KvLogCapture second;
            EXPECT_TRUE(KV::Test::waitUntil([&] { return second.contains("line from the writer"); },
                                            std::chrono::seconds(30)));
        }
        stop = true;
    }
    EXPECT_TRUE(first.contains("line from the writer"));
}
} // namespace
