#include "Components/ProjectHandling/KvIUserInteraction.h"

#include <mutex>

namespace KV::UI
{
namespace
{
std::mutex& interactionMutex()
{
    static std::mutex mutex;
    return mutex;
}

KvIUserInteraction::Ptr& currentInteraction()
{
    static KvIUserInteraction::Ptr interaction;
    return interaction;
}
} // namespace

KvIUserInteraction::Ptr KvIUserInteraction::getUserInteraction()
{
    std::lock_guard lock(interactionMutex());
    return currentInteraction();
}

KvIUserInteraction::Ptr KvIUserInteraction::setUserInteraction(Ptr user_interaction)
{
    std::lock_guard lock(interactionMutex());
    auto previous = std::move(currentInteraction());
    currentInteraction() = std::move(user_interaction);
    return previous;
}
} // namespace KV::UI
