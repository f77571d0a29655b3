#pragma once

#include <memory>

#include "Source/Infrastructure/Common/KvTemporaryHome.h"
#include "Support/KvEnvironmentOverride.h"
#include "KvWebProcessLaunch.h"
#include "UserInterface/Appearance/KvLookAndFeel.h"

namespace KV::Test
{
// The real components as the application starts them, on a fresh home folder
// and the Null audio device, at run level Running, with the application's
// look and feel as the default. Everything is taken down again at the end.
class KvRunningComponents
{
public:
    KvRunningComponents();
    ~KvRunningComponents();

    KvRunningComponents(const KvRunningComponents&) = delete;
    KvRunningComponents& operator=(const KvRunningComponents&) = delete;

    KV::UI::KvLookAndFeel& lookAndFeel() { return *m_look_and_feel; }
    const juce::File& home() const { return m_home.home(); }

    // Web views opened from now on get a real web process (the test program
    // run anew), for a test that needs the page itself. The test should run
    // on a display of its own.
    static void useWebProcesses();

private:
    KvTemporaryHome m_home;
    KvEnvironmentOverride m_audio_device_type;
    std::unique_ptr<KV::UI::KvLookAndFeel> m_look_and_feel;
    juce::JUCEApplicationBase::CreateInstanceFunction m_previous_create_instance = nullptr;
    KV::KvWebProcessLaunch::Program m_previous_web_process_program = KV::KvWebProcessLaunch::Program::Framework;
    // Adding tracks or opening a project moves the working folder to theirs,
    // which a test deletes again: the next test starts where this one did.
    juce::File m_working_directory = juce::File::getCurrentWorkingDirectory();
};
} // namespace KV::Test
