// The developer configuration file ("key=value" lines) as the configuration
// manager reads it when the command line names it ("--set-config"), then the
// value the application asks for.
#include <cstdint>
#include <string>

#include "Infrastructure/ConfigManagement/KvIConfigManager.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "KvFuzzEnvironment.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto& environment = KV::Fuzz::KvFuzzEnvironment::get();
    const juce::File file = environment.writeInput("config.cfg", data, size);
    auto* configuration = InterfaceManager().getInterface<KV::Config::KvIConfigManager>();
    configuration->setConfigFilename(file.getFullPathName());
    // The test-data folder is the one value read from this file.
    configuration->retrieveConfigValueString("KV_Cloud", "");
    KV::Fuzz::KvFuzzEnvironment::dropRaisedErrors();
    return 0;
}
