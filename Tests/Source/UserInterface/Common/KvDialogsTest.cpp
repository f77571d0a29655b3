/*
 * Opens the program's dialogs through KvIDialogs and checks their windows, sizes and closing, and
 * the messages they send. Modal dialogs are deleted on Escape, while settings and help windows are
 * hidden and shown again. A recorder listens for pause, resume and message-box messages; as these
 * arrive through the message loop, the tests pump it until nothing is pending before they read the
 * recorder. Stacking order is read from the X server, and the help pages are small files written
 * below the test's home folder.
 */
#include <gtest/gtest.h>

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Components/ProjectHandling/Lock/KvProjectDataLockTypes.h"
#include "Infrastructure/ConfigManagement/KvConfigItemDefinitions.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/Messaging/KvMessageListener.h"
#include "Infrastructure/Messaging/KvMessagePayloadShowMessageBox.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Main/MainComponent/MainComponent.h"
#include "Support/UI/KvCommandsAtRest.h"
#include "Support/KvLogCapture.h"
#include "Support/KvTestSupport.h"
#include "Support/UI/KvDialogDriver.h"
#include "Support/UI/KvPixelProbe.h"
#include "Support/UI/KvProjectDataLockHolder.h"
#include "Support/UI/KvScreenCapture.h"
#include "Support/UI/KvUIInput.h"
#include "Support/UI/KvUITest.h"
#include "Support/UI/KvXServer.h"
#include "UserInterface/Appearance/KvIStyle.h"
#include "UserInterface/Command/KvCommandHandler.h"
#include "UserInterface/Common/KvIDialogs.h"
#include "UserInterface/Windows/DialogWindow/KvDialogWindow.h"
#include "UserInterface/Windows/DialogWindow/KvDialogWindowComponent.h"
#include "UserInterface/Windows/WebBrowser/KvWebBrowserDialog.h"

namespace
{
using KV::Messaging::KvMessageHandler;
using KV::UI::KvCommandHandler;
using KV::UI::KvIDialogs;
using MessageShowMessageBox =
    KV::Messaging::KvMessage<KV::Messaging::KvMessageId::ShowMessageBox, KV::Messaging::KvMessagePayloadShowMessageBox>;

// Counts the pause and resume messages and keeps the message boxes asked for.
class KvDialogMessageRecorder : public KV::Messaging::KvMessageListener<KvDialogMessageRecorder>
{
public:
    // Registers three member functions for this object, one for each message type; the destructor
    // takes them back.
    KvDialogMessageRecorder()
    {
        KvMessageHandler::registerMessageCallback(this, &KvDialogMessageRecorder::onPause);
        KvMessageHandler::registerMessageCallback(this, &KvDialogMessageRecorder::onResume);
        KvMessageHandler::registerMessageCallback(this, &KvDialogMessageRecorder::onMessageBox);
    }
    // Called in this destructor, while the counters and vectors still exist, so no message can
    // reach a half-destroyed recorder.
    ~KvDialogMessageRecorder() override { stopListening(); }

    // Both counters run on through a test; the modal test sets them back to zero before each
    // dialog.
    int pauses = 0;
    int resumes = 0;
    // Filled together with box_texts, so the same index in both vectors means the same message
    // box.
    std::vector<juce::String> box_titles;
    std::vector<juce::String> box_texts;

private:
    void onPause(const KvCommandHandler::MessagePauseAllCommands&) { ++pauses; }
    void onResume(const KvCommandHandler::MessageResumeAllCommands&) { ++resumes; }
    void onMessageBox(const MessageShowMessageBox& message)
    {
        box_titles.push_back(message.getPayload().getTitle());
        box_texts.push_back(message.getPayload().getText());
    }
};

// The window the dialogs are centred on.
class KvParentWindow : public juce::Component
{
public:
    KvParentWindow()
    {
        setSize(1000, 760);
        // Style flags of 0 ask for a desktop window of its own without a title bar or other
        // decoration. The position set next is therefore in screen coordinates.
        addToDesktop(0);
        setTopLeftPosition(100, 100);
        setVisible(true);
    }
};

// Everything a dialog test needs: the recorder, a main component with its commands at rest, and a
// visible window to pass as parent.
class KvDialogsTest : public KV::Test::KvUITest
{
protected:
    KvIDialogs& dialogs() { return *InterfaceManager().getInterface<KvIDialogs>(); }

    juce::Colour dialogColour()
    {
        // Read from the style in use, so the tests check that a window follows the style and not
        // that it has a certain RGB value.
        return InterfaceManager().getInterface<KV::UI::Style::KvIStyle>()->getColour(KV::UI::Style::ColourId{6});
    }

    // Pumps the message loop until the message handler has nothing pending and returns whether
    // that was reached. Call it before reading m_recorder: a count of 0 proves nothing while a
    // message may still be on its way.
    bool settled()
    {
        return KV::Test::pumpMessageLoopUntil([] { return !KvMessageHandler::hasPendingMessages(); });
    }

    juce::File helpFolder() const { return m_components.home().getChildFile(".local/share/Kelvane/Help"); }

    // Tests that leave this out run with the pages missing. The ASSERT macros need a function
    // returning void, and a failure here leaves only this helper, not the test that called it.
    void writeHelpPages()
    {
        ASSERT_TRUE(helpFolder().createDirectory());
        // What's New is written in both scales so that the choice between them shows. The help
        // exists only as the 2x page, which is the one its test expects even at display scale 1.
        for (const char* name : {"help@2x.html", "acknowledgements.html", "whatsnew@1x.html", "whatsnew@2x.html"})
            ASSERT_TRUE(helpFolder().getChildFile(name).replaceWithText("<html><body>page</body></html>"));
    }

    // Built in this order and destroyed in reverse. The recorder listens before the main component
    // exists and until after it has gone, and m_at_rest stays within the life of the m_main it was
    // given.
    KvDialogMessageRecorder m_recorder;
    KV::Main::MainComponent m_main;
    KV::Test::KvCommandsAtRest m_at_rest{m_main};
    KvParentWindow m_parent;
};

// One modal dialog and what is expected of it. The call is a function because each dialog has its
// own method, one of them with extra arguments. Width and height are those of the content
// component, without the title bar.
struct ModalRow
{
    const char* title;
    std::function<void(KvIDialogs&, juce::Component*)> show;
    int width;
    int height;
    // True expects one pause on opening, ProjectNew disabled while the dialog is up, and one
    // resume on closing; false expects neither message and ProjectNew enabled throughout.
    bool pauses_commands;
};

// Every modal dialog with its title, content size, background and whether it
// pauses the commands; each is closed with Escape. Another thread holds the
// project-data write lock all the while: the message thread never waits for it.
// (The application settings need the project data to open: their own suite
// shows them.)
TEST_F(KvDialogsTest, EachModalDialogOpensWithItsTitleSizeAndColourAndPausesOnlyWhenItEditsSettings)
{
    const std::vector<ModalRow> rows = {
        {"Custom Record Layout", [](KvIDialogs& d, juce::Component* p) { d.showGrooveStatistics(p); }, 800, 700, false},
        {"About Kelvane", [](KvIDialogs& d, juce::Component* p) { d.showAbout(p); }, 280, 330, false},
        {"Test Effect Dialog", [](KvIDialogs& d, juce::Component* p) { d.showEffectsDialogTest(p); }, 820, 590, true},
        {"Project Info", [](KvIDialogs& d, juce::Component* p) { d.showProjectInfo(p); }, 500, 450, true},
        {"Project Export", [](KvIDialogs& d, juce::Component* p) { d.showExportDialog(p); }, 500, 300, false},
        {"Save User Preset", [](KvIDialogs& d, juce::Component* p) { d.showSavePresetDialog(p); }, 400, 130, true},
        {"Crash Log Dialog", [](KvIDialogs& d, juce::Component* p) { d.showSendCrashLogDialog(p, {}, {}); }, 400, 400, false},
        {"Test Dialog", [](KvIDialogs& d, juce::Component* p) { d.showTestDialog(p); }, 685, 680, false},
        {"Debug Settings", [](KvIDialogs& d, juce::Component* p) { d.showDebugSettingsDialog(p); }, 420, 310, true},
    };
    // Taken before the first dialog opens and kept from row to row, except where a row needs the
    // read lock.
    auto writer = std::make_unique<KV::Test::KvProjectDataLockHolder>(KV::ProjectHandling::AccessType::Write);
    ASSERT_TRUE(writer->isHeld());
    auto& handler = *InterfaceManager().getInterface<KV::UI::KvICommandHandler>();
    auto* modal = juce::ModalComponentManager::getInstance();

    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.title);
        // The project info dialog reads the project as it opens and refuses
        // to open while another thread writes it: a reader holds it instead.
        std::unique_ptr<KV::Test::KvProjectDataLockHolder> reader;
        if (std::string(row.title) == "Project Info")
        {
            // The write lock has to go before the reader is made, as a reader cannot get in beside
            // a writer. The reader is local to this pass, so it is gone when the next row,
            // "Project Export", finds no writer and takes the write lock again.
            writer.reset();
            reader = std::make_unique<KV::Test::KvProjectDataLockHolder>(KV::ProjectHandling::AccessType::Read);
            ASSERT_TRUE(reader->isHeld());
        }
        else if (!writer)
        {
            writer = std::make_unique<KV::Test::KvProjectDataLockHolder>(KV::ProjectHandling::AccessType::Write);
            ASSERT_TRUE(writer->isHeld());
        }
        m_recorder.pauses = m_recorder.resumes = 0;
        row.show(dialogs(), &m_parent);
        // Waits for exactly one modal component, which also shows that the dialog of the row
        // before is no longer there. On failure the text names whatever is modal instead.
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return modal->getNumModalComponents() == 1; }))
            << modal->getNumModalComponents() << " modal, the first: "
            << (modal->getNumModalComponents() > 0 ? modal->getModalComponent(0)->getName() : juce::String());
        auto* window = dynamic_cast<juce::DialogWindow*>(modal->getModalComponent(0));
        ASSERT_NE(window, nullptr);
        // Becomes null when the window is deleted, so the deletion can be seen without touching
        // the raw pointer, which is not to be used after Escape.
        juce::Component::SafePointer<juce::DialogWindow> alive(window);
        EXPECT_EQ(window->getName(), row.title);
        ASSERT_NE(window->getContentComponent(), nullptr);
        EXPECT_EQ(window->getContentComponent()->getWidth(), row.width);
        EXPECT_EQ(window->getContentComponent()->getHeight(), row.height);
        EXPECT_EQ(window->getBackgroundColour(), dialogColour());
        EXPECT_FALSE(window->isAlwaysOnTop());
        EXPECT_TRUE(window->isUsingNativeTitleBar());
        EXPECT_FALSE(window->isResizable());

        // The pause arrives as a message, so the counter and the command state are read only once
        // the queue is empty.
        ASSERT_TRUE(settled());
        EXPECT_EQ(m_recorder.pauses, row.pauses_commands ? 1 : 0);
        EXPECT_EQ(handler.isCommandEnabled(KV::UI::KvCommandIdentifier::ProjectNew), !row.pauses_commands);

        KV::Test::pressKey(*window, juce::KeyPress(juce::KeyPress::escapeKey));
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return alive == nullptr; })) << "Escape closes and deletes";
        ASSERT_TRUE(settled());
        // Still the count from opening: closing must add a resume and no second pause.
        EXPECT_EQ(m_recorder.pauses, row.pauses_commands ? 1 : 0);
        EXPECT_EQ(m_recorder.resumes, row.pauses_commands ? 1 : 0);
        EXPECT_TRUE(handler.isCommandEnabled(KV::UI::KvCommandIdentifier::ProjectNew));
    }
    // Makes sure the guard of the base fixture did its checks during the modal loops; without
    // this, a guard that never looked would pass unnoticed.
    EXPECT_GT(m_lock_guard.modalChecks(), 0) << "the guard looked while the dialogs were up";
}

// Follows one settings window through opening, a second request, Escape and reopening, and then
// does the same more briefly for the analysis settings.
TEST_F(KvDialogsTest, ASettingsWindowIsKeptHiddenOnEscapeAndShownAgainWithItsContent)
{
    dialogs().showLayoutSettings(&m_parent);
    auto* window = dynamic_cast<KV::UI::KvDialogWindow*>(KV::Test::findDialogWindow("Rudizur Ovure Settings"));
    ASSERT_NE(window, nullptr);
    juce::Component::SafePointer<KV::UI::KvDialogWindow> alive(window);
    auto* content = window->getContentComponent();
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->getWidth(), 740);
    EXPECT_EQ(content->getHeight(), 680);
    EXPECT_TRUE(window->isAlwaysOnTop());
    EXPECT_FALSE(window->isCurrentlyModal());
    EXPECT_EQ(window->getBackgroundColour(), dialogColour());
    EXPECT_EQ(m_recorder.pauses, 0);

    dialogs().showLayoutSettings(&m_parent);
    int windows = 0;
    // Counts titles over all desktop components, since a lookup by title returns one window and
    // would not reveal a duplicate.
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        windows += juce::Desktop::getInstance().getComponent(i)->getName() == "Rudizur Ovure Settings" ? 1 : 0;
    EXPECT_EQ(windows, 1) << "the second call makes no second window";

    KV::Test::pressKey(*window, juce::KeyPress(juce::KeyPress::escapeKey));
    // Fatal, because the raw window pointer is used again from here on and is valid only if Escape
    // did not delete the window.
    ASSERT_NE(alive, nullptr) << "hidden, not deleted";
    EXPECT_FALSE(window->isVisible());

    dialogs().showLayoutSettings(&m_parent);
    EXPECT_TRUE(window->isVisible());
    // Comparing the content pointer shows that the component was kept and not rebuilt, which is
    // what preserves its state.
    EXPECT_EQ(window->getContentComponent(), content) << "the same content in its last state";

    dialogs().showAnalysisSettings(&m_main.getRecordSection());
    auto* analysis = KV::Test::findDialogWindow("Analysis Settings");
    ASSERT_NE(analysis, nullptr);
    EXPECT_EQ(analysis->getContentComponent()->getWidth(), 400);
    EXPECT_GT(analysis->getContentComponent()->getHeight(), 1) << "the dialog chose its own height";
    analysis->closeButtonPressed();
    EXPECT_FALSE(analysis->isVisible());
    // The second request passes no record section and must still bring back the window made by the
    // first.
    dialogs().showAnalysisSettings(nullptr);
    EXPECT_EQ(KV::Test::findDialogWindow("Analysis Settings"), analysis);
}

// A content that answers the close request as the test asks.
class KvAnsweringContent : public juce::Component, public KV::UI::KvDialogWindowComponent
{
public:
    // Counts every question, so a test can tell a refusal from never having been asked.
    bool dialogShouldClose() override
    {
        ++m_questions;
        return m_answer;
    }

    // Refuses until the test sets it to true.
    bool m_answer = false;
    int m_questions = 0;
};

TEST_F(KvDialogsTest, TheDialogWindowClosesOnlyWhenItsContentAgrees)
{
    KV::UI::KvDialogWindow window("Closing");
    // The window takes ownership through setContentOwned. The raw pointer stays usable for as long
    // as the window lives, because hiding it keeps the content.
    auto* content = new KvAnsweringContent();
    content->setSize(300, 200);
    window.setContentOwned(content, true);
    window.setWantsKeyboardFocus(true);
    window.centreWithSize(300, 200);
    window.setVisible(true);
    // The window must be on screen before a key is sent to it.
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return window.isShowing(); }));

    // First of three ways to ask for closing: the handler called directly, a real key press, and
    // the close button. Each must ask the content once, which gives the three questions counted
    // below.
    EXPECT_TRUE(window.escapeKeyPressed()) << "the key is consumed even when the content refuses";
    EXPECT_TRUE(window.isVisible());
    KV::Test::pressKey(window, juce::KeyPress(juce::KeyPress::escapeKey));
    EXPECT_TRUE(window.isVisible());
    window.closeButtonPressed();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(content->m_questions, 3);

    // Same window and same key as before; only the answer differs, so the hiding must come from
    // the content's consent.
    content->m_answer = true;
    KV::Test::pressKey(window, juce::KeyPress(juce::KeyPress::escapeKey));
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.getContentComponent(), content) << "hiding deletes nothing";

    // A plain component cannot be asked: the close button does nothing.
    KV::UI::KvDialogWindow plain("Plain");
    plain.setContentOwned(new juce::Component(), false);
    plain.setVisible(true);
    plain.closeButtonPressed();
    EXPECT_TRUE(plain.isVisible());
    // Escape is consumed here as well, though nobody can agree to close, and the window stays.
    EXPECT_TRUE(plain.escapeKeyPressed());
    EXPECT_TRUE(plain.isVisible());
}

TEST_F(KvDialogsTest, HelpPagesOpenAsKeptWindowsOfTheirOwnSize)
{
    writeHelpPages();
    // An empty section gives the bare page address; a section name is added after a "#", as the
    // second request shows.
    dialogs().showHelp(&m_parent, {});
    auto* help = dynamic_cast<KV::UI::KvWebBrowserDialog*>(KV::Test::findDialogWindow("Kelvane Help"));
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->getUrl(), juce::URL(helpFolder().getChildFile("help@2x.html")).toString(false));
    EXPECT_EQ(help->getWidth(), 680);
    EXPECT_EQ(help->getHeight(), 700);
    EXPECT_FALSE(help->isAlwaysOnTop());
    help->closeButtonPressed();
    EXPECT_FALSE(help->isVisible());
    dialogs().showHelp(&m_parent, "project-settings");
    EXPECT_EQ(KV::Test::findDialogWindow("Kelvane Help"), help) << "the same window again";
    EXPECT_EQ(help->getUrl(),
              juce::URL(helpFolder().getChildFile("help@2x.html")).toString(false) + "#project-settings")
        << "the page at the dialog's section";

    // Display scale 1 under the virtual display: the 1x page.
    dialogs().showWhatsNew(&m_parent);
    auto* whats_new = dynamic_cast<KV::UI::KvWebBrowserDialog*>(KV::Test::findDialogWindow("What's New"));
    ASSERT_NE(whats_new, nullptr);
    // Needed because the next dialog deletes this window, after which the raw pointer is no longer
    // valid.
    juce::Component::SafePointer<juce::Component> whats_new_alive(whats_new);
    EXPECT_EQ(whats_new->getUrl(), juce::URL(helpFolder().getChildFile("whatsnew@1x.html")).toString(false));
    EXPECT_EQ(whats_new->getWidth(), 625);
    EXPECT_EQ(whats_new->getHeight(), 545);
    EXPECT_TRUE(whats_new->isAlwaysOnTop());

    dialogs().showAcknowledgements(&m_parent);
    EXPECT_EQ(whats_new_alive, nullptr) << "the acknowledgements replace the what's-new window";
    auto* acknowledgements = KV::Test::findDialogWindow("Acknowledgements");
    ASSERT_NE(acknowledgements, nullptr);
    EXPECT_EQ(acknowledgements->getWidth(), 500);
    EXPECT_EQ(acknowledgements->getHeight(), 700);
    EXPECT_FALSE(acknowledgements->isAlwaysOnTop());
    // A missing page would be reported through a message, so an empty list counts only once
    // nothing is pending.
    ASSERT_TRUE(settled());
    EXPECT_TRUE(m_recorder.box_texts.empty());
}

// A window manager stacks a window that asks to be kept above (an always-on-
// top settings window) over every other one: the help a settings window asks
// for asks for the same, and is mapped after it, so it opens in front of it;
// it keeps that when the settings window closes, so the main window cannot
// cover it. Asked for by the main window, it is an ordinary window again, in
// front of the main window. Read from the X server: its stacking order and
// the windows' states.
TEST_F(KvDialogsTest, HelpOpensInFrontOfTheWindowThatAskedAndStaysInFrontOfTheMainWindow)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    using KV::Test::XServer::StackedWindow;
    ASSERT_TRUE(KV::Test::XServer::prepareStateAboveAtom());
    writeHelpPages();
    const std::string main_title = "Main Window";
    const std::string settings_title = "Rudizur Ovure Settings";
    const std::string help = "Kelvane Help";
    m_parent.setName(main_title);
    // Pumps until the three windows of interest stand in exactly this order, lowest first, with
    // these kept-above states. The four-iterator form of std::equal also compares the lengths, so
    // a window too many or too few does not match. Waiting is needed because the X server takes up
    // changes only after the calls return.
    const auto stackIs = [&](const std::vector<StackedWindow>& expected)
    {
        return KV::Test::pumpMessageLoopUntil(
            [&]
            {
                const auto stack = KV::Test::XServer::stackedWindowsNamed({main_title, settings_title, help});
                return std::equal(stack.begin(), stack.end(), expected.begin(), expected.end(),
                                  [](const StackedWindow& a, const StackedWindow& b)
                                  { return a.title == b.title && a.kept_above == b.kept_above; });
            });
    };
    // Reads the stack afresh for a failure text, for example "Main Window; Kelvane Help (above);
    // ".
    const auto stackText = [&]
    {
        std::string text;
        for (const auto& window : KV::Test::XServer::stackedWindowsNamed({main_title, settings_title, help}))
            text += window.title + (window.kept_above ? " (above)" : "") + "; ";
        return text;
    };

    // The help opens from the settings window for the first time, and after
    // the main window had opened it in its own layer.
    for (const bool help_open_before : {false, true})
    {
        SCOPED_TRACE(help_open_before ? "help open before" : "help not open before");
        if (help_open_before)
        {
            dialogs().showHelp(&m_parent, {});
            ASSERT_TRUE(stackIs({{main_title, false}, {help, false}})) << stackText();
        }
        dialogs().showLayoutSettings(&m_parent);
        auto* settings = KV::Test::findDialogWindow(settings_title);
        ASSERT_NE(settings, nullptr);
        // The label ends in the one-character ellipsis, so it has to be decoded from UTF-8 to
        // match the button's text.
        auto* button = KV::Test::findButton(*settings, juce::String::fromUTF8("Show Help\xe2\x80\xa6"));
        ASSERT_NE(button, nullptr);
        // A help window opened by the main window is in the ordinary layer, so the settings
        // window, kept above, comes to stand in front of it.
        const std::vector<StackedWindow> with_settings =
            help_open_before ? std::vector<StackedWindow>{{main_title, false}, {help, false}, {settings_title, true}}
                             : std::vector<StackedWindow>{{main_title, false}, {settings_title, true}};
        // Fatal, so that the click starts from a known order and the change seen afterwards is due
        // to the button.
        ASSERT_TRUE(stackIs(with_settings)) << stackText();
        KV::Test::clickMouse(*button);
        // The same result is expected in both passes: in the second, a help window that is already
        // open has to move from the ordinary layer to the upper one.
        EXPECT_TRUE(stackIs({{main_title, false}, {settings_title, true}, {help, true}})) << stackText();
        auto* help_window = KV::Test::findDialogWindow(help);
        ASSERT_NE(help_window, nullptr);
        EXPECT_TRUE(help_window->isAlwaysOnTop());

        // Hides the settings window, which then drops out of the list; the help must keep its
        // state without it.
        KV::Test::pressKey(*settings, juce::KeyPress(juce::KeyPress::escapeKey));
        EXPECT_TRUE(stackIs({{main_title, false}, {help, true}})) << "the settings window closed: " << stackText();

        dialogs().showHelp(&m_parent, {});
        EXPECT_TRUE(stackIs({{main_title, false}, {help, false}})) << "asked for by the main window: " << stackText();
        // Looked up again, so the checks hold whether the request reused the window or made a new
        // one.
        help_window = KV::Test::findDialogWindow(help);
        ASSERT_NE(help_window, nullptr);
        EXPECT_FALSE(help_window->isAlwaysOnTop());
        help_window->closeButtonPressed();
        // Leaves only the main window in the stack, which is the state the next pass starts from.
        ASSERT_TRUE(stackIs({{main_title, false}})) << stackText();
    }
}

// Runs without writeHelpPages at first, so the page is absent while its folder's parent exists;
// then the parent goes too; at the end the pages are written and the help must open.
TEST_F(KvDialogsTest, AMissingHelpPageGivesOneErrorLineAndOneMessageBoxAndNoWindow)
{
    KV::Test::KvLogCapture log;
    dialogs().showHelp(&m_parent, {});
    ASSERT_TRUE(settled());
    EXPECT_EQ(KV::Test::findDialogWindow("Kelvane Help"), nullptr);
    const juce::String path = helpFolder().getChildFile("help@2x.html").getFullPathName();
    EXPECT_EQ(log.count("Helpfile not found at: " + path.toStdString()), 1);
    // Fatal, because the first entries are read next.
    ASSERT_EQ(m_recorder.box_texts.size(), 1u);
    EXPECT_EQ(m_recorder.box_titles[0], "Error");
    EXPECT_EQ(m_recorder.box_texts[0], "File not found: " + path);

    // Without the application data folder the page is just as missing, and
    // that is no assertion.
    ASSERT_TRUE(helpFolder().getParentDirectory().deleteRecursively());
    // With no data folder there is no full path to give, so the log line and the box show the bare
    // file name.
    dialogs().showAcknowledgements(&m_parent);
    ASSERT_TRUE(settled());
    EXPECT_EQ(log.count("Acknowledgements File not found at: acknowledgements.html"), 1);
    EXPECT_EQ(log.count("Application data directory not found"), 0);
    ASSERT_EQ(m_recorder.box_texts.size(), 2u);
    EXPECT_EQ(m_recorder.box_texts[1], "File not found: acknowledgements.html");
    EXPECT_EQ(KV::Test::findDialogWindow("Acknowledgements"), nullptr);

    // A later call tries again.
    writeHelpPages();
    // The earlier failure must not be remembered: the same request now finds its page and opens
    // the window.
    dialogs().showHelp(&m_parent, {});
    EXPECT_NE(KV::Test::findDialogWindow("Kelvane Help"), nullptr);
}

// No pages are written here, so a request that got as far as looking for its page would leave a
// log line and a message box. Finding neither shows that the mode stops it earlier.
TEST_F(KvDialogsTest, AutomatedTestModeStopsWhatsNew)
{
    auto* automated_test_mode = KV::Config::findConfigItem<23>();
    // Fatal, since the item is written through this pointer.
    ASSERT_NE(automated_test_mode, nullptr);
    automated_test_mode->set(true, Orlisk::Typewrapper::ChangeOptions::None, Orlisk::Typewrapper::ChangeSource::Setter);
    KV::Test::KvLogCapture log;
    dialogs().showWhatsNew(&m_parent);
    ASSERT_TRUE(settled());
    EXPECT_EQ(KV::Test::findDialogWindow("What's New"), nullptr);
    EXPECT_TRUE(m_recorder.box_texts.empty()) << "not even the missing page is reported";
    EXPECT_EQ(log.count("What's New file not found"), 0);
    // Turned off again at the end, so the setting does not stay on after the checks.
    automated_test_mode->set(false, Orlisk::Typewrapper::ChangeOptions::None, Orlisk::Typewrapper::ChangeSource::Setter);
}
} // namespace
