/*
 * Turns records into strings by letting the project data serializer save them to a file and
 * reading that file back. The public functions differ only in the save call they pass to the
 * shared helper. They all use the same file name in the working folder, so two calls must not
 * overlap, and each result is a copy that outlives the next call.
 */
#include "KvFuzzRecordText.h"

#include <functional>

#include "Components/ProjectData/ApplicationSettings/KvApplicationSettings.h"
#include "Components/ProjectData/KvProjectData.h"
#include "Components/ProjectData/ProjectSettings/KvProjectSettings.h"
#include "Components/ProjectData/Serialization/KvProjectDataSerializer.h"
#include "KvFuzzEnvironment.h"

namespace KV::Fuzz
{
namespace
{
std::string written(const std::function<void(KV::Data::KvProjectDataSerializer&)>& save)
{
    const juce::File file = KvFuzzEnvironment::get().folder().getChildFile("record.json");
    KV::Data::KvProjectDataSerializer serializer(file.getFullPathName().toStdString(), 200);
    save(serializer);
    // The serializer is still alive here, so the text holds what the save call had written by its
    // return.
    juce::MemoryBlock content;
    file.loadFileAsData(content);
    return content.toString().toStdString();
}
} // namespace

std::string applicationSettingsText(KV::Data::KvApplicationSettings& settings)
{
    return written([&](auto& serializer) { serializer.saveApplicationSettings(settings); });
}

std::string projectSettingsText(KV::Data::KvProjectSettings& settings)
{
    return written([&](auto& serializer) { serializer.saveProjectSettings(settings); });
}

std::string metadataText(KV::Data::KvProjectMetadata& metadata)
{
    return written([&](auto& serializer) { serializer.saveMetadata(metadata); });
}

std::string sidesText(std::vector<KV::Data::KvSide>& sides)
{
    return written([&](auto& serializer) { serializer.saveSides(sides); });
}
} // namespace KV::Fuzz
