#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace KV::Data
{
// One budget decides how much of the sides' groove, preview, tracks' audio
// and waveform overviews stays in memory; beyond it the sides used least
// recently go to the project's working folder.
class KvSideMemoryBudget
{
public:
    // Sets the budget for tests and benchmarks; wins over the developer setting.
    static constexpr const char* EnvironmentVariable = "KV_SIDE_MEMORY_BUDGET";
    // The developer setting (the file given with -c).
    static constexpr const char* ConfigKey = "KV_SideMemoryBudget";

    // Bytes the sides may hold together: the environment variable, else the
    // developer setting, else half the machine's physical memory.
    static std::int64_t getBudget();
    // Half the physical memory (4 GiB when it cannot be read).
    static std::int64_t getDefaultBudget();
    // "6G", "6GiB", "512M", "1073741824" (K, M, G, T: powers of 1024); -1 for
    // anything else, zero or negative.
    static std::int64_t parseSize(std::string_view text);

    struct Side
    {
        int index = -1;
        // Bytes in memory now.
        std::int64_t bytes = 0;
        std::uint64_t last_use = 0;
        // False for the current side and one being played or exported.
        bool may_leave = true;
        // Its data are about to be replaced (a side waiting for its new
        // layout): such sides leave before the others.
        bool stale = false;
    };
    // The sides to send out, stale ones first, each group least recently
    // used first, until `needed` more bytes fit the budget beside what all of
    // them hold. Sides that may not leave or hold nothing are passed over;
    // when even all the others are not enough, all the others are named.
    static std::vector<int> chooseSidesToRelease(std::vector<Side> sides, std::int64_t needed, std::int64_t budget);
};
} // namespace KV::Data
