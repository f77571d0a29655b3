/*
 * Synthesises a two-channel sine and hands it to the writer as one block, then finishes the file.
 */
#include "KvFuzzMasterFile.h"

#include <cmath>

#include "Components/FileHandlers/KvAudioFileWriter.h"

namespace KV::Fuzz
{
void writeMasterFile(const juce::File& file, int length)
{
    juce::AudioBuffer<float> audio(2, length);
    // The second channel advances 0.1 radians a sample against 0.05, so the channels differ.
    for (int channel = 0; channel < 2; ++channel)
        for (int index = 0; index < length; ++index)
            audio.setSample(channel, index, 0.25f * static_cast<float>(std::sin(0.05 * (index + 1) * (channel + 1))));
    KvAudioFileWriter writer(file, 44100.0, 2, KvAudioFileWriter::AudioFormat::WAV24, {});
    writer.write(audio, 0, length);
    writer.finish();
}
} // namespace KV::Fuzz
