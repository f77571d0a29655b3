#pragma once

#include "Components/AudioDevice/KvAudioDeviceHandler.h"
#include "Infrastructure/Common/KvInterfaceComponent.h"

namespace KV::Lifecycle
{
// The interface is not the handler's first base; the template deletes through
// the interface, which reaches the whole object.
using KvComponent_AudioDeviceHandler = KvInterfaceComponent<KvComponentId::AudioDeviceHandler, KV::Audio::KvIAudioDeviceHandler,
                                                            KV::Audio::KvAudioDeviceHandler>;
} // namespace KV::Lifecycle
