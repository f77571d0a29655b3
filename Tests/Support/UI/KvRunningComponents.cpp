#include "Support/UI/KvRunningComponents.h"

#include "Components/AudioDevice/KvAudioDeviceHandler.h"
#include "Components/Lifecycle/KvComponentsSetup.h"

namespace KV::Test
{
KvRunningComponents::KvRunningComponents()
    : m_audio_device_type(KV::Audio::KvAudioDeviceHandler::DeviceTypeVariable, "Null")
{
    KV::Lifecycle::createComponents();
    KV::Lifecycle::setRunLevel(Interfaceable::RunLevel::Running);
    m_look_and_feel = std::make_unique<KV::UI::KvLookAndFeel>();
    juce::LookAndFeel::setDefaultLookAndFeel(m_look_and_feel.get());
}

KvRunningComponents::~KvRunningComponents()
{
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    m_look_and_feel.reset();
    KV::Lifecycle::destroyComponents();
}
} // namespace KV::Test
