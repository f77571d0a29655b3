#pragma once

#include <JuceHeader.h>

namespace KV::Fuzz
{
// Writes a short stereo master file (24-bit WAV at 44.1 kHz, a quiet tone of
// `length` samples) with the application's audio file writer, so that project
// inputs naming it reach the audio reader with real audio.
void writeMasterFile(const juce::File& file, int length);
} // namespace KV::Fuzz
