/*
 * Creates the message loop interface, registers it under its base type and starts the handler with
 * it; shut-down undoes this in reverse order.
 */
#include "Infrastructure/Messaging/KvComponent_MessageHandler.h"

#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/Messaging/KvMessageHandlerInterface.h"

namespace KV::Lifecycle
{
void KvComponent_MessageHandler::create()
{
    auto* message_loop_interface = new KvMessageHandlerInterface();
    InterfaceManager().setInterface<KvMessageHandlerInterfaceBase>(message_loop_interface);
    Messaging::KvMessageHandler::initialize(message_loop_interface);
}

void KvComponent_MessageHandler::destroy()
{
    // The handler was given this pointer, so it is shut down before the object is deleted.
    Messaging::KvMessageHandler::deinitialize();
    InterfaceManager registry;
    if (!registry.hasInterface<KvMessageHandlerInterfaceBase>())
        return;
    auto* message_loop_interface = registry.getInterface<KvMessageHandlerInterfaceBase>();
    // Unregistered before the delete, so the registry never holds a dangling pointer.
    registry.removeInterface<KvMessageHandlerInterfaceBase>();
    delete message_loop_interface;
}
} // namespace KV::Lifecycle
