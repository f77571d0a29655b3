#include "Components/Lifecycle/KvComponentsSetup.h"

#include "Components/Lifecycle/KvComponent_DefaultErrorListener.h"
#include "Components/Lifecycle/KvPlaceholderComponent.h"
#include "Components/Lifecycle/RunlevelHandler/KvRunlevelHandler.h"
#include "Components/ProjectData/Typewrapper/KvComponent_ProjectDataChangeNotificationDispatcher.h"
#include "Components/TextTranslationHandler/KvComponent_TextTranslationHandler.h"
#include "Infrastructure/ConfigManagement/KvComponent_ConfigManager.h"
#include "Infrastructure/ErrorHandler/KvComponent_ErrorHandler.h"
#include "Infrastructure/Messaging/KvComponent_MessageHandler.h"
#include "Infrastructure/Messaging/KvComponent_Messaging.h"
#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/Messaging/KvMessagePayloadRunLevel.h"
#include "Infrastructure/Shutdown/KvComponent_ShutdownSynchronizer.h"
#include "Infrastructure/StateMachine/KvComponent_StateMachine.h"
#include "Infrastructure/ThreadPool/KvComponent_ThreadPool.h"
#include "Main/KvApplicationState.h"
#include "Utilities/Singleton.h"

namespace KV::Lifecycle
{
std::unique_ptr<KvComponentsFactory> g_components_factory;

namespace
{
using KvMessageRunLevelChanged =
    KV::Messaging::KvMessage<KV::Messaging::KvMessageId::RunLevelChanged, KV::Messaging::KvMessagePayloadRunLevel>;
} // namespace

void registerProductionComponents(KvComponentsFactory& factory)
{
    // A constructor may look up only what was published before it.
    factory.registerComponent<KvComponent_MessageHandler>();
    factory.registerComponent<KvComponent_ErrorHandler>();
    factory.registerComponent<KvComponent_DefaultErrorListener>();
    factory.registerComponent<KvComponent_ConfigManager>();
    factory.registerComponent<KvComponent_StateMachine>();
    factory.registerComponent<KvComponent_ThreadPool>();
    factory.registerComponent<KvComponent_Messaging>();
    factory.registerComponent<KvComponent_ProjectDataChangeNotificationDispatcher>();
    factory.registerComponent<KvComponent_TextTranslationHandler>();
    factory.registerComponent<KvComponent_CommandHandler>();
    factory.registerComponent<KvComponent_ProjectState>();
    factory.registerComponent<KvComponent_ProjectHandler>();
    factory.registerComponent<KvComponent_PresetHandler>();
    factory.registerComponent<KvComponent_AudioDeviceHandler>();
    factory.registerComponent<KvComponent_AudioController>();
    factory.registerComponent<KvComponent_Style>();
    factory.registerComponent<KvComponent_ShutdownSynchronizer>();
    factory.registerComponent<KvComponent_TestManager>();
    factory.registerComponent<KvComponent_AutomatedTestFactory>();
    factory.registerComponent<KvComponent_Dialogs>();
}

void createComponents()
{
    auto factory = std::make_unique<KvComponentsFactory>();
    g_components_factory.swap(factory);
    factory.reset();
    registerProductionComponents(*g_components_factory);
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
