#pragma once

namespace KV::Util
{
// The application's own version, as shown in the log banner and sent with the
// update check.
struct KvApplicationVersionInfo
{
    static constexpr const char* VersionText = "2.1.0";
    static constexpr const char* DevelopmentStage = "Release";
    static constexpr const char* VersionHash = "0cbdbf188";
    static constexpr int VersionCounter = 2351;
    // The project file format version this build writes.
    static constexpr int projectFileVersion = 200;
};
} // namespace KV::Util
