// Writes the self-test data into a folder: kv_testdata_generator ci|full FOLDER
#include "Test/TestData/KvTestDataGenerator.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 3 || (std::strcmp(argv[1], "ci") != 0 && std::strcmp(argv[1], "full") != 0))
    {
        std::fprintf(stderr, "usage: kv_testdata_generator ci|full FOLDER\n");
        return 2;
    }
    const auto profile = std::strcmp(argv[1], "ci") == 0 ? KV::Test::Util::KvTestDataCatalogue::Profile::Ci
                                                          : KV::Test::Util::KvTestDataCatalogue::Profile::Full;
    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile(juce::String(argv[2]));
    if (!folder.createDirectory().wasOk())
    {
        std::fprintf(stderr, "cannot create %s\n", argv[2]);
        return 1;
    }
    const std::string error = KV::Test::Util::KvTestDataGenerator::generate(folder, profile);
    if (!error.empty())
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
