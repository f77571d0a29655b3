#include "Support/UI/KvRunningComponents.h"

#include <cstdlib>

#include "Components/AudioDevice/KvAudioDeviceHandler.h"
#include "Components/Lifecycle/KvComponentsSetup.h"

namespace KV::Test
{
KvRunningComponents::KvRunningComponents()
{
    const char* variable = KV::Audio::KvAudioDeviceHandler::DeviceTypeVariable;
    if (const char* previous = std::getenv(variable))
        m_previous_device_type = previous;
    ::setenv(variable, "Null", 1);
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
    const char* variable = KV::Audio::KvAudioDeviceHandler::DeviceTypeVariable;
    if (m_previous_device_type)
        ::setenv(variable, m_previous_device_type->c_str(), 1);
    else
        ::unsetenv(variable);
}
} // namespace KV::Test
