#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace KV::Threading
{
// Stages that each go once over the same sequence, in order, stage s taking
// what stage s - 1 has finished: each stage on its own core as far as the
// process has cores, even while other work uses them (a stage left for later
// would wait for the stages before it to end), the rest one after the other
// on the caller. Every stage publishes how far it got (a count it chooses:
// samples, chunks), and a stage's end (by return or exception) counts as its
// last word, so the one after never waits in vain. The first exception
// reaches the caller once every stage has ended.
class KvStagePipeline
{
public:
    // Where one stage meets the next.
    class Link
    {
    public:
        // The stage after: waits until the stage before has published at
        // least `amount` or has ended; returns what it has published.
        std::int64_t waitFor(std::int64_t amount);
        // The stage before: how far it got (never less than before).
        void publish(std::int64_t amount);
        void end();

    private:
        std::atomic<std::int64_t> m_published{0};
        std::atomic<bool> m_ended{false};
        // Changes with every publication or end: what the waiting side waits on.
        std::atomic<std::int64_t> m_changes{0};
    };

    // A stage reads from `input` (the first stage's input reports nothing
    // and has ended) and publishes to `output`.
    using Stage = std::function<void(Link& input, Link& output)>;

    static void run(const std::vector<Stage>& stages);

    // True when the process has cores to spare for `stages` stages at once;
    // without them a caller does better with one pass that does everything
    // piece by piece than with stages one after the other.
    static bool hasCoresFor(int stages);

    // The body of a stage after the first: takes what the stage before
    // publishes, in order and in pieces of at most `piece` items, publishing
    // each piece once `work` has done it; returns when the stage before has
    // ended and everything it published is done.
    static void follow(Link& input, Link& output, std::int64_t piece,
                       const std::function<void(std::int64_t begin, std::int64_t end)>& work);
};
} // namespace KV::Threading
