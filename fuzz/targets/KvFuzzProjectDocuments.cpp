// The three JSON documents of a project bundle, read as loading a project
// reads them from its working folder. The first byte picks the document
// (metadata, project settings, side data), the rest is its text. A refused
// document must leave the record (and the project sample rate) as it was.
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Components/ProjectData/KvProjectData.h"
#include "Components/ProjectData/ProjectSettings/KvProjectSettings.h"
#include "Components/ProjectData/Serialization/KvProjectDataSerializer.h"
#include "Infrastructure/SampleRate/KvSampleRateHandler.h"
#include "KvFuzzEnvironment.h"
#include "KvFuzzRecordText.h"
#include "KvFuzzSeeds.h"
#include "Utilities/KvFile.h"

namespace
{
using KV::Data::KvProjectDataSerializer;
using KV::Fuzz::KvFuzzEnvironment;

// Loads into the record; a load that throws must leave it unchanged.
// Answers whether the load was refused.
template <class Record>
bool loadOrKeep(Record& record, const std::function<void(Record&)>& load, std::string (*text)(Record&))
{
    const std::string before = text(record);
    try
    {
        load(record);
        return false;
    }
    catch (...)
    {
        if (text(record) != before)
            std::abort();
        return true;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using KV::Util::KvFile;
    if (size == 0)
        return 0;
    auto& environment = KvFuzzEnvironment::get();
    const double rate_before = KV::Audio::KvSampleRateHandler::getSampleRate();
    using KV::Fuzz::ProjectDocument;
    const auto document = static_cast<ProjectDocument>(data[0] % KV::Fuzz::ProjectDocumentCount);
    const char* const names[] = {KvFile::ProjectMetadataFilename, KvFile::ProjectSettingsFilename,
                                 KvFile::ProjectDataFilename};
    const auto path = environment.writeInput(names[static_cast<int>(document)], data + 1, size - 1)
                          .getFullPathName()
                          .toStdString();
    KvProjectDataSerializer serializer(path, 200);

    if (document == ProjectDocument::Metadata)
    {
        KV::Data::KvProjectMetadata metadata;
        const bool refused = loadOrKeep<KV::Data::KvProjectMetadata>(
            metadata, [&](auto& record) { serializer.loadMetadata(record); }, &KV::Fuzz::metadataText);
        const double rate_after = KV::Audio::KvSampleRateHandler::getSampleRate();
        if (refused && rate_after != rate_before)
            std::abort();
        // The next input starts from the same rate.
        if (rate_after != rate_before)
            KV::Audio::KvSampleRateHandler::setSampleRate(rate_before);
    }
    else if (document == ProjectDocument::Settings)
    {
        KV::Data::KvProjectSettings settings;
        loadOrKeep<KV::Data::KvProjectSettings>(
            settings, [&](auto& record) { serializer.loadProjectSettings(record); }, &KV::Fuzz::projectSettingsText);
    }
    else
    {
        std::vector<KV::Data::KvSide> sides(1);
        loadOrKeep<std::vector<KV::Data::KvSide>>(
            sides, [&](auto& record) { serializer.loadSides(record); }, &KV::Fuzz::sidesText);
    }
    KvFuzzEnvironment::dropRaisedErrors();
    return 0;
}
