// A lossless stream ("!LAF") as the groove file reader reads its payload:
// from a file stream at its position, into a buffer of doubles. A refused
// stream gives no reader; a stream that ends early or decodes badly gives
// the frames decoded so far and silence after them, never more frames than
// its header announces.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "Components/FileHandlers/KvLosslessAudioFormat.h"
#include "KvFuzzEnvironment.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using KV::Fuzz::KvFuzzEnvironment;
    auto& environment = KvFuzzEnvironment::get();
    const juce::File file = environment.writeInput("stream.laf", data, size);

    juce::FileInputStream stream(file);
    if (!stream.openedOk())
        return 0; // an empty input is no file at all
    KvLosslessAudioFormat format;
    std::unique_ptr<KvLosslessAudioFormat::Reader> reader(format.createReaderFor(&stream));
    if (reader == nullptr)
        return 0;
    const std::int64_t announced = reader->getSampleCount();
    if (announced < 0 || announced > KvLosslessAudioFormat::getMaximumFrameCount(stream.getTotalLength()))
        std::abort();

    juce::AudioBuffer<double> buffer(1, 5);
    const int stored = reader->read(buffer);
    if (stored < 0 || stored > announced || buffer.getNumChannels() != 2 || buffer.getNumSamples() != announced)
        std::abort();
    for (int channel = 0; channel < 2; ++channel)
        for (int i = stored; i < buffer.getNumSamples(); ++i)
            if (buffer.getSample(channel, i) != 0.0)
                std::abort();
    return 0;
}
