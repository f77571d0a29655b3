#include "Support/KvTestSupport.h"

#include "Support/KvDispatchWatchdog.h"

#include <JuceHeader.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <future>
#include <thread>

namespace KV::Test
{
bool pumpMessageLoopUntil(const std::function<bool()>& predicate, std::chrono::milliseconds timeout)
{
    const KvDispatchWatchdog bound(timeout);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    auto* message_manager = juce::MessageManager::getInstance();
    while (!predicate())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return predicate();
        message_manager->runDispatchLoopUntil(5);
    }
    return true;
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void exitUnless(bool ended, const char* what)
{
    if (ended)
        return;
    std::fprintf(stderr, "%s did not end within its bound; the test program stops here.\n", what);
    std::fflush(stderr);
    std::_Exit(1);
}

void runOnWorker(const std::function<void()>& work, std::chrono::milliseconds bound)
{
    auto result = std::async(std::launch::async, work);
    exitUnless(result.wait_for(bound) == std::future_status::ready, "Work on a worker thread");
    result.get();
}

void pumpMessageLoopFor(std::chrono::milliseconds duration)
{
    const KvDispatchWatchdog bound(duration);
    const auto deadline = std::chrono::steady_clock::now() + duration;
    auto* message_manager = juce::MessageManager::getInstance();
    while (std::chrono::steady_clock::now() < deadline)
        message_manager->runDispatchLoopUntil(5);
}

bool deliverPosted(int rounds, std::chrono::milliseconds timeout)
{
    for (int round = 0; round < rounds; ++round)
    {
        auto done = std::make_shared<std::atomic<bool>>(false);
        juce::MessageManager::callAsync([done] { *done = true; });
        if (!pumpMessageLoopUntil([done] { return done->load(); }, timeout))
            return false;
    }
    return true;
}

std::string testProgramPath()
{
    return juce::File("/proc/self/exe").getLinkedTarget().getFullPathName().toStdString();
}
} // namespace KV::Test
