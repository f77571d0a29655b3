#pragma once

#include <gtest/gtest.h>

#include <string>

namespace KV::Test
{
// The version the build sets once for everything (the CMake project's).
std::string projectVersion();

// Whether `id` names the commit the source tree stands at, as git tells it
// now: an abbreviation of at least nine digits of HEAD, or "unknown" when the
// tree is not the top of a repository of its own.
::testing::AssertionResult isTheSourceTreesCommit(const std::string& id);
} // namespace KV::Test
