// A groove file ("!GRV") read back into a groove buffer. A refused file must
// leave the caller's buffer as it was.
#include <cstdint>
#include <cstdlib>

#include "Components/FileHandlers/KvGrooveFileReader.h"
#include "KvFuzzEnvironment.h"
#include "SignalProcessing/Common/KvLegacyGrooveBuffer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using KV::Fuzz::KvFuzzEnvironment;
    auto& environment = KvFuzzEnvironment::get();
    const juce::File file = environment.writeInput("side_a.grv", data, size);

    // A buffer the caller already holds: three frames of known radii.
    KV::Data::KvLegacyGrooveBuffer buffer(3);
    for (int i = 0; i < 3; ++i)
    {
        buffer.setSample(0, i, 100.0 + i);
        buffer.setSample(1, i, 200.0 + i);
    }
    const KV::Data::KvLegacyGrooveBuffer before(buffer);
    try
    {
        KvGrooveFileReader(file).read(buffer);
        if (buffer.getNumChannels() != KV::Data::KvLegacyGrooveBuffer::kNumChannels)
            std::abort();
    }
    catch (...)
    {
        if (buffer.getNumSamples() != before.getNumSamples() || buffer.getNumChannels() != before.getNumChannels())
            std::abort();
        for (int channel = 0; channel < before.getNumChannels(); ++channel)
            for (int i = 0; i < before.getNumSamples(); ++i)
                if (buffer.getSample(channel, i) != before.getSample(channel, i))
                    std::abort();
    }
    KvFuzzEnvironment::dropRaisedErrors();
    return 0;
}
