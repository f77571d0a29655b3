/*
 * Tallies heap allocations per thread so that a test can check that a stretch of code makes none.
 * The allocation functions, or the sanitizer's hook, raise a thread's tally only while its
 * counting flag is set. A counter object sets that flag and remembers the tally at its start, and
 * count() returns the difference. Counters may be nested on one thread, provided they end in
 * reverse order.
 */
#include "Source/Components/AudioController/KvAllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
thread_local bool t_counting = false;
thread_local std::size_t t_allocations = 0;
} // namespace

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KV_COUNT_THROUGH_SANITIZER_HOOK 1
#endif
#endif

#ifdef KV_COUNT_THROUGH_SANITIZER_HOOK
// clang's ThreadSanitizer run-time is linked statically with its own operator
// new, which a program cannot replace; its allocator reports every allocation
// (operator new and malloc alike) to a hook instead.
#include <sanitizer/allocator_interface.h>

namespace
{
// Runs inside the allocator, so it must not allocate itself; it only touches two thread-local
// values.
void countAllocation(const volatile void*, std::size_t)
{
    if (t_counting)
        ++t_allocations;
}

[[maybe_unused]] const int hooks_installed = __sanitizer_install_malloc_and_free_hooks(countAllocation, nullptr);
} // namespace
#else
namespace
{
void* allocate(std::size_t size)
{
    if (t_counting)
        ++t_allocations;
    // malloc(0) may return null, which would look like a failure here, so an empty request asks
    // for one byte.
    if (void* memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::align_val_t alignment)
{
    if (t_counting)
        ++t_allocations;
    const auto align = static_cast<std::size_t>(alignment);
    // aligned_alloc wants a multiple of the alignment: 20 bytes at 16 become (20 + 15) / 16 * 16 =
    // 32. Size 0 rounds to 0 and takes one full alignment unit instead.
    const std::size_t rounded = (size + align - 1) / align * align;
    if (void* memory = std::aligned_alloc(align, rounded == 0 ? align : rounded))
        return memory;
    throw std::bad_alloc();
}
} // namespace

// The whole test program allocates through these, so the counter sees every
// operator new of the thread it watches.
void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    // This form is noexcept, so a bad_alloc that escaped would end the program; it becomes null
    // instead.
    try
    {
        return allocate(size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void* operator new(std::size_t size, std::align_val_t alignment) { return allocateAligned(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return allocateAligned(size, alignment); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
// Memory from aligned_alloc is released with plain free, so the alignment is not needed here.
void operator delete(void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
#endif

namespace KV::Test
{
KvAllocationCounter::KvAllocationCounter() : m_start(t_allocations), m_was_counting(t_counting)
{
    t_counting = true;
}

KvAllocationCounter::~KvAllocationCounter()
{
    // Restores the earlier flag instead of clearing it, so an outer counter keeps counting after
    // an inner one ends.
    t_counting = m_was_counting;
}

std::size_t KvAllocationCounter::count() const noexcept
{
    return t_allocations - m_start;
}
} // namespace KV::Test
