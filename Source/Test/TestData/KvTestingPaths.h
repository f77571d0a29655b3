#pragma once

#include "Infrastructure/ConfigManagement/KvIConfigManager.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Utilities/KvEnumNames.h"

#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <string>
#include <string_view>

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
    // part dropped.
    static std::string joinPath(std::initializer_list<std::string_view> parts)
    {
        std::string path;
        for (auto part : parts)
        {
            if (part.empty())
                continue;
            if (part.ends_with(m_separator_all) || part.ends_with(m_separator_win))
                part.remove_suffix(1);
            path.append(part).append("/");
        }
        if (!path.empty())
            path.pop_back();
        return path;
    }

    // The test-data folder, read once from the developer configuration.
    static std::string getCloudRoot()
    {
        std::lock_guard lock(m_mutex);
        if (NextCloudRoot.empty())
        {
            InterfaceManager manager;
            if (manager.hasInterface<KV::Config::KvIConfigManager>())
                NextCloudRoot =
                    manager.getInterface<KV::Config::KvIConfigManager>()->retrieveConfigValueString("KV_Cloud", "");
        }
        return NextCloudRoot;
    }

    static inline std::string NextCloudRoot;

private:
    static inline std::mutex m_mutex;
};
} // namespace KV::Test::Util
