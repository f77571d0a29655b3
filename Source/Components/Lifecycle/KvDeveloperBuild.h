#pragma once

namespace KV::Lifecycle
{
// A developer build (the CMake option KV_DEVELOPER_BUILD, on in Debug builds
// such as CI's and off in release packages) adds the self-test's commands
// and the listener that provokes faults for the crash handling.
bool isDeveloperBuild() noexcept;
} // namespace KV::Lifecycle
