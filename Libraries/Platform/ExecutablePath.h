#pragma once

#include <string>

namespace Orlisk::Lib::Platform
{
// Full path of the running executable (from /proc/self/exe); empty on failure.
std::string getExecutablePath();
} // namespace Orlisk::Lib::Platform
