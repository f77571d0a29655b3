/*
 * Tests what the application asks and tells its user: question and message boxes, project and file
 * choosers, and which object answers, the real one or the test manager's mock. Many of these calls
 * block in a modal loop, so a test first sets up something that acts as the user from inside that
 * loop, an answerer for alert windows or a timer for the chooser window, and then makes the call.
 * Other chooser tests replace the chooser function and open no window. The run level and the
 * chooser function outlive a single test, so scope guards put them back.
 */
#include <gtest/gtest.h>

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Components/ProjectData/ApplicationSettings/KvApplicationSettings.h"
#include "Components/ProjectHandling/Lock/KvProjectDataAccess.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Infrastructure/ErrorHandler/KvErrorFactory.h"
#include "Infrastructure/RunlevelHandler/KvRunlevelHandler.h"
#include "Infrastructure/ThreadPool/KvThreadPoolProgressConsumer.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Support/KvBoundedThread.h"
#include "Support/KvEnvironmentOverride.h"
#include "Support/KvFailedChecks.h"
#include "Support/KvLogCapture.h"
#include "Support/KvTestSupport.h"
#include "Support/UI/KvDialogDriver.h"
#include "Support/UI/KvProjectDataLockHolder.h"
#include "Support/UI/KvScreenCapture.h"
#include "Support/UI/KvUIInput.h"
#include "Support/UI/KvUITest.h"
#include "Source/Components/TextTranslationHandler/KvScopedTranslationService.h"
#include "Test/AutomatedTest/KvTestManager.h"
#include "Test/Mockups/KvUserInteractionMock.h"
#include "UserInterface/Common/KvUserInteraction.h"
#include "UserInterface/Windows/ProgressWindow/KvProgressBar.h"
#include "Utilities/KvAssertionHitCounter.h"
#include "Utilities/KvTemporaryAssertionModeChanger.h"
#include "Utilities/Singleton.h"

namespace
{
using KV::ProjectHandling::AccessType;
using KV::ProjectHandling::KvProjectDataLock;
using KV::ProjectHandling::LockFlags;
using KV::UI::KvIUserInteraction;
using KV::UI::KvUserInteraction;
using KV::UI::KvUserResponse;

// Tells the handler's clients about a level without the application really starting or ending, so
// a test can act out a shutdown and go on running.
void notifyRunLevel(Interfaceable::RunLevel level)
{
    Orlisk::Lib::Util::Singleton<KV::Lifecycle::KvRunlevelHandler>::getInstance().notifyClients(level);
}

// Puts the run level back to Running at the end of a test that changed it.
struct KvRunLevelRestorer
{
    // Done in a destructor so that it also happens when a failed ASSERT leaves the test early.
    ~KvRunLevelRestorer() { notifyRunLevel(Interfaceable::RunLevel::Running); }
};

// Takes a read lock just for this call and returns the folder by value, so the caller keeps
// nothing that refers into the locked data. The check is an EXPECT because ASSERT cannot be used
// in a function that returns a value. It fails while another thread holds the write lock.
juce::File defaultProjectFolder()
{
    KvProjectDataLock lock(LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
    EXPECT_TRUE(lock.tryLock(AccessType::Read));
    return lock.getAccess().getApplicationSettingsConst().m_project_data_settings.m_default_project_data_directory.get();
}

// A failed ASSERT here leaves only this function, not the test that called it; the test is still
// marked as failed.
void setDefaultProjectFolder(const juce::File& folder)
{
    KvProjectDataLock lock(LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
    ASSERT_TRUE(lock.tryLock(AccessType::Write));
    lock.getAccess().getApplicationSettings().m_project_data_settings.m_default_project_data_directory.set(
        folder, Orlisk::Typewrapper::ChangeOptions::None, Orlisk::Typewrapper::ChangeSource::Assignment);
}

// Puts a chooser in place of the system's for the test's life.
class KvChooserSeam
{
public:
    // Setting a chooser hands back the one in place before, which is kept and restored at the end.
    // The choosers given here capture locals of the test by reference, so the seam is declared
    // after those locals and goes before them.
    explicit KvChooserSeam(KvUserInteraction::FileChooserFunction chooser)
        : m_previous(KvUserInteraction::setFileChooserFunction(std::move(chooser)))
    {
    }
    ~KvChooserSeam() { KvUserInteraction::setFileChooserFunction(std::move(m_previous)); }

private:
    KvUserInteraction::FileChooserFunction m_previous;
};

class KvUserInteractionTest : public KV::Test::KvUITest
{
protected:
    KvUserInteraction m_interaction;
};

// One row is one question answered by one key. The answer is held as a number so that questions
// with two outcomes and questions with three fit the same table.
struct QuestionRow
{
    const char* name;
    std::function<int(KvUserInteraction&)> ask;
    const char* title;
    const char* message;
    juce::KeyPress key;
    int result;
};

int asInt(KvUserResponse response)
{
    return static_cast<int>(response);
}

// The two zeros mean no modifiers and no text character; JUCE then compares by the key code, so
// the letter's case does not matter.
juce::KeyPress letter(char c)
{
    return juce::KeyPress(c, 0, 0);
}

const juce::KeyPress escape_key(juce::KeyPress::escapeKey);
const juce::KeyPress return_key(juce::KeyPress::returnKey);

// Every question with its title and text (variables filled in), answered by
// keys on the real alert window: the buttons' letters, Return and Escape.
// Each row is asked on the message thread and on another thread. Return goes
// to the focused button, so the test has a display of its own.
TEST_F(KvUserInteractionTest, EveryQuestionShowsItsTextsAndReturnsTheAnswerOfTheKeyPressed)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    const char* save_title = "Save Project?";
    const char* save_text = "Your project has unsaved changes. Do you want to save it now?";
    const char* apply_title = "Apply Settings?";
    const char* apply_text = "You did not apply the currently changed settings. Do you want to apply them now?";
    const char* markers_text = "\"Live.wav\" contains BWF cue point markers. Do you want to use these markers to "
                               "split the file into multiple tracks?";
    const char* must_text =
        "The groove no longer matches the current track layout.\nPlease clear the groove or reprocess it.";
    const char* should_text =
        "The groove requires an update to match the current settings. Do you want to process the groove now?";
    const char* crash_text = "It seems Kelvane has crashed. Sorry about that! You can help us identify and fix the "
                             "issue by sending anonymous crash data to our development team.";
    const char* start_text = "It seems the last session of Kelvane crashed. Sorry about that! You can help us "
                             "identify and fix the issue by sending anonymous crash data to our development team.";
    // The save and apply questions have three outcomes, here 1, 2 and 0 for Save, Don't Save and
    // Escape; the others have two, and their casts give 1 or 0.
    auto save = [](KvUserInteraction& u) { return asInt(u.showDialogSaveChanges(nullptr)); };
    auto apply = [](KvUserInteraction& u) { return asInt(u.showDialogApplySettings()); };
    auto markers = [](KvUserInteraction& u) { return int(u.showDialogUseMarkers("Live.wav")); };
    auto corrupt = [](KvUserInteraction& u) { return int(u.showDialogCorruptPreset("Warm")); };
    auto overwrite = [](KvUserInteraction& u) { return int(u.showDialogOverwritePreset()); };
    // The ampersand and the quotes in the name must reach the box unchanged: the expected text has
    // the name as given here, inside a further pair of quotes.
    auto remove = [](KvUserInteraction& u) { return int(u.showDialogDeletePreset("Loud & \"Clear\"")); };
    auto must = [](KvUserInteraction& u) { return int(u.showDialogGrooveMustUpdate(nullptr)); };
    auto should = [](KvUserInteraction& u) { return int(u.showDialogGrooveShouldUpdate(nullptr)); };
    auto at_crash = [](KvUserInteraction& u) { return int(u.showDialogCrashAtCrash()); };
    auto at_start = [](KvUserInteraction& u) { return int(u.showDialogCrashAtStart()); };
    auto replace = [](KvUserInteraction& u)
    { return int(u.showDialogReplaceFiles(juce::StringArray({"Mix - Side A.grv", "Mix - Side B.grv"}))); };
    const char* replace_text = "These files exist already:\nMix - Side A.grv\nMix - Side B.grv\nDo you want to replace them?";

    // In these rows Escape always gives 0 and Return always gives 1; a letter gives the result of
    // the button it stands for. A new row needs the exact title and the text with its variables
    // already filled in.
    const std::vector<QuestionRow> rows = {
        {"save: Save", save, save_title, save_text, letter('s'), 1},
        {"save: Don't Save", save, save_title, save_text, letter('d'), 2},
        {"save: Escape", save, save_title, save_text, escape_key, 0},
        {"apply: Apply", apply, apply_title, apply_text, letter('a'), 1},
        {"apply: Revert", apply, apply_title, apply_text, letter('r'), 2},
        {"apply: Escape", apply, apply_title, apply_text, escape_key, 0},
        {"markers: Return", markers, "Cue Points Found", markers_text, return_key, 1},
        {"markers: n", markers, "Cue Points Found", markers_text, letter('n'), 0},
        {"corrupt: y", corrupt, "Currently loaded Preset is corrupt",
         "The currently loaded Preset \"Warm\" is corrupt. Do you want to delete it?", letter('y'), 1},
        {"overwrite: Escape", overwrite, "Preset Name Exists",
         "A preset with the same name already exists. Do you want to overwrite it?", escape_key, 0},
        {"delete: Return", remove, "Delete Preset?",
         "Are you sure you want to delete \"Loud & \"Clear\"\"?\nThis cannot be undone.", return_key, 1},
        {"must: p", must, "Track Layout Changed", must_text, letter('p'), 1},
        {"must: c", must, "Track Layout Changed", must_text, letter('c'), 0},
        {"must: Escape", must, "Track Layout Changed", must_text, escape_key, 0},
        {"should: l", should, "Groove Settings Changed", should_text, letter('l'), 0},
        {"should: Return", should, "Groove Settings Changed", should_text, return_key, 1},
        {"crash: s", at_crash, "Oh no! :(", crash_text, letter('s'), 1},
        {"crash: Escape", at_crash, "Oh no! :(", crash_text, escape_key, 0},
        {"start: Return", at_start, "Oh no! :(", start_text, return_key, 1},
        {"start: i", at_start, "Oh no! :(", start_text, letter('i'), 0},
        {"replace: y", replace, "Replace Files?", replace_text, letter('y'), 1},
        {"replace: Escape", replace, "Replace Files?", replace_text, escape_key, 0},
    };

    for (const bool other_thread : {false, true})
    {
        for (const auto& row : rows)
        {
            SCOPED_TRACE(std::string(row.name) + (other_thread ? " (other thread)" : " (message thread)"));
            juce::String seen_title;
            juce::String seen_message;
            // Must exist before the question is asked: on the message thread the call below
            // returns only once the box is answered.
            KV::Test::KvDialogAnswerer answerer([] { return KV::Test::findAlertWindow(); }, row.key);
            // Runs while the box is open and before the key is sent. The strings are copied out
            // here because the window is gone by the time they are compared. If the window were
            // not an alert, the message would stay empty and the comparison would fail.
            answerer.inspectBeforeAnswering([&](juce::Component& window) {
                seen_title = window.getName();
                if (auto* alert = dynamic_cast<juce::AlertWindow*>(&window))
                    seen_message = KV::Test::alertMessage(*alert);
            });
            // No question answers -1, so a result that was never set cannot pass for an answer.
            int result = -1;
            if (other_thread)
            {
                // The result is a plain int: the thread writes it before it sets this flag, and
                // the test reads it only after it has seen the flag set, so the two never touch it
                // at once.
                std::atomic<bool> done{false};
                KV::Test::KvBoundedThread asker([&] {
                    result = row.ask(m_interaction);
                    done = true;
                });
                // The box is shown and answered on the message thread, which is this one. Simply
                // waiting for the other thread here would leave both waiting for each other.
                ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return done.load(); }));
            }
            else
            {
                result = row.ask(m_interaction);
            }
            EXPECT_TRUE(answerer.hasAnswered());
            EXPECT_EQ(seen_title, row.title);
            EXPECT_EQ(seen_message, row.message);
            EXPECT_EQ(result, row.result);
            // The next row looks for any alert window, so a box that is still closing could be
            // taken for its own.
            ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([] { return KV::Test::findAlertWindow() == nullptr; }));
        }
    }
}

// A box shown without a button text reads "Ok" as every dialog's button
// does, not the framework's "OK"; Return closes it.
TEST_F(KvUserInteractionTest, BoxesWithoutAButtonTextSayOk)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    // Icons the application shows (the question icon it never uses has no picture).
    constexpr int warning = static_cast<int>(juce::MessageBoxIconType::WarningIcon);
    constexpr int info = static_cast<int>(juce::MessageBoxIconType::InfoIcon);
    const std::vector<std::pair<const char*, std::function<void(KvUserInteraction&)>>> rows = {
        {"message box", [](KvUserInteraction& u) { u.showMessageBox(warning, "Title", "Text", {}); }},
        {"message", [](KvUserInteraction& u) { u.showMessage(nullptr, info, "Title", false, "Text"); }},
        {"message, async", [](KvUserInteraction& u) { u.showMessage(nullptr, warning, "Title", true, "Text"); }},
        {"error", [](KvUserInteraction& u) { u.showDialogError(nullptr, nullptr); }},
    };
    for (const auto& [name, show] : rows)
    {
        SCOPED_TRACE(name);
        juce::StringArray buttons;
        KV::Test::KvDialogAnswerer answerer([] { return KV::Test::findAlertWindow(); }, return_key);
        answerer.inspectBeforeAnswering([&](juce::Component& window) {
            // Collects the text of every button, so the comparison below fails on an extra button
            // as well as on a wrong text.
            for (auto* button : KV::Test::childrenOfType<juce::TextButton>(window))
                buttons.add(button->getButtonText());
        });
        show(m_interaction);
        // Some of these calls return while their box is still open, so the test waits for the
        // answer itself and not just for the call to come back.
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return answerer.hasAnswered(); }));
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([] { return KV::Test::findAlertWindow() == nullptr; }));
        EXPECT_EQ(buttons, juce::StringArray("Ok"));
    }
}

// The boxes an open shows for a document refused for a value out of range
// and for a setting replaced show their whole text, the place and the value
// included, on the screen.
TEST_F(KvUserInteractionTest, TheBoxesOfAnOpenShowTheirWholeText)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    KV::Test::KvScopedTranslationService texts;
    constexpr int warning = static_cast<int>(juce::MessageBoxIconType::WarningIcon);
    const std::string bundle = "/home/someone/Sessions/Night Sessions 2026-12-27 final.groove";
    // The error data carries the path and the reason apart, and the box puts them into its
    // sentence: "The file", the path, "cannot be read.", the reason, "Nothing was changed." The
    // count in the reason is one above the highest it allows, 2147483647 + 1 = 2147483648.
    const auto refused = KV::ErrorHandling::KvErrorFactory::createErrorData<KV::ErrorHandling::ErrorCode::Project::ParsingFailed>(
        KV_SOURCE_LOCATION, bundle,
        std::string("Side B, track 1 \"Outro\": the sample count is 2147483648; it may be 1 to 2147483647 samples."));
    const std::string replaced =
        "The file " + bundle +
        " gives the setting \"Lathe Emulation\" the value \"Vantrel\", which Kelvane does not offer (it offers "
        "Neumann VMS 80, Neumann VMS 66/70 [experimental]). The setting is \"Neumann VMS 80\" now: check it before "
        "you cut.";
    // The text is what the box must show in full. For the refused file it is built up from its
    // parts, for the replaced setting it is the very string handed in.
    struct Row
    {
        const char* name;
        std::function<void()> show;
        std::string text;
    };
    const Row rows[] = {
        {"refused", [&] { m_interaction.showDialogError(nullptr, refused); },
         "The file " + bundle +
             " cannot be read. Side B, track 1 \"Outro\": the sample count is 2147483648; it may be 1 to 2147483647 "
             "samples. Nothing was changed."},
        {"replaced", [&] { m_interaction.showMessage(nullptr, warning, "Setting Replaced", true, replaced); }, replaced},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        // No answerer is set up here; the test presses the button itself further down. That works
        // only with calls that return while their box is open: one that waited for the answer
        // would never let the test get that far.
        row.show();
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([] { return KV::Test::findAlertWindow() != nullptr; }));
        juce::AlertWindow& alert = *KV::Test::findAlertWindow();
        EXPECT_EQ(KV::Test::alertMessage(alert), juce::String::fromUTF8(row.text.c_str()));
        const juce::Image screen = KV::Test::captureWhenScreenShows(alert);
        // The capture can come back without the box on it, so this is checked before the picture
        // is judged or saved.
        ASSERT_TRUE(KV::Test::showsComponent(screen, alert)) << "the box never showed";
        // Wholly on the screen, so no line is cut off.
        EXPECT_TRUE(juce::Rectangle<int>(screen.getWidth(), screen.getHeight()).contains(alert.getScreenBounds()));
        // Cropping by the alert's screen bounds works because the picture is of the whole screen,
        // so its pixels and the screen coordinates agree. The four pixels more on each side keep
        // the box's edge in view.
        KV::Test::writeArtefact(screen.getClippedImage(alert.getScreenBounds().expanded(4)),
                                juce::String("open-box-") + row.name + ".png");
        // The alert may be deleted once its button is pressed, so the reference is not used after
        // this.
        ASSERT_TRUE(KV::Test::pressButton(alert, "Ok"));
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([] { return KV::Test::findAlertWindow() == nullptr; }));
    }
}

// A question from another thread must not keep that thread waiting for a
// message loop that is ending: once the application quits it returns false.
TEST_F(KvUserInteractionTest, AQuestionFromAnotherThreadReturnsWhenTheApplicationQuits)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    // Declared first and so destroyed last: the run level goes back to Running only after the
    // answerer and the asking thread's object are gone.
    KvRunLevelRestorer restorer;
    KV::Test::KvLogCapture log;
    std::atomic<int> answer{-1};
    // Empty at first, because the inspection below refers to the thread, while the thread may
    // start only once the answerer is in place to meet its box.
    std::unique_ptr<KV::Test::KvBoundedThread> asker;
    bool returned_in_time = false;
    KV::Test::KvDialogAnswerer answerer([] { return KV::Test::findAlertWindow(); }, escape_key);
    // Runs on the message thread with the box still open. It announces the shutdown and then
    // blocks for up to five seconds, so the message loop stands still meanwhile. The asking thread
    // can return in that time only if it gives up on the answer by itself, without help from the
    // loop or from a closed box.
    answerer.inspectBeforeAnswering([&](juce::Component&) {
        notifyRunLevel(Interfaceable::RunLevel::Shutdown);
        returned_in_time = asker->waitFor(std::chrono::seconds(5));
    });
    asker = std::make_unique<KV::Test::KvBoundedThread>([&] { answer = m_interaction.showDialogUseMarkers("Live.wav"); });
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return answerer.hasAnswered(); }));
    EXPECT_TRUE(returned_in_time) << "the question returned while its alert was still open";
    // The answer starts at -1, so 0 shows that the question did return, and with false.
    EXPECT_EQ(answer.load(), 0);
    EXPECT_TRUE(log.contains("The application quits; the question \"Use Markers\" is left unanswered."));
    // The question has returned, but its box is still closed by the answerer's Escape; waiting for
    // that keeps it out of the next test.
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([] { return KV::Test::findAlertWindow() == nullptr; }));
}

// Follows the shared instance through the run levels: one object while Running, released when
// Shutdown is announced, made anew if asked for after that, and a failed check, though still an
// object, when asked for at any other level, here Initializing.
TEST_F(KvUserInteractionTest, TheInstanceIsCreatedOnceReleasedAtShutdownAndCheckedForItsRunLevel)
{
    KvRunLevelRestorer restorer;
    auto first = KvUserInteraction::getUserInteractionPtr();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(KvUserInteraction::getUserInteractionPtr(), first);
    EXPECT_EQ(KvIUserInteraction::getUserInteraction(), first) << "the application's, since no test runs";

    // A weak pointer watches the instance without keeping it alive. The test's own reference has
    // to go as well, or the instance could not expire at Shutdown.
    std::weak_ptr<KvIUserInteraction> old = first;
    first.reset();
    // Counting starts before the level changes and ends before the part below, where the check is
    // meant to fail, so the count of 0 covers just the shutdown and the call after it.
    KV::Util::KvAssertionHitCounter::startCounting();
    notifyRunLevel(Interfaceable::RunLevel::Shutdown);
    EXPECT_TRUE(old.expired()) << "released at Shutdown";
    auto after = KvUserInteraction::getUserInteractionPtr();
    EXPECT_NE(after, nullptr);
    EXPECT_EQ(KV::Util::KvAssertionHitCounter::getHitCount(), 0) << "Shutdown passes the precondition";
    KV::Util::KvAssertionHitCounter::stopCounting();

    // From here to the end of the test the failed check has to be reported, since the log is
    // searched for its text.
    KV::Util::KvTemporaryAssertionModeChanger mode(KV::Util::KvAssertionControl::AssertionMode::AssertionsEnabled);
    KV::Test::KvLogCapture log;
    notifyRunLevel(Interfaceable::RunLevel::Initializing);
    {
        // The braces keep the expectation to this one call, so a failed check anywhere else in the
        // test still counts as a failure.
        const KV::Test::KvExpectedFailedChecks expected("message_receiver.getRunLevel()");
        EXPECT_NE(KvUserInteraction::getUserInteractionPtr(), nullptr) << "still a working instance";
    }
    EXPECT_TRUE(log.contains("message_receiver.getRunLevel() == Interfaceable::RunLevel::Running || "
                             "message_receiver.getRunLevel() == Interfaceable::RunLevel::Shutdown"));
}

// The choice between mock and application is made when the interaction is fetched, not when it is
// used: an object fetched while the test flag is set stays the mock after the flag is cleared.
TEST_F(KvUserInteractionTest, WhileATestRunsTheTestManagersMockAnswersAndNoWindowOpens)
{
    // The flag and the other members used here are reached through the concrete manager, so the
    // interface found is cast to it; the ASSERT stops the test before a null pointer is used.
    auto* manager = dynamic_cast<KV::Test::KvTestManager*>(InterfaceManager().getInterface<KV::Test::KvITestManager>());
    ASSERT_NE(manager, nullptr);
    EXPECT_FALSE(manager->isTestRunning());
    EXPECT_TRUE(manager->isShowProgressBar());

    manager->setTestRunning(true);
    auto interaction = KvIUserInteraction::getUserInteraction();
    // Cleared straight after the fetch, so that no later failure can leave the flag set for the
    // tests that follow.
    manager->setTestRunning(false);
    auto* mock = dynamic_cast<KV::Test::Mockups::KvUserInteractionMock*>(interaction.get());
    ASSERT_NE(mock, nullptr);
    // The two answers differ on purpose of telling them apart: the save question must give the
    // general one, No, and the marker question its own, Yes.
    mock->setUserResponse(KvUserResponse::No);
    mock->setUserResponseUseMarkers(KvUserResponse::Yes);
    EXPECT_EQ(interaction->showDialogSaveChanges(nullptr), KvUserResponse::No);
    EXPECT_TRUE(interaction->showDialogUseMarkers("Live.wav"));
    // Nothing here would answer a real box, so this call has to come back by itself, without a
    // window.
    interaction->showMessageBox(1, "Title", "Text", {});
    EXPECT_EQ(KV::Test::findAlertWindow(), nullptr);
    EXPECT_EQ(KvIUserInteraction::getUserInteraction(), KvUserInteraction::getUserInteractionPtr())
        << "the application's again once the test ended";
}

// Only builds the consumer, which takes over the progress bar, and lets it go again; no work is
// run and no progress reported.
TEST_F(KvUserInteractionTest, TheProgressConsumerIsBuiltInTheRunningApplication)
{
    EXPECT_NO_THROW(std::make_shared<KV::ThreadPool::KvProgressConsumer>(std::make_unique<KV::UI::KvProgressBar>()));
}

struct ChooserRow
{
    const char* name;
    bool save;
    juce::String chosen;  // relative to the chosen folder; empty: cancelled
    juce::String result;  // relative to the chosen folder; empty: nothing
};

// The choosers go through the seam; the request, the result (with the save
// rule) and the stored folder are checked.
TEST_F(KvUserInteractionTest, TheProjectChoosersAskInTheDefaultFolderAndStoreTheChosenOne)
{
    // The two folders differ, so the stored default shows whether a choice was stored or the old
    // folder was left alone.
    const juce::File start = m_components.home().getChildFile("Projects");
    const juce::File chosen_folder = m_components.home().getChildFile("a/b");
    // The save rows show the rule for names: "Side A" gains the extension, "Side A.wav" has its
    // own replaced, and "x.groove" stays as it is. An empty name stands for a cancelled chooser,
    // which must give an empty file.
    const std::vector<ChooserRow> rows = {
        {"open", false, "Side A.groove", "Side A.groove"},
        {"open cancelled", false, "", ""},
        {"save without extension", true, "Side A", "Side A.groove"},
        {"save with another extension", true, "Side A.wav", "Side A.groove"},
        {"save with the extension", true, "x.groove", "x.groove"},
        {"save cancelled", true, "", ""},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Set again for each row, because a row that chooses a file moves the default to the
        // chosen folder.
        setDefaultProjectFolder(start);
        std::vector<KvUserInteraction::FileChooserRequest> requests;
        // Stands for the user: it notes what it was asked and returns the row's file at once. The
        // file does not exist on disk, and the choosers do not need it to.
        KvChooserSeam seam([&](const KvUserInteraction::FileChooserRequest& request) {
            requests.push_back(request);
            return row.chosen.isEmpty() ? juce::File() : chosen_folder.getChildFile(row.chosen);
        });
        const juce::File result = row.save ? m_interaction.showDialogSaveProject() : m_interaction.showDialogOpenProject();
        // An ASSERT because the lines below read the first request; it also shows that the user is
        // asked just once.
        ASSERT_EQ(requests.size(), 1U);
        EXPECT_EQ(requests[0].title, row.save ? "Save as\u2026" : "Select Project File to Open");
        EXPECT_EQ(requests[0].start_folder, start);
        EXPECT_EQ(requests[0].pattern, "*.groove");
        EXPECT_EQ(requests[0].save, row.save);
        EXPECT_EQ(result, row.result.isEmpty() ? juce::File() : chosen_folder.getChildFile(row.result));
        // A cancelled chooser leaves the default where it was.
        EXPECT_EQ(defaultProjectFolder(), row.result.isEmpty() ? start : chosen_folder);
    }
}

// With the write lock held elsewhere, both project choosers must give up before they ask. The seam
// would return a proper path, so an empty result can come only from that refusal, and the count
// confirms that no chooser was reached.
TEST_F(KvUserInteractionTest, AChooserIsNotShownWhileAnotherThreadWritesTheProjectData)
{
    int shown = 0;
    KvChooserSeam seam([&](const KvUserInteraction::FileChooserRequest&) {
        ++shown;
        return juce::File("/a/b/x.groove");
    });
    KV::Test::KvProjectDataLockHolder writer(AccessType::Write);
    ASSERT_TRUE(writer.isHeld());
    EXPECT_EQ(m_interaction.showDialogOpenProject(), juce::File());
    EXPECT_EQ(m_interaction.showDialogSaveProject(), juce::File());
    EXPECT_EQ(shown, 0);
}

// No project-data lock is held while a chooser is open: another thread takes
// the write lock then at once. Its lock still held when the chooser closes,
// the chosen folder is not stored, and the file is returned all the same.
TEST_F(KvUserInteractionTest, AnotherThreadTakesTheWriteLockWhileAChooserIsOpen)
{
    const juce::File start = m_components.home().getChildFile("Projects");
    setDefaultProjectFolder(start);
    KV::Test::KvLogCapture log;
    std::unique_ptr<KV::Test::KvProjectDataLockHolder> writer;
    // Takes the lock from within the chooser call, which succeeds only if the caller holds none at
    // that moment. The holder lives on in the test's local, so the lock is still taken when the
    // call goes on to store the folder.
    KvChooserSeam seam([&](const KvUserInteraction::FileChooserRequest&) {
        writer = std::make_unique<KV::Test::KvProjectDataLockHolder>(AccessType::Write);
        return juce::File("/a/b/Side A.wav");
    });
    const juce::File result = m_interaction.showDialogSaveProject();
    ASSERT_NE(writer, nullptr);
    EXPECT_TRUE(writer->isHeld()) << "the other thread got the write lock while the chooser was open";
    EXPECT_EQ(result, juce::File("/a/b/Side A.groove"));
    EXPECT_TRUE(log.contains("is not stored as the default"));
    // The lock must be given up first, since reading the folder back needs a read lock.
    writer.reset();
    EXPECT_EQ(defaultProjectFolder(), start);
}
// Drives the real chooser from inside its modal loop: once its window shows
// and the action finds what it needs, the action acts as the user. A chooser
// still open ten seconds later is dismissed, so one that ignores the user
// fails the test instead of hanging it.
class KvChooserDriver : private juce::Timer
{
public:
    // True once it acted; false: not ready yet, asked again later.
    using Action = std::function<bool(juce::Component& window)>;

    // Has to be made before the chooser is opened, because that call blocks until the window
    // closes. The timer fires every 50 ms on the message thread, so it goes on inside the
    // chooser's own loop. The title must be the one in the request, as the window is found by it.
    KvChooserDriver(juce::String title, Action act) : m_title(std::move(title)), m_act(std::move(act))
    {
        startTimer(50);
    }
    ~KvChooserDriver() override { stopTimer(); }

    bool hasActed() const noexcept { return m_acted_at.has_value(); }
    bool wasDismissed() const noexcept { return m_dismissed; }

private:
    // Looked up afresh on each tick instead of being kept, since the window appears some time
    // after the driver is made and may be gone after any action. Null until a window with the
    // title is showing.
    juce::Component* chooser() const
    {
        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
            if (auto* window = juce::TopLevelWindow::getTopLevelWindow(i);
                window->isShowing() && window->getName() == m_title)
                return window;
        return nullptr;
    }

    // Each tick does one of three things: nothing while no window shows, the action until it
    // reports that it has acted, and from then on a look at the clock.
    void timerCallback() override
    {
        // An action pumps the message loop (a click's delivery), where this
        // timer fires again: acting again inside it would nest without end
        // once a tick takes longer than the timer's interval (a busy core).
        if (m_acting)
            return;
        auto* window = chooser();
        if (window == nullptr)
            return;
        if (!m_acted_at.has_value())
        {
            // Set for as long as the action runs, and put back however the block is left; the
            // check at the top of this function turns away the ticks that come in between.
            const juce::ScopedValueSetter<bool> acting(m_acting, true);
            if (m_act(*window))
                m_acted_at = std::chrono::steady_clock::now();
            // The action may have closed the window, so it is not touched again in this tick.
            // After an action that was not ready, the next tick simply tries once more.
            return;
        }
        // The ten seconds run from the moment the action reported that it had acted, not from the
        // opening of the window.
        if (std::chrono::steady_clock::now() - *m_acted_at > std::chrono::seconds(10))
        {
            m_dismissed = true;
            // Ends the chooser's modal loop with the result 0, so the blocked call returns and the
            // test can report the failure through wasDismissed().
            window->exitModalState(0);
        }
    }

    juce::String m_title;
    Action m_act;
    // Empty until the action has acted, so it serves both as the flag behind hasActed() and as the
    // start of the ten seconds.
    std::optional<std::chrono::steady_clock::time_point> m_acted_at;
    bool m_acting = false;
    bool m_dismissed = false;
};

// Searches depth first: each child is tried before what lies below it, and the first match in
// child order wins. The root itself is not tried; null if nothing below it is a T.
template <class T>
T* findBelow(juce::Component& root)
{
    for (auto* child : root.getChildren())
    {
        if (auto* found = dynamic_cast<T*>(child))
            return found;
        if (auto* found = findBelow<T>(*child))
            return found;
    }
    return nullptr;
}

// The browser's "file:" field: its own text editor.
juce::TextEditor* fileField(juce::Component& window)
{
    auto* browser = findBelow<juce::FileBrowserComponent>(window);
    if (browser == nullptr)
        return nullptr;
    // Looks only at the browser's direct children, so that a text editor deeper down, inside
    // another control, is not taken for the field.
    for (auto* child : browser->getChildren())
        if (auto* field = dynamic_cast<juce::TextEditor*>(child))
            return field;
    return nullptr;
}

// Types into the field, then presses Return there or the button.
KvChooserDriver::Action typeAndConfirm(juce::String typed, juce::String button)
{
    // The action runs long after this function has returned, so it keeps copies of both strings.
    // An empty button name means Return is pressed in the field.
    return [typed, button](juce::Component& window)
    {
        auto* field = fileField(window);
        // Returning false makes the driver try again on its next tick, when the window may be
        // complete.
        if (field == nullptr)
            return false;
        KV::Test::typeText(*field, typed);
        if (button.isEmpty())
            KV::Test::pressKey(*field, juce::KeyPress(juce::KeyPress::returnKey));
        else
            KV::Test::pressButton(window, button);
        // Says only that the input was sent. Whether the chooser took it is judged later, by the
        // files it returns and by whether it had to be dismissed.
        return true;
    };
}

// Once the list shows `rows` files, selects them all (as a shift-click
// does), keeps a screenshot and presses Open.
KvChooserDriver::Action selectRowsAndOpen(int rows)
{
    // JUCE reads a folder's files in the background, so the list can be empty or half filled when
    // the window first shows. Until it has exactly the expected number of rows the action does
    // nothing and is asked again.
    return [rows](juce::Component& window)
    {
        auto* list = findBelow<juce::ListBox>(window);
        if (list == nullptr || list->getModel() == nullptr ||
            list->getModel()->getNumRows() != rows)
            return false;
        // Both ends are included: for two rows this selects rows 0 and 1.
        list->selectRangeOfRows(0, rows - 1);
        // The window draws once the loop runs (the driver acts once at a
        // time): the picture is taken when the screen shows the list and
        // the field as they paint themselves.
        auto* field = fileField(window);
        const juce::Image screen = KV::Test::captureRootWindowWhen(
            [&](const juce::Image& shot)
            {
                return KV::Test::showsComponent(shot, *list) &&
                       (field == nullptr || KV::Test::showsComponent(shot, *field));
            });
        // An EXPECT, so that the action goes on to press Open even after a failure; leaving here
        // would keep the chooser open and the test waiting.
        EXPECT_TRUE(screen.isValid() && KV::Test::showsComponent(screen, *list)) << "the chooser never showed its selection";
        KV::Test::writeArtefact(screen.getClippedImage(window.getScreenBounds().expanded(4)), "open-chooser.png");
        // The chosen rows stand out from the rows below them (the toolkit's
        // own mark was within a few levels of the window's grey).
        const auto chosen = list->localPointToGlobal(list->getRowPosition(0, false).getCentre());
        // A row past the last file, where the list shows its bare background: with two files in
        // rows 0 and 1 this is row 4. Its colour is compared with that of row 0, which is
        // selected, and the two must differ by more than the tolerance of 16.
        const auto empty = list->localPointToGlobal(list->getRowPosition(rows + 2, false).getCentre());
        EXPECT_FALSE(KV::Test::isNearColour(screen.getPixelAt(chosen.x, chosen.y),
                                            screen.getPixelAt(empty.x, empty.y), 16))
            << "the chosen rows are not marked";
        KV::Test::pressButton(window, "Open");
        return true;
    };
}

// As strings, a failed comparison prints the paths themselves. Order counts, so two files returned
// the wrong way round do not match.
std::vector<std::string> paths(const juce::Array<juce::File>& files)
{
    std::vector<std::string> result;
    for (const auto& file : files)
        result.push_back(file.getFullPathName().toStdString());
    return result;
}

// A path typed or pasted into the open choosers' "file:" field opens or adds
// that file, confirmed with Return or the Open button; the add chooser, which
// takes several files, too. Rows chosen in its list are still all added.
TEST_F(KvUserInteractionTest, TheOpenChoosersTakeATypedPath)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    // The application's own chooser window, which opens where no desktop
    // chooser (zenity, kdialog) is found on the search path.
    const KV::Test::KvEnvironmentOverride no_desktop_chooser("PATH", "");
    const juce::File home = m_components.home();
    const juce::File elsewhere = home.getChildFile("Elsewhere");
    const juce::File music = home.getChildFile("Music");
    const juce::File take = music.getChildFile("take 1.wav");
    const juce::File take2 = music.getChildFile("take 2.wav");
    const juce::File project = home.getChildFile("Projects/Side A.groove");
    // Only this folder stays empty, so it is made by hand; creating the files below makes their
    // parent folders, Music and Projects, along with them.
    ASSERT_TRUE(elsewhere.createDirectory());
    for (const auto& file : {take, take2, project})
        ASSERT_TRUE(file.create());
    // Written from the user's home folder: with a home of /home/u, a project at
    // /home/u/t/Projects/Side A.groove becomes "~/t/Projects/Side A.groove".
    const juce::String home_path = "~/" + project.getRelativePathFrom(
                                              juce::File::getSpecialLocation(juce::File::userHomeDirectory));
    // Set by the action of the last row and checked after the loop, so it must outlive the rows,
    // which refer to it.
    bool stayed_open = false;
    // The flag "several" picks the chooser that takes many files over the one that takes a single
    // file. An empty list of expected files means the user cancelled.
    struct Case
    {
        const char* name;
        bool several;
        juce::File start;
        juce::String pattern;
        KvChooserDriver::Action act;
        juce::Array<juce::File> expected;
    };
    const Case cases[] = {
        {"add: a pasted path, Return", true, elsewhere, "*.wav;*.aiff", typeAndConfirm(take.getFullPathName(), ""),
         {take}},
        {"add: a name in the folder shown, Open", true, music, "*.wav;*.aiff", typeAndConfirm("take 2.wav", "Open"),
         {take2}},
        // Return on a folder opens it; the name typed next is in it.
        {"add: a folder, Return, then a name", true, elsewhere, "*.wav",
         [folder = typeAndConfirm(music.getFullPathName(), ""), name = typeAndConfirm("take 1.wav", ""),
          opened = false](juce::Component& window) mutable
         {
             // The second step, reached on a later tick: by then the Return on the folder has been
             // handled and the browser shows what is in it.
             if (opened)
                 return name(window);
             // Stays false while the field is not there yet, so the folder is tried again. Once it
             // has been typed, false is still returned, because the driver would not call an
             // action again after a true.
             opened = folder(window);
             return false;
         },
         {take}},
        {"add: two rows of the list, Open", true, music, "*.wav", selectRowsAndOpen(2), {take, take2}},
        {"open: a pasted path, Return", false, elsewhere, "*.groove", typeAndConfirm(project.getFullPathName(), ""),
         {project}},
        {"open: a path from home, Open", false, elsewhere, "*.groove", typeAndConfirm(home_path, "Open"), {project}},
        // A path that names no file opens nothing: the chooser stays open
        // with Open disabled, and the user cancels.
        {"open: a missing file, Return", false, elsewhere, "*.groove",
         [&stayed_open, missing = typeAndConfirm(elsewhere.getChildFile("none.groove").getFullPathName(), "")](
             juce::Component& window)
         {
             if (!missing(window))
                 return false;
             auto* open = KV::Test::findButton(window, "Open");
             // Looked at while the chooser is still open, right after Return. A missing button
             // counts as a failure, not as a disabled one.
             stayed_open = window.isShowing() && open != nullptr && !open->isEnabled();
             KV::Test::pressButton(window, "Cancel");
             return true;
         },
         {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const KvUserInteraction::FileChooserRequest request{"Choose", c.start, c.pattern, false};
        // Made anew for each row from a copy of its action, so state such as the folder step above
        // starts afresh.
        KvChooserDriver driver(request.title, c.act);
        const juce::Array<juce::File> chosen =
            c.several ? KvUserInteraction::chooseFilesToOpen(request)
                      : juce::Array<juce::File>{KvUserInteraction::chooseFile(request)};
        EXPECT_TRUE(driver.hasActed());
        EXPECT_FALSE(driver.wasDismissed()) << "the chooser ignored the user";
        // The single chooser returns one file even when cancelled, an empty one, and it is put in
        // an array here. A row that expects nothing is therefore compared with an array of one
        // empty file, not with an empty array.
        EXPECT_EQ(paths(chosen), paths(c.expected.isEmpty() ? juce::Array<juce::File>{juce::File()} : c.expected));
    }
    EXPECT_TRUE(stayed_open);
}
} // namespace
