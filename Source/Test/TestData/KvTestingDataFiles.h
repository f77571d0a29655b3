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
            return KvTestingPaths::getNextCloudRoot();
        case KvTestDataLocation::Audio:
            return KvTestingPaths::joinPaths(KvTestingPaths::getNextCloudRoot(), KvTestingPaths::NextCloudAudioPath);
        case KvTestDataLocation::ProjectFiles:
            return KvTestingPaths::joinPaths(KvTestingPaths::getNextCloudRoot(), KvTestingPaths::KV_ProjectFilesPath);
        }
        KvTestVerify::verify(false);
        return {};
    }

    // The full path of every file, in order.
    std::vector<std::string> getFilePaths() const
    {
        const std::string root = getRoot();
        std::vector<std::string> paths;
        for (const auto& file : m_files)
            paths.push_back(KvTestingPaths::joinPaths(root, m_folder, file));
        return paths;
    }

    juce::Array<juce::File> getFiles() const
    {
        juce::Array<juce::File> files;
        for (const auto& path : getFilePaths())
            files.add(juce::File(juce::String(path)));
        return files;
    }

    // The first file (a set is never empty).
    juce::File getFile() const { return juce::File(juce::String(getFilePaths().front())); }

    std::string m_name;
    KvTestDataLocation m_location;
    std::string m_folder;
    std::vector<std::string> m_files;
};
} // namespace KV::Test::Util
