#pragma once

#include <cstdint>
#include <vector>

namespace KV::Data
{
class KvSide;

// What the sides of a project may hold: at most KvSide::max_track_count
// tracks each, and track audio within KvAudioLoadLimit for all of them.
// Every route that puts tracks into a project or moves them between sides
// (both loaders, adding files, moving tracks) states what the sides would hold
// afterwards and checks here before it changes anything, so a refusal leaves
// the project as it was.
class KvProjectCapacity
{
public:
    // What one side would hold.
    struct SideLoad
    {
        std::int64_t tracks = 0;
        std::int64_t frames = 0;
    };
    using Loads = std::vector<SideLoad>;

    // What the sides hold now.
    static Loads measure(const std::vector<KvSide>& sides);

    // Returns when the sides fit; else raises, for the first side in order
    // that does not fit, Project::TrackLimitExceeded (side number, tracks,
    // limit) or Project::AudioMemoryExceeded (audio up to that side), and
    // throws KvError.
    static void verify(const Loads& sides);
};
} // namespace KV::Data
