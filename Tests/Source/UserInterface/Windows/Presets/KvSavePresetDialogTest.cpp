/*
 * Tests the dialog that saves the current settings as a user preset: which names it accepts, when
 * it asks before overwriting, what it does while the project data is locked, how it closes, and
 * how it is laid out. The fixture stores a user preset "Alpha" and makes it the project's preset,
 * then opens the dialog in a modal window. Tests type a name, press a button or key, and check the
 * recorded service calls, the window's result (1 for saved, 2 for cancelled) and the preset title
 * in the project. A test may open several dialogs, one after the other.
 */
#include <gtest/gtest.h>

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <vector>

#include "Components/ProjectHandling/KvIProjectState.h"
#include "Source/UserInterface/Windows/AnalysisSettings/KvSettingsDialogTestSupport.h"
#include "Source/UserInterface/Windows/Presets/KvPresetDialogTestSupport.h"
#include "Support/KvLogCapture.h"
#include "Support/UI/KvPixelProbe.h"
#include "Support/UI/KvProjectDataLockHolder.h"
#include "Support/UI/KvScreenCapture.h"
#include "Support/UI/KvUIInput.h"
#include "UserInterface/Windows/Presets/KvSavePresetDialog.h"

namespace
{
using KV::Messaging::KvMessageHandler;
using KV::Preset::PresetType;
using KV::UI::KvSavePresetDialog;

class KvSavePresetDialogTest : public KV::Test::KvPresetFixture
{
protected:
    void SetUp() override
    {
        KvPresetFixture::SetUp();
        // The description is there to show later that overwriting leaves it alone.
        addUser("Alpha", "kept");
        m_factory = names(PresetType::Factory).front();
        setProjectPreset("Alpha", stored("Alpha")->getId());
    }

    void TearDown() override
    {
        // Closes a window the test left open by the dialog's own message and waits for it to go
        // before the base class drains the queue. With no window open this does nothing, so tests
        // may call it themselves as well.
        if (m_window != nullptr)
            KvMessageHandler::postMessageAsync(new KvSavePresetDialog::MessageCloseDialog(KV::UI::KvDialogId::SavePreset));
        windowClosed();
        KvPresetFixture::TearDown();
    }

    void open()
    {
        // Forgets the result of an earlier dialog in the same test; waitForResult() could
        // otherwise be satisfied by the old one.
        m_result = {};
        // launch() hands the dialog to its window, which deletes it.
        m_dialog = new KvSavePresetDialog();
        launch(m_dialog, 400, 130, "Save User Preset");
    }

    // Looks among the direct children. A missing editor throws, since a reference cannot be null.
    juce::TextEditor& editor() const
    {
        for (auto* child : m_dialog->getChildren())
            if (auto* found = dynamic_cast<juce::TextEditor*>(child))
                return *found;
        throw std::runtime_error("no editor");
    }

    // Null if the dialog has no such button, which a test relies on for the busy case.
    juce::Button* button(const char* text) const { return KV::Test::findButton(*m_dialog, text); }

    // Replaces the name as typing does (the change is announced).
    void setName(const juce::String& name)
    {
        editor().setText(name, true);
        // The editor announces the change on a later turn of the loop.
        ASSERT_TRUE(KV::Test::deliverPosted());
    }

    std::string m_factory;
    // Not owned, and dangling once the window has closed; m_window tells whether it may still be
    // used.
    KvSavePresetDialog* m_dialog = nullptr;
};

// The first three fields are the input of one save, the others the expected outcome.
struct SaveRow
{
    const char* name;      // "F" stands for a factory preset's name
    const char* answer;    // the answer to the overwrite question; "" when none may be asked
    bool busy;             // another thread holds the project data
    // Compared whole, so order matters and no further call may occur.
    std::vector<std::string> calls;
    const char* error;     // logged error, or ""
    bool closed;           // the window ended with 1
    // The preset title the project holds afterwards; it stays "Alpha" when the save does not go
    // through.
    const char* project_preset;
};

// Save with each kind of name, each answer and a busy project: the service
// calls, the reported error, whether the window closed and which preset the
// project then has.
TEST_F(KvSavePresetDialogTest, SaveAddsOrOverwritesAUserPresetAndRefusesAFactoryName)
{
    // Names are compared exactly: "alpha" and "Alpha " with a blank at the end are new presets and
    // raise no question. A factory name is refused before any service call. With the data busy the
    // preset is added but not applied, so the window stays open and the project keeps "Alpha".
    const std::vector<SaveRow> rows = {
        {"F", "", false, {}, "(Code:407)", false, "Alpha"},
        {"Alpha", "No", false, {}, "", false, "Alpha"},
        {"Alpha", "Yes", false, {"modifyPreset(Alpha,Settings)", "applyPreset(Alpha)"}, "", true, "Alpha"},
        {"Fresh", "", false, {"addPreset(Fresh)", "applyPreset(Fresh)"}, "", true, "Fresh"},
        {"alpha", "", false, {"addPreset(alpha)", "applyPreset(alpha)"}, "", true, "alpha"},
        {"Alpha ", "", false, {"addPreset(Alpha )", "applyPreset(Alpha )"}, "", true, "Alpha "},
        {"Busy", "", true, {"addPreset(Busy)"}, "(Code:207)", false, "Alpha"},
    };
    for (const auto& row : rows)
    {
        const std::string name = std::string(row.name) == "F" ? m_factory : row.name;
        SCOPED_TRACE(name + " / " + row.answer);
        // Each row sets up and tears down for itself, since the presets and the project's preset
        // change along the way. It runs before the recorder exists, so adding "Alpha" is not among
        // the recorded calls.
        SetUp();
        KV::Test::KvRecordingPresetHandler recorder;
        open();
        setName(juce::String::fromUTF8(name.c_str()));
        ASSERT_TRUE(button("Save")->isEnabled());
        KV::Test::KvLogCapture log;
        {
            const std::string answer = row.answer;
            // Where no question is expected, "No" is still at hand: an unexpected box gets closed
            // instead of holding up the test, and hasAnswered() then reveals it.
            KV::Test::KvDialogAnswerer answerer([] { return KV::Test::findAlertWindow(); },
                                                answer.empty() ? "No" : row.answer);
            juce::String message;
            answerer.inspectBeforeAnswering([&message](juce::Component& alert) {
                message = KV::Test::alertMessage(dynamic_cast<juce::AlertWindow&>(alert));
            });
            std::unique_ptr<KV::Test::KvProjectDataLockHolder> writer;
            if (row.busy)
                writer = std::make_unique<KV::Test::KvProjectDataLockHolder>(KV::ProjectHandling::AccessType::Write);
            ASSERT_TRUE(KV::Test::pressButton(*m_dialog, "Save"));
            // The lock is needed just for the press; it is released before the queue is drained,
            // so that message handlers can reach the project data again.
            writer.reset();
            ASSERT_TRUE(settled());
            EXPECT_EQ(answerer.hasAnswered(), !answer.empty()) << "asked only for a user preset's name";
            if (!answer.empty())
            {
                EXPECT_EQ(message, "A preset with the same name already exists. Do you want to overwrite it?");
            }
        }
        EXPECT_EQ(recorder.calls, row.calls);
        // Without an expected error no code of any kind may be logged, hence the bare prefix.
        if (std::string(row.error).empty())
            EXPECT_FALSE(log.contains("(Code:"));
        else
            EXPECT_EQ(log.count(row.error), 1);
        if (row.closed)
        {
            ASSERT_TRUE(m_result.waitForResult());
            EXPECT_EQ(m_result.result(), 1);
            ASSERT_TRUE(windowClosed());
        }
        else
        {
            EXPECT_NE(m_window, nullptr) << "the dialog stays open with the typed name";
            EXPECT_EQ(editor().getText().toStdString(), name);
        }
        EXPECT_EQ(presetTitleOfProject(), row.project_preset);
        EXPECT_EQ(stored("Alpha")->getDescription(), "kept") << "an overwrite keeps name and description";
        // rfind with position 0 tests for a prefix. The busy row is included: its preset is on
        // disk although applying it failed.
        if (!row.calls.empty() && row.calls.front().rfind("addPreset", 0) == 0)
        {
            EXPECT_TRUE(anyFileHolds(juce::String::fromUTF8(name.c_str())));
        }
        TearDown();
    }
}

// Saving the current settings as a new user preset changes no setting: the
// groove made with them stays up to date and no settings change is announced
// (so nobody asks to process it again); the project names the new preset.
TEST_F(KvSavePresetDialogTest, SavingTheCurrentSettingsLeavesTheGrooveUpToDate)
{
    auto* state = InterfaceManager().getInterface<KV::ProjectHandling::KvIProjectState>();
    // Puts the project into the state after a groove was made and is up to date, without making
    // one.
    state->addFlag(KV::ProjectHandling::ProjectStateFlags::HasGrooveData);
    state->removeFlag(KV::ProjectHandling::ProjectStateFlags::GrooveNeedsUpdate);
    // Starts listening after the fixture has set up, so that just the save can add to it.
    KV::Test::KvSettingsMessageRecorder messages;
    open();
    setName("Fresh");
    ASSERT_TRUE(KV::Test::pressButton(*m_dialog, "Save"));
    ASSERT_TRUE(m_result.waitForResult());
    ASSERT_TRUE(settled());
    EXPECT_EQ(presetTitleOfProject(), "Fresh");
    EXPECT_TRUE(messages.layout_origins.empty()) << "no layout change announced";
    EXPECT_TRUE(messages.analysis_origins.empty()) << "no analysis change announced";
    EXPECT_FALSE(state->hasFlags(KV::ProjectHandling::ProjectStateFlags::GrooveNeedsUpdate));
    // The state object is shared through the registry, so the flag set by hand is taken back.
    state->removeFlag(KV::ProjectHandling::ProjectStateFlags::HasGrooveData);
}

struct NameRow
{
    juce::String name;
    bool savable;
};

// Save is enabled for 1 to 99 characters, from opening on, and Return keeps
// the same rule: no empty or over-long name reaches the preset service.
TEST_F(KvSavePresetDialogTest, OnlyNamesOfOneTo99CharactersCanBeSaved)
{
    // No title and the null id: the project has no preset to preselect.
    setProjectPreset("", KV::Util::KvUuid::null());
    KV::Test::KvRecordingPresetHandler recorder;
    open();
    EXPECT_EQ(editor().getText(), "");
    EXPECT_FALSE(button("Save")->isEnabled()) << "an empty preselected name";

    // The dialog counts characters, not bytes: 99 of these are 198 bytes in UTF-8 and can still be
    // saved, while renaming in the tree refuses 50 of them.
    const juce::String e_acute = juce::String::fromUTF8("\xc3\xa9");
    const std::vector<NameRow> rows = {
        {"", false},
        {"x", true},
        {juce::String::repeatedString("a", 99), true},
        {juce::String::repeatedString("a", 100), false},
        {juce::String::repeatedString(e_acute, 99), true},
        {juce::String::repeatedString(e_acute, 100), false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name.length());
        setName(row.name);
        EXPECT_EQ(button("Save")->isEnabled(), row.savable);
        // Return is tried on refused names alone, because on a good one it would save and close
        // the window before the remaining rows.
        if (!row.savable)
        {
            KV::Test::pressKey(editor(), juce::KeyPress(juce::KeyPress::returnKey));
            ASSERT_TRUE(settled());
            EXPECT_TRUE(recorder.calls.empty()) << "Return saves nothing either";
            EXPECT_NE(m_window, nullptr);
        }
    }
    setName("By Return");
    KV::Test::pressKey(editor(), juce::KeyPress(juce::KeyPress::returnKey));
    ASSERT_TRUE(m_result.waitForResult());
    EXPECT_EQ(m_result.result(), 1);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"addPreset(By Return)", "applyPreset(By Return)"}));
}

// The preselected name is the project's preset; with the project data busy
// the dialog opens without it and without buttons.
TEST_F(KvSavePresetDialogTest, OpeningPreselectsTheProjectsPresetUnlessTheDataIsBusy)
{
    open();
    EXPECT_EQ(editor().getText(), "Alpha");
    EXPECT_TRUE(button("Save")->isEnabled());
    // Closes the first window by hand, so that the second opening below starts without one.
    TearDown();
    ASSERT_EQ(m_window, nullptr);

    // Held while the dialog is built, so the dialog cannot read the project's preset. It ends with
    // the test body, before the fixture closes the window.
    KV::Test::KvProjectDataLockHolder writer(KV::ProjectHandling::AccessType::Write);
    ASSERT_TRUE(writer.isHeld());
    open();
    EXPECT_EQ(editor().getText(), "");
    EXPECT_EQ(button("Save"), nullptr);
    EXPECT_EQ(button("Cancel"), nullptr);
}

// Cancel, Escape and CloseDialog for this dialog end it with 2; CloseDialog
// for the preset manager is ignored.
TEST_F(KvSavePresetDialogTest, CancelEscapeAndCloseDialogEndTheWindowWith2)
{
    open();
    // The message goes to whoever listens; the dialog must compare the id and stay open for
    // another dialog's.
    KvMessageHandler::postMessageAsync(new KvSavePresetDialog::MessageCloseDialog(KV::UI::KvDialogId::Preset));
    ASSERT_TRUE(settled());
    EXPECT_NE(m_window, nullptr);
    KvMessageHandler::postMessageAsync(new KvSavePresetDialog::MessageCloseDialog(KV::UI::KvDialogId::SavePreset));
    ASSERT_TRUE(m_result.waitForResult());
    EXPECT_EQ(m_result.result(), 2);
    ASSERT_TRUE(windowClosed());

    open();
    ASSERT_TRUE(KV::Test::pressButton(*m_dialog, "Cancel"));
    ASSERT_TRUE(m_result.waitForResult());
    EXPECT_EQ(m_result.result(), 2);
    ASSERT_TRUE(windowClosed());

    open();
    KV::Test::pressKey(editor(), juce::KeyPress(juce::KeyPress::escapeKey));
    ASSERT_TRUE(m_result.waitForResult());
    EXPECT_EQ(m_result.result(), 2);
    ASSERT_TRUE(windowClosed());
    // None of the three ways out has stored anything.
    EXPECT_EQ(names(PresetType::User), std::vector<std::string>{"Alpha"});
}

// The dialog as the user sees it at 400 x 130.
TEST_F(KvSavePresetDialogTest, ScreenshotShowsCaptionNameAndButtons)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    open();
    EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([this] { return editor().hasKeyboardFocus(false); }));
    // In the 400 x 130 content, Save ends at 275 + 100 = 375, which leaves a margin of 25, as the
    // editor does with 25 + 350. Cancel ends at 270, 5 pixels before Save.
    EXPECT_EQ(button("Save")->getBounds(), juce::Rectangle<int>(275, 90, 100, 25));
    EXPECT_EQ(button("Cancel")->getBounds(), juce::Rectangle<int>(170, 90, 100, 25));
    EXPECT_EQ(editor().getBounds(), juce::Rectangle<int>(25, 45, 350, 25));
    EXPECT_TRUE(editor().hasKeyboardFocus(false)) << "typing goes to the name";
    // Cuts the screen down to the dialog's content, so that pixel positions below count from its
    // top left corner.
    const auto clipped = [this](const juce::Image& screen) { return screen.getClippedImage(m_dialog->getScreenBounds()); };
    const juce::Image shot = clipped(KV::Test::captureRootWindowWhen(
        [&](const juce::Image& screen)
        {
            const auto dialog = clipped(screen);
            // Waits for both the background and white text in the caption's strip, so that a
            // half-painted window is not taken as the picture.
            return KV::Test::isNearColour(dialog.getPixelAt(5, 120), juce::Colour(0xFF1C1C1C)) &&
                   KV::Test::areaHoldsColour(dialog, {25, 25, 100, 15}, juce::Colours::white, 120);
        }));
    EXPECT_TRUE(KV::Test::writeArtefact(shot, "save_preset_dialog.png").existsAsFile());
    KV_EXPECT_PIXEL(shot, 5, 120, 0xFF1C1C1C);
    EXPECT_TRUE(KV::Test::areaHoldsColour(shot, {25, 25, 100, 15}, juce::Colours::white, 120)) << "the caption";
}
} // namespace
