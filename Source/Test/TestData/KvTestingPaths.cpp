/*
 * Builds the paths of the self-test data and lists the files found there. Folder names go from
 * getFilesPerFolder through getProjectFolderPaths, which puts the shared root in front, to
 * joinPathList, which does the string work. The root is one static string, and its getter and
 * setter take the same mutex.
 */
#include "Test/TestData/KvTestingPaths.h"

#include "Infrastructure/ConfigManagement/KvIConfigManager.h"
#include "InterfaceManagement/InterfaceManager.h"

namespace KV::Test::Util
{
std::string KvTestingPaths::joinPathList(std::initializer_list<std::string_view> parts)
{
    std::string path;
    for (auto part : parts)
    {
        if (part.empty())
            continue;
        // Each kept part gets a separator appended and the last separator is removed at the end,
        // so "/data/", "" and "a" give "/data/a".
        if (part.ends_with(m_separator_win) || part.ends_with(m_separator_all))
            part.remove_suffix(1);
        path.append(part).append(m_separator_all);
    }
    if (!path.empty())
        path.pop_back();
    return path;
}

std::string KvTestingPaths::getNextCloudRoot()
{
    std::lock_guard lock(m_mutex);
    // An empty answer is not remembered: while the root is empty, each call asks the configuration
    // again, and setting an empty root brings that back.
    if (NextCloudRoot.empty())
    {
        InterfaceManager manager;
        if (manager.hasInterface<KV::Config::KvIConfigManager>())
            NextCloudRoot =
                manager.getInterface<KV::Config::KvIConfigManager>()->retrieveConfigValueString("KV_Cloud", "");
    }
    return NextCloudRoot;
}

void KvTestingPaths::setNextCloudRoot(const std::string& root)
{
    std::lock_guard lock(m_mutex);
    NextCloudRoot = root;
}

std::vector<std::string> KvTestingPaths::getProjectFolderPaths(const std::vector<std::string>& folders)
{
    const std::string root = joinPaths(getNextCloudRoot(), KV_ProjectFilesPath);
    std::vector<std::string> paths;
    for (const auto& folder : folders)
        paths.push_back(joinPaths(root, folder));
    return paths;
}

std::map<std::string, juce::Array<juce::File>> KvTestingPaths::getFilesPerFolder(const std::vector<std::string>& folders)
{
    std::map<std::string, juce::Array<juce::File>> files;
    for (const auto& path : getProjectFolderPaths(folders))
        files[path] = juce::File(juce::String(path)).findChildFiles(juce::File::findFiles, false, "*",
                                                                    juce::File::FollowSymlinks::no);
    return files;
}
} // namespace KV::Test::Util
