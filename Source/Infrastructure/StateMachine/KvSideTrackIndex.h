#pragma once

#include <JuceHeader.h>

#include <string>

namespace KV::StateMachine
{
// A track named by its side index and its track index on that side.
struct KvSideTrackIndex
{
    int side_index = 0;
    int track_index = 0;

    bool operator==(const KvSideTrackIndex&) const = default;
};

using KvSideTrackIndexArray = juce::Array<KvSideTrackIndex>;

// "Side/Track:" + side + "/" + track for each entry, nothing between them.
inline std::string describeSideTrackIndexes(const KvSideTrackIndexArray& indexes)
{
    std::string text;
    for (const auto& index : indexes)
        text += "Side/Track:" + std::to_string(index.side_index) + "/" + std::to_string(index.track_index);
    return text;
}
} // namespace KV::StateMachine
