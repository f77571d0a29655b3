#include "Components/Lifecycle/KvDeveloperBuild.h"

// Only this source is compiled with the option, so the shared precompiled
// headers stay the same in both kinds of build.
#ifndef KV_DEVELOPER_BUILD
#define KV_DEVELOPER_BUILD 0
#endif

namespace KV::Lifecycle
{
bool isDeveloperBuild() noexcept
{
    return KV_DEVELOPER_BUILD != 0;
}
} // namespace KV::Lifecycle
