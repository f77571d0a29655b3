// The application settings file ("app_settings.json") as start-up reads it.
// A refused file must leave the settings as they were.
#include <cstdint>
#include <cstdlib>

#include "Components/ProjectData/ApplicationSettings/KvApplicationSettings.h"
#include "Components/ProjectData/Serialization/KvProjectDataSerializer.h"
#include "KvFuzzEnvironment.h"
#include "KvFuzzRecordText.h"
#include "Utilities/KvFile.h"

// Stores the input bytes as a file, loads it into freshly constructed settings and compares text
// snapshots of them around the load. Only a load that throws is checked: a changed text then
// aborts the process, which libFuzzer reports as a crash.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using KV::Data::KvApplicationSettings;
    using KV::Fuzz::KvFuzzEnvironment;
    auto& environment = KvFuzzEnvironment::get();
    const juce::File file = environment.writeInput(KV::Util::KvFile::ApplicationSettingsFilename, data, size);
    const std::string path = file.getFullPathName().toStdString();

    KvApplicationSettings settings;
    // Taken before the load, which works on this same object and leaves no untouched copy to
    // compare with.
    const std::string before = KV::Fuzz::applicationSettingsText(settings);
    try
    {
        KV::Data::KvProjectDataSerializer(path, 200).loadApplicationSettings(settings);
    }
    catch (...)
    {
        if (KV::Fuzz::applicationSettingsText(settings) != before)
            std::abort();
    }
    // Reached after a completed load and a refused one alike, since the handler above swallows the
    // exception.
    KvFuzzEnvironment::dropRaisedErrors();
    return 0;
}
