#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace KV::Threading
{
// Runs work over [0, count) in chunks of `grain` items, on the calling thread
// and on short-lived helper threads, one per spare core, when there is more
// than one chunk. Chunks are handed out in order to whichever thread is free,
// so the caller alone finishes the range when no core is spare; every chunk
// is done once. A chunk's work writes only what belongs to its own items; it
// learns whether it runs on the caller, which alone may report progress.
// The first exception from any chunk stops the handing out and is rethrown
// on the caller once every helper has left.
class KvParallelChunks
{
public:
    using Work = std::function<void(std::int64_t begin, std::int64_t end, bool on_caller)>;

    static void run(std::int64_t count, std::int64_t grain, const Work& work);

    // Runs the items [0, count) at once, each on a thread of its own as far as
    // the process has cores, whether or not other runs use them now: for items
    // that wait for each other, which one after the other on the caller would
    // lose their overlap. Beyond the cores, the caller does the rest in order.
    static void runTogether(std::int64_t count, const Work& work);

    // Sets `bytes` bytes from `data` to zero, large ranges on several cores:
    // the first write to new memory makes the kernel clear each page, which
    // for a side's buffers takes one core longer than the work that follows.
    // A chunk with no memory behind it yet gets its pages in one call.
    static void clear(void* data, std::size_t bytes);

    // Gives the pages of a large block that is about to be freed back to the
    // system on several cores (what it held is lost; whole pages read zero): freeing
    // a side's buffer on one core takes the kernel a large part of a second.
    static void release(void* data, std::size_t bytes);

    // Helper threads of all parallel runs of the process together stay below
    // the number of cores the process may use.
    static int getHelperLimit();

private:
    static void runWith(std::int64_t count, std::int64_t grain, const Work& work, bool together);
};
} // namespace KV::Threading
