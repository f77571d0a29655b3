#pragma once

#include "Utilities/KvEnumNames.h"

#include <JuceHeader.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace KV::Test::Util
{
// The root under which the files of a self-test data set lie.
#define KV_TEST_DATA_LOCATION_LIST(X) X(CloudRoot, 0) X(Audio, 1) X(ProjectFiles, 2)
KV_ENUM_CLASS(KvTestDataLocation, std::int32_t, KV_TEST_DATA_LOCATION_LIST)
#undef KV_TEST_DATA_LOCATION_LIST

// The folders of the self-test data: a shared test-data folder (developer
// configuration value "KV_Cloud") with audio and project files below it.
class KvTestingPaths
{
public:
    static constexpr const char* NextCloudAudioPath = "Audio/!TestTracks";
    static constexpr const char* KV_ProjectFilesPath = "Kelvane/ProjectFiles";
    static constexpr const char* m_separator_all = "/";
    static constexpr const char* m_separator_win = "/";

    // Parts joined by "/": empty parts skipped, one trailing separator of each
    // part dropped; a leading separator stays.
    template <class... Parts>
    static std::string joinPaths(const Parts&... parts)
    {
        return joinPathList({std::string_view(parts)...});
    }
    static std::string joinPathList(std::initializer_list<std::string_view> parts);

    // The test-data folder, read from the developer configuration value
    // "KV_Cloud" until it is known (or set by whoever asks the user).
    static std::string getNextCloudRoot();
    static void setNextCloudRoot(const std::string& root);

    // The folders below the project-files folder, in the order given.
    static std::vector<std::string> getProjectFolderPaths(const std::vector<std::string>& folders);
    // For each of those folders (keyed by its path) the files lying directly in
    // it, hidden ones included.
    static std::map<std::string, juce::Array<juce::File>> getFilesPerFolder(const std::vector<std::string>& folders);

    static inline std::string NextCloudRoot;

private:
    static inline std::mutex m_mutex;
};
} // namespace KV::Test::Util
