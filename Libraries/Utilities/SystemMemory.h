#pragma once

#include <cstddef>
#include <cstdint>

namespace Orlisk::Lib::Util
{
// Memory figures of the machine in bytes: 1 physical memory, 2 free memory,
// 3 memory in use. Any other kind, or a failed read, gives 0. Never throws.
std::uint64_t getSystemMemorySize(int kind) noexcept;

// Asks the system to back the whole 2 MiB pages inside a large block not yet
// touched with huge pages: its first touch then takes one fault per 2 MiB
// instead of one per 4 KiB. Only a hint; small blocks are left alone.
void adviseHugePages(void* data, std::size_t bytes) noexcept;

// Backs the whole pages inside a block that has no memory behind it yet (its
// first whole page has none) in one call, as writes to each page would with
// one fault per page; a block already backed is left alone. Only a hint (an
// older system does nothing): the block's content is unchanged. Never throws.
void populateFreshPages(void* data, std::size_t bytes) noexcept;

// Gives the whole pages inside a block that is about to be freed back to the
// system now; what they held reads as zero afterwards, the bytes of the
// partial pages at either end are kept. Lets several threads share the work
// that freeing a large block would do on one. Never throws.
void releasePages(void* data, std::size_t bytes) noexcept;

// Tells the system that the file's cached pages are not needed again soon
// (their content now lives in the process): the cache keeps room for the
// files that are. Only a hint; the file is unchanged.
void dropCachedPages(int file_descriptor) noexcept;
void dropCachedPages(const char* path) noexcept;
} // namespace Orlisk::Lib::Util
