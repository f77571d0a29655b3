#pragma once

#include "Test/TestData/KvTestingPaths.h"
#include "Test/Utilities/KvTestVerify.h"

#include <JuceHeader.h>

#include <string>
#include <vector>

namespace KV::Test::Util
{
// One named set of self-test files: a root, a folder below it and the files.
class KvTestingDataFiles
{
public:
    KvTestingDataFiles(std::string name, KvTestDataLocation location, const std::string& folder,
                       const std::vector<std::string>& files)
        : m_name(std::move(name)), m_location(location), m_folder(folder), m_files(files)
    {
        KvTestVerify::verify(!m_files.empty());
    }

    // The root of the set's location; empty (after a failed verification) for an unknown one.
    std::string getRoot() const
    {
        switch (m_location)
        {
        case KvTestDataLocation::CloudRoot:
            return KvTestingPaths::getCloudRoot();
        case KvTestDataLocation::Audio:
            return KvTestingPaths::joinPath({KvTestingPaths::getCloudRoot(), KvTestingPaths::NextCloudAudioPath});
        case KvTestDataLocation::ProjectFiles:
            return KvTestingPaths::joinPath({KvTestingPaths::getCloudRoot(), KvTestingPaths::KV_ProjectFilesPath});
        }
        KvTestVerify::verify(false);
        return {};
    }

    std::vector<std::string> getFullPaths() const
    {
        const std::string root = getRoot();
        std::vector<std::string> paths;
        for (const auto& file : m_files)
            paths.push_back(KvTestingPaths::joinPath({root, m_folder, file}));
        return paths;
    }

    juce::File getFirstFile() const { return juce::File(juce::String(getFullPaths().front())); }

    std::string m_name;
    KvTestDataLocation m_location;
    std::string m_folder;
    std::vector<std::string> m_files;
};
} // namespace KV::Test::Util
