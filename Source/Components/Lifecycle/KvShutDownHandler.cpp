/*
 * Turns a shut-down message into an orderly end of the application. A request passes through
 * shutdownInitiated(), which halts the thumbnail jobs, asks whether leaving is allowed, deals with
 * unsaved data, stores the window's place and then calls the quit function. Two detours come back
 * later as a fresh message: a refused request that is replayed, and a save that a pool job waits
 * for. Configuration item 9 is the shared mark that quitting has begun; it turns later requests
 * away and cuts the waits short.
 */
#include "Components/Lifecycle/KvShutDownHandler.h"

#include <JuceHeader.h>
#include <juce_events/juce_events.h>

#include <mutex>
#include <thread>

#include "Components/ProjectData/ApplicationSettings/KvApplicationSettings.h"
#include "Components/ProjectHandling/KvIProjectHandler.h"
#include "Components/ProjectHandling/KvIProjectState.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Infrastructure/ConfigManagement/KvConfigItemDefinitions.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/ThreadPool/KvIThreadPool.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Logging/KvLog.h"
#include "Main/MainComponent/MainComponent.h"
#include "UserInterface/Common/KvIDialogs.h"
#include "UserInterface/Common/KvQueuedDisplayEvents.h"
#include "Utilities/KvAssertionControl.h"

namespace KV::Lifecycle
{
namespace
{
using KV::ThreadPool::KvJobGroupId;
using KV::ProjectHandling::ProjectStateFlags;

// Blocking and releasing both take this list, so the groups released are exactly those that were
// blocked.
KV::ThreadPool::JobGroupIdVector thumbnailJobGroups()
{
    return {KvJobGroupId::MasterThumbnailGeneration, KvJobGroupId::PreviewThumbnailGeneration};
}

void frameworkQuit(ApplicationExitCode exit_code)
{
    // The exit code has to be in place before the quit is asked for. Without a JUCE application
    // instance there is nowhere to put it.
    if (auto* application = juce::JUCEApplicationBase::getInstance())
        application->setApplicationReturnValue(static_cast<int>(exit_code));
    juce::JUCEApplicationBase::quit();
    // The quit message may be taken from the framework's queue inside a call
    // further down this stack; the loop that must end sees it only in a
    // round of its own, and posted messages no longer bring one.
    KV::UI::KvQueuedDisplayEvents::wakeMessageLoop();
}

// Guards the replaceable quit function, which one thread may swap while another is about to quit.
std::mutex g_quit_function_mutex;
KvShutDownHandler::QuitFunction g_quit_function = frameworkQuit;

bool isShuttingDown()
{
    // A missing item counts as not shutting down.
    const auto* item = KV::Config::findConfigItem<9>();
    return item != nullptr && item->get();
}

// Waits in slices until the condition holds; false when the limit passed or
// the application began to shut down first.
bool waitInSlices(const std::function<bool()>& condition, std::chrono::milliseconds slice,
                  std::chrono::milliseconds limit)
{
    // The steady clock keeps the limit right when the system time is changed during the wait.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The condition is tested before the deadline, so one that already holds succeeds even with a
    // limit of zero or during a shut-down. With slices of 10 ms and a limit of 25 ms it is tested
    // at about 0, 10, 20 and 30 ms; the last test can still succeed.
    while (!condition())
    {
        if (std::chrono::steady_clock::now() >= deadline || isShuttingDown())
            return false;
        std::this_thread::sleep_for(slice);
    }
    return true;
}
} // namespace

KvShutDownHandler::KvShutDownHandler(KV::Main::MainComponent* main_component) : m_main_component(main_component)
{
    // The destructor does not run for an object whose constructor throws, so a registration that
    // was partly made has to be undone here.
    try
    {
        KV::Messaging::KvMessageHandler::registerMessageCallback(this, &KvShutDownHandler::onShutDownApplication);
    }
    catch (...)
    {
        stopListening();
        throw;
    }
}

KvShutDownHandler::~KvShutDownHandler()
{
    stopListening();
}

KvShutDownHandler::QuitFunction KvShutDownHandler::setQuitFunction(QuitFunction quit)
{
    // Returns the function replaced, so a caller can put it back afterwards. An empty function
    // brings back the framework's quit, which keeps the stored one callable.
    std::lock_guard lock(g_quit_function_mutex);
    auto previous = std::move(g_quit_function);
    g_quit_function = quit ? std::move(quit) : QuitFunction(frameworkQuit);
    return previous;
}

void KvShutDownHandler::onShutDownApplication(MessageShutDownApplication& message)
{
    const auto& request = message.getPayload();
    shutdownInitiated(request.getExitCode(), request.getReason(), request.getFlag());
}

void KvShutDownHandler::shutdownInitiated(ApplicationExitCode exit_code, std::string reason,
                                          bool skip_unsaved_data_check)
{
    // The quit under way keeps its exit code: a later request (another error,
    // the end of a test run) must not turn a failure into a success.
    if (isShuttingDown())
    {
        KV_LOG(Info, MainComponent,
               "Application already shutting down; the request with ExitCode: " << KV::Enum::name(exit_code)
                                                                                 << ", Reason: " << reason
                                                                                 << " changes nothing.");
        return;
    }
    auto* thread_pool = InterfaceManager().getInterface<KV::ThreadPool::KvIThreadPool>();
    thread_pool->cancelAndWaitForFinishedJobs(thumbnailJobGroups(), KV_SOURCE_LOCATION);
    // From here on, each return that keeps the application running has to release these groups
    // again, or thumbnails would no longer be made. The quitting path leaves them blocked.
    thread_pool->inhibitJobGroupStart(thumbnailJobGroups(), false);
    if (!m_main_component->isLeavingAllowed())
    {
        KV_LOG(Info, MainComponent, "Application quit initiated but leaving application in current state is not allowed.");
        // A request that must not ask the user (an error, a finished save)
        // would otherwise be lost: it comes again once processing has ended.
        // The user's own request is answered with why, and what to do.
        if (skip_unsaved_data_check)
            m_refused_quit = RefusedQuit{exit_code, reason};
        else
            m_main_component->answerRefusedCommand(KV::UI::KvCommandIdentifier::ApplicationQuit);
        thread_pool->uninhibitJobGroupStart(thumbnailJobGroups());
        return;
    }
    KV_LOG(Info, MainComponent,
           "Application shut down initiated. ExitCode: " << KV::Enum::name(exit_code) << ", Reason: " << reason);
    // With the skip flag set the user is not asked at all. A true result from the check means not
    // now, which covers a cancelled quit as well as a save that will ask again by message.
    if (skip_unsaved_data_check || !checkForUnsavedData(exit_code))
    {
        // Comes before the quit request, while the main component still has the size and position
        // to be stored.
        saveApplicationSettings();
        requestQuit(exit_code);
        return;
    }
    thread_pool->uninhibitJobGroupStart(thumbnailJobGroups());
    KV_LOG(Info, MainComponent, "Application shut down cancelled.");
}

// Sends a quit that was refused earlier once more. One request is kept at most, a later refusal
// replacing the earlier one.
void KvShutDownHandler::replayRefusedQuit()
{
    if (!m_refused_quit)
        return;
    // Taken out and cleared before posting, so a second call sends nothing. If leaving is refused
    // again, shutdownInitiated() stores the request anew, because it is sent with the skip flag.
    const auto request = std::move(*m_refused_quit);
    m_refused_quit.reset();
    KV::Messaging::KvMessageHandler::postMessageAsync(
        new MessageShutDownApplication(request.exit_code, request.reason, true));
}

// Returns true when the quit must not go on now: the user cancelled, called off the save, or a
// save is under way whose job will request the quit itself. False means that nothing is unsaved or
// that the user gives the changes up.
bool KvShutDownHandler::checkForUnsavedData(ApplicationExitCode exit_code)
{
    auto* project_state = InterfaceManager().getInterface<KV::ProjectHandling::KvIProjectState>();
    if (project_state->hasFlags(ProjectStateFlags::IsSaved))
        return false;
    switch (m_main_component->askUserToSaveProject())
    {
    case KV::UI::KvUserResponse::Cancel:
        return true;
    case KV::UI::KvUserResponse::No:
        return false;
    case KV::UI::KvUserResponse::Yes:
    {
        auto save = m_main_component->saveProjectAsync(false);
        // A save the user called off (the chooser closed) keeps the
        // application running: the project would be lost otherwise.
        if (!save.save_started)
            return true;
        // Without an event there is nothing to wait for, so the condition holds at once and the
        // job goes straight on to check the saved flag.
        std::function<bool()> save_finished = [] { return true; };
        if (save.save_event)
            save_finished = [event = save.save_event] { return event->getSynchronization().isSignalled(); };
        auto* thread_pool = InterfaceManager().getInterface<KV::ThreadPool::KvIThreadPool>();
        // The wait is left to a pool job so that the calling thread stays free while the save
        // runs. The owner pointer keeps the event alive until the job is done; the handler itself
        // is captured as a plain pointer and has to outlive the job.
        thread_pool->launchJob(
            "SaveProjectAndQuitThread",
            [this, owner = std::shared_ptr<void>(save.save_event), save_finished, exit_code]
            { saveThenQuit(owner, save_finished, exit_code); },
            KvJobGroupId::StandAlone, {});
        return true;
    }
    }
    KV_ASSERT(!"Unhandled KvUserResponse enum value");
    return false;
}

void KvShutDownHandler::saveThenQuit(std::shared_ptr<void>, std::function<bool()> save_finished,
                                     ApplicationExitCode exit_code)
{
    // Also fails when another request has started the shut-down meanwhile; this job then has no
    // quit left to ask for.
    if (!waitInSlices(save_finished, save_wait_slice, save_wait_limit))
    {
        KV_LOG(Error, MainComponent, "Saving before quit did not finish; the application keeps running.");
        return;
    }
    // A failed save leaves the project unsaved: quitting would lose it.
    auto* project_state = InterfaceManager().getInterface<KV::ProjectHandling::KvIProjectState>();
    if (!project_state->hasFlags(ProjectStateFlags::IsSaved))
    {
        KV_LOG(Error, MainComponent, "The project was not saved; the application keeps running.");
        return;
    }
    // The idle wait has a full limit of its own, so the job can take up to about twice
    // save_wait_limit.
    if (!waitInSlices([this] { return m_main_component->isIdle(); }, std::chrono::milliseconds(10), save_wait_limit))
    {
        KV_LOG(Error, MainComponent, "The application did not become idle after saving; it keeps running.");
        return;
    }
    // Posted rather than called, since this runs on a pool thread. The flag is true because the
    // user has already answered the question about saving.
    KV::Messaging::KvMessageHandler::postMessageAsync(new MessageShutDownApplication(exit_code, "SaveThenQuit", true));
}

void KvShutDownHandler::saveApplicationSettings()
{
    using KV::ProjectHandling::KvProjectDataLock;
    KvProjectDataLock lock(KV::ProjectHandling::LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
    // Without the lock the quit goes on and the settings file keeps its earlier contents; a lost
    // window position is no reason to stay open.
    if (!lock.tryLock(KV::ProjectHandling::AccessType::Write))
        return;
    auto& general = lock.getAccess().getApplicationSettings().m_general_settings;
    using Orlisk::Typewrapper::ChangeOptions;
    using Orlisk::Typewrapper::ChangeSource;
    // Size and screen position are those of the main component, without title bar and borders. The
    // start-up code adds the borders back, so storing the outer window here would make it grow
    // with each run.
    general.m_window_size_width.set(m_main_component->getWidth(), ChangeOptions::SendNotification,
                                    ChangeSource::Setter);
    general.m_window_size_height.set(m_main_component->getHeight(), ChangeOptions::SendNotification,
                                     ChangeSource::Setter);
    general.m_window_position_x.set(m_main_component->getScreenX(), ChangeOptions::SendNotification,
                                    ChangeSource::Setter);
    general.m_window_position_y.set(m_main_component->getScreenY(), ChangeOptions::SendNotification,
                                    ChangeSource::Setter);
    // Written while the write lock is still held, so the file gets the values just set.
    InterfaceManager().getInterface<KV::ProjectHandling::KvIProjectHandler>()->writeApplicationSettingsFile();
}

void KvShutDownHandler::requestQuit(ApplicationExitCode exit_code)
{
    // Set before the quit function is called, so requests arriving from now on are turned away and
    // waiting save jobs give up at their next slice.
    if (auto* shutting_down = KV::Config::findConfigItem<9>())
        shutting_down->set(true, Orlisk::Typewrapper::ChangeOptions::SendNotification,
                           Orlisk::Typewrapper::ChangeSource::Setter);
    // Asked for first, as the dialogs may not be registered.
    if (InterfaceManager().hasInterface<KV::UI::KvIDialogs>())
        InterfaceManager().getInterface<KV::UI::KvIDialogs>()->letGoOfWebProcesses();
    QuitFunction quit;
    {
        // Copied under the mutex and called outside it: the mutex is not recursive, so a quit
        // function that called setQuitFunction() would otherwise block itself.
        std::lock_guard lock(g_quit_function_mutex);
        quit = g_quit_function;
    }
    quit(exit_code);
    KV_LOG(Info, MainComponent, "Quit of dispatching loop requested.");
}
} // namespace KV::Lifecycle
