#include "Infrastructure/Threading/KvParallelChunks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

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

TEST(KvParallelChunksTest, ChunksRunAtTheSameTimeWhenACoreIsSpare)
{
    if (KvParallelChunks::getHelperLimit() < 1)
        GTEST_SKIP() << "one core: the caller does every chunk";
    // Each of the two chunks waits until both have started: only two threads
    // at once get past it (a time-out instead of a hang otherwise).
    std::mutex mutex;
    std::condition_variable started;
    int running = 0;
    int met = 0;
    KvParallelChunks::run(2, 1,
                          [&](std::int64_t, std::int64_t, bool)
                          {
                              std::unique_lock lock(mutex);
                              ++running;
                              started.notify_all();
                              if (started.wait_for(lock, 10s, [&] { return running == 2; }))
                                  ++met;
                          });
    EXPECT_EQ(met, 2);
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
} // namespace
