/*
 * Spreads the tracks of side 0 by posting one move event per track, each waited for before the
 * target side's tracks are counted for the next.
 */
#include "Test/AutomatedTest/TestCommands/KvTestCommandShuffleTracks.h"

#include "Infrastructure/StateMachine/KvEventMoveTracks.h"
#include "Test/AutomatedTest/KvAutomatedTestHelper.h"
#include "Test/Utilities/KvTestVerify.h"

#include <cstdlib>

namespace KV::Test::AutomatedTest
{
using KV::Test::Util::KvTestVerify;

void KvTestCommandShuffleTracks::execute()
{
    constexpr int timeout = KvAutomatedTestHelper::DefaultTimeoutMs;
    // Every track is expected on side 0; the wait for it is bounded.
    int count = helper->getNumFiles(0);
    KvTestVerify::verify(helper->waitWhile(timeout, 500, [this, &count] {
        count = helper->getNumFiles(0);
        return count < helper->getNumFilesOfAllSides();
    }));
    // With rand() giving 7 and 3 sides, the targets run 2, 0, 1, 2; the widening below keeps the +
    // 1 from overflowing at INT_MAX.
    int target_side = std::rand();
    for (int move = 0; move < count; ++move)
    {
        // The target sides cycle through all sides from a random one.
        target_side = static_cast<int>((static_cast<long long>(target_side) + 1) % helper->getNumSides());
        const int tracks_on_target = helper->getNumFiles(target_side);
        // An empty side takes the track at index 0, since a remainder by zero is undefined.
        const int target_track = tracks_on_target > 0 ? std::rand() % tracks_on_target : 0;
        // A move takes at most one track off side 0, so its index 0 is still filled on the last
        // pass.
        helper->postEventAndWait<KV::StateMachine::KvEventMoveTracks>(
            KV::StateMachine::KvSideTrackIndexArray{KV::StateMachine::KvSideTrackIndex{0, 0}},
            KV::StateMachine::KvSideTrackIndex{target_side, target_track});
        KvTestVerify::verify(helper->waitForState(StateMachineClient::StateId::DiscLayout, timeout, 10));
    }
}
} // namespace KV::Test::AutomatedTest
