/*
 * Carries the tracks to remove as a copied list of side and track pairs, which also serves as the
 * event's log text.
 */
#pragma once

#include "Infrastructure/StateMachine/KvEvent.h"
#include "Infrastructure/StateMachine/KvSideTrackIndex.h"

namespace KV::StateMachine
{
// Removes the given tracks.
class KvEventRemoveTracks : public KvEvent<StateMachineClient::EventId::RemoveTracks>
{
public:
    using SharedPtr = std::shared_ptr<KvEventRemoveTracks>;

    explicit KvEventRemoveTracks(const KvSideTrackIndexArray& tracks) : m_tracks(tracks) {}

    // Refers into the event, so keep the event alive while using the list.
    const KvSideTrackIndexArray& getTracks() const { return m_tracks; }
    std::string getValuesAsString() const override { return describeSideTrackIndexes(m_tracks); }

private:
    KvSideTrackIndexArray m_tracks;
};
} // namespace KV::StateMachine
