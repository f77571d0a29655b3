#include "Main/KvFrameworkThreadsEnd.h"

#include <filesystem>
#include <fstream>
#include <thread>

#include <unistd.h>

namespace KV::Main
{
namespace
{
std::vector<std::string> listedFrameworkThreads()
{
    std::vector<std::string> names;
    const std::string self = std::to_string(::gettid());
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error))
    {
        if (task.path().filename() == self)
            continue;
        std::ifstream comm(task.path() / "comm");
        std::string name;
        // A thread gone since the listing has no name to read.
        if (std::getline(comm, name) && isFrameworkThreadName(name))
            names.push_back(name);
    }
    return names;
}
} // namespace

bool isFrameworkThreadName(const std::string& name)
{
    // The graphics driver's and the C library's own threads (llvmpipe-N, the
    // shader cache) are ended by their libraries at exit, after this.
    return name.rfind("JUCE", 0) == 0 || name.rfind("Kv", 0) == 0 || name == "Pool" || name == "OpenGL Renderer"
           || name == "Webview" || name.rfind("WebBrowserCompo", 0) == 0;
}

std::vector<std::string> waitForFrameworkThreadsToEnd(std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    auto listed = listedFrameworkThreads();
    while (!listed.empty() && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        listed = listedFrameworkThreads();
    }
    return listed;
}
} // namespace KV::Main
