#include "Components/Lifecycle/KvComponentsSetup.h"

#include "Components/Lifecycle/KvLifecycleParts.h"
#include "Components/Lifecycle/KvProductionComponents.h"
#include "Infrastructure/Common/KvApplicationState.h"
#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/Messaging/KvMessagePayloadRunLevel.h"
#include "Infrastructure/RunlevelHandler/KvRunlevelHandler.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Test/AutomatedTest/KvSelfTestAccess.h"
#include "UserInterface/Common/KvUserInteraction.h"
#include "Utilities/Singleton.h"

namespace KV::Lifecycle
{
std::unique_ptr<KvComponentsFactory> g_components_factory;

namespace
{
using KvMessageRunLevelChanged =
    KV::Messaging::KvMessage<KV::Messaging::KvMessageId::RunLevelChanged, KV::Messaging::KvMessagePayloadRunLevel>;

// These hold no state: registered from createComponents until the registry is emptied.
KvLifecycleParts g_lifecycle_parts;
KV::Test::AutomatedTest::KvSelfTestAccess g_self_test_access;

template <class... Components>
void registerComponents(KvComponentsFactory& factory, KvComponentList<Components...>)
{
    (factory.registerComponent<Components>(), ...);
}
} // namespace

void registerProductionComponents(KvComponentsFactory& factory)
{
    registerComponents(factory, KvProductionComponents{});
}

void createComponents()
{
    auto factory = std::make_unique<KvComponentsFactory>();
    g_components_factory.swap(factory);
    factory.reset();
    registerProductionComponents(*g_components_factory);
    KV::UI::KvIUserInteraction::setApplicationUserInteraction(&KV::UI::KvUserInteraction::getUserInteractionPtr);
    // The user interface makes what it owns of the lifecycle through this.
    InterfaceManager().setInterface<KV::UI::KvILifecycleParts>(&g_lifecycle_parts);
    // The user interface reaches the self-test, which sits above it, through this.
    InterfaceManager().setInterface<KV::UI::KvISelfTest>(&g_self_test_access);
    g_components_factory->createAll();
    // The message handler's step takes the messaging service, so the level
    // is entered only when every component exists.
    setRunLevel(Interfaceable::RunLevel::Initializing);
}

void setRunLevel(Interfaceable::RunLevel level)
{
    KV::Main::KvApplicationState::setRunLevel(level);
    KV::Messaging::KvMessageHandler::setRunLevel(level);
    InterfaceManager().setRunLevel(level);
    KvMessageRunLevelChanged message(level);
    KV::Messaging::KvMessageHandler::postMessageSync(&message);
    Orlisk::Lib::Util::Singleton<KvRunlevelHandler>::getInstance().notifyClients(level);
}

void destroyComponents()
{
    setRunLevel(Interfaceable::RunLevel::Shutdown);
    if (g_components_factory)
        g_components_factory->destroyAll();
    InterfaceManager().clear();
    auto factory = std::move(g_components_factory);
    factory.reset();
}
} // namespace KV::Lifecycle
