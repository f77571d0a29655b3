/*
 * Reads the machine's memory figures and advises the kernel about memory blocks and cached files.
 * The block functions share adviseWholePages, which rounds a block inwards so that bytes of its
 * neighbours are not affected; they differ in page size and advice. The results of the advice
 * calls are dropped, so a caller does not learn whether the kernel followed them.
 */
#include "Utilities/SystemMemory.h"

#include "Platform/LinuxMemoryInfo.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace Orlisk::Lib::Util
{
std::uint64_t getSystemMemorySize(int kind) noexcept
{
    const auto info = Platform::readMemoryInfo();
    if (!info)
        return 0;
    switch (kind)
    {
        case 1: return info->total;
        case 2: return info->free;
        case 3: return info->in_use;
        default: return 0;
    }
}

namespace
{
// Gives the advice for the whole pages of `page` bytes inside the block, if any.
void adviseWholePages(void* data, std::size_t bytes, std::uintptr_t page, int advice) noexcept
{
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    // Rounds the start up and the end down, which needs a page size that is a power of two. With
    // pages of 4096, a block of 10000 bytes at 5000 gives 8192 to 12288, one page.
    const std::uintptr_t first = (begin + page - 1) & ~(page - 1);
    const std::uintptr_t last = (begin + bytes) & ~(page - 1);
    if (data == nullptr || last <= first)
        return;
    static_cast<void>(::madvise(reinterpret_cast<void*>(first), last - first, advice));
}
} // namespace

void adviseHugePages(void* data, std::size_t bytes) noexcept
{
    adviseWholePages(data, bytes, std::uintptr_t{1} << 21, MADV_HUGEPAGE);
}

void populateFreshPages(void* data, std::size_t bytes) noexcept
{
#ifdef MADV_POPULATE_WRITE
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
    // mincore sets the lowest bit for a page in memory. Only the first whole page is asked about
    // and stands for the entire block, so a block without a whole page leaves here.
    unsigned char resident = 0;
    // Walking pages that are there costs the kernel more than the writes save.
    if (data == nullptr || first + page > reinterpret_cast<std::uintptr_t>(data) + bytes
        || ::mincore(reinterpret_cast<void*>(first), page, &resident) != 0 || (resident & 1) != 0)
        return;
    adviseWholePages(data, bytes, page, MADV_POPULATE_WRITE);
#else
    static_cast<void>(data);
    static_cast<void>(bytes);
#endif
}

void releasePages(void* data, std::size_t bytes) noexcept
{
    adviseWholePages(data, bytes, static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE)), MADV_DONTNEED);
}

void dropCachedPages(int file_descriptor) noexcept
{
    // Offset 0 with length 0 means the whole file.
    if (file_descriptor >= 0)
        static_cast<void>(::posix_fadvise(file_descriptor, 0, 0, POSIX_FADV_DONTNEED));
}

void dropCachedPages(const char* path) noexcept
{
    // The cached pages belong to the file and not to a descriptor, so one opened just for this
    // call will do.
    const int descriptor = ::open(path, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    dropCachedPages(descriptor);
    ::close(descriptor);
}
} // namespace Orlisk::Lib::Util
