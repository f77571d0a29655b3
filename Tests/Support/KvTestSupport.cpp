#include "Support/KvTestSupport.h"

#include <JuceHeader.h>

namespace KV::Test
{
bool pumpMessageLoopUntil(const std::function<bool()>& predicate, std::chrono::milliseconds timeout)
{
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

void pumpMessageLoopFor(std::chrono::milliseconds duration)
{
    const auto deadline = std::chrono::steady_clock::now() + duration;
    auto* message_manager = juce::MessageManager::getInstance();
    while (std::chrono::steady_clock::now() < deadline)
        message_manager->runDispatchLoopUntil(5);
}
} // namespace KV::Test
