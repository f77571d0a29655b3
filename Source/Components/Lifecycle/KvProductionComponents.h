#pragma once

#include "Components/AudioController/KvComponent_AudioController.h"
#include "Components/Lifecycle/KvComponent_AudioDeviceHandler.h"
#include "Components/Lifecycle/KvComponent_AutomatedTestFactory.h"
#include "Components/Lifecycle/KvComponent_CommandHandler.h"
#include "Components/Lifecycle/KvComponent_DefaultErrorListener.h"
#include "Components/Lifecycle/KvComponent_Dialogs.h"
#include "Components/Lifecycle/KvComponent_PresetHandler.h"
#include "Components/Lifecycle/KvComponent_ProjectHandler.h"
#include "Components/Lifecycle/KvComponent_ProjectState.h"
#include "Components/Lifecycle/KvComponent_Style.h"
#include "Components/Lifecycle/KvComponent_TestManager.h"
#include "Components/ProjectData/Typewrapper/KvComponent_ProjectDataChangeNotificationDispatcher.h"
#include "Components/TextTranslationHandler/KvComponent_TextTranslationHandler.h"
#include "Infrastructure/ConfigManagement/KvComponent_ConfigManager.h"
#include "Infrastructure/ErrorHandler/KvComponent_ErrorHandler.h"
#include "Infrastructure/Messaging/KvComponent_MessageHandler.h"
#include "Infrastructure/Messaging/KvComponent_Messaging.h"
#include "Infrastructure/Shutdown/KvComponent_ShutdownSynchronizer.h"
#include "Infrastructure/StateMachine/KvComponent_StateMachine.h"
#include "Infrastructure/ThreadPool/KvComponent_ThreadPool.h"

namespace KV::Lifecycle
{
// A list of component classes, registered in the order given.
template <class... Components>
struct KvComponentList
{
};

// The twenty production components in their dependency order: a constructor
// may look up only what was published before it.
using KvProductionComponents =
    KvComponentList<KvComponent_MessageHandler, KvComponent_ErrorHandler, KvComponent_DefaultErrorListener,
                    KvComponent_ConfigManager, KvComponent_StateMachine, KvComponent_ThreadPool, KvComponent_Messaging,
                    KvComponent_ProjectDataChangeNotificationDispatcher, KvComponent_TextTranslationHandler,
                    KvComponent_CommandHandler, KvComponent_ProjectState, KvComponent_ProjectHandler,
                    KvComponent_PresetHandler, KvComponent_AudioDeviceHandler, KvComponent_AudioController,
                    KvComponent_Style, KvComponent_ShutdownSynchronizer, KvComponent_TestManager,
                    KvComponent_AutomatedTestFactory, KvComponent_Dialogs>;
} // namespace KV::Lifecycle
