#pragma once

#include <cstddef>

namespace KV::Test
{
// Counts the allocations made through operator new on the constructing thread
// while the object lives (the test program replaces the global operator new;
// under clang's ThreadSanitizer, whose operator new stays, the run-time's
// allocation hook counts malloc as well).
//
//   KvAllocationCounter counter;
//   controller.getNextAudioBlock(info);
//   EXPECT_EQ(counter.count(), 0u);
class KvAllocationCounter
{
public:
    KvAllocationCounter();
    ~KvAllocationCounter();

    KvAllocationCounter(const KvAllocationCounter&) = delete;
    KvAllocationCounter& operator=(const KvAllocationCounter&) = delete;

    std::size_t count() const noexcept;

private:
    std::size_t m_start;
    bool m_was_counting;
};
} // namespace KV::Test
