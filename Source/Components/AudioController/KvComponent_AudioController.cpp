/*
 * Creates the controller, leaves its ownership with the interface registry as a plain pointer, and
 * takes that pointer back to delete it.
 */
#include "Components/AudioController/KvComponent_AudioController.h"

#include <memory>

#include "Components/AudioController/KvAudioController.h"
#include "InterfaceManagement/InterfaceManager.h"

namespace KV::Lifecycle
{
void KvComponent_AudioController::create()
{
    auto controller = std::make_unique<KV::Audio::KvAudioController>();
    InterfaceManager().setInterface<KvIAudioController>(controller.get());
    controller.release();
}

void KvComponent_AudioController::destroy()
{
    InterfaceManager manager;
    KvIAudioController* controller = manager.getInterface<KvIAudioController>();
    // Removed before the delete, so no lookup can return a controller that is already gone.
    manager.removeInterface<KvIAudioController>();
    delete controller;
}
} // namespace KV::Lifecycle
