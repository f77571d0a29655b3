/*
 * Drives the crash log dialog as a user would and checks its states, its picture on screen and
 * what reaches the server or the disk. A test usually points the configured upload address at a
 * loopback server, opens the dialog, types and clicks, then waits on the message loop for the
 * outcome. Sending runs as a thread pool job whose result is posted back to the message loop, so
 * tests wait for the job first and for the posted step second. The fixture's plain pointers are
 * valid while the window is open; what happens after closing is watched through a SafePointer.
 */
#include <gtest/gtest.h>

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Infrastructure/ConfigManagement/KvConfigItemDefinitions.h"
#include "Infrastructure/Logging/KvLogConfiguration.h"
#include "Infrastructure/ThreadPool/KvIThreadPool.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Source/Infrastructure/UpdateCheck/KvLoopbackHttpServer.h"
#include "Support/KvTestSupport.h"
#include "Support/UI/KvDialogDriver.h"
#include "Support/UI/KvPixelProbe.h"
#include "Support/UI/KvScreenCapture.h"
#include "Support/UI/KvUIInput.h"
#include "Support/UI/KvUITest.h"
#include "UserInterface/Common/KvIDialogs.h"
#include "UserInterface/Windows/CrashLog/KvSendCrashLogDialog.h"
#include "Utilities/KvFile.h"

namespace
{
using KV::Test::childrenOfType;
using KV::Test::KvLoopbackHttpServer;
using KV::UI::KvSendCrashLogDialog;


class KvSendCrashLogDialogTest : public KV::Test::KvUITest
{
protected:
    // Writes one log, so that the dialog has a file to list and the archives have a known entry.
    void SetUp() override
    {
        const juce::File logs = KV::Logging::KvLogConfiguration::getLogDirectory();
        ASSERT_TRUE(logs.createDirectory());
        ASSERT_TRUE(logs.getChildFile("kelvane_fixture.log").replaceWithText("a line\n", false, false, "\n"));
    }

    void pointAt(const KvLoopbackHttpServer& server)
    {
        // Overwrites the configured upload address. It has to happen before Send is clicked, and
        // again for each new server, because the port changes with the server.
        KV::Config::findConfigItem<21>()->set(juce::String("http://127.0.0.1:") + juce::String(server.port()) +
                                                  "/kv_crashlogs/kv_crash_upload.php",
                                              Orlisk::Typewrapper::ChangeOptions::None,
                                              Orlisk::Typewrapper::ChangeSource::Setter);
    }

    // Opens the dialog as the application does; the window and its content.
    void open(const juce::File& crash_report = {})
    {
        // The call does not hand back the window, so it is looked up by its title until it
        // appears. An ASSERT in here leaves just this helper, which is why the tests check
        // m_dialog after calling it.
        InterfaceManager().getInterface<KV::UI::KvIDialogs>()->showSendCrashLogDialog(nullptr, crash_report, {});
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([this] {
            m_window = KV::Test::findDialogWindow("Crash Log Dialog");
            return m_window != nullptr;
        }));
        m_dialog = dynamic_cast<KvSendCrashLogDialog*>(m_window->getContentComponent());
        ASSERT_NE(m_dialog, nullptr);
        m_window->toFront(true);
        ASSERT_TRUE(KV::Test::deliverPosted());
        // The controls are found by type and order: the first text editor is the e-mail, the
        // second the comment. Changing the order of the dialog's children would swap them without
        // an error.
        const auto editors = childrenOfType<juce::TextEditor>(*m_dialog);
        ASSERT_EQ(editors.size(), 2u);
        m_email = editors[0];
        m_comment = editors[1];
    }

    // The second label; the first one is the title.
    juce::Label* infoLabel() const { return childrenOfType<juce::Label>(*m_dialog)[1]; }
    // The names the dialog lists under "Files:", one a line, in order.
    std::vector<std::string> listedFiles() const
    {
        const auto* list = dynamic_cast<juce::Label*>(childrenOfType<juce::Viewport>(*m_dialog)[0]->getViewedComponent());
        // Without a label in the viewport the result is an empty list, and the comparisons in the
        // test fail instead of reading through null.
        if (list == nullptr)
            return {};
        const juce::String text = list->getText();
        EXPECT_TRUE(text.startsWith("Files:\n")) << text;
        std::vector<std::string> names;
        // Cuts off the heading and takes one name per line, keeping the order for the comparison
        // with the archive.
        for (const auto& name : juce::StringArray::fromLines(text.fromFirstOccurrenceOf("Files:\n", false, false)))
            names.push_back(name.toStdString());
        return names;
    }
    juce::ProgressBar* progressBar() const { return childrenOfType<juce::ProgressBar>(*m_dialog)[0]; }
    juce::Button* button(const char* text) const { return KV::Test::findButton(*m_dialog, text); }

    // True once the pool has no job left in the StandAlone group. The job's result step may still
    // be queued then, so tests that depend on it call deliverPosted afterwards.
    bool jobsDone() const
    {
        return KV::Test::pumpMessageLoopUntil([] {
            return !InterfaceManager().getInterface<KV::ThreadPool::KvIThreadPool>()->hasJobGroup(
                KV::ThreadPool::KvJobGroupId::StandAlone);
        });
    }

    int leftArchives() const
    {
        return KV::Util::KvFile::getTempDataDirectory().getNumberOfChildFiles(juce::File::findFiles, "*_CrashLog.zip");
    }

    // The dialog's window on screen, saved as an artefact; on a busy machine
    // the server may show it a moment later, so the capture is repeated
    // until `shown` holds (or the time-out, and the checks then fail).
    juce::Image capture(const juce::String& name, const std::function<bool(const juce::Image&)>& shown = nullptr)
    {
        // Cuts the dialog out of the full screenshot. The condition gets the cut picture as well,
        // so it can use the same coordinates, counted from the dialog's corner, as the checks on
        // the result.
        const auto clipped = [this](const juce::Image& screen)
        { return screen.getClippedImage(m_dialog->getScreenBounds()); };
        // Without a condition the first picture is taken.
        const juce::Image shot = clipped(KV::Test::captureRootWindowWhen(
            [&](const juce::Image& screen) { return shown == nullptr || shown(clipped(screen)); }));
        EXPECT_TRUE(KV::Test::writeArtefact(shot, name).existsAsFile());
        return shot;
    }

    juce::Rectangle<int> inDialog(const juce::Component& child) const
    {
        // Converts from the child's parent rather than assuming that this is the dialog, so it
        // also works for nested parts such as the viewport's scroll bar.
        return m_dialog->getLocalArea(child.getParentComponent(), child.getBounds());
    }

    // These four are set by open and are not cleared when the window closes, so they must not be
    // used after that.
    juce::DocumentWindow* m_window = nullptr;
    KvSendCrashLogDialog* m_dialog = nullptr;
    juce::TextEditor* m_email = nullptr;
    juce::TextEditor* m_comment = nullptr;
};

// Typed texts are sent as typed; "ok" shows "Thanks!" and the window closes
// by itself; every state is painted as the user sees it.
TEST_F(KvSendCrashLogDialogTest, SendShowsSendingThenThanksAndCloses)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    // The reply is held back by 1500 milliseconds, which keeps the sending state on screen long
    // enough to be captured.
    KvLoopbackHttpServer server(200, "ok", true, std::chrono::milliseconds(1500));
    pointAt(server);
    open();
    ASSERT_NE(m_dialog, nullptr);
    const juce::Colour title_colour(0xFFD8D852);
    juce::Image idle = capture("crashlog_idle.png", [&](const juce::Image& shot) {
        return KV::Test::areaHoldsColour(shot, inDialog(*childrenOfType<juce::Label>(*m_dialog)[0]), title_colour) &&
               KV::Test::isNearColour(shot.getPixelAt(3, 3), juce::Colour(0xFF1C1C1C));
    });
    EXPECT_TRUE(KV::Test::areaHoldsColour(idle, inDialog(*childrenOfType<juce::Label>(*m_dialog)[0]), title_colour));
    // The info text takes on the title's colour once it says "Thanks!". Its absence now is what
    // gives the later check its meaning.
    EXPECT_FALSE(KV::Test::areaHoldsColour(idle, inDialog(*infoLabel()), title_colour));
    EXPECT_TRUE(KV::Test::isNearColour(idle.getPixelAt(3, 3), juce::Colour(0xFF1C1C1C)));
    EXPECT_FALSE(progressBar()->isVisible());
    EXPECT_EQ(button("Save")->getBounds(), juce::Rectangle<int>(20, 355, 100, 25));
    // Cancel ends at 170 + 100 = 270, ten pixels before Send, and Send ends at 280 + 100 = 380, in
    // line with the right edge of the editors.
    EXPECT_EQ(button("Send...")->getBounds(), juce::Rectangle<int>(280, 355, 100, 25));
    EXPECT_EQ(button("Cancel")->getBounds(), juce::Rectangle<int>(170, 355, 100, 25));
    EXPECT_EQ(m_email->getRight(), 380);
    EXPECT_EQ(m_comment->getRight(), 380);
    EXPECT_LT(m_comment->getBottom(), button("Save")->getY()) << "the editors stay above the buttons";
    EXPECT_LT(infoLabel()->getBottom(), m_email->getY());

    KV::Test::clickMouse(*m_email);
    KV::Test::typeText(*m_email, "me@example.org");
    KV::Test::clickMouse(*m_comment);
    KV::Test::typeText(*m_comment, "It crashed.");
    EXPECT_EQ(m_email->getText(), "me@example.org");

    // Taken before sending, since the window deletes itself after a success and m_window would
    // then dangle.
    juce::Component::SafePointer<juce::DocumentWindow> alive(m_window);
    KV::Test::clickMouse(*button("Send..."));
    EXPECT_TRUE(progressBar()->isVisible());
    // Nothing but the progress bar stays enabled, so neither a second send nor a change to the
    // texts is possible while the job runs.
    for (auto* child : m_dialog->getChildren())
        if (child != progressBar())
        {
            EXPECT_FALSE(child->isEnabled()) << child->getName();
        }
    // Waits for the bar's colour on screen; being visible as a component does not yet mean that it
    // has been painted.
    juce::Image sending = capture("crashlog_sending.png", [&](const juce::Image& shot) {
        return KV::Test::areaHoldsColour(shot, inDialog(*progressBar()), juce::Colour(0xFF79C4E4), 40);
    });
    EXPECT_TRUE(KV::Test::areaHoldsColour(sending, inDialog(*progressBar()), juce::Colour(0xFF79C4E4), 40));

    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([this] { return infoLabel()->getText() == "Thanks!"; },
                                               std::chrono::seconds(20)));
    juce::Image thanks = capture("crashlog_thanks.png", [&](const juce::Image& shot) {
        return KV::Test::areaHoldsColour(shot, inDialog(*infoLabel()), title_colour);
    });
    EXPECT_TRUE(KV::Test::areaHoldsColour(thanks, inDialog(*infoLabel()), title_colour));
    // Still disabled during the thanks, so the same report cannot be sent again before the window
    // closes.
    EXPECT_FALSE(button("Send...")->isEnabled());
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return alive == nullptr; }, std::chrono::seconds(10)))
        << "closes by itself";
    ASSERT_EQ(server.requests().size(), 1u);
    const std::string request = server.requests()[0];
    // The pattern runs from the empty line behind the part's headers to the line break before the
    // next boundary, so an extra character on either side of the text would break the match.
    EXPECT_NE(request.find("name=\"email\"\r\n\r\nme@example.org\r\n"), std::string::npos);
    EXPECT_NE(request.find("name=\"message\"\r\n\r\nIt crashed.\r\n"), std::string::npos);
    EXPECT_EQ(leftArchives(), 0);
}

// Any reply but "ok" is a failure: the text says so, the buttons work again,
// the editors stay as they were sent; Send again repeats the same texts.
TEST_F(KvSendCrashLogDialogTest, AFailedSendCanBeRepeatedOrCancelled)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    // Each round has its own server and its own dialog, so the request counts start from zero.
    for (const std::string reply : {"OK", "", "ok\n"})
    {
        SCOPED_TRACE(reply);
        KvLoopbackHttpServer server(200, reply);
        pointAt(server);
        open();
        ASSERT_NE(m_dialog, nullptr);
        KV::Test::clickMouse(*m_email);
        KV::Test::typeText(*m_email, "a@b.c");
        KV::Test::clickMouse(*button("Send..."));
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil(
            [this] { return infoLabel()->getText() == KvSendCrashLogDialog::FailureText; }, std::chrono::seconds(20)));
        EXPECT_FALSE(progressBar()->isVisible());
        EXPECT_TRUE(button("Send...")->isEnabled() && button("Save")->isEnabled() && button("Cancel")->isEnabled());
        // The label is enabled again so that the message shows in its normal colour, while the
        // editors stay locked and the next send repeats the same texts.
        EXPECT_TRUE(infoLabel()->isEnabled());
        EXPECT_FALSE(m_email->isEnabled());
        EXPECT_FALSE(m_comment->isEnabled());
        // The message looks the same in every round, so one picture is enough.
        if (reply == "OK")
        {
            const auto failure_colour = juce::Colours::white.withBrightness(0.75f);
            const juce::Image failed = capture("crashlog_failed.png", [&](const juce::Image& shot) {
                return KV::Test::areaHoldsColour(shot, inDialog(*infoLabel()), failure_colour, 8);
            });
            EXPECT_TRUE(KV::Test::areaHoldsColour(failed, inDialog(*infoLabel()), failure_colour, 8));
        }
        // The failure text can show before the pool has dropped the job. Waiting here makes sure
        // that the next wait is about the second job and not the first.
        ASSERT_TRUE(jobsDone());

        KV::Test::clickMouse(*button("Send..."));
        // The server keeps the first request in its list, so the repeated one is the second, at
        // index 1.
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return server.requests().size() == 2; },
                                                   std::chrono::seconds(20)));
        ASSERT_TRUE(jobsDone());
        // The job is done, but its result step may still be queued. It has to run before Cancel is
        // clicked, because the buttons are locked until then.
        ASSERT_TRUE(KV::Test::deliverPosted());
        const auto requests = server.requests();
        EXPECT_NE(requests[1].find("name=\"email\"\r\n\r\na@b.c\r\n"), std::string::npos);
        EXPECT_EQ(leftArchives(), 0);

        juce::Component::SafePointer<juce::DocumentWindow> alive(m_window);
        KV::Test::clickMouse(*button("Cancel"));
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return alive == nullptr; }));
    }
}

// Closing the window while the server holds the request leaves the job to end
// on its own; its result step finds no dialog (checked by the sanitizer).
TEST_F(KvSendCrashLogDialogTest, ClosingDuringAStalledSendIsSafe)
{
    juce::Component::SafePointer<juce::DocumentWindow> alive;
    {
        // The server lives inside this block on purpose: its end at the closing brace is what
        // releases the request that the job is stuck in.
        KvLoopbackHttpServer server(200, "ok", false);
        pointAt(server);
        open();
        ASSERT_NE(m_dialog, nullptr);
        alive = m_window;
        // triggerClick posts the click to the message loop, so nothing is sent until the loop is
        // pumped below.
        button("Send...")->triggerClick();
        // Waits until the server holds the request, so that the window is really closed in the
        // middle of a send and not before it.
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return server.requests().size() == 1; },
                                                   std::chrono::seconds(20)));
        KV::Test::pressKey(*m_window, juce::KeyPress(juce::KeyPress::escapeKey));
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return alive == nullptr; }));
    }
    // The server is gone: the job's request ends and its result step runs.
    ASSERT_TRUE(jobsDone());
    ASSERT_TRUE(KV::Test::deliverPosted());
    EXPECT_EQ(leftArchives(), 0);
}

// Saving writes a zip at the chosen path and closes the dialog; a failed save
// leaves the old file and gives the dialog back.
TEST_F(KvSendCrashLogDialogTest, SaveWritesTheArchiveAndAFailedSaveKeepsTheDialog)
{
    open();
    ASSERT_NE(m_dialog, nullptr);
    const juce::File folder_target = m_components.home().getChildFile("a_folder");
    ASSERT_TRUE(folder_target.createDirectory());
    // Calls saveTo directly with a path, without a file chooser. A folder stands at that path, so
    // the save cannot replace it and throws.
    EXPECT_ANY_THROW(m_dialog->saveTo(folder_target));
    EXPECT_TRUE(folder_target.isDirectory());
    EXPECT_FALSE(progressBar()->isVisible());
    EXPECT_TRUE(button("Send...")->isEnabled());
    // After a failed save the editors can be used again, unlike after a failed send, where they
    // stay locked.
    EXPECT_TRUE(m_email->isEnabled());

    juce::Component::SafePointer<juce::DocumentWindow> alive(m_window);
    const juce::File target = m_components.home().getChildFile("Kelvane_CrashLog.zip");
    m_dialog->saveTo(target);
    // The window does not have to be gone when saveTo returns, so the loop is pumped until the
    // SafePointer turns null.
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return alive == nullptr; }));
    juce::ZipFile zip(target);
    EXPECT_NE(zip.getEntry("log/kelvane_fixture.log"), nullptr);
}
// The archive holds exactly the files the dialog lists, in that order, the
// crash report of the crashed run first, with the home folder written "~".
// As many logs as are kept scroll in the list; nothing below it moves onto
// the buttons.
TEST_F(KvSendCrashLogDialogTest, TheArchiveHoldsTheListedFilesTheCrashReportFirst)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    const juce::String home = m_components.home().getFullPathName();
    const juce::File temp = KV::Util::KvFile::getTempDataDirectory();
    const juce::File report = temp.getChildFile("crash_report_previous.log");
    // Holds the home folder's path, so that the last check can see it written as "~" in the
    // archive.
    ASSERT_TRUE(report.replaceWithText("Crash information\nat " + home + "/bin/kelvane\n", false, false, "\n"));
    const juce::File logs = KV::Logging::KvLogConfiguration::getLogDirectory();
    std::set<std::string> expected_logs = {"log/kelvane_fixture.log"};
    // Days 10 to 18 make nine logs; with the fixture's own there are ten.
    for (int day = 10; day < 19; ++day)
    {
        const juce::String name = "kelvane_2026-12-" + juce::String(day) + "_09-41-07.log";
        ASSERT_TRUE(logs.getChildFile(name).replaceWithText("a line\n"));
        expected_logs.insert("log/" + name.toStdString());
    }
    const juce::File project = temp.getChildFile("project_a");
    ASSERT_TRUE(project.createDirectory() && project.getChildFile("config.json").replaceWithText("{}"));

    open(report);
    ASSERT_NE(m_dialog, nullptr);
    const std::vector<std::string> listed = listedFiles();
    // One crash report, ten logs and one configuration file make 12. The checks below take off the
    // first and last entry and need this count to hold.
    ASSERT_EQ(listed.size(), 12u);
    EXPECT_EQ(listed.front(), "crash_report_previous.log");
    // Compared as a set, because this test does not fix an order among the logs; just the places
    // of the report and the configuration are fixed.
    EXPECT_EQ(std::set<std::string>(listed.begin() + 1, listed.end() - 1), expected_logs);
    EXPECT_EQ(listed.back(), "config.json");

    auto* view = childrenOfType<juce::Viewport>(*m_dialog)[0];
    // The content must be taller than the viewport, or the checks on the scroll bar below would
    // have nothing to show.
    EXPECT_GT(view->getViewedComponent()->getHeight(), view->getHeight()) << "the long list scrolls";
    EXPECT_TRUE(view->getVerticalScrollBar().isVisible());
    EXPECT_LE(view->getBottom(), m_email->getY());
    EXPECT_LE(m_comment->getBottom(), button("Send...")->getY());
    // The scroll bar is seen without pointing at it.
    const juce::Rectangle<int> bar = inDialog(view->getVerticalScrollBar());
    // The colour is read from the scroll bar itself, so the test follows a change of style.
    const juce::Colour thumb = view->getVerticalScrollBar().findColour(juce::ScrollBar::thumbColourId);
    const juce::Image shot = capture("crashlog_many_files.png",
                                     [&](const juce::Image& image) { return KV::Test::areaHoldsColour(image, bar, thumb, 8); });
    EXPECT_TRUE(KV::Test::areaHoldsColour(shot, bar, thumb, 8));

    juce::Component::SafePointer<juce::DocumentWindow> alive(m_window);
    const juce::File target = m_components.home().getChildFile("Kelvane_CrashLog.zip");
    // Once the window has closed, m_dialog and view point to deleted objects; the checks below use
    // just the copied list and the file on disk.
    m_dialog->saveTo(target);
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return alive == nullptr; }));
    juce::ZipFile zip(target);
    std::vector<std::string> stored;
    for (int i = 0; i < zip.getNumEntries(); ++i)
        stored.push_back(zip.getEntry(i)->filename.toStdString());
    // Compares names and order in one step, which works because the dialog lists the logs with the
    // same "log/" prefix that they carry in the archive.
    EXPECT_EQ(stored, listed);
    // The stream belongs to the caller, hence the unique_ptr. Entry 0 has to be the crash report,
    // as it is the first name in the list.
    std::unique_ptr<juce::InputStream> first(zip.createStreamForEntry(0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->readEntireStreamAsString(), "Crash information\nat ~/bin/kelvane\n");
}
} // namespace
