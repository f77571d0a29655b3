// A user preset file as the preset file handler loads it from the user
// presets folder: named by the preset id, read through the preset loader.
// A refused file must leave the item as it was (none).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Components/Presets/detail/KvPresetSerializer.h"
#include "KvFuzzEnvironment.h"
#include "KvFuzzSeeds.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using KV::Fuzz::KvFuzzEnvironment;
    using KV::Preset::FileStatus;
    using KV::Preset::KvPresetSerializer;
    auto& environment = KvFuzzEnvironment::get();
    const juce::String name = juce::String(KV::Fuzz::PresetId) + KvPresetSerializer::getPresetFileExtension();
    const juce::File file = environment.writeInput(name, data, size);

    KV::Preset::KvPresetItem::Ptr item;
    std::string failure_text;
    const FileStatus status = KvPresetSerializer().loadUserPreset(file, item, failure_text);
    if (status == FileStatus::Ok)
    {
        // A loaded preset can be written again as a document.
        if (!item || KvPresetSerializer::toDocument(*item).empty())
            std::abort();
    }
    else if (item)
        std::abort();
    KvFuzzEnvironment::dropRaisedErrors();
    return 0;
}
