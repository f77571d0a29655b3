#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace KV::Main
{
// The framework's threads (its timer, its pools, the GL renderers) are
// detached: at its shutdown each one's function returns and the thread then
// still runs its end (thread-local objects) for a moment. A process that
// exits in that moment has the leak checker stop and read a thread that is
// half gone, and the checker dies. Waits, for at most `bound`, until the
// system lists none of them; returns the names of those still listed.
// The application and the test programs call it after the framework's
// shutdown.
std::vector<std::string> waitForFrameworkThreadsToEnd(std::chrono::milliseconds bound = std::chrono::seconds(10));

// Whether a thread of this name is started by the framework or by this
// program through it (the system keeps the first 15 characters).
bool isFrameworkThreadName(const std::string& name);
} // namespace KV::Main
