#include "Infrastructure/ErrorHandler/KvConditionVerifier.h"
#include "Infrastructure/ErrorHandler/KvError.h"
#include "Infrastructure/ErrorHandler/KvErrorHandler.h"
#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"
#include "Infrastructure/Threading/KvParallelChunks.h"
#include "Source/Infrastructure/ErrorHandler/KvErrorMessagesRecorder.h"
#include "Source/Infrastructure/Messaging/KvMessagingTestEnvironment.h"
#include "Support/KvTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

namespace
{
using KV::Threading::KvParallelChunks;
using namespace std::chrono_literals;

TEST(KvParallelChunksTest, EveryItemIsDoneExactlyOnce)
{
    struct Case
    {
        std::int64_t count;
        std::int64_t grain;
    };
    // Empty, one item, a grain beyond the range, single items, a ragged last chunk, many chunks.
    const Case cases[] = {{0, 4}, {1, 4}, {3, 100}, {50, 1}, {1000, 7}, {200000, 64}};
    for (const auto& c : cases)
    {
        const auto hits = std::make_unique<std::atomic<int>[]>(static_cast<std::size_t>(c.count) + 1);
        std::atomic<int> bad_ranges{0};
        KvParallelChunks::run(c.count, c.grain,
                              [&](std::int64_t begin, std::int64_t end, bool)
                              {
                                  if (begin % c.grain != 0 || end <= begin || end - begin > c.grain || end > c.count)
                                      ++bad_ranges;
                                  for (auto i = begin; i < end; ++i)
                                      ++hits[static_cast<std::size_t>(i)];
                              });
        EXPECT_EQ(bad_ranges.load(), 0) << c.count << "/" << c.grain;
        for (std::int64_t i = 0; i < c.count; ++i)
            ASSERT_EQ(hits[static_cast<std::size_t>(i)].load(), 1) << c.count << "/" << c.grain << " item " << i;
    }
}

// Two items that each wait until both have started: only two threads at once
// get both past it (a time-out instead of a hang otherwise).
class KvTwoItemsMeet
{
public:
    KvParallelChunks::Work work()
    {
        return [this](std::int64_t, std::int64_t, bool)
        {
            std::unique_lock lock(m_mutex);
            ++m_running;
            m_started.notify_all();
            if (m_started.wait_for(lock, 10s, [this] { return m_running == 2; }))
                ++m_met;
        };
    }
    bool bothMet() const { return m_met == 2; }

private:
    std::mutex m_mutex;
    std::condition_variable m_started;
    int m_running = 0;
    int m_met = 0;
};

TEST(KvParallelChunksTest, ChunksRunAtTheSameTimeWhenACoreIsSpare)
{
    if (KvParallelChunks::getHelperLimit() < 1)
        GTEST_SKIP() << "one core: the caller does every chunk";
    KvTwoItemsMeet items;
    KvParallelChunks::run(2, 1, items.work());
    EXPECT_TRUE(items.bothMet());
}

TEST(KvParallelChunksTest, AnExceptionFromAHelperOrTheCallerReachesTheCaller)
{
    try
    {
        KvParallelChunks::run(100000, 10,
                              [&](std::int64_t begin, std::int64_t, bool)
                              {
                                  if (begin == 500)
                                      throw std::runtime_error("chunk 50 failed");
                              });
        ADD_FAILURE() << "no exception";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_EQ(std::string(error.what()), "chunk 50 failed");
    }
}

// A record raised on a helper goes with its failure to the caller, whose
// wrapper clears it: the user is told, as when the caller raised it.
TEST(KvParallelChunksTest, WhatAHelperRaisesIsClearedByTheCallersWrapper)
{
    if (KvParallelChunks::getHelperLimit() < 1)
        GTEST_SKIP() << "one core: the caller does every chunk";
    using namespace KV::ErrorHandling;
    KV::Test::KvMessagingTestEnvironment environment;
    KV::Test::KvErrorMessagesRecorder recorder;
    std::mutex mutex;
    std::condition_variable raised_cv;
    bool raised = false;
    std::thread::id raised_on;
    KvTryCatchWrapper::tryCatchFinally(
        KV_SOURCE_LOCATION,
        [&]
        {
            KvParallelChunks::run(2, 1,
                                  [&](std::int64_t, std::int64_t, bool on_caller)
                                  {
                                      std::unique_lock lock(mutex);
                                      if (on_caller)
                                      {
                                          // Keeps the caller here, so the other item goes to a helper.
                                          raised_cv.wait_for(lock, 10s, [&] { return raised; });
                                          return;
                                      }
                                      KvConditionVerifier<ErrorCode::File::Corrupt> verifier{std::string("a.wav")};
                                      static_cast<void>(verifier.verify(KV_SOURCE_LOCATION, false));
                                      raised = true;
                                      raised_on = std::this_thread::get_id();
                                      raised_cv.notify_all();
                                      lock.unlock();
                                      verifier.throwError();
                                  });
        },
        defaultCatchFunction, defaultFinallyData);
    ASSERT_TRUE(raised);
    EXPECT_NE(raised_on, std::this_thread::get_id());
    EXPECT_EQ(KvErrorHandler::getErrorCount(), 0u) << "no record left behind by the helper";
    EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return recorder.clearedErrors() == 1; }))
        << "the record is cleared, and so shown, once: " << recorder.clearedErrors();
}

// Holds every helper place of the process until let go: each of its chunks
// waits, and it has one more chunk than there are places.
class KvAllHelpersHeld
{
public:
    KvAllHelpersHeld()
        : m_chunks(KvParallelChunks::getHelperLimit() + 1),
          m_run(std::async(std::launch::async,
                           [this]
                           {
                               KvParallelChunks::run(m_chunks, 1,
                                                     [this](std::int64_t, std::int64_t, bool)
                                                     {
                                                         std::unique_lock lock(m_mutex);
                                                         ++m_started;
                                                         m_changed.notify_all();
                                                         m_changed.wait_for(lock, 30s, [this] { return m_let_go; });
                                                     });
                           }))
    {
    }
    ~KvAllHelpersHeld() { letGo(); }

    bool allHeld()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, 10s, [this] { return m_started == m_chunks; });
    }

    // Returns once the run has ended and its places are free again.
    bool letGo()
    {
        {
            std::lock_guard lock(m_mutex);
            m_let_go = true;
        }
        m_changed.notify_all();
        return m_run.wait_for(10s) == std::future_status::ready;
    }

private:
    const int m_chunks;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_started = 0;
    bool m_let_go = false;
    std::future<void> m_run;
};

// Items that wait for each other (stages of a pipeline) all run at once even
// while another run holds every helper: one after the other on the caller,
// the first would wait for the second in vain (a time-out, not a hang).
TEST(KvParallelChunksTest, ItemsRunTogetherWhileAnotherRunHoldsEveryHelper)
{
    if (KvParallelChunks::getHelperLimit() < 1)
        GTEST_SKIP() << "one core: no helper to be had";
    KvAllHelpersHeld held;
    ASSERT_TRUE(held.allHeld());
    KvTwoItemsMeet items;
    KvParallelChunks::runTogether(2, items.work());
    EXPECT_TRUE(items.bothMet());
    EXPECT_TRUE(held.letGo());
}

// A run that started while another held every helper gets helpers once they
// are free: it would else do all its chunks on the caller alone.
TEST(KvParallelChunksTest, HelpersJoinARunWhenAnotherRunGivesThemBack)
{
    if (KvParallelChunks::getHelperLimit() < 1)
        GTEST_SKIP() << "one core: no helper to be had";
    KvAllHelpersHeld held;
    ASSERT_TRUE(held.allHeld());
    std::mutex mutex;
    std::condition_variable helped;
    bool helper_ran = false;
    bool waited_in_vain = false;
    KvParallelChunks::run(50, 1,
                          [&](std::int64_t begin, std::int64_t, bool on_caller)
                          {
                              if (begin == 0)
                              {
                                  // The first chunk, always on the caller: no helper was free at the start.
                                  EXPECT_TRUE(on_caller);
                                  EXPECT_TRUE(held.letGo());
                                  return;
                              }
                              std::unique_lock lock(mutex);
                              if (!on_caller)
                              {
                                  helper_ran = true;
                                  helped.notify_all();
                              }
                              else if (!waited_in_vain && !helped.wait_for(lock, 10s, [&] { return helper_ran; }))
                                  waited_in_vain = true;
                          });
    EXPECT_TRUE(helper_ran);
    EXPECT_FALSE(waited_in_vain);
}

// A block released over many chunks: nothing outside it changes, and from a
// page-aligned start every page in it reads zero (so every chunk was given back).
TEST(KvParallelChunksTest, ReleaseGivesBackTheBlockAndKeepsItsNeighbours)
{
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t mapped_bytes = (std::size_t{40} << 20) + 4 * page;
    struct Case
    {
        std::size_t offset;
        std::size_t bytes;
        bool all_zero;
    };
    const Case cases[] = {{page, std::size_t{36} << 20, true}, {100, (std::size_t{36} << 20) + 777, false}};
    for (const auto& c : cases)
    {
        void* mapped = ::mmap(nullptr, mapped_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(mapped, MAP_FAILED);
        auto* bytes = static_cast<unsigned char*>(mapped);
        std::memset(bytes, 0xAB, mapped_bytes);
        KvParallelChunks::release(bytes + c.offset, c.bytes);
        std::size_t zero = 0;
        for (std::size_t i = 0; i < mapped_bytes; ++i)
        {
            const bool inside = i >= c.offset && i < c.offset + c.bytes;
            if (!inside)
                ASSERT_EQ(bytes[i], 0xAB) << "offset " << c.offset << ": byte " << i << " outside the block changed";
            else if (bytes[i] == 0)
                ++zero;
            else
                ASSERT_FALSE(c.all_zero) << "byte " << i << " of a page-aligned block was not given back";
        }
        // Ragged chunk edges keep at most a page each.
        EXPECT_GT(zero, c.bytes - 8 * page) << "offset " << c.offset;
        ::munmap(mapped, mapped_bytes);
    }
}
} // namespace
