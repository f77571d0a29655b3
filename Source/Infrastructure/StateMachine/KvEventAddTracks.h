#pragma once

#include "Infrastructure/StateMachine/KvEvent.h"

#include <JuceHeader.h>

namespace KV::StateMachine
{
// Adds audio files as tracks. Side and track -1 mean that the sender names
// no place for them.
class KvEventAddTracks : public KvEvent<StateMachineClient::EventId::AddTracks>
{
public:
    using SharedPtr = std::shared_ptr<KvEventAddTracks>;

    explicit KvEventAddTracks(const juce::Array<juce::File>& files);
    KvEventAddTracks(const juce::Array<juce::File>& files, int side_index, int track_index);

    const juce::Array<juce::File>& getFiles() const { return m_files; }
    int getSideIndex() const { return m_side_index; }
    int getTrackIndex() const { return m_track_index; }
    std::string getValuesAsString() const override;

private:
    juce::Array<juce::File> m_files;
    int m_side_index = -1;
    int m_track_index = -1;
};
} // namespace KV::StateMachine
