#include "Utilities/KvAssertionHitCounter.h"

namespace KV::Util
{
std::unique_ptr<KvTemporaryAssertionModeChanger>& KvAssertionHitCounter::changerSlot()
{
    // The functor stack must outlive the held changer (whose destructor pops
    // it at exit), so it is made first.
    KvAssertionControl::userActionStack();
    static std::unique_ptr<KvTemporaryAssertionModeChanger> slot;
    return slot;
}

void KvAssertionHitCounter::countHit(KvSourceLocationInfo, const char*)
{
    ++m_assert_hit_counter;
}

void KvAssertionHitCounter::startCounting()
{
    m_assert_hit_counter = 0;
    m_check_counter = 0;
    // The held changer ends before the new one is made: ending it after
    // would break the nesting order (and leave counting switched off).
    auto& slot = changerSlot();
    slot.reset();
    slot = std::make_unique<KvTemporaryAssertionModeChanger>(KvUserActionFunctor(&countHit));
}

void KvAssertionHitCounter::resetCounters()
{
    m_assert_hit_counter = 0;
    m_check_counter = 0;
}

void KvAssertionHitCounter::stopCounting()
{
    changerSlot().reset();
    resetCounters();
}

bool KvAssertionHitCounter::isExpectedHitCount()
{
    return m_assert_hit_counter.load() == m_check_counter.load();
}

bool KvAssertionHitCounter::expectHits(int count)
{
    const int hits = m_assert_hit_counter.load();
    if (count == -1)
    {
        const bool differ = hits != m_check_counter.load();
        m_check_counter = hits;
        return differ;
    }
    return (m_check_counter += count) == hits;
}
} // namespace KV::Util
