/*
 * Tests small platform helpers: thread names, the path of the running program and the parsing of
 * memory figures. The thread-name tests compare two views of one name, the short one the operating
 * system holds and the full one the library keeps. Names belong to a thread, so the tests either
 * work on a thread of their own or restore the name afterwards.
 */
#include <gtest/gtest.h>

#include <pthread.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <thread>

#include "Platform/ExecutablePath.h"
#include "Platform/LinuxMemoryInfo.h"
#include "Threading/ThreadName.h"

using namespace Orlisk::Lib;

namespace
{
std::string osThreadName()
{
    // Roomier than the 16 bytes Linux allows for a thread name including the terminator, so the
    // read itself never shortens it.
    char name[64] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    return name;
}

struct NameCase
{
    const char* full;
    const char* os;
};

TEST(ThreadName, OsGetsAtMostFifteenBytesWhileTheFullNameIsKept)
{
    const NameCase cases[] = {
        {"KvMain_JuceMessageLoop", "KvMain_JuceMess"},
        {"KvStateMachineThread", "KvStateMachineT"},
        {"VersionUpdateCheck", "VersionUpdateCh"},
        {"ShortName", "ShortName"},
        {"Exactly15Bytes!", "Exactly15Bytes!"},
        {"", ""},
    };
    for (const auto& c : cases)
    {
        // A fresh thread for each case keeps the test program's main thread from being renamed.
        auto result = std::async(std::launch::async, [&] {
            Threading::setThreadName(c.full);
            return std::make_pair(osThreadName(), Threading::getThreadName());
        });
        ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        const auto [os, full] = result.get();
        EXPECT_EQ(os, c.os);
        EXPECT_EQ(full, c.full);
    }
}

// The main thread's OS name is the process name (/proc/<pid>/comm, which
// pgrep matches): naming the main thread keeps it.
TEST(ThreadName, MainThreadKeepsTheProcessName)
{
    // On Linux the thread id equals the process id only on the main thread, which is the case
    // under test.
    ASSERT_EQ(::gettid(), ::getpid()) << "GoogleTest runs the tests on the main thread";
    const std::string process_name = osThreadName();
    Threading::setThreadName("KvMain_JuceMessageLoop");
    EXPECT_EQ(osThreadName(), process_name);
    EXPECT_EQ(Threading::getThreadName(), "KvMain_JuceMessageLoop");
    // Put back for the other tests, whatever the outcome.
    ::pthread_setname_np(::pthread_self(), process_name.c_str());
}

TEST(ThreadName, CutDoesNotSplitAUtf8Character)
{
    // 14 ASCII bytes, then a two-byte character across the limit.
    const std::string name = std::string(14, 'a') + "\xC3\xA9" + "tail";
    // The character takes bytes 15 and 16. Only its first half would fit into 15 bytes, so it is
    // dropped whole and 14 remain.
    EXPECT_EQ(Threading::toOsThreadName(name), std::string(14, 'a'));
}

TEST(ExecutablePath, NamesThisTestProgram)
{
    const std::filesystem::path path = Platform::getExecutablePath();
    EXPECT_TRUE(path.is_absolute());
    EXPECT_EQ(path.filename(), "kv_tests_foundation");
    EXPECT_TRUE(std::filesystem::exists(path));
}

TEST(LinuxMemoryInfo, ParsesKilobyteFields)
{
    // The expected use is Active + Inactive + Unevictable: 3000 + 2000 + 10 = 5010 kB.
    // Active(anon) must not be mistaken for Active, nor MemAvailable for MemFree.
    const auto info = Platform::parseMemoryInfo("MemTotal:       16000 kB\n"
                                                "MemFree:         4000 kB\n"
                                                "MemAvailable:    9000 kB\n"
                                                "Active:          3000 kB\n"
                                                "Inactive:        2000 kB\n"
                                                "Active(anon):    1000 kB\n"
                                                "Unevictable:       10 kB\n");
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->total, 16000u * 1024);
    EXPECT_EQ(info->free, 4000u * 1024);
    EXPECT_EQ(info->in_use, 5010u * 1024);
    // Text without the known fields gives no result rather than zeros.
    EXPECT_FALSE(Platform::parseMemoryInfo("garbage").has_value());
}
} // namespace
