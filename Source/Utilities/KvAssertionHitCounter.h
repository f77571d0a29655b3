#pragma once

#include <atomic>
#include <memory>

#include "Utilities/KvSourceLocationInfo.h"
#include "Utilities/KvTemporaryAssertionModeChanger.h"

namespace KV::Util
{
// Counts failed checks (through a user action) so that a test can compare
// them with the number it expects.
class KvAssertionHitCounter
{
public:
    static void countHit(KvSourceLocationInfo location, const char* expression);
    static void startCounting();
    static void resetCounters();
    static void stopCounting();
    static bool isExpectedHitCount();
    // count -1: whether the counts differ, then the expectation catches up;
    // otherwise the expectation grows by count and the result is whether it
    // now matches the hits.
    static bool expectHits(int count);

    static int getHitCount() { return m_assert_hit_counter.load(); }

private:
    static std::unique_ptr<KvTemporaryAssertionModeChanger>& changerSlot();

    // Hits may come from any thread that fails a check.
    static inline std::atomic<int> m_assert_hit_counter{0};
    static inline std::atomic<int> m_check_counter{0};
};
} // namespace KV::Util
