#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <csignal>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

#include "Components/CommandLineHandler/KvCommandLineHandler.h"
#include "Components/CommandLineHandler/KvTestingCpuUtil.h"
#include "Components/Lifecycle/KvApplicationExitCode.h"
#include "Components/Lifecycle/KvComponentsSetup.h"
#include "Components/Lifecycle/KvExceptionHandler.h"
#include "Components/Lifecycle/KvStartupHandler.h"
#include "Infrastructure/ConfigManagement/KvConfigItemDefinitions.h"
#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"
#include "Infrastructure/Logging/KvLogConfiguration.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/Messaging/KvMessageListener.h"
#include "Infrastructure/Messaging/KvMessagePayloadShutDownApplicaton.h"
#include "Infrastructure/Shutdown/KvShutdownSynchronizer.h"
#include "Infrastructure/StateMachine/KvIStateMachine.h"
#include "Infrastructure/StateMachine/KvIStateMachineListener.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Logging/KvLog.h"
#include "Main/KvDisplayConnectionWatch.h"
#include "Main/KvWindowManagerAtoms.h"
#include "Threading/ThreadName.h"
#include "Utilities/Singleton.h"

namespace juce
{
// The arguments as main() received them, kept by JUCE (juce_core). Read here
// rather than through getCommandLineParameterArray(), whose conversion
// overruns its buffer on malformed UTF-8.
extern const char* const* juce_argv;
extern int juce_argc;
} // namespace juce

namespace KV::Main
{
namespace
{
// Set by SIGTERM and SIGINT; the message thread polls it and quits as if the
// window had been closed.
volatile std::sig_atomic_t g_termination_requested = 0;

extern "C" void onTerminationSignal(int)
{
    g_termination_requested = 1;
}

constexpr int TerminationPollMilliseconds = 100;
} // namespace

// Starts the running system (logging, the first command-line phase, the crash
// handler, every component, run level Running, the second command-line
// phase) and takes it down again after the message loop. The window is a
// stand-in until the main window with its main component and shut-down
// handler exist; the post-init actions come with them.
class KelvaneApplication final : public juce::JUCEApplication, private juce::Timer
{
public:
    ~KelvaneApplication() override { m_main_window.reset(); }

    const juce::String getApplicationName() override { return ProjectInfo::projectName; }
    const juce::String getApplicationVersion() override { return ProjectInfo::versionString; }
    bool moreThanOneInstanceAllowed() override { return false; }

    void initialise(const juce::String&) override
    {
        bool failed = false;
        KV::ErrorHandling::KvTryCatchWrapper::tryCatchFinally(
            KV_SOURCE_LOCATION,
            [this]
            {
                Orlisk::Lib::Threading::setThreadName("KvMain_JuceMessageLoop");
                startupSequence();
            },
            [&failed](KV::ErrorHandling::CatchData&) { failed = true; }, KV::ErrorHandling::defaultFinallyData);
        if (failed)
        {
            KV_LOG(Info, General, "Exception occurred at startup. Exiting...");
            std::terminate();
        }
        std::signal(SIGTERM, onTerminationSignal);
        std::signal(SIGINT, onTerminationSignal);
        startTimer(TerminationPollMilliseconds);
        KvDisplayConnectionWatch::install([this] { onDisplayConnectionLost(); });
    }

    void shutdown() override
    {
        stopTimer();
        finishShutdown(true);
        // The application object goes after this.
        KvDisplayConnectionWatch::install({});
    }

    void systemRequestedQuit() override { quit(); }

private:
    class MainWindow final : public juce::DocumentWindow
    {
    public:
        explicit MainWindow(const juce::String& name)
            : DocumentWindow(name, juce::Colours::black, DocumentWindow::allButtons)
        {
            setUsingNativeTitleBar(true);
            setResizable(true, true);
            centreWithSize(1280, 800);
            setVisible(true);
        }

        void closeButtonPressed() override { juce::JUCEApplication::getInstance()->systemRequestedQuit(); }
    };

    // Stands in for the shut-down handler until it exists: a request to quit
    // (ShutDownApplication) ends the message loop with its exit code once the
    // state machine has entered an idle state (at start, its first entry of
    // DiscLayout may still be under way; work in progress is not cut off).
    class ShutDownRequests final : public KV::Messaging::KvMessageListener<ShutDownRequests>,
                                   public KV::StateMachine::KvIStateMachineListener
    {
    public:
        ShutDownRequests()
        {
            KV::Messaging::KvMessageHandler::registerMessageCallback(
                this, &ShutDownRequests::handleMessageShutDownApplication);
        }
        ~ShutDownRequests() override { stopListening(); }

        void handleMessageShutDownApplication(KV::Messaging::KvMessagePayloadShutDownApplicaton::Message& message)
        {
            const auto& request = message.getPayload();
            KV_LOG(Info, General, "Quit requested (" << request.getReason() << ").");
            m_exit_code = request.getExitCode();
            quitWhenIdle();
        }

        void StateEntry(StateMachineClient::StateId state, StateMachineClient::EventPtr) override
        {
            m_idle = !StateMachineClient::isProcessingStateId(state);
            quitWhenIdle();
        }

    private:
        void quitWhenIdle()
        {
            if (!m_idle || !m_exit_code)
                return;
            juce::JUCEApplicationBase::getInstance()->setApplicationReturnValue(static_cast<int>(*m_exit_code));
            juce::JUCEApplicationBase::quit();
            m_exit_code.reset();
        }

        // Both on the message thread only.
        bool m_idle = false;
        std::optional<KV::Lifecycle::ApplicationExitCode> m_exit_code;
    };

    void startupSequence()
    {
        using KV::Lifecycle::KvStartupHandlerProxy;
        using KV::Lifecycle::StartupState;
        auto& startup = Orlisk::Lib::Util::Singleton<KV::Lifecycle::KvStartupHandler>::getInstance();

        startup.executeStartupStep([](KvStartupHandlerProxy& proxy) {
            KV::Logging::KvLogConfiguration::setupLogging();
            proxy.setStartupState(StartupState::LoggedConfigured);
        });
        startup.executeStartupStep([](KvStartupHandlerProxy& proxy) {
            proxy.setStartupState(StartupState::CommandLineFirstPhase);
            KV::Lifecycle::KvCommandLineHandler::setCommandLineParameters(
                KV::Lifecycle::KvCommandLineHandler::parametersFromArguments(juce::juce_argc, juce::juce_argv));
            KV::Lifecycle::KvCommandLineHandler().executeActions();
        });
        startup.executeStartupStep([](KvStartupHandlerProxy& proxy) {
            KV::ExceptionHandling::KvExceptionHandler::registerExceptionHandler();
            proxy.setStartupState(StartupState::ExceptionHandlerRegistered);
        });
        startup.executeStartupStep([](KvStartupHandlerProxy& proxy) {
            KV::Lifecycle::createComponents();
            proxy.setStartupState(StartupState::InterfacesCreated);
        });
        startup.executeStartupStep([this](KvStartupHandlerProxy& proxy) {
            m_main_window = std::make_unique<MainWindow>(getApplicationName());
            m_shut_down_requests = std::make_unique<ShutDownRequests>();
            // The main component will start the state machine; until it exists
            // the stand-in window does.
            InterfaceManager().getInterface<KV::StateMachine::KvIStateMachine>()->initialise();
            proxy.setStartupState(StartupState::MainWindowCreated);
        });
        startup.executeStartupStep([](KvStartupHandlerProxy& proxy) {
            KV::Lifecycle::setRunLevel(Interfaceable::RunLevel::Running);
            proxy.setStartupState(StartupState::RunLevel_Running);
        });
        startup.executeStartupStep([](KvStartupHandlerProxy& proxy) {
            proxy.setStartupState(StartupState::CommandLineSecondPhase);
            KV::Lifecycle::KvCommandLineHandler().executeActions();
            proxy.setStartupState(StartupState::PostInitDone);
        });
        m_startup_finished = true;
        startup.setUpAndRunning();
    }

    // The steps of the shut-down. Each runs once, so that the loss of the
    // display can finish them from within any of them.
    void finishShutdown(bool display_usable)
    {
        try
        {
            if (m_startup_finished)
            {
                stopThreads();
                if (display_usable)
                    m_main_window.reset();
                else if (m_main_window)
                    // Deleting a window needs the display; the process ends
                    // right after, so the window is left as it is.
                    s_abandoned_window = m_main_window.release();
                if (!m_components_destroyed)
                {
                    m_components_destroyed = true;
                    m_shut_down_requests.reset();
                    KV::Lifecycle::destroyComponents();
                }
            }
            const int exit_code = getApplicationReturnValue();
            KV_LOG(Info, MainComponent,
                   "Kelvane is shutting down. Exit code : "
                       << exit_code << " ("
                       << KV::Enum::name(static_cast<KV::Lifecycle::ApplicationExitCode>(exit_code)) << ")");
        }
        catch (...)
        {
            KV_LOG(Info, MainComponent, "Exception thrown in shutdown().");
            setApplicationReturnValue(static_cast<int>(KV::Lifecycle::ApplicationExitCode::ErrorAtShutdown));
        }
    }

    void stopThreads()
    {
        if (m_threads_stopped)
            return;
        m_threads_stopped = true;
        if (auto* shutting_down = KV::Config::findConfigItem<9>())
            shutting_down->set(true, Orlisk::Typewrapper::ChangeOptions::SendNotification,
                               Orlisk::Typewrapper::ChangeSource::Setter);
        Orlisk::Lib::Util::Singleton<KV::Test::KvTestingCpuUtil>::getInstance().stopBusyThreads();
        using Synchronizer = KV::Lifecycle::KvShutdownSynchronizer;
        auto* synchronizer =
            dynamic_cast<Synchronizer*>(InterfaceManager().getInterface<KV::Lifecycle::KvIShutdownSynchronizer>());
        if (synchronizer == nullptr)
            throw std::logic_error("Unexpected shut-down synchronizer.");
        // No self-test watchdog runs in this build; nothing else would report
        // it, and the wait would only run into its time-out.
        synchronizer->reportAsyncTaskFinished(Synchronizer::EntitiesToWaitForQuit::Watchdog);
        synchronizer->waitForAsyncTasksToExit();
        // Threads that still run may use the services: better leave them
        // than free them under those threads.
        if (!synchronizer->allEntitiesFinished())
            throw std::runtime_error("Threads did not end in time.");
    }

    // Xlib ends the process with exit code 1 when this returns.
    void onDisplayConnectionLost()
    {
        KV_LOG(Info, General, "Connection to the display lost.");
        stopTimer();
        setApplicationReturnValue(1);
        finishShutdown(false);
    }

    void timerCallback() override
    {
        if (g_termination_requested == 0)
            return;
        stopTimer();
        KV_LOG(Info, General, "Termination requested by signal.");
        systemRequestedQuit();
    }

    std::unique_ptr<MainWindow> m_main_window;
    std::unique_ptr<ShutDownRequests> m_shut_down_requests;
    bool m_startup_finished = false;
    bool m_threads_stopped = false;
    bool m_components_destroyed = false;
    // Still reachable, so that leak checks do not report it.
    static inline MainWindow* s_abandoned_window = nullptr;
};
} // namespace KV::Main

JUCE_CREATE_APPLICATION_DEFINE(KV::Main::KelvaneApplication)

// JUCE's main, after the window-manager atoms exist: JUCE opens its display
// connection before the application object is made.
extern "C" int main(int argc, char* argv[])
{
    KV::Main::prepareWindowManagerAtoms();
    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main(argc, const_cast<const char**>(argv));
}
