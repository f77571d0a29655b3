#pragma once

// What the benchmarks of the window's parts share: the real components on a
// fresh home with the Null audio device, as the application runs them, and a
// message loop run until something has happened.
#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <functional>

#include "Components/AudioDevice/KvAudioDeviceHandler.h"
#include "Components/Lifecycle/KvComponentsSetup.h"
#include "Source/Infrastructure/Common/KvTemporaryHome.h"
#include "Support/KvEnvironmentOverride.h"

namespace KV::Bench
{
// Made after benchmark::Initialize, gone before benchmark::Shutdown.
class KvBenchComponents
{
public:
    // `before_framework` runs once the home is made, before the framework
    // starts (what an X server needs first, say).
    explicit KvBenchComponents(const std::function<void()>& before_framework = {})
    {
        if (before_framework)
            before_framework();
        m_gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        KV::Lifecycle::createComponents();
        KV::Lifecycle::setRunLevel(Interfaceable::RunLevel::Running);
    }
    ~KvBenchComponents()
    {
        KV::Lifecycle::destroyComponents();
        m_gui.reset();
    }
    KvBenchComponents(const KvBenchComponents&) = delete;
    KvBenchComponents& operator=(const KvBenchComponents&) = delete;

    juce::File home() const { return m_home.home(); }

private:
    KV::Test::KvTemporaryHome m_home;
    KV::Test::KvEnvironmentOverride m_audio_device{KV::Audio::KvAudioDeviceHandler::DeviceTypeVariable, "Null"};
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> m_gui;
};

// Runs the message loop until the condition holds; false once the time is up.
inline bool pumpUntil(const std::function<bool()>& condition,
                      std::chrono::steady_clock::duration limit = std::chrono::seconds(60))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
    }
    return true;
}
} // namespace KV::Bench
