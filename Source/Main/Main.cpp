#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Main/KvFrameworkThreadsEnd.h"
#include "Main/KvLibraryKeeper.h"
#include "Main/KvLeakCheckSuppressions.h"
#include "Components/CommandLineHandler/KvCommandLineHandler.h"
#include "Infrastructure/Threading/KvTestingCpuUtil.h"
#include "Infrastructure/Common/KvApplicationExitCode.h"
#include "Infrastructure/Common/KvApplicationVersionInfo.h"
#include "Components/Lifecycle/KvComponentsSetup.h"
#include "Components/Lifecycle/KvExceptionHandler.h"
#include "Components/Lifecycle/KvPostInitActions.h"
#include "Components/Lifecycle/KvSingleInstance.h"
#include "Components/Lifecycle/KvStartupHandler.h"
#include "Infrastructure/ConfigManagement/KvConfigItemDefinitions.h"
#include "Infrastructure/ErrorHandler/KvErrorFactory.h"
#include "Infrastructure/ErrorHandler/KvErrorHandler.h"
#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"
#include "Infrastructure/Logging/KvLogConfiguration.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/Shutdown/KvShutdownSynchronizer.h"
#include "Infrastructure/ThreadPool/KvThreadPoolMessagePosting.h"
#include "Infrastructure/Threading/KvApplicationThread.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Logging/KvLog.h"
#include "Main/KvDisplayConnectionWatch.h"
#include "Main/KvWebProcessChild.h"
#include "Main/KvWindowManagerAtoms.h"
#include "Main/MainComponent/MainComponent.h"
#include "KvWebProcessLaunch.h"
#include "Platform/BrokenPipes.h"
#include "UserInterface/Appearance/KvIStyle.h"
#include "UserInterface/Appearance/KvLookAndFeel.h"
#include "UserInterface/Appearance/KvStyle.h"
#include "UserInterface/Common/KvQueuedDisplayEvents.h"
#include "Utilities/KvFile.h"
#include "Threading/ThreadName.h"
#include "Utilities/Singleton.h"
#include "UserInterface/Common/KvModalLoop.h"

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

void installSignalHandler(int signal_number, void (*handler)(int))
{
    struct sigaction action{};
    action.sa_handler = handler;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal_number, &action, nullptr);
}

void installTerminationHandlers()
{
    installSignalHandler(SIGTERM, onTerminationSignal);
    installSignalHandler(SIGINT, onTerminationSignal);
}

constexpr int TerminationPollMilliseconds = 100;
// How long a signal waits for processing that was not cancelled (a load, a
// save) before the shut-down ends it.
constexpr auto TerminationGrace = std::chrono::seconds(10);
constexpr const char* AnotherInstanceText = "Another instance already running. Quitting...";

std::vector<std::string> programArguments()
{
    std::vector<std::string> arguments;
    for (int i = 1; i < juce::juce_argc; ++i)
        arguments.emplace_back(juce::juce_argv[i]);
    return arguments;
}
} // namespace

// Starts the running system (logging, the first command-line phase, the crash
// handler, every component, the main window, run level Running, the post-init
// actions with the second command-line phase) and takes it down again after
// the message loop. One instance runs per user; a later start hands its
// command line to it and ends.
class KelvaneApplication final : public juce::JUCEApplication, private juce::Timer
{
public:
    ~KelvaneApplication() override { m_main_window.reset(); }

    const juce::String getApplicationName() override { return ProjectInfo::projectName; }
    const juce::String getApplicationVersion() override { return KV::Util::KvApplicationVersionInfo::VersionText; }
    // The framework's own check uses one lock file for all users and never
    // forwards the command line on Linux: the per-user lock below does both.
    bool moreThanOneInstanceAllowed() override { return true; }

    bool initialiseApp() override
    {
        // Without the display the first window would fail on a missing
        // screen (a crash): say why instead, and end.
        if (!KvDisplayConnectionWatch::canConnect())
        {
            m_without_display = true;
            setApplicationReturnValue(static_cast<int>(KV::Lifecycle::ApplicationExitCode::KvError));
            return false;
        }
        m_single_instance = std::make_unique<KV::Lifecycle::KvSingleInstance>(
            KV::Lifecycle::KvSingleInstance::getDefaultFolder());
        if (!m_single_instance->acquire() && m_single_instance->isFolderUsable())
        {
            // initialise() does not run; shutdown() tells the user.
            m_forwarded = m_single_instance->forwardArguments(programArguments());
            return false;
        }
        // The framework adds nothing to the base on Linux.
        return JUCEApplicationBase::initialiseApp();
    }

    void initialise(const juce::String&) override
    {
        // Again: the framework set its own SIGINT handler after main() had.
        installTerminationHandlers();
        KV::UI::KvQueuedDisplayEvents::install();
        // Polled from the start: a signal that comes while a start-up box
        // waits for its answer ends that box's wait.
        startTimer(TerminationPollMilliseconds);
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
        // Counted afresh, so that the messages start-up posted come first.
        startTimer(TerminationPollMilliseconds);
        KvDisplayConnectionWatch::install([this] { onDisplayConnectionLost(); });
        if (m_single_instance->isFirstInstance())
            m_single_instance->startListening(
                [](const std::vector<std::string>& arguments)
                {
                    KV_LOG(Info, General, "Another start handed over " << arguments.size() << " argument(s).");
                    juce::MessageManager::callAsync(
                        [arguments]
                        {
                            if (auto* application = dynamic_cast<KelvaneApplication*>(getInstance()))
                                for (const auto& argument : arguments)
                                    application->anotherInstanceStarted(juce::String::fromUTF8(argument.c_str()));
                        });
                });
    }

    void shutdown() override
    {
        stopTimer();
        keepLibrariesMapped();
        if (m_startup_finished)
            finishShutdown(true);
        else if (!m_without_display)
            refuseSecondInstance();
        // The application object goes after this.
        KvDisplayConnectionWatch::install({});
        KV::UI::KvQueuedDisplayEvents::uninstall();
    }

    void systemRequestedQuit() override
    {
        if (auto* main = getMainComponent())
            main->quitViaFramework();
        else
            quit();
    }

    // A path handed over by another start. Only an absolute path of a
    // regular project file is opened, as a drop on the window would be.
    void anotherInstanceStarted(const juce::String& command_line) override
    {
        juce::String path = command_line;
        if (path.length() >= 2 && path.startsWithChar('"') && path.endsWithChar('"'))
            path = path.substring(1, path.length() - 1);
        auto* main = getMainComponent();
        if (main == nullptr || !main->isInterestedInFileDrag(juce::StringArray(path)))
        {
            KV_LOG(Info, General, "Handed-over argument not opened (no project file, or opening is not possible now): "
                                      << path);
            return;
        }
        main->handleCommandProjectOpen(juce::File(path));
    }

    void unhandledException(const std::exception* exception, const juce::String& source_file, int line) override
    {
        KvSourceLocationInfo location(source_file.toStdString(), line, std::string());
        KV::ErrorHandling::KvErrorHandler::setError(
            exception != nullptr ? KV::ErrorHandling::KvErrorFactory::createErrorData(location, *exception)
                                 : KV::ErrorHandling::KvErrorFactory::createErrorData(location, "Unknown exception type"));
    }

private:
    // The program's one top-level window: the application's look and feel,
    // the main component with its menu bar inside the window, and a minimum
    // size from the style tables.
    class MainWindow final : public juce::DocumentWindow
    {
    public:
        explicit MainWindow(const juce::String& name)
            : DocumentWindow(name,
                             juce::LookAndFeel::getDefaultLookAndFeel().findColour(
                                 juce::ResizableWindow::backgroundColourId),
                             DocumentWindow::allButtons, true)
        {
            setUsingNativeTitleBar(true);
            juce::LookAndFeel::setDefaultLookAndFeel(&m_look_and_feel);
            auto* main = new MainComponent();
            setContentOwned(main, true);
            setMenuBar(&main->getMenuBar());
            addKeyListener(main->getMenuBar().getKeyMappings());
            addKeyListener(&main->getRefusedCommandKeys());
            auto* style = InterfaceManager().getInterface<KV::UI::Style::KvIStyle>();
            const int minimum_width = static_cast<int>(style->getDimension(KV::UI::Style::DimensionId{1}));
            const int minimum_height = static_cast<int>(static_cast<float>(minimum_width) /
                                                        style->getDimension(KV::UI::Style::DimensionId{3}));
            // The menu bar sits inside the window, above the main component.
            const auto border = getContentComponentBorder();
            setResizeLimits(minimum_width + border.getLeftAndRight(), minimum_height + border.getTopAndBottom(),
                            32768, 32768);
            setResizable(true, true);
        }

        ~MainWindow() override
        {
            setMenuBar(nullptr);
            if (auto* main = dynamic_cast<MainComponent*>(getContentComponent()))
            {
                removeKeyListener(main->getMenuBar().getKeyMappings());
                removeKeyListener(&main->getRefusedCommandKeys());
            }
            clearContentComponent();
            juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
        }

        void closeButtonPressed() override
        {
            const int modal = juce::Component::getNumCurrentlyModalComponents();
            KV_LOG(Info, General, "Closing the window asked for; modal components open: " << modal);
            // While processing runs its progress window is modal: the quit
            // is refused, and the user told why.
            auto* main = dynamic_cast<MainComponent*>(getContentComponent());
            if (modal == 0 || (main != nullptr && !main->isLeavingAllowed()))
                juce::JUCEApplication::getInstance()->systemRequestedQuit();
        }

    private:
        KV::UI::KvLookAndFeel m_look_and_feel;
    };

    MainComponent* getMainComponent() const
    {
        return m_main_window != nullptr ? dynamic_cast<MainComponent*>(m_main_window->getContentComponent())
                                        : nullptr;
    }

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
            m_main_window.reset();
            m_main_window = std::make_unique<MainWindow>(getApplicationName());
            proxy.setStartupState(StartupState::MainWindowCreated);
        });
        startup.executeStartupStep([](KvStartupHandlerProxy& proxy) {
            KV::Lifecycle::setRunLevel(Interfaceable::RunLevel::Running);
            proxy.setStartupState(StartupState::RunLevel_Running);
        });
        startup.executeStartupStep([this](KvStartupHandlerProxy& proxy) {
            proxy.setStartupState(StartupState::CommandLineSecondPhase);
            KV::Lifecycle::KvPostInitActions(m_main_window->getContentComponent()).execute();
            proxy.setStartupState(StartupState::PostInitDone);
        });
        m_startup_finished = true;
        startup.setUpAndRunning();
    }

    // A later start: its command line went to the running instance.
    void refuseSecondInstance()
    {
        try
        {
            KV::Logging::KvLogConfiguration::setupLogging();
            KV::Lifecycle::KvCommandLineHandler::setCommandLineParameters(
                KV::Lifecycle::KvCommandLineHandler::parametersFromArguments(juce::juce_argc, juce::juce_argv));
            KV::Lifecycle::KvCommandLineHandler handler;
            handler.parse();
            KV_LOG(Info, General, AnotherInstanceText << (m_forwarded ? " The command line was handed over."
                                                                      : " The command line could not be handed over."));
            // An unattended run waits for no one.
            if (handler.getVariablesMap().count("test") == 0)
                showAnotherInstanceBox();
            setApplicationReturnValue(
                static_cast<int>(KV::Lifecycle::ApplicationExitCode::SingleInstance_ApplicationAlreadyRunning));
            // The start cookie belongs to the running instance.
            logExitCode();
        }
        catch (...)
        {
            KV_LOG(Info, MainComponent, "Exception thrown in shutdown().");
            setApplicationReturnValue(static_cast<int>(KV::Lifecycle::ApplicationExitCode::ErrorAtShutdown));
        }
        KV::Threading::releaseMultipleLogsOwnership();
    }

    // The box in the application's look: only the style service is set up
    // for it, the other components are not.
    static void showAnotherInstanceBox()
    {
        KV::UI::Style::KvStyle style;
        style.initialise();
        InterfaceManager().setInterface<KV::UI::Style::KvIStyle>(&style);
        {
            KV::UI::KvLookAndFeel look_and_feel;
            juce::LookAndFeel::setDefaultLookAndFeel(&look_and_feel);
            KV::UI::KvModalLoop::showAndWait([](juce::ModalComponentManager::Callback* done) {
                juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, "Kelvane",
                                                       AnotherInstanceText, "Ok", nullptr, done);
            });
            juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
        }
        InterfaceManager().removeInterface<KV::UI::Style::KvIStyle>();
    }

    void logExitCode()
    {
        const int exit_code = getApplicationReturnValue();
        KV_LOG(Info, MainComponent,
               "Kelvane is shutting down. Exit code : "
                   << exit_code << " (" << KV::Enum::name(static_cast<KV::Lifecycle::ApplicationExitCode>(exit_code))
                   << ")");
    }

    // The steps of the shut-down. Each runs once, so that the loss of the
    // display can finish them from within any of them.
    void finishShutdown(bool display_usable)
    {
        try
        {
            m_single_instance.reset();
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
                KV::Lifecycle::destroyComponents();
            }
            KV::Util::KvFile::deleteStartCookie();
            logExitCode();
        }
        catch (...)
        {
            KV_LOG(Info, MainComponent, "Exception thrown in shutdown().");
            setApplicationReturnValue(static_cast<int>(KV::Lifecycle::ApplicationExitCode::ErrorAtShutdown));
        }
        KV::Threading::releaseMultipleLogsOwnership();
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
        // While processing runs a quit is refused: the groove run, which can
        // take minutes, is cancelled and the signal kept until the
        // application rests. Processing that outlasts the grace is ended by
        // the shut-down itself, which stops every job.
        if (auto* main = getMainComponent(); main != nullptr && !main->isLeavingAllowed())
        {
            const auto now = std::chrono::steady_clock::now();
            if (!m_termination_deadline)
            {
                KV_LOG(Info, General, "Termination requested by signal while processing runs: cancelling it.");
                m_termination_deadline = now + TerminationGrace;
                KV::ThreadPool::stopAllJobsOfGroup(KV::ThreadPool::KvJobGroupId::GrooveProcessing, KV_SOURCE_LOCATION);
                return;
            }
            if (now < *m_termination_deadline)
                return;
            g_termination_requested = 0;
            KV_LOG(Info, General, "Termination requested by signal; processing did not end in time, quitting anyway.");
            main->getShutDownHandler().requestQuit(KV::Lifecycle::ApplicationExitCode::Success);
            return;
        }
        g_termination_requested = 0;
        m_termination_deadline.reset();
        KV_LOG(Info, General, "Termination requested by signal.");
        systemRequestedQuit();
    }

    std::unique_ptr<KV::Lifecycle::KvSingleInstance> m_single_instance;
    std::unique_ptr<MainWindow> m_main_window;
    bool m_forwarded = false;
    bool m_startup_finished = false;
    bool m_without_display = false;
    bool m_threads_stopped = false;
    bool m_components_destroyed = false;
    // Set when a signal found processing running.
    std::optional<std::chrono::steady_clock::time_point> m_termination_deadline;
    // Still reachable, so that leak checks do not report it.
    static inline MainWindow* s_abandoned_window = nullptr;
};
} // namespace KV::Main

JUCE_CREATE_APPLICATION_DEFINE(KV::Main::KelvaneApplication)

// JUCE's main, after the window-manager atoms exist: JUCE opens its display
// connection before the application object is made.
extern "C" int main(int argc, char* argv[])
{
    // The help views' web process is this program run anew in every build:
    // the framework would name its shared library in a sanitizer build.
    KV::KvWebProcessLaunch::setProgram(KV::KvWebProcessLaunch::Program::ThisOne);
    if (KV::Main::KvWebProcessChild::isWebProcess(argc, argv))
        KV::Main::KvWebProcessChild::prepare(argc, argv);
    else
    {
        // Before any thread starts and before the framework runs: no signal
        // finds the default action in place.
        KV::Main::installTerminationHandlers();
        Orlisk::Lib::Platform::failWritesToBrokenPipes();
    }
    KV::Main::prepareWindowManagerAtoms();
    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    const int result = juce::JUCEApplicationBase::main(argc, const_cast<const char**>(argv));
    for (const auto& name : KV::Main::waitForFrameworkThreadsToEnd())
        std::fprintf(stderr, "thread still running after the framework's shutdown: %s\n", name.c_str());
    return result;
}
