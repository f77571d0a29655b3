/*
 * Gives each lifecycle component a number through one X-macro list that KV_ENUM_CLASS turns into
 * an enumeration; a component reports its number through getComponentId().
 */
#pragma once

#include <cstdint>

#include "Utilities/KvEnumNames.h"

namespace KV::Lifecycle
{
// The lifecycle components, in their fixed numbering.
#define KV_COMPONENT_ID_LIST(X)                                                                      \
    X(Unknown, 0) X(MessageHandler, 1) X(ErrorHandler, 2) X(DefaultErrorListener, 3) X(Style, 4)     \
    X(ProjectDataChangeNotificationDispatcher, 5) X(TextTranslationHandler, 6) X(PresetHandler, 7)   \
    X(AudioDeviceHandler, 8) X(CommandHandler, 9) X(ProjectHandler, 10) X(ProjectState, 11)          \
    X(AudioController, 12) X(StateMachine, 13) X(TestManager, 14) X(AutomatedTestFactory, 15)        \
    X(ShutdownSynchronizer, 16) X(ThreadPool, 17) X(Messaging, 18) X(ConfigManager, 19)              \
    X(Dialogs, 20) X(PRODUCTION_ITEMS_END, 21)
// The components proper are 1 to 20; Unknown (0) and PRODUCTION_ITEMS_END (21) enclose them and
// name no component.
KV_ENUM_CLASS(KvComponentId, std::int32_t, KV_COMPONENT_ID_LIST)
#undef KV_COMPONENT_ID_LIST
} // namespace KV::Lifecycle
