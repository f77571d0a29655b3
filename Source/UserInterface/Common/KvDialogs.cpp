/*
 * Opens the program's dialogs in three ways. Settings windows are built at their first showing,
 * kept in a member and later only shown again. Modal dialogs go through launchModal, which gives
 * the window to the framework and can pause the commands until it closes. Help pages are looked up
 * on disk by findHelpPage and shown in browser windows kept in members; the acknowledgements and
 * the news page share one of these, so opening one replaces the other.
 */
#include "UserInterface/Common/KvDialogs.h"

#include <utility>

#include "Components/TextTranslationHandler/KvTextTranslation.h"
#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ConfigManagement/KvConfigItemDefinitions.h"
#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/Messaging/KvMessagePayloadShowMessageBox.h"
#include "Logging/KvLog.h"
#include "UserInterface/Command/KvCommandHandler.h"
#include "UserInterface/Windows/About/KvAboutDialog.h"
#include "UserInterface/Windows/AnalysisSettings/KvAnalysisSettingsDialog.h"
#include "UserInterface/Windows/ApplicationSettings/KvApplicationSettingsDialog.h"
#include "UserInterface/Windows/CrashLog/KvSendCrashLogDialog.h"
#include "UserInterface/Windows/DebugSettings/KvDebugSettingsDialog.h"
#include "UserInterface/Windows/DialogWindow/KvDialogWindow.h"
#include "UserInterface/Windows/Export/KvExportDialog.h"
#include "UserInterface/Windows/FilterTest/KvFilterTestDialog.h"
#include "UserInterface/Windows/GrooveStatistics/KvGrooveStatisticsWindow.h"
#include "UserInterface/Windows/LayoutSettings/KvLayoutSettingsDialog.h"
#include "UserInterface/Windows/Presets/KvPresetDialog.h"
#include "UserInterface/Windows/Presets/KvSavePresetDialog.h"
#include "UserInterface/Windows/ProjectInfo/KvProjectInfoDialog.h"
#include "UserInterface/Windows/TestDialog/KvTestDialog.h"
#include "UserInterface/Windows/WebBrowser/KvHelpNavigation.h"
#include "UserInterface/Windows/WebBrowser/KvWebBrowserDialog.h"
#include "Utilities/KvFile.h"

namespace KV::UI
{
namespace
{
using KV::Messaging::KvMessageHandler;
namespace Text = KV::Resources;

using MessageShowMessageBox =
    KV::Messaging::KvMessage<KV::Messaging::KvMessageId::ShowMessageBox, KV::Messaging::KvMessagePayloadShowMessageBox>;

// Without a width the content keeps the size it gave itself. The size matters here because both
// window builders read it from the content to size or centre the window.
template <class Content>
std::unique_ptr<juce::Component> makeContent(int width = 0, int height = 0)
{
    auto content = std::make_unique<Content>();
    if (width > 0)
        content->setSize(width, height);
    return content;
}
} // namespace

KvDialogs::KvDialogs() = default;

// Destroying the window members needs their complete types, which are included above.
KvDialogs::~KvDialogs() = default;

// make_content is called only while no window is kept. Title and parent likewise count for the
// first showing alone: a later call neither renames the window nor centres it again.
void KvDialogs::showSettingsWindow(std::unique_ptr<KvDialogWindow>& window,
                                   const std::function<std::unique_ptr<juce::Component>()>& make_content,
                                   const juce::String& title, juce::Component* parent)
{
    // A kept window comes back as it was left.
    if (!window)
    {
        std::unique_ptr<juce::Component> content = make_content();
        window = std::make_unique<KvDialogWindow>(title);
        window->setUsingNativeTitleBar(true);
        window->setResizable(false, false);
        // Read before release() below hands the content to the window and leaves this pointer
        // empty.
        const int width = content->getWidth();
        const int height = content->getHeight();
        // The window owns the content from here on; true makes it follow the content's size.
        window->setContentOwned(content.release(), true);
        window->centreAroundComponent(parent, width, height);
        window->setWantsKeyboardFocus(true);
        window->setAlwaysOnTop(true);
    }
    window->setVisible(true);
    window->toFront(true);
}

void KvDialogs::showLayoutSettings(juce::Component* parent)
{
    showSettingsWindow(
        m_layout_settings_window, [] { return makeContent<KvLayoutSettingsDialog>(740, 680); },
        Text::translate(Text::TextIdDialogLayoutSettingsTitle), parent);
}

void KvDialogs::showAnalysisSettings(juce::Component* parent)
{
    showSettingsWindow(
        m_analysis_settings_window, [] { return makeContent<KvAnalysisSettingsDialog>(400, 1); },
        Text::translate(Text::TextIdDialogAnalysisSettingsTitle), parent);
}

// Builds the window without showing it. Nothing here keeps the pointer, so the caller must take
// care of its deletion, as launchModal does through enterModalState.
juce::DialogWindow* KvDialogs::createModalWindow(std::unique_ptr<juce::Component> content, const juce::String& title,
                                                 juce::Component* parent, juce::Colour background)
{
    juce::DialogWindow::LaunchOptions options;
    options.content.setOwned(content.release());
    options.dialogTitle = title;
    options.dialogBackgroundColour = background;
    options.componentToCentreAround = parent;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.useBottomRightCornerResizer = false;

    // The size the content asked for, noted before create() puts it into a window and changes it.
    const int width = options.content->getWidth();
    const int height = options.content->getHeight();
    juce::DialogWindow* window = options.create();
    // The framework sizes the window before it switches to the native title
    // bar, which then leaves the content larger by the frame it dropped.
    window->setContentComponentSize(width, height);
    // Centred by the window's own size, frame included, and so only after the content has got its
    // final size.
    window->centreAroundComponent(parent, window->getWidth(), window->getHeight());
    return window;
}

// Returns as soon as the dialog is shown; the rest happens in the callback when it is dismissed.
// Code that must wait for the end belongs in when_closed, not after this call.
void KvDialogs::launchModal(std::unique_ptr<juce::Component> content, const juce::String& title,
                            juce::Component* parent, Commands commands, std::function<void()> when_closed)
{
    juce::DialogWindow* window = createModalWindow(std::move(content), title, parent, styleColour(6));
    // The callback captures this value, so a dialog that posted a pause also posts the matching
    // resume, and one opened with Commands::Running posts neither.
    const bool paused = commands == Commands::Paused;
    if (paused)
        KvMessageHandler::postMessageAsync(new KvCommandHandler::MessagePauseAllCommands());
    // The first true takes the keyboard focus; the last one makes the framework delete the window
    // once it is dismissed, which is why no member holds it.
    window->enterModalState(true,
                            juce::ModalCallbackFunction::create(KV::ErrorHandling::KvTryCatchWrappedCallable(
                                [paused, when_closed = std::move(when_closed)](int) {
                                    // Posted ahead of when_closed, so the commands come back even
                                    // if that function throws.
                                    if (paused)
                                        KvMessageHandler::postMessageAsync(
                                            new KvCommandHandler::MessageResumeAllCommands());
                                    if (when_closed)
                                        when_closed();
                                })),
                            true);
}

void KvDialogs::showGrooveStatistics(juce::Component* parent)
{
    // The text tables hold no title of its own for this window.
    launchModal(makeContent<KvGrooveStatisticsWindow>(800, 700),
                Text::translate(Text::TextIdDialogLayoutSettingsAdvancedRecordSettings), parent, Commands::Running);
}

void KvDialogs::showAbout(juce::Component* parent)
{
    launchModal(makeContent<KvAboutDialog>(280, 330), Text::translate(Text::TextIdDialogAboutTitle), parent,
                Commands::Running);
}

void KvDialogs::showEffectsDialogTest(juce::Component*)
{
    auto content = makeContent<KvFilterTestDialog>();
    // makeContent was given no size and did not call setSize, so the layout is run by hand before
    // launchModal reads the content's width and height.
    content->resized();
    // Centred on the active top-level window.
    launchModal(std::move(content), "Test Effect Dialog", nullptr, Commands::Paused);
}

void KvDialogs::showApplicationSettings(juce::Component* parent)
{
    launchModal(makeContent<KvApplicationSettingsDialog>(700, 450),
                Text::translate(Text::TextIdDialogApplicationSettingsTitle), parent, Commands::Paused);
}

void KvDialogs::showProjectInfo(juce::Component* parent)
{
    launchModal(makeContent<KvProjectInfoDialog>(500, 450), Text::translate(Text::TextIdDialogProjectInfoTitle),
                parent, Commands::Paused);
}

void KvDialogs::showExportDialog(juce::Component* parent)
{
    // No size is given, so the window takes the one the content has after its construction.
    launchModal(makeContent<KvExportDialog>(), Text::translate(Text::TextIdDialogExportTitle), parent,
                Commands::Running);
}

void KvDialogs::showPresetDialog(juce::Component* parent)
{
    launchModal(makeContent<KvPresetDialog>(400, 400), Text::translate(Text::TextIdDialogPresetDialogTitle), parent,
                Commands::Paused);
}

void KvDialogs::showSavePresetDialog(juce::Component* parent)
{
    launchModal(makeContent<KvSavePresetDialog>(400, 130), Text::translate(Text::TextIdDialogPresetDialogSavePreset),
                parent, Commands::Paused);
}

void KvDialogs::showSendCrashLogDialog(juce::Component* parent, const juce::File& crash_report,
                                       std::function<void()> when_closed)
{
    // Built directly, because makeContent passes no constructor arguments and this dialog needs
    // the report file.
    auto content = std::make_unique<KvSendCrashLogDialog>(crash_report);
    content->setSize(400, 400);
    launchModal(std::move(content), Text::translate(Text::TextIdDialogCrashCrashLogDialogTitle), parent,
                Commands::Running, std::move(when_closed));
}

void KvDialogs::showTestDialog(juce::Component* parent)
{
    launchModal(makeContent<KvTestDialog>(685, 680), "Test Dialog", parent, Commands::Running);
}

void KvDialogs::showDebugSettingsDialog(juce::Component* parent)
{
    launchModal(makeContent<KvDebugSettingsDialog>(420, 310), "Debug Settings", parent, Commands::Paused);
}

void KvDialogs::letGoOfWebProcesses()
{
    // Either window may not have been opened yet. The windows themselves stay; only their browsers
    // are told to let go.
    for (auto* window : {m_help_dialog.get(), m_web_dialog.get()})
        if (window != nullptr)
            window->getBrowser().letGoOfWebProcess();
}

// Returns the page, or an empty File once the miss has been logged and a message box posted, so a
// caller has only to return.
juce::File KvDialogs::findHelpPage(const juce::String& file_name, const char* missing_text) const
{
    const juce::File folder = KV::Util::KvFile::getApplicationPath(KV::Util::KvFile::ApplicationPathType::Help);
    // Without the application data folder there is no help folder either.
    const juce::File page = folder == juce::File() ? juce::File() : folder.getChildFile(file_name);
    if (page != juce::File() && page.existsAsFile())
        return page;

    // Without a help folder there is no full path to report, so the message names the bare file.
    const juce::String path = page == juce::File() ? file_name : page.getFullPathName();
    KV_LOG(Error, MainComponent, missing_text << path.toStdString());
    KvMessageHandler::postMessageAsync(new MessageShowMessageBox(
        Text::translate(Text::TextIdDialogAlertErrorTitle), juce::MessageBoxIconType::WarningIcon,
        KV::Messaging::MessageBoxInvocationMode::Async,
        Text::translateAndReplace(Text::TextIdErrorFileNotFound, {"filename", path}), false));
    return {};
}

// Replaces whatever the member holds with a new window on the page. The reference is to the member
// itself, so the old browser window and its view are gone afterwards.
void KvDialogs::showWebWindow(std::unique_ptr<KvWebBrowserDialog>& window, const juce::String& title,
                              const juce::File& page, juce::Component* parent, int width, int height, bool on_top)
{
    // With the assignment alone the old window would be destroyed only after the new one was
    // built, and both would exist for a while.
    window.reset();
    window = std::make_unique<KvWebBrowserDialog>(title, KvHelpNavigation::pageAddress(page), false, on_top);
    window->centreAroundComponent(parent, width, height);
    window->setWantsKeyboardFocus(false);
    window->setVisible(true);
}

void KvDialogs::showHelp(juce::Component* parent, const juce::String& anchor)
{
    // A window manager keeps an always-on-top window (a settings window) over
    // every other one: the help asked for there shares its layer, or it opens
    // behind it. It stays in that layer when the window that asked closes, so
    // the main window does not hide it. The framework moves a shown window to
    // another layer by making its native window anew, which loses the page
    // view: a help window of the other layer is replaced instead.
    const bool on_top = parent != nullptr && parent->getTopLevelComponent()->isAlwaysOnTop();
    // Help opened from the main window and asked for there again is reused; asked for from an
    // always-on-top settings window, the flags differ and it is built anew.
    if (!m_help_dialog || m_help_dialog->isAlwaysOnTop() != on_top)
    {
        const juce::File page = findHelpPage("help@2x.html", "Helpfile not found at: ");
        // Leaves before showWebWindow, so a help window of the other layer stays as it was when
        // the page is missing.
        if (page == juce::File())
            return;
        showWebWindow(m_help_dialog, Text::translate(Text::TextIdDialogHelpTitle), page, parent, 680, 700, on_top);
    }
    // Without an anchor a kept window stays at the place where the reader left it.
    if (anchor.isNotEmpty())
        m_help_dialog->showAnchor(anchor);
    // Needed for a kept window that has been hidden; a new one was already made visible by
    // showWebWindow.
    m_help_dialog->setVisible(true);
    m_help_dialog->toFront(true);
}

void KvDialogs::showAcknowledgements(juce::Component* parent)
{
    const juce::File page = findHelpPage("acknowledgements.html", "Acknowledgements File not found at: ");
    if (page == juce::File())
        return;
    // Built anew at each call, unlike the help window, since the shared member may hold the news
    // page.
    showWebWindow(m_web_dialog, Text::translate(Text::TextIdDialogAcknowledgementsTitle), page, parent, 500, 700,
                  false);
}

void KvDialogs::showWhatsNew(juce::Component* parent)
{
    // A missing configuration item counts as switched off, so the page is then shown.
    if (const auto* automated_test_mode = KV::Config::findConfigItem<23>(); automated_test_mode && automated_test_mode->get())
        return;
    // Stays 1.0 when no display covers the desktop's origin. A scale of 1.25 already picks the @2x
    // page; exactly 1.0 takes @1x.
    double scale = 1.0;
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint({0, 0}))
        scale = display->scale;
    const juce::File page =
        findHelpPage(scale > 1.0 ? "whatsnew@2x.html" : "whatsnew@1x.html", "What's New file not found at: ");
    if (page == juce::File())
        return;
    // Always on top, unlike the acknowledgements that use the same member.
    showWebWindow(m_web_dialog, Text::translate(Text::TextIdDialogWhatsNewTitle), page, parent, 625, 545, true);
}
} // namespace KV::UI
