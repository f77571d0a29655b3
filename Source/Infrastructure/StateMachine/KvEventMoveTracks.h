/*
 * Carries a move request as plain values, from the sender to whoever handles the event on a later
 * transition.
 */
#pragma once

#include "Infrastructure/StateMachine/KvEvent.h"
#include "Infrastructure/StateMachine/KvSideTrackIndex.h"

namespace KV::StateMachine
{
// Moves the given tracks to the target place.
class KvEventMoveTracks : public KvEvent<StateMachineClient::EventId::MoveTracks>
{
public:
    using SharedPtr = std::shared_ptr<KvEventMoveTracks>;

    KvEventMoveTracks(const KvSideTrackIndexArray& tracks, KvSideTrackIndex target)
        : m_tracks(tracks), m_target(target)
    {
    }

    const KvSideTrackIndexArray& getTracks() const { return m_tracks; }
    KvSideTrackIndex getTarget() const { return m_target; }
    std::string getValuesAsString() const override;

private:
    // A copy, because the event is processed after posting, when the sender's array may have
    // changed or gone.
    KvSideTrackIndexArray m_tracks;
    KvSideTrackIndex m_target;
};
} // namespace KV::StateMachine
