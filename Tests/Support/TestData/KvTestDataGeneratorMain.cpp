// Writes the self-test data into a folder: kv_testdata_generator ci|full FOLDER
#include "Source/Components/ProjectHandling/KvProjectHandlingTestEnvironment.h"
#include "Test/TestData/KvTestDataGenerator.h"

#include <cstdio>
#include <cstring>

// Exits with 2 for wrong arguments, 1 when the folder, the services or the generator fail, and 0
// once the data are written.
int main(int argc, char** argv)
{
    if (argc != 3 || (std::strcmp(argv[1], "ci") != 0 && std::strcmp(argv[1], "full") != 0))
    {
        std::fprintf(stderr, "usage: kv_testdata_generator ci|full FOLDER\n");
        return 2;
    }
    // The check above lets only the two known words through, so whatever is not "ci" is "full"
    // here.
    const auto profile = std::strcmp(argv[1], "ci") == 0 ? KV::Test::Util::KvTestDataCatalogue::Profile::Ci
                                                          : KV::Test::Util::KvTestDataCatalogue::Profile::Full;
    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile(juce::String(argv[2]));
    if (!folder.createDirectory().wasOk())
    {
        std::fprintf(stderr, "cannot create %s\n", argv[2]);
        return 1;
    }
    // Declared outside the block below, so JUCE is still running while the services are taken
    // down.
    juce::ScopedJuceInitialiser_GUI juce_initialiser;
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    // An empty text means success. It outlives the services, so it is reported only after they
    // have ended.
    std::string error;
    {
        // The project writer works inside the application's services, started
        // headless in a home folder of their own.
        KV::Test::KvProjectHandlingTestEnvironment services;
        if (!services.isReady() || !services.startFirstProject() || !services.waitUntilIdle())
            error = "the project services did not start";
        else
            error = KV::Test::Util::KvTestDataGenerator::generate(folder, profile);
    }
    if (!error.empty())
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
