#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace KV::SignalProcessing
{
// The memory side of a groove run, by the side memory budget: which layouts
// start together and which sides leave memory for them. A layout starts when
// what the sides hold, the estimates of the runs in flight and its own
// estimate fit the budget; failing that, sides leave first when that makes
// it fit, or when nothing is in flight (one side always runs). The stale
// data of sides waiting for their layout leave before sides that ended or
// are not laid out, each group least recently used first; a side in flight
// never leaves, the current one only while it waits. A side that ended stays
// unless a later layout needs its room; once all have ended, the sides stay
// as the budget allows. Only accounting: the caller does the work, in order.
class KvGrooveRunPlan
{
public:
    struct Side
    {
        int index = -1;
        // Bytes in memory as the run begins.
        std::int64_t bytes = 0;
        // Bytes once all of it is back in memory.
        std::int64_t bytes_when_back = 0;
        std::uint64_t last_use = 0;
        // False for a side that may not leave (pinned, or no working folder).
        bool may_leave = true;
    };
    struct Layout
    {
        int side = -1;
        // The run's estimated peak.
        std::int64_t bytes = 0;
    };
    // What to do now: these sides leave memory, then these layouts start.
    struct Step
    {
        std::vector<int> leaving;
        std::vector<int> starting;

        bool operator==(const Step&) const = default;
    };

    // `sides`: every side of the project; `layouts`: the sides to lay out,
    // in the order they go.
    KvGrooveRunPlan(const std::vector<Side>& sides, std::vector<Layout> layouts, int current_side,
                    std::int64_t budget);

    // At the start and after each side's end.
    Step next();
    // The side's analysis and preview have ended; it holds `bytes` now.
    void sideEnded(int side, std::int64_t bytes);
    // Whether every side of the project fits the budget at once, the sides
    // laid out by their estimates. Else a side that stays in memory keeps
    // its data file written, so that it can leave later without a write.
    bool allSidesFit() const noexcept { return m_all_fit; }

private:
    enum class State
    {
        Waiting,
        InFlight,
        Ended,
        NotLaidOut
    };
    struct Entry
    {
        Side side;
        State state = State::NotLaidOut;
        // What the side counts against the budget: its bytes in memory, or
        // its estimate while in flight.
        std::int64_t counted = 0;
    };

    // The sides to send out so that `needed` more bytes fit, `starting`
    // (its own bytes go into its layout) neither counted nor chosen.
    std::vector<int> choose(std::int64_t needed, int starting) const;
    std::int64_t heldWithout(const std::vector<int>& leaving, int starting) const;
    void leave(const std::vector<int>& leaving, Step& step);
    Entry& entry(int side);

    std::vector<Entry> m_entries;
    std::vector<Layout> m_layouts;
    std::size_t m_next = 0;
    int m_in_flight = 0;
    int m_current = -1;
    std::int64_t m_budget = 0;
    bool m_all_fit = true;
};
} // namespace KV::SignalProcessing
