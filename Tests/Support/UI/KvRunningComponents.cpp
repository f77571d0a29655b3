#include "Support/UI/KvRunningComponents.h"

#include "Components/AudioDevice/KvAudioDeviceHandler.h"
#include "Components/Lifecycle/KvComponentsSetup.h"
#include "Infrastructure/Common/KvDevelopmentStageHandler.h"
#include "Infrastructure/ConfigManagement/KvConfigItemDefinitions.h"
#include "Infrastructure/Logging/LogDispatcher.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/Shutdown/KvIShutdownSynchronizer.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Main/KvLeakCheckSuppressions.h"

namespace KV::Test
{
namespace
{
juce::JUCEApplicationBase* noApplicationInstance()
{
    return nullptr;
}
} // namespace

void KvRunningComponents::useWebProcesses()
{
    KV::KvWebProcessLaunch::setProgram(KV::KvWebProcessLaunch::Program::ThisOne);
}

KvRunningComponents::KvRunningComponents()
    : m_audio_device_type(KV::Audio::KvAudioDeviceHandler::DeviceTypeVariable, "Null")
{
    // The log capture's dispatcher is installed before any window's render
    // thread logs: installing it changes the logger's table, which a logging
    // thread reads.
    if (el::Helpers::logDispatchCallback<Orlisk::Lib::Logging::LogDispatcher>("LogDispatcher") == nullptr)
        Orlisk::Lib::Logging::installLogDispatcher([](const std::string&) {});
    // JUCE runs the web process of a stand-alone application anew and
    // starts it in a forked copy of any other program, which a lock held at
    // the fork can stop for good: the test program counts as stand-alone.
    // Its web views stay empty unless a test asks for their pages.
    m_previous_create_instance = juce::JUCEApplicationBase::createInstance;
    if (m_previous_create_instance == nullptr)
        juce::JUCEApplicationBase::createInstance = &noApplicationInstance;
    m_previous_web_process_program = KV::KvWebProcessLaunch::getProgram();
    KV::KvWebProcessLaunch::setProgram(KV::KvWebProcessLaunch::Program::None);
    // Announcements of the project's state and settings go to the main
    // window's sections, which only the tests that build the window have.
    KV::Messaging::KvMessageHandler::setFlags(1);
    KV::Lifecycle::createComponents();
    // The application's start sets the build's stage once, before anything
    // asks for it (the window title does).
    using KV::Util::KvDevelopmentStageHandler;
    if (KvDevelopmentStageHandler stage; stage.getStageText(KvDevelopmentStageHandler::StageTextForm::AsSet).empty())
        stage.setStage();
    // The machine's free disk space must not decide whether a test meets the
    // modal low disk space warning: the test of that warning sets its own limit.
    KV::Config::findConfigItem<1>()->set(0ULL, Orlisk::Typewrapper::ChangeOptions::None,
                                         Orlisk::Typewrapper::ChangeSource::Setter);
    KV::Lifecycle::setRunLevel(Interfaceable::RunLevel::Running);
    m_look_and_feel = std::make_unique<KV::UI::KvLookAndFeel>();
    juce::LookAndFeel::setDefaultLookAndFeel(m_look_and_feel.get());
}

KvRunningComponents::~KvRunningComponents()
{
    // Taken down as the application's shut-down does: the pool's jobs and
    // the threads end before the components go, so that no job group is
    // left in the pool, whose end reports one.
    InterfaceManager().getInterface<KV::Lifecycle::KvIShutdownSynchronizer>()->waitForAsyncTasksToExit();
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    m_look_and_feel.reset();
    KV::Lifecycle::destroyComponents();
    KV::Messaging::KvMessageHandler::setFlags(0);
    juce::JUCEApplicationBase::createInstance = m_previous_create_instance;
    KV::KvWebProcessLaunch::setProgram(m_previous_web_process_program);
    m_working_directory.setAsCurrentWorkingDirectory();
}
} // namespace KV::Test
