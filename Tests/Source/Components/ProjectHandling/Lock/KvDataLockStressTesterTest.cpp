#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Components/ProjectHandling/Lock/test/DataConsistencyChecker.h"
#include "Components/ProjectHandling/Lock/test/KvDataLockStressTester.h"
#include "KvLockTestSupport.h"
#include "Support/KvFailedChecks.h"
#include "Support/KvTestSupport.h"

using KV::ProjectHandling::KvProjectDataLock;
using KV::ProjectHandling::LockFlags;
using KV::Test::DataConsistencyChecker;
using KV::Test::KvDataLockStressTester;
using KV::Test::KvFailedCheckRecorder;
using KV::Test::lock_test_timeout;

namespace
{
// The checksum as written down for the block: the 256 bytes as 128 16-bit
// words in memory order, summed, folded once.
std::uint16_t KvDataLockStressTesterNaiveChecksum(const DataConsistencyChecker::Values& values)
{
    static_assert(std::endian::native == std::endian::little);
    std::uint16_t words[128];
    std::memcpy(words, values.data(), sizeof(words));
    std::uint32_t sum = 0;
    for (const std::uint16_t word : words)
        sum += word;
    const std::uint32_t folded = sum + (sum >> 16);
    if ((folded & 0xFFFF) == 0xFFFF)
        return 0xFFFF;
    return static_cast<std::uint16_t>(~folded);
}

} // namespace

// Worked examples of the checksum next to the naive loop, including the sum
// whose folded low half is 0xFFFF (0xFFFF, not its complement 0) and a sum
// whose single fold carries again (a second fold would give 0xFFFD).
TEST(DataConsistencyCheckerTest, ChecksumMatchesNaiveLoop)
{
    struct Case
    {
        const char* name;
        DataConsistencyChecker::Values values;
        std::uint16_t expected;
    };
    DataConsistencyChecker::Values zero{};
    DataConsistencyChecker::Values ones{};
    ones.fill(0xFFFFFFFFu);
    DataConsistencyChecker::Values carry_again{};
    carry_again[0] = 0xFFFFFFFFu; // words 0xFFFF, 0xFFFF
    carry_again[1] = 0x00000001u; // sum 0x1FFFF, folded 0x20000
    DataConsistencyChecker::Values small{};
    small[0] = 0x00020001u; // words 1 and 2
    small[63] = 0x00000004u; // sum 7 -> ~7
    const std::vector<Case> cases = {
        {"all zero", zero, 0xFFFF},
        {"all ones: folded low half 0xFFFF", ones, 0xFFFF},
        {"fold carries again", carry_again, 0xFFFF},
        {"small sum", small, 0xFFF8},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KvDataLockStressTesterNaiveChecksum(c.values), c.expected);
        EXPECT_EQ(DataConsistencyChecker::computeChecksum(c.values), c.expected);
    }

    // Drawn data, compared with the naive loop only.
    DataConsistencyChecker checker;
    for (int i = 0; i < 50; ++i)
    {
        checker.write();
        EXPECT_EQ(checker.getChecksum(), KvDataLockStressTesterNaiveChecksum(checker.getValues()));
        EXPECT_TRUE(checker.read());
    }
}

// A value changed after write() (a torn write) is found by read().
TEST(DataConsistencyCheckerTest, ChangedWordIsFound)
{
    for (const std::size_t index : {std::size_t{0}, std::size_t{31}, std::size_t{63}})
    {
        SCOPED_TRACE(index);
        DataConsistencyChecker checker;
        ASSERT_TRUE(checker.read());
        checker.overwriteValue(index, checker.getValues()[index] ^ 0x00010000u);
        EXPECT_FALSE(checker.read());
    }
}

// Readers and writers, blocking and trying, contend for the real lock: the
// writers make turns, no check fails, and all threads end. The lock prefers
// writers, so forty of them may keep the readers out for as long as they
// write (on two busy cores 7 read turns against 833 write turns in two
// minutes); once they stop, every reader waiting in the lock gets its turn.
TEST(KvDataLockStressTesterTest, SoundLockPassesUnderLoad)
{
    KvFailedCheckRecorder recorder;
    KvDataLockStressTester tester;
    tester.createReaderThreads(40, true, false);
    tester.createReaderThreads(40, false, true);
    tester.createWriterThreads(20, true, true);
    tester.createWriterThreads(20, false, false);

    EXPECT_TRUE(KV::Test::waitUntil([&] { return tester.getRunningCount() == 120; }));
    const auto first = tester.getWriteTurnCount();
    EXPECT_TRUE(KV::Test::waitUntil([&] { return tester.getWriteTurnCount() >= first + 10; }))
        << tester.getWriteTurnCount() - first << " write turns";
    EXPECT_TRUE(tester.stopAndWaitForThreads(lock_test_timeout));
    EXPECT_EQ(tester.getRunningCount(), 0);
    // A blocking reader waiting in the lock has its turn on the way out.
    EXPECT_GT(tester.getReadTurnCount(), 0);
    EXPECT_EQ(tester.getAssertionFailureCount(), 0);
    EXPECT_TRUE(recorder.expressions().empty());
}

// A reader finding a writer inside is counted and reported, though it only
// logs under this assertion mode.
TEST(KvDataLockStressTesterTest, ReaderNextToWriterIsReported)
{
    KvFailedCheckRecorder recorder;
    const KV::Test::KvExpectedFailedChecks reported("m_id == std::thread::id {}");
    KvDataLockStressTester tester;
    std::atomic<bool> stop{false};
    KV::Test::KvBoundedThread writer([&] {
        while (!stop)
            tester.testData(LockFlags::AccessWrite);
    });
    EXPECT_TRUE(KV::Test::waitUntil([&] {
        tester.testData(LockFlags::AccessRead);
        return tester.getAssertionFailureCount() > 0;
    }));
    stop = true;
    writer.join();
    EXPECT_EQ(recorder.count("m_id == std::thread::id {}"), tester.getAssertionFailureCount());
    EXPECT_EQ(recorder.count("m_id == thread_id"), 0);
}

// A thread stuck in the lock does not hold the owner for ever: the wait ends
// with false, and once the lock is free the thread ends.
TEST(KvDataLockStressTesterTest, WaitForThreadsIsBounded)
{
    KvFailedCheckRecorder recorder;
    KvDataLockStressTester tester;
    {
        KvProjectDataLock held(LockFlags::AccessWrite, KV_SOURCE_LOCATION);
        ASSERT_TRUE(held.isLocked());
        tester.createReaderThreads(1, false, false);
        // Running is not enough: a thread not yet at the lock when the stop
        // comes ends without it.
        ASSERT_TRUE(KV::Test::waitUntil([&] { return tester.getLockAttemptCount() == 1; }));
        EXPECT_FALSE(tester.stopAndWaitForThreads(std::chrono::milliseconds(50)));
        EXPECT_EQ(tester.getRunningCount(), 1);
    }
    EXPECT_TRUE(tester.stopAndWaitForThreads(lock_test_timeout));
    EXPECT_EQ(tester.getRunningCount(), 0);
    EXPECT_EQ(tester.getAssertionFailureCount(), 0);
}
