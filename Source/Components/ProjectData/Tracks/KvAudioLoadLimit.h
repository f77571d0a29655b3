#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace KV::Data
{
// How much track audio one project load may read into memory: half of the
// machine's physical memory. Every track holds its own copy of its stretch of
// a master file, so a small bundle whose many tracks name one long (silent,
// well compressed) master file would otherwise ask for tens of GiB. Loads and
// additions check the sum through KvProjectCapacity before they read any audio.
class KvAudioLoadLimit
{
public:
    // Bytes of track audio a load may hold.
    static std::int64_t getLimitBytes();
    // Bytes the audio of `frames` stereo frames takes in memory.
    static std::int64_t bytesForFrames(std::int64_t frames);
    // Returns when the tracks of the sides up to and including `side_index`
    // (from 0), `frames` in all, fit the limit; else raises
    // Project::AudioMemoryExceeded naming the side, the amount and the limit,
    // and throws.
    static void verify(std::size_t side_index, std::int64_t frames);

    // A limit in place of the machine's (for tests); -1 returns to the machine's.
    static void setLimitForTesting(std::int64_t bytes);
};
} // namespace KV::Data
