/*
 * Carries out the start-up steps that need the main window, in the order set by execute(). The
 * constructor fetches the services, and the steps work through them. Some steps build on earlier
 * ones: the window's place is read from settings loaded just before, and the first-start test
 * looks for the settings file on disk. The start cookie and the crash report carry knowledge from
 * one run to the next. isUnattendedRun() is asked before the first-start page, the update box and
 * the crash box. The update check alone leaves the calling thread, for a pool job.
 */
#include "Components/Lifecycle/KvPostInitActions.h"

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "Components/CommandLineHandler/KvCommandLineHandler.h"
#include "Components/Lifecycle/KvDeveloperBuild.h"
#include "Components/Lifecycle/KvExceptionHandler.h"
#include "Components/Lifecycle/KvStartupHandler.h"
#include "Components/ProjectData/ApplicationSettings/KvApplicationSettings.h"
#include "Components/ProjectHandling/KvIProjectHandler.h"
#include "Components/ProjectHandling/KvProjectFileVersionHandler.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Components/TextTranslationHandler/KvTextTranslation.h"
#include "Infrastructure/Common/KvDevelopmentStageHandler.h"
#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ConfigManagement/KvConfigItemDefinitions.h"
#include "Infrastructure/ErrorHandler/KvConditionVerifier.h"
#include "Infrastructure/Logging/KvLogHelper.h"
#include "Infrastructure/ThreadPool/KvIThreadPool.h"
#include "Infrastructure/Threading/KvMainThreadTask.h"
#include "Infrastructure/UpdateCheck/KvUpdateCheck.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Logging/KvLog.h"
#include "UserInterface/Appearance/KvIStyle.h"
#include "UserInterface/Command/KvICommandHandler.h"
#include "UserInterface/Common/KvDesktopOpener.h"
#include "UserInterface/Common/KvIDialogs.h"
#include "UserInterface/Common/KvUserInteraction.h"
#include "Utilities/KvFile.h"
#include "Utilities/Singleton.h"
#include "UserInterface/Common/KvModalLoop.h"

namespace KV::Lifecycle
{
namespace
{
// Used for x and y alike, and for the outer window rather than its content: once when nothing is
// stored, and again when the stored place is off every screen.
constexpr int default_window_position = 150;

// Whether any screen shows part of the area.
bool isOnAnyScreen(const juce::Rectangle<int>& area)
{
    // The user area leaves out task bars and docks, so a window lying wholly beneath one counts as
    // off screen. Overlap by a single pixel is enough to count as visible.
    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
        if (display.userArea.intersects(area))
            return true;
    return false;
}
} // namespace

// The services are kept as plain pointers and not owned, so they and the main component must stay
// alive while the steps run.
KvPostInitActions::KvPostInitActions(juce::Component* main_component)
    : m_style(InterfaceManager().getInterface<KV::UI::Style::KvIStyle>()),
      m_main_component(main_component),
      m_project_handler(InterfaceManager().getInterface<KV::ProjectHandling::KvIProjectHandler>()),
      m_command_handler(InterfaceManager().getInterface<KV::UI::KvICommandHandler>()),
      m_thread_pool(InterfaceManager().getInterface<KV::ThreadPool::KvIThreadPool>())
{
    KV::ProjectHandling::KvProjectFileVersionHandler::checkVersionConsistency();
}

bool KvPostInitActions::isUnattendedRun()
{
    // The test option is asked first and decides alone when set. A missing configuration item
    // counts as an attended run. The update job calls this from a pool thread, so nothing here may
    // rely on being on the message thread.
    if (Orlisk::Lib::Util::Singleton<KvStartupHandler>::getInstance().isSuppressDialogs())
        return true;
    const auto* item = KV::Config::findConfigItem<23>();
    return item != nullptr && item->get();
}

void KvPostInitActions::execute()
{
    logDevelopmentStage();
    logSystemInformation();
    // Has to come before anything that could write the settings file, because the missing file is
    // what marks a first start.
    showWhatsNewOnFirstStart();
    loadApplicationSettings();
    // Needs the settings loaded in the step before; with them still at zero the window would open
    // at its default place.
    restoreWindowPosition();
    checkForUpdate();
    checkLastSessionEnd();
    setWorkingDirectory();
    purgeTemporaryProjectFolder();
    postProjectNew();
    addDeveloperCommands();
    // Comes last, so the command line's actions run with the settings loaded, the window shown and
    // the new project requested.
    executeCommandLineSecondPhase();
}

void KvPostInitActions::logDevelopmentStage()
{
    KV::Util::KvDevelopmentStageHandler stage;
    stage.setStage();
    KV_LOG(Info, General,
           "Application development stage : "
               << stage.getStageText(KV::Util::KvDevelopmentStageHandler::StageTextForm::EnumName));
}

void KvPostInitActions::logSystemInformation()
{
    KV::Logging::KvLogHelper helper(Orlisk::Lib::Logging::LogLevel::Info, LogModule::General);
    helper.logOperatingSystemInfo(true);
    helper.logHardwareInfo(true);
    helper.logMemoryInfo(true);
}

void KvPostInitActions::showWhatsNewOnFirstStart()
{
    // An unattended run (asked for in the command line's first phase) has
    // nobody to read the page.
    if (isUnattendedRun())
        return;
    // The settings live in the user data folder; the first start has none.
    const auto settings = KV::Util::KvFile::getUserDataDirectory().getChildFile(
        KV::Util::KvFile::ApplicationSettingsFilename);
    // Only the file's presence counts; an empty or unreadable settings file still means that this
    // is not the first start.
    if (!settings.existsAsFile())
        m_command_handler->executeCommand(KV::UI::KvCommandIdentifier::HelpWhatsNew);
}

void KvPostInitActions::loadApplicationSettings()
{
    m_project_handler->loadApplicationSettings();
}

// Works out the outer window bounds in three stages: content area from the settings or the
// defaults, borders added, then a correction against the screens. The window is touched only at
// the end.
void KvPostInitActions::restoreWindowPosition() const
{
    auto* window = m_main_component->getTopLevelComponent();
    const int minimum_width = static_cast<int>(m_style->getDimension(KV::UI::Style::DimensionId{1}));
    // The second dimension is a width-to-height ratio: a minimum width of 1200 with a ratio of 1.5
    // gives a minimum height of 800. The cast drops any fraction.
    const int minimum_height = static_cast<int>(static_cast<float>(minimum_width) /
                                                m_style->getDimension(KV::UI::Style::DimensionId{3}));
    // The stored values are the main component's; the window adds its title
    // and menu bars around it.
    juce::BorderSize<int> border;
    // A top-level component of another kind keeps the zero border, so content and window bounds
    // are then the same.
    if (auto* resizable = dynamic_cast<juce::ResizableWindow*>(window))
        border = resizable->getContentComponentBorder();
    juce::Rectangle<int> content(default_window_position, default_window_position, minimum_width, minimum_height);
    bool stored = false;
    {
        // The inner block ends the lock's life before the window is moved and shown, since both
        // run component callbacks that should not find the settings still locked by this method.
        KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::NoLockInConstructor,
                                                    KV_SOURCE_LOCATION);
        // Without the lock the window still shows, where a first start puts it.
        if (lock.tryLock(KV::ProjectHandling::AccessType::Read))
        {
            const auto& general = lock.getAccess().getApplicationSettingsConst().m_general_settings;
            const int x = general.m_window_position_x.get();
            const int y = general.m_window_position_y.get();
            const int width = general.m_window_size_width.get();
            const int height = general.m_window_size_height.get();
            // Four zeros together mean that nothing was stored. A window at the screen's corner,
            // such as 0, 0 with 1400 by 900, still counts as stored.
            if (x != 0 || y != 0 || width != 0 || height != 0)
            {
                // A stored size below the minimum is raised and the position kept, so a width of 0
                // beside a valid position does no harm.
                content = {x, y, std::max(width, minimum_width), std::max(height, minimum_height)};
                stored = true;
            }
        }
    }
    // Stored content grows outwards: at 100, 100 with 1200 by 800 and borders of 30 on top and 5
    // on the other sides, the window becomes 95, 70 with 1210 by 835. Without stored values the
    // window's own corner sits at the default position and just the size takes in the borders.
    juce::Rectangle<int> bounds = stored ? border.addedTo(content) : content.withSize(
                                                                       border.getLeftAndRight() + minimum_width,
                                                                       border.getTopAndBottom() + minimum_height);
    // Happens when a monitor has been unplugged since the last run. The size is kept and just the
    // position is replaced; the next step then fits the result to a screen.
    if (stored && !isOnAnyScreen(bounds))
    {
        KV_LOG(Info, General, "The stored window position is off every screen; the default one is used.");
        bounds = bounds.withPosition(default_window_position, default_window_position);
    }
    // Whole on the screen it mostly lies on, within the area panels leave
    // free: moved in, and made smaller only when it is larger than that area.
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect(bounds))
        bounds = bounds.constrainedWithin(display->userArea);
    // Bounds are set before the window becomes visible, so it does not appear at one place and
    // then jump to another.
    window->setBounds(bounds);
    window->setVisible(true);
}

void KvPostInitActions::checkForUpdate() const
{
    // The check runs in a pool job so that start-up does not wait for its answer, and the box goes
    // back to the main thread, where JUCE components have to be used. Neither lambda captures this
    // object, so the job may outlive it.
    m_thread_pool->launchJob(
        "VersionUpdateCheck",
        []
        {
            if (!KV::Util::checkForUpdate())
                return;
            // Asked after the check, so the log line appears just when there was an update to tell
            // of.
            if (isUnattendedRun())
            {
                KV_LOG(Info, General, "Unattended run: the update box is not shown.");
                return;
            }
            KV::Threading::KvMainThreadTask::callNonBlocking(KV_SOURCE_LOCATION, [] {
                namespace Text = KV::Resources;
                // Given a callback, the JUCE box returns at once and reports the button later
                // through it: 1 for the first button, 0 for cancel. Hence the modal wait around it
                // and the comparison with 1.
                const bool open =
                    KV::UI::KvModalLoop::showAndWait([](juce::ModalComponentManager::Callback* done) {
                        juce::AlertWindow::showOkCancelBox(
                            juce::MessageBoxIconType::InfoIcon, Text::translate(Text::TextIdDialogUpdateTitle),
                            Text::translate(Text::TextIdDialogUpdateMessage),
                            Text::translate(Text::TextIdDialogButtonsOpen),
                            Text::translate(Text::TextIdDialogButtonsIgnore), nullptr, done);
                    }) == 1;
                if (!open)
                    return;
                if (const auto* address = KV::Config::findConfigItem<22>())
                    KV::UI::KvDesktopOpener::openUrl(address->get());
            });
        },
        KV::ThreadPool::KvJobGroupId::StandAlone, {});
}

void KvPostInitActions::checkLastSessionEnd()
{
    // A fatal signal leaves its report besides the cookie: the crash handler's
    // box tells of it and, once shown, lets the report go (an unattended run
    // keeps it for the next attended start). One box either way.
    using KV::ExceptionHandling::KvExceptionHandler;
    // Read before the cookie is looked at, because the report alone is reason enough to go on: an
    // earlier unattended run may have kept it.
    const bool report_left = !KvExceptionHandler::getPreviousCrashReport().empty();
    // No cookie means that the last session ended normally, so one is laid down to mark this run.
    // A cookie already there is left and serves the same purpose.
    if (!KV::Util::KvFile::existsStartCookie())
    {
        KV::Util::KvFile::createStartCookie();
        if (!report_left)
            return;
    }
    // A cookie without a report points to an end that no signal handler could record, such as a
    // forced kill or a power cut; the general crash box is used then. In an unattended run send
    // stays false and no dialog follows.
    bool send = false;
    if (isUnattendedRun())
        KV_LOG(Info, General, "Unattended run: the crash box is not shown.");
    else if (report_left)
        send = KvExceptionHandler::showCrashDialog();
    else
        send = KV::UI::KvUserInteraction().showDialogCrashAtStart();
    // The report is the first file of the crash log: it goes once the
    // crash-log dialog has closed.
    if (send && report_left)
        InterfaceManager().getInterface<KV::UI::KvIDialogs>()->showSendCrashLogDialog(
            nullptr, KvExceptionHandler::getPreviousCrashReportFile(),
            [] { KvExceptionHandler::previousCrashReportShown(); });
    else if (send)
        InterfaceManager().getInterface<KV::UI::KvIDialogs>()->showSendCrashLogDialog(nullptr, {}, {});
    KV_LOG(Info, General, "Last session of Kelvane not ended in a normal way; indicating a crash.");
}

void KvPostInitActions::setWorkingDirectory()
{
    // This is process-wide: relative paths opened from here on start at the home folder, not at
    // the folder the application was launched from.
    juce::File::getSpecialLocation(juce::File::userHomeDirectory).setAsCurrentWorkingDirectory();
}

void KvPostInitActions::purgeTemporaryProjectFolder()
{
    m_project_handler->purgeTemporaryProjectFolder();
}

void KvPostInitActions::postProjectNew() const
{
    KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::NoLockInConstructor,
                                                KV_SOURCE_LOCATION);
    namespace EH = KV::ErrorHandling;
    // Unlike the window's place, the new project cannot do without its lock: a failure throws, so
    // projectNew() is not reached and the steps after it in execute() do not run. The lock is held
    // until projectNew() has returned.
    EH::KvConditionVerifier<EH::ErrorCode::Internal::TryLockError>(
        EH::CheckAction::SetErrorAndThrow, KV_SOURCE_LOCATION, lock.tryLock(KV::ProjectHandling::AccessType::Write));
    m_project_handler->projectNew();
}

void KvPostInitActions::addDeveloperCommands() const
{
    if (isDeveloperBuild())
        m_command_handler->addDeveloperCommands();
}

void KvPostInitActions::executeCommandLineSecondPhase()
{
    KvCommandLineHandler().executeActions();
}
} // namespace KV::Lifecycle
