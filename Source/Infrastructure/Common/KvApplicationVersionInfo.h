#pragma once

namespace KV::Util
{
// The application's own version, as shown in the log banner and the about box
// and sent with the update check.
struct KvApplicationVersionInfo
{
    // Written by the build (cmake/KvBuildId.cmake): the project's version, and
    // the commit the program is built from, "unknown" outside a repository.
    static const char* const VersionText;
    static const char* const VersionHash;
    static constexpr const char* DevelopmentStage = "Release";
    static constexpr int VersionCounter = 2351;
    // The project file format version this build writes.
    static constexpr int projectFileVersion = 200;
};
} // namespace KV::Util
