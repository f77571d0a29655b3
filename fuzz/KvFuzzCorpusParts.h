#pragma once

#include <JuceHeader.h>

#include <string>

namespace KV::Fuzz
{
// The seed writers of kv_fuzz_corpus, one source per group of readers.

// Writes bytes as corpus/<target>/<name>, creating the folder.
void writeSeed(const juce::File& folder, const juce::String& name, const std::string& bytes);

// Seeds of the binary file readers (audio, groove, lossless, analysis cache).
void writeBinaryFileSeeds(const juce::File& corpus);
} // namespace KV::Fuzz
