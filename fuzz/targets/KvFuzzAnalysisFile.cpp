// An analysis cache file ("!BLK") read back into an analysis buffer. A refused
// file must leave the caller's buffer as it was.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Components/FileHandlers/KvAnalysisFileReader.h"
#include "KvFuzzEnvironment.h"

namespace
{
bool sameRecords(const KV::Data::KvAnalysisBuffer& a, const KV::Data::KvAnalysisBuffer& b)
{
    return a.size() == b.size() &&
           std::memcmp(a.begin(), b.begin(), static_cast<std::size_t>(a.size()) * sizeof(KV::Data::KvAnalysisBlock)) == 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using KV::Fuzz::KvFuzzEnvironment;
    auto& environment = KvFuzzEnvironment::get();
    const juce::File file = environment.writeInput("side_a.blk", data, size);

    // Records the caller already holds.
    KV::Data::KvAnalysisBuffer buffer;
    for (int g = 0; g < 2; ++g)
    {
        KV::Data::KvAnalysisBlock block;
        block.block_start = 48 * g;
        block.average_radius = 140.0f;
        buffer.add(block);
    }
    const KV::Data::KvAnalysisBuffer before(buffer);
    try
    {
        KvAnalysisFileReader(file).read(buffer);
    }
    catch (...)
    {
        if (!sameRecords(buffer, before))
            std::abort();
    }
    KvFuzzEnvironment::dropRaisedErrors();
    return 0;
}
