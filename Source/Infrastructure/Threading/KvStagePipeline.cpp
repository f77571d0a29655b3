/*
 * Runs stages side by side, each following the one before through a Link. A stage waits on its
 * input Link with waitFor and reports on its output with publish; follow is that loop ready-made,
 * and run wires the Links and ends each output when its stage leaves.
 */
#include "Infrastructure/Threading/KvStagePipeline.h"

#include <algorithm>
#include <memory>

#include "Infrastructure/Threading/KvParallelChunks.h"

namespace KV::Threading
{
std::int64_t KvStagePipeline::Link::waitFor(std::int64_t amount)
{
    while (true)
    {
        // Read before the state, so that no wake-up is lost: if seen is 3 and a publication makes
        // it 4 before the wait below, that wait returns at once.
        const std::int64_t seen = m_changes.load(std::memory_order_acquire);
        // Whether it ended is read first: what was published before the end is all there is.
        const bool ended = m_ended.load(std::memory_order_acquire);
        const std::int64_t published = m_published.load(std::memory_order_acquire);
        if (published >= amount || ended)
            return published;
        m_changes.wait(seen, std::memory_order_acquire);
    }
}

void KvStagePipeline::Link::publish(std::int64_t amount)
{
    // Stored before the counter changes, so a waiter that sees the new count also sees this
    // amount.
    m_published.store(amount, std::memory_order_release);
    m_changes.fetch_add(1, std::memory_order_release);
    m_changes.notify_all();
}

void KvStagePipeline::Link::end()
{
    m_ended.store(true, std::memory_order_release);
    m_changes.fetch_add(1, std::memory_order_release);
    m_changes.notify_all();
}

bool KvStagePipeline::hasCoresFor(int stages)
{
    // The caller runs a stage itself, so 3 stages need only 2 helpers.
    return KvParallelChunks::getHelperLimit() >= stages - 1;
}

void KvStagePipeline::follow(Link& input, Link& output, std::int64_t piece,
                             const std::function<void(std::int64_t begin, std::int64_t end)>& work)
{
    std::int64_t done = 0;
    while (true)
    {
        const std::int64_t ready = input.waitFor(done + 1);
        // Nothing beyond done although one more was asked for: the input has ended.
        if (ready <= done)
            return;
        while (done < ready)
        {
            // With 10 ready and a piece of 4 the work gets 0-4, 4-8 and 8-10. A piece below 1
            // counts as 1, so the loop always advances.
            const std::int64_t end = std::min(ready, done + std::max<std::int64_t>(piece, 1));
            work(done, end);
            done = end;
            output.publish(done);
        }
    }
}

void KvStagePipeline::run(const std::vector<Stage>& stages)
{
    // links[s] is stage s's input, links[s + 1] its output.
    const auto links = std::make_unique<Link[]>(stages.size() + 1);
    links[0].end();
    // Stages are handed out in order, so a stage waits only for stages already running.
    KvParallelChunks::runTogether(static_cast<std::int64_t>(stages.size()),
                                  [&](std::int64_t index, std::int64_t, bool)
                                  {
                                      const auto s = static_cast<std::size_t>(index);
                                      Link& output = links[s + 1];
                                      try
                                      {
                                          stages[s](links[s], output);
                                      }
                                      catch (...)
                                      {
                                          // Releases the next stage, which sees an ordinary end
                                          // and cannot tell that this one failed.
                                          output.end();
                                          throw;
                                      }
                                      output.end();
                                  });
}
} // namespace KV::Threading
