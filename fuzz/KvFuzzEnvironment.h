#pragma once

#include <JuceHeader.h>

#include <cstddef>
#include <cstdint>

namespace KV::Fuzz
{
// The services a file reader relies on in the application (error handler,
// change dispatcher, configuration items, texts), started once per process on
// the first input and withdrawn at exit (a fuzzing process ends by exit).
// Inputs are written into a private working folder, which is also the current
// working directory and is removed at exit; the user's data and temporary
// project folders (XDG_DATA_HOME, XDG_CACHE_HOME) are set inside it.
class KvFuzzEnvironment
{
public:
    static KvFuzzEnvironment& get();

    const juce::File& folder() const noexcept { return m_folder; }

    // The input as the file `name` of the working folder (replaced).
    juce::File writeInput(const juce::String& name, const std::uint8_t* data, std::size_t size) const;

    // Forgets the error records the reader raised, as the user's dismissal
    // does, so nothing piles up from one input to the next.
    static void dropRaisedErrors();

    KvFuzzEnvironment(const KvFuzzEnvironment&) = delete;
    KvFuzzEnvironment& operator=(const KvFuzzEnvironment&) = delete;

private:
    KvFuzzEnvironment();

    juce::File m_folder;
};
} // namespace KV::Fuzz
