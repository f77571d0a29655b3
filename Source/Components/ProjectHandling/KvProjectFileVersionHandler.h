#pragma once

#include "Utilities/KvEnumNames.h"

#include <JuceHeader.h>

#include <cstdint>
#include <map>
#include <string>

namespace KV::ProjectHandling
{
// The versions of the project file format, the version a project JSON file
// carries, and the start-up check that the version table agrees with the
// version this build writes. Static operations over a constant table only.
class KvProjectFileVersionHandler
{
public:
    // A Version may also hold a number outside the table: a
    // "cereal_class_version" is handed on unchanged and callers decide.
#define KV_PROJECT_FILE_VERSION_LIST(X) X(Undefined, 0) X(V1_0_1, 101) X(V1_1_0, 110) X(V200, 200)
    KV_MEMBER_ENUM_CLASS(Version, std::int32_t, KV_PROJECT_FILE_VERSION_LIST)
#undef KV_PROJECT_FILE_VERSION_LIST

    struct VersionEntry
    {
        Version version;
        int number;
        std::string text;
    };

    // The number of rows the version table must hold.
    static constexpr std::size_t version_num = 3;

    KvProjectFileVersionHandler() = delete;

    // The version of a project JSON file: Undefined when it is no regular
    // file; "ProjectVersion" wins over the "cereal_class_version" of the first
    // member. Raises Project::ParsingFailed (not JSON) and
    // Project::FileVersionNotSupported (no known version) as KvError.
    static Version getProjectFileVersion(const juce::File& file);

    // The JSON of a project file of any format; void when it is none. A
    // number whose whole part exceeds 64 bits makes it none as well: JUCE's
    // parser would gather those digits in a 64-bit integer that overflows;
    // so do a file too large to be a document, nesting too deep for the
    // parser's recursion, and a number beyond the range of a double.
    static juce::var parseProjectJson(const juce::File& file);

    static bool isVersion(int number);
    // Asserts that the table holds the version this build writes and all rows.
    static void checkVersionConsistency();

    static constexpr Version getCurrentVersion() noexcept { return Version::V200; }
    // Both throw std::out_of_range for a version outside the table.
    static int getVersionNumber(Version version);
    static std::string getVersionString(Version version);

    static constexpr bool isLegacyVersion(Version version) noexcept
    {
        return static_cast<std::int32_t>(version) < static_cast<std::int32_t>(Version::V200);
    }
    static constexpr bool isCurrentFormatVersion(Version version) noexcept { return !isLegacyVersion(version); }

private:
    static const std::map<Version, VersionEntry>& versionData();
    static const VersionEntry& entryOf(Version version);
};
} // namespace KV::ProjectHandling
