#include "Infrastructure/Threading/KvParallelChunks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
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
