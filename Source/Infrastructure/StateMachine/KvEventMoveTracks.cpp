/*
 * Describes a move for the log: track 0/2 going to 1/0 gives "Side/Track:0/2 --> 1/0".
 */
#include "Infrastructure/StateMachine/KvEventMoveTracks.h"

namespace KV::StateMachine
{
std::string KvEventMoveTracks::getValuesAsString() const
{
    return describeSideTrackIndexes(m_tracks) + " --> " + std::to_string(m_target.side_index) + "/"
           + std::to_string(m_target.track_index);
}
} // namespace KV::StateMachine
