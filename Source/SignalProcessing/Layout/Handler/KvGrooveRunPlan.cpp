/*
 * Keeps the memory arithmetic of a run: a count of bytes for each side, set against one budget.
 * next() takes the layouts strictly in the order given and returns which sides must leave and
 * which may start; sideEnded() then replaces a running side's estimate with its real size. It
 * starts nothing itself, so the room it frees is used only by a following next().
 */
#include "SignalProcessing/Layout/Handler/KvGrooveRunPlan.h"

#include "Components/ProjectData/Sides/KvSideMemoryBudget.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

namespace KV::SignalProcessing
{
KvGrooveRunPlan::KvGrooveRunPlan(const std::vector<Side>& sides, std::vector<Layout> layouts, int current_side,
                                 std::int64_t budget)
    : m_layouts(std::move(layouts)), m_current(current_side), m_budget(budget)
{
    std::int64_t all = 0;
    for (const auto& side : sides)
    {
        // Searches the member because the parameter has already been moved from.
        const auto layout = std::find_if(m_layouts.begin(), m_layouts.end(),
                                         [&side](const Layout& l) { return l.side == side.index; });
        const bool laid_out = layout != m_layouts.end();
        m_entries.push_back({side, laid_out ? State::Waiting : State::NotLaidOut, side.bytes});
        // A side to lay out counts with its run estimate, another with its size once back: with a
        // budget of 100, 60 and 30 fit together, 60 and 50 do not.
        all += laid_out ? layout->bytes : side.bytes_when_back;
    }
    m_all_fit = all <= m_budget;
}

KvGrooveRunPlan::Entry& KvGrooveRunPlan::entry(int side)
{
    const auto it = std::find_if(m_entries.begin(), m_entries.end(), [side](const Entry& e) { return e.side.index == side; });
    if (it == m_entries.end())
        throw std::out_of_range("Groove run plan: no side " + std::to_string(side));
    return *it;
}

std::vector<int> KvGrooveRunPlan::choose(std::int64_t needed, int starting) const
{
    std::vector<KV::Data::KvSideMemoryBudget::Side> sides;
    for (const auto& e : m_entries)
    {
        const bool others = e.side.index != starting;
        // The current side may go only while it still waits for its layout; once that has ended,
        // it stays.
        const bool may_leave = others && e.side.may_leave && e.state != State::InFlight
                               && (e.side.index != m_current || e.state == State::Waiting);
        // The starting side counts as 0 because its old bytes give way to the estimate in needed.
        sides.push_back({e.side.index, others ? e.counted : 0, e.side.last_use, may_leave, e.state == State::Waiting});
    }
    return KV::Data::KvSideMemoryBudget::chooseSidesToRelease(std::move(sides), needed, m_budget);
}

std::int64_t KvGrooveRunPlan::heldWithout(const std::vector<int>& leaving, int starting) const
{
    std::int64_t held = 0;
    for (const auto& e : m_entries)
        if (e.side.index != starting && std::find(leaving.begin(), leaving.end(), e.side.index) == leaving.end())
            held += e.counted;
    return held;
}

void KvGrooveRunPlan::leave(const std::vector<int>& leaving, Step& step)
{
    // What a side keeps beside its data file (analysis records) is small
    // against the groove: it counts as nothing.
    for (const int side : leaving)
        entry(side).counted = 0;
    step.leaving.insert(step.leaving.end(), leaving.begin(), leaving.end());
}

KvGrooveRunPlan::Step KvGrooveRunPlan::next()
{
    Step step;
    while (m_next < m_layouts.size())
    {
        const Layout& layout = m_layouts[m_next];
        const auto leaving = choose(layout.bytes, layout.side);
        // Room comes only from sides leaving: one that ends stays. Wait for
        // it when even sending out all that may go is not enough.
        if (m_in_flight > 0 && heldWithout(leaving, layout.side) + layout.bytes > m_budget)
            break;
        leave(leaving, step);
        auto& starting = entry(layout.side);
        starting.state = State::InFlight;
        starting.counted = layout.bytes;
        ++m_in_flight;
        ++m_next;
        step.starting.push_back(layout.side);
    }
    // After the last side has ended nothing more is needed, but sides still over the budget are
    // sent out.
    if (m_next == m_layouts.size() && m_in_flight == 0)
        leave(choose(0, -1), step);
    return step;
}

void KvGrooveRunPlan::sideEnded(int side, std::int64_t bytes)
{
    auto& ended = entry(side);
    // A second end for the same side would lower the in-flight count twice.
    if (ended.state != State::InFlight)
        throw std::logic_error("Groove run plan: side " + std::to_string(side) + " ended without running");
    ended.state = State::Ended;
    ended.counted = bytes;
    --m_in_flight;
}
} // namespace KV::SignalProcessing
