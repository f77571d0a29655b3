#include "Infrastructure/Threading/KvParallelChunks.h"

#include <JuceHeader.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "Infrastructure/ErrorHandler/KvErrorHandler.h"
#include "Infrastructure/Threading/KvApplicationThread.h"
#include "Utilities/SystemMemory.h"

namespace KV::Threading
{
namespace
{
// Helper threads running now, over all parallel runs.
std::atomic<int> helpers_running{0};

// Takes up to `wanted` helper places below `limit`; returns how many it got.
int reserveHelpers(int wanted, int limit)
{
    int running = helpers_running.load();
    while (true)
    {
        const int granted = std::clamp(limit - running, 0, wanted);
        if (granted == 0)
            return 0;
        if (helpers_running.compare_exchange_weak(running, running + granted))
            return granted;
    }
}

struct SharedRun
{
    std::int64_t count = 0;
    std::int64_t grain = 1;
    const KvParallelChunks::Work* work = nullptr;
    std::atomic<std::int64_t> next{0};
    std::atomic<bool> stop{false};
    std::mutex error_mutex;
    std::exception_ptr error;

    // Does one chunk; false when none is left or the run stopped.
    bool doOneChunk(bool on_caller)
    {
        if (stop.load(std::memory_order_relaxed))
            return false;
        const std::int64_t begin = next.fetch_add(grain);
        if (begin >= count)
            return false;
        const std::int64_t end = std::min(count, begin + grain);
        try
        {
            (*work)(begin, end, on_caller);
        }
        catch (...)
        {
            std::lock_guard lock(error_mutex);
            if (!error)
                error = std::current_exception();
            stop = true;
            return false;
        }
        return true;
    }
};
} // namespace

void KvParallelChunks::clear(void* data, std::size_t bytes)
{
    // Chunks of 4 MiB: a few hundred for a side's buffer, one for a small one.
    constexpr std::int64_t chunk_bytes = std::int64_t{1} << 22;
    auto* first = static_cast<char*>(data);
    run(static_cast<std::int64_t>(bytes), chunk_bytes,
        [first](std::int64_t begin, std::int64_t end, bool)
        {
            // Fresh pages faulted in one call cost the kernel half of what
            // the writes' page-by-page faults do.
            Orlisk::Lib::Util::populateFreshPages(first + begin, static_cast<std::size_t>(end - begin));
            std::memset(first + begin, 0, static_cast<std::size_t>(end - begin));
        });
}

void KvParallelChunks::release(void* data, std::size_t bytes)
{
    // Chunk edges inside the block keep their partial pages; the pages across
    // an edge go with the free that follows.
    constexpr std::int64_t chunk_bytes = std::int64_t{1} << 23;
    auto* first = static_cast<char*>(data);
    run(static_cast<std::int64_t>(bytes), chunk_bytes, [first](std::int64_t begin, std::int64_t end, bool) {
        Orlisk::Lib::Util::releasePages(first + begin, static_cast<std::size_t>(end - begin));
    });
}

int KvParallelChunks::getHelperLimit()
{
    // The cores this process may run on (fewer than the machine's under taskset or a container's limit).
    cpu_set_t cores;
    CPU_ZERO(&cores);
    const int available = sched_getaffinity(0, sizeof(cores), &cores) == 0 ? CPU_COUNT(&cores)
                                                                           : juce::SystemStats::getNumCpus();
    return std::max(0, available - 1);
}

void KvParallelChunks::run(std::int64_t count, std::int64_t grain, const Work& work)
{
    runWith(count, grain, work, false);
}

void KvParallelChunks::runTogether(std::int64_t count, const Work& work)
{
    runWith(count, 1, work, true);
}

void KvParallelChunks::runWith(std::int64_t count, std::int64_t grain, const Work& work, bool together)
{
    if (count <= 0)
        return;
    SharedRun shared;
    shared.count = count;
    shared.grain = std::max<std::int64_t>(grain, 1);
    shared.work = &work;

    const std::int64_t chunks = (count + shared.grain - 1) / shared.grain;
    // Read once: the loop below asks again after every chunk until it has them all.
    const int limit = getHelperLimit();
    const int wanted = static_cast<int>(std::min<std::int64_t>(chunks - 1, limit));
    int helper_count = wanted;
    if (together)
        helpers_running.fetch_add(wanted); // counted, so that runs starting meanwhile leave these cores alone
    else
        helper_count = reserveHelpers(wanted, limit);
    std::vector<std::thread> helpers;
    helpers.reserve(static_cast<std::size_t>(wanted));
    const std::thread::id caller = std::this_thread::get_id();
    const auto startHelpers = [&shared, &helpers, caller](int count)
    {
        for (int h = 0; h < count; ++h)
        {
            try
            {
                helpers.emplace_back(
                    [&shared, caller]
                    {
                        KV::Threading::setCurrentThreadName("KvChunkHelper");
                        while (shared.doOneChunk(false))
                        {
                        }
                        // The failure goes to the caller, and with it what
                        // the user is to be told.
                        KV::ErrorHandling::KvErrorHandler::handOverErrors(std::this_thread::get_id(), caller);
                        helpers_running.fetch_sub(1);
                    });
            }
            catch (...)
            {
                // No thread: its place goes back and the others do its share.
                helpers_running.fetch_sub(1);
            }
        }
    };
    startHelpers(helper_count);

    // Cores another run gives back while this one goes on join it: a run
    // that started while others held every core would else end alone.
    while (shared.doOneChunk(true))
    {
        if (static_cast<int>(helpers.size()) < wanted && !together)
            startHelpers(reserveHelpers(wanted - static_cast<int>(helpers.size()), limit));
    }
    for (auto& helper : helpers)
        helper.join();
    if (shared.error)
        std::rethrow_exception(shared.error);
}
} // namespace KV::Threading
