#pragma once

#include "Utilities/KvEnumNames.h"

#include <cstdint>

namespace KV::ProjectHandling
{
// The versions of the project file format and the one this build writes.
class KvProjectFileVersionHandler
{
public:
#define KV_PROJECT_FILE_VERSION_LIST(X) X(V101, 101) X(V110, 110) X(V200, 200)
    KV_MEMBER_ENUM_CLASS(Version, std::int32_t, KV_PROJECT_FILE_VERSION_LIST)
#undef KV_PROJECT_FILE_VERSION_LIST

    static constexpr Version getCurrentVersion() noexcept { return Version::V200; }
};
} // namespace KV::ProjectHandling
