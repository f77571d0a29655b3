/*
 * Finds the object that puts questions to the user at the moment of the call. Two slots behind one
 * mutex hold an object put in place and a provider function, and the lookup tries the object
 * first, then a running test's mock, then the provider. The provider is copied under the lock and
 * called after its release, so it may itself use these functions without deadlocking.
 */
#include "Components/ProjectHandling/KvIUserInteraction.h"

#include <mutex>

#include "InterfaceManagement/InterfaceManager.h"
#include "Test/AutomatedTest/KvITestManager.h"

namespace KV::UI
{
namespace
{
struct InteractionSlots
{
    std::mutex mutex;
    KvIUserInteraction::Ptr put_in_place;
    KvIUserInteraction::Provider application = nullptr;
};

InteractionSlots& slots()
{
    // Built on first use, so a call during another file's static initialisation still finds a
    // constructed mutex.
    static InteractionSlots instance;
    return instance;
}
} // namespace

KvIUserInteraction::Ptr KvIUserInteraction::getUserInteraction()
{
    KvIUserInteraction::Provider application = nullptr;
    {
        std::lock_guard lock(slots().mutex);
        if (slots().put_in_place != nullptr)
            return slots().put_in_place;
        application = slots().application;
    }
    InterfaceManager registry;
    if (registry.hasInterface<KV::Test::KvITestManager>())
    {
        auto* test_manager = registry.getInterface<KV::Test::KvITestManager>();
        if (test_manager->isTestRunning())
            return test_manager->getUserInteractionMockPtr();
    }
    return application != nullptr ? application() : nullptr;
}

KvIUserInteraction::Ptr KvIUserInteraction::setUserInteraction(Ptr user_interaction)
{
    std::lock_guard lock(slots().mutex);
    auto previous = std::move(slots().put_in_place);
    slots().put_in_place = std::move(user_interaction);
    // The caller receives the old object, so its destructor does not run under the lock.
    return previous;
}

KvIUserInteraction::Ptr KvIUserInteraction::getApplicationUserInteraction()
{
    KvIUserInteraction::Provider application = nullptr;
    {
        std::lock_guard lock(slots().mutex);
        application = slots().application;
    }
    return application != nullptr ? application() : nullptr;
}

void KvIUserInteraction::setApplicationUserInteraction(Provider provider)
{
    std::lock_guard lock(slots().mutex);
    slots().application = provider;
}
} // namespace KV::UI
