// The document of the older project format ("config.json" of an unpacked
// bundle, versions 1.0.1 and 1.1.0) as loading a project reads it: from the
// working directory, beside the master files it names, through the file
// handler's document read (which hands it to the older-format reader) under
// the project-data write lock. A refused document leaves the live project,
// the application settings and the project sample rate as they were.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Infrastructure/SampleRate/KvSampleRateHandler.h"
#include "Infrastructure/ThreadPool/KvJobControlObject.h"
#include "KvFuzzEnvironment.h"
#include "KvFuzzMasterFile.h"
#include "KvFuzzProjectHandler.h"
#include "KvFuzzSeeds.h"
#include "Utilities/KvFile.h"

namespace
{
// The handler and its working directory with the master files, made once.
KV::Fuzz::KvFuzzProjectHandler& projectHandler()
{
    // Never destroyed: it must outlive every input, and the services go at exit.
    static auto* handler = []
    {
        KV::Fuzz::KvFuzzEnvironment::get();
        KV::Audio::KvSampleRateHandler::setSampleRate(44100.0);
        auto* made = new KV::Fuzz::KvFuzzProjectHandler();
        made->files().createWorkingDirectory();
        return made;
    }();
    return *handler;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto& handler = projectHandler();
    const juce::File folder = handler.files().getWorkingDirectory();
    // Kept in place whatever an input did.
    for (const auto& master : KV::Fuzz::LegacyMasterFiles)
        if (const juce::File file = folder.getChildFile(master.name); !file.existsAsFile())
            KV::Fuzz::writeMasterFile(file, master.length);
    folder.getChildFile(KV::Util::KvFile::LegacyConfigFilename).replaceWithData(data, size);

    const std::string records_before = handler.recordsTextBeforeLoad();
    const double rate_before = KV::Audio::KvSampleRateHandler::getSampleRate();
    KV::ThreadPool::KvJobControlObject job(nullptr, KV::ThreadPool::KvJobId(), KV::ThreadPool::KvJobGroupId::LoadProject);
    try
    {
        handler.readProjectFile(job);
    }
    catch (...)
    {
        if (handler.recordsText() != records_before || KV::Audio::KvSampleRateHandler::getSampleRate() != rate_before)
            std::abort();
    }
    // The next input starts from the same rate.
    if (KV::Audio::KvSampleRateHandler::getSampleRate() != rate_before)
        KV::Audio::KvSampleRateHandler::setSampleRate(rate_before);
    KV::Fuzz::KvFuzzEnvironment::dropRaisedErrors();
    return 0;
}
