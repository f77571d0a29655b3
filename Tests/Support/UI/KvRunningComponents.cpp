#include "Support/UI/KvRunningComponents.h"

#include "Components/AudioDevice/KvAudioDeviceHandler.h"
#include "Components/Lifecycle/KvComponentsSetup.h"


namespace KV::Test
{
namespace
{
juce::JUCEApplicationBase* noApplicationInstance()
{
    return nullptr;
}
} // namespace
} // namespace KV::Test

// The web view's libraries (GTK, GLib) are opened at run time; their
// initialisers keep a few bytes that no one frees before the library is
// closed again. The program itself makes no GLib allocation. The framework's
// GLX context never frees the visual list it asks the X library for, and
// Mesa's driver keeps a few records of its own until the process ends.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:_dl_init\nleak:libglib-2.0.so\nleak:XGetVisualInfo\nleak:_dri.so\n";
}

namespace KV::Test
{
KvRunningComponents::KvRunningComponents()
    : m_audio_device_type(KV::Audio::KvAudioDeviceHandler::DeviceTypeVariable, "Null")
{
    // The framework starts a web view's process by running the program anew
    // (as the application does) only in a stand-alone program; otherwise it
    // forks the whole test program, which shares its X connection.
    m_previous_create_instance = juce::JUCEApplicationBase::createInstance;
    if (m_previous_create_instance == nullptr)
        juce::JUCEApplicationBase::createInstance = &noApplicationInstance;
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
    juce::JUCEApplicationBase::createInstance = m_previous_create_instance;
}
} // namespace KV::Test
