/*
 * Stores the files to add, with an optional place, and lists their full paths as log text.
 */
#include "Infrastructure/StateMachine/KvEventAddTracks.h"

namespace KV::StateMachine
{
KvEventAddTracks::KvEventAddTracks(const juce::Array<juce::File>& files) : m_files(files) {}

KvEventAddTracks::KvEventAddTracks(const juce::Array<juce::File>& files, int side_index, int track_index)
    : m_files(files), m_side_index(side_index), m_track_index(track_index)
{
}

std::string KvEventAddTracks::getValuesAsString() const
{
    std::string text;
    // The separator follows the last path too: /a.wav and /b.wav give "/a.wav, /b.wav, ".
    for (const auto& file : m_files)
        text += file.getFullPathName().toStdString() + ", ";
    return text;
}
} // namespace KV::StateMachine
