#include <gtest/gtest.h>

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Infrastructure/Messaging/KvMessagePayloadCloseDialog.h"
#include "UserInterface/Common/KvIDialogs.h"
#include "Source/Infrastructure/Messaging/KvMessagingTestEnvironment.h"
#include "Source/UserInterface/Windows/Presets/KvPresetDialogTestSupport.h"
#include "Support/KvLogCapture.h"
#include "Support/UI/KvHeldButton.h"
#include "Support/UI/KvPixelProbe.h"
#include "Support/UI/KvProjectDataLockHolder.h"
#include "Support/UI/KvScreenCapture.h"
#include "Support/UI/KvTreeRows.h"
#include "Support/UI/KvUIInput.h"
#include "UserInterface/Windows/Presets/KvPresetDialog.h"
#include "UserInterface/Windows/Presets/KvPresetTreeViewComponentPreset.h"
#include "UserInterface/Windows/Presets/KvPresetTreeViewItemPreset.h"

namespace
{
using KV::Messaging::KvMessageHandler;
using KV::Preset::PresetType;
using KV::UI::KvPresetDialog;
using PresetsChangedFlags = Orlisk::Lib::Util::EnumFlags<KV::Preset::PresetsChangedType>;

class KvPresetDialogTest : public KV::Test::KvPresetFixture
{
protected:
    void SetUp() override
    {
        KvPresetFixture::SetUp();
        addUser("Alpha", "first");
        addUser("Beta", "second one");
        addUser("Gamma");
        m_factory = names(PresetType::Factory);
        ASSERT_GE(m_factory.size(), 2u) << "the factory presets are there";
        setProjectPreset("", KV::Util::KvUuid::null());
    }

    void TearDown() override
    {
        if (m_window != nullptr)
            KV::Test::pressKey(*m_window, juce::KeyPress(juce::KeyPress::escapeKey));
        windowClosed();
        KvPresetFixture::TearDown();
    }

    // Before a recording service in the test's scope goes: the dialog keeps it.
    void closeWindow()
    {
        if (m_window != nullptr)
            KvMessageHandler::postMessageAsync(new KvPresetDialog::MessageCloseDialog(KV::UI::KvDialogId::Preset));
        EXPECT_TRUE(windowClosed());
    }

    void open()
    {
        m_dialog = new KvPresetDialog();
        launch(m_dialog, 400, 400, "Manage Presets");
        m_tree = tree();
    }

    KV::UI::KvPresetTreeView* tree() const
    {
        for (auto* child : m_dialog->getChildren())
            if (auto* found = dynamic_cast<KV::UI::KvPresetTreeView*>(child))
                return found;
        return nullptr;
    }

    juce::TextEditor& editor() const
    {
        for (auto* child : m_dialog->getChildren())
            if (auto* found = dynamic_cast<juce::TextEditor*>(child))
                return *found;
        throw std::runtime_error("no editor");
    }

    juce::Button& button(const char* text) const { return *KV::Test::findButton(*m_dialog, text); }

    KV::UI::KvPresetTreeViewItemPreset* item(const std::string& name) const
    {
        for (int row = 0; row < m_tree->getNumRowsInTree(); ++row)
            if (auto* found = dynamic_cast<KV::UI::KvPresetTreeViewItemPreset*>(m_tree->getItemOnRow(row)))
                if (found->getPreset()->getName() == name)
                    return found;
        return nullptr;
    }

    // Clicks the preset's row as the user does.
    void clickPreset(const std::string& name)
    {
        auto* found = item(name);
        ASSERT_NE(found, nullptr) << name;
        m_tree->scrollToKeepItemVisible(found);
        ASSERT_TRUE(KV::Test::deliverPosted());
        KV::Test::clickMouse(*m_tree, found->getItemPosition(true).getCentre());
        ASSERT_TRUE(settled());
    }

    std::string selectedName() const
    {
        auto* selected = dynamic_cast<KV::UI::KvPresetTreeViewItemPreset*>(m_tree->getSelectedItem(0));
        return selected != nullptr ? selected->getPreset()->getName() : std::string();
    }

    std::vector<std::string> m_factory;
    KvPresetDialog* m_dialog = nullptr;
    KV::UI::KvPresetTreeView* m_tree = nullptr;
};

const std::vector<const char*> all_buttons = {"Duplicate", "Rename", "Delete", "Default", "Move Up", "Move Down", "Close"};

struct EnablingRow
{
    const char* selection; // "" none, "user", "factory"
    std::vector<bool> enabled; // in the order of all_buttons
    bool editor_enabled;
    bool editor_read_only;
    const char* editor_text;
};

// Which controls a selection enables, and what the description editor shows.
TEST_F(KvPresetDialogTest, TheSelectionDecidesWhichButtonsAndWhetherTheDescriptionCanBeEdited)
{
    const std::vector<EnablingRow> rows = {
        {"", {false, false, false, false, false, false, true}, false, true, ""},
        {"user", {true, true, true, true, true, true, true}, true, false, "second one"},
        {"factory", {true, false, false, true, false, false, true}, true, true, nullptr},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.selection);
        open();
        const std::string selection = row.selection;
        if (selection == "user")
            clickPreset("Beta");
        else if (selection == "factory")
            clickPreset(m_factory[1]);
        for (size_t i = 0; i < all_buttons.size(); ++i)
            EXPECT_EQ(button(all_buttons[i]).isEnabled(), row.enabled[i]) << all_buttons[i];
        EXPECT_EQ(editor().isEnabled(), row.editor_enabled);
        EXPECT_EQ(editor().isReadOnly(), row.editor_read_only);
        const std::string expected =
            row.editor_text != nullptr ? row.editor_text : stored(m_factory[1])->getDescription();
        EXPECT_EQ(editor().getText().toStdString(), expected);
        KV::Test::pressKey(*m_window, juce::KeyPress(juce::KeyPress::escapeKey));
        ASSERT_TRUE(windowClosed());
    }
}

// The applied preset is selected at opening; an applied id the tree does not
// hold selects nothing.
TEST_F(KvPresetDialogTest, OpeningSelectsThePresetAppliedToTheProject)
{
    setProjectPreset("Gamma", stored("Gamma")->getId());
    open();
    EXPECT_EQ(selectedName(), "Gamma");
    EXPECT_TRUE(button("Delete").isEnabled());
    KV::Test::pressKey(*m_window, juce::KeyPress(juce::KeyPress::escapeKey));
    ASSERT_TRUE(windowClosed());

    setProjectPreset("Gone", KV::Util::KvUuid());
    open();
    EXPECT_EQ(selectedName(), "");
    EXPECT_FALSE(button("Duplicate").isEnabled());
}

// The launcher opens the manager at 400 x 400 with its title; Escape closes it.
TEST_F(KvPresetDialogTest, TheLauncherOpensTheManagerAndEscapeClosesIt)
{
    InterfaceManager().getInterface<KV::UI::KvIDialogs>()->showPresetDialog(nullptr);
    juce::DocumentWindow* window = nullptr;
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&window] {
        window = KV::Test::findDialogWindow("Manage Presets");
        return window != nullptr && window->isShowing();
    }));
    juce::Component::SafePointer<juce::DocumentWindow> alive(window);
    ASSERT_NE(dynamic_cast<KvPresetDialog*>(window->getContentComponent()), nullptr);
    EXPECT_EQ(window->getContentComponent()->getWidth(), 400);
    EXPECT_EQ(window->getContentComponent()->getHeight(), 400);
    KV::Test::pressKey(*window, juce::KeyPress(juce::KeyPress::escapeKey));
    EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([&alive] { return alive == nullptr; }));
}

// The project data busy at opening: the dialog is not built (error 207).
TEST_F(KvPresetDialogTest, ABusyProjectAtOpeningReportsTheLockErrorAndBuildsNoDialog)
{
    KV::Test::KvLogCapture log;
    KV::Test::KvProjectDataLockHolder writer(KV::ProjectHandling::AccessType::Write);
    ASSERT_TRUE(writer.isHeld());
    EXPECT_ANY_THROW(KvPresetDialog dialog);
    EXPECT_EQ(log.count("ErrorCode::Internal::TryLockError (Code:207)"), 1);
}

struct OperationRow
{
    const char* selection; // preset name, or "" for none, "factory" for the second factory preset
    const char* button;
    std::vector<std::string> calls; // "F" stands for the factory preset's name
    std::vector<std::string> users_after;
};

std::vector<std::string> withFactoryName(std::vector<std::string> calls, const std::string& factory)
{
    for (auto& call : calls)
        if (auto at = call.find("(F"); at != std::string::npos)
            call.replace(at + 1, 1, factory);
    return calls;
}

// Each button with each kind of selection: the service call it makes (or
// none) and the user presets stored afterwards. Delete is answered Yes on
// the real question.
TEST_F(KvPresetDialogTest, EachButtonCallsThePresetServiceForTheRightPresetOrNotAtAll)
{
    const std::vector<OperationRow> rows = {
        {"", "Move Up", {}, {"Alpha", "Beta", "Gamma"}},
        {"", "Move Down", {}, {"Alpha", "Beta", "Gamma"}},
        {"Beta", "Move Up", {"changePosition(Beta,Up,1)"}, {"Beta", "Alpha", "Gamma"}},
        {"Beta", "Move Down", {"changePosition(Beta,Down,1)"}, {"Alpha", "Gamma", "Beta"}},
        {"Beta", "Duplicate", {"duplicatePreset(Beta)"}, {"Alpha", "Beta", "Gamma", "Beta Copy"}},
        {"Beta", "Delete", {"deletePreset(Beta)"}, {"Alpha", "Gamma"}},
        {"Beta", "Default", {"setDefaultPreset(Beta)"}, {"Alpha", "Beta", "Gamma"}},
        {"factory", "Duplicate", {"duplicatePreset(F)"}, {"Alpha", "Beta", "Gamma", "F Copy"}},
        {"factory", "Default", {"setDefaultPreset(F)"}, {"Alpha", "Beta", "Gamma"}},
        // A factory order cannot be stored: the shown order would differ from the files.
        {"factory", "Move Up", {}, {"Alpha", "Beta", "Gamma"}},
        {"factory", "Move Down", {}, {"Alpha", "Beta", "Gamma"}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::string(row.selection) + " / " + row.button);
        SetUp();
        const std::vector<std::string> factory_before = names(PresetType::Factory);
        KV::Test::KvRecordingPresetHandler recorder;
        open();
        const std::string selection = row.selection;
        const std::string factory = m_factory[1];
        if (!selection.empty())
            clickPreset(selection == "factory" ? factory : selection);
        {
            KV::Test::KvDialogAnswerer yes([] { return KV::Test::findAlertWindow(); }, "Yes");
            ASSERT_TRUE(KV::Test::pressButton(*m_dialog, row.button));
            ASSERT_TRUE(settled());
            EXPECT_EQ(yes.hasAnswered(), std::string(row.button) == "Delete");
        }
        EXPECT_EQ(recorder.calls, withFactoryName(row.calls, factory));
        std::vector<std::string> users_after;
        for (const auto& name : row.users_after)
            users_after.push_back(name == "F Copy" ? factory + " Copy" : name);
        // The stored order after a move is the preset service's business; the call above is the dialog's.
        auto stored_users = names(PresetType::User);
        if (std::string(row.button).rfind("Move", 0) == 0)
        {
            std::sort(stored_users.begin(), stored_users.end());
            std::sort(users_after.begin(), users_after.end());
        }
        EXPECT_EQ(stored_users, users_after);
        EXPECT_EQ(names(PresetType::Factory), factory_before);
        EXPECT_EQ(storedFiles().size(), static_cast<int>(users_after.size()));
        if (std::string(row.button) == "Duplicate")
        {
            EXPECT_EQ(selectedName(), users_after.back()) << "the copy is selected";
        }
        if (std::string(row.button) == "Default")
        {
            EXPECT_TRUE(stored(selection == "factory" ? factory : selection)->isDefaultPreset());
        }
        KV::Test::pressKey(*m_window, juce::KeyPress(juce::KeyPress::escapeKey));
        ASSERT_TRUE(windowClosed());
    }
}

// After the selected preset is deleted nothing is remembered: the buttons
// that need a preset are off, and Delete, Default or a move started anyway
// do nothing.
TEST_F(KvPresetDialogTest, AfterADeleteNoButtonActsOnTheDeletedPreset)
{
    KV::Test::KvRecordingPresetHandler recorder;
    open();
    clickPreset("Beta");
    {
        KV::Test::KvDialogAnswerer yes([] { return KV::Test::findAlertWindow(); }, "Yes");
        ASSERT_TRUE(KV::Test::pressButton(*m_dialog, "Delete"));
        ASSERT_TRUE(settled());
    }
    ASSERT_EQ(recorder.calls, std::vector<std::string>{"deletePreset(Beta)"});
    EXPECT_EQ(selectedName(), "");
    for (const char* name : {"Duplicate", "Rename", "Delete", "Default", "Move Up", "Move Down"})
        EXPECT_FALSE(button(name).isEnabled()) << name;
    EXPECT_FALSE(editor().isEnabled());

    // As a click queued before the buttons were switched off would.
    m_dialog->deleteSelectedPreset();
    m_dialog->setDefaultPreset();
    m_dialog->moveSelectedPreset(KV::Preset::PositionChangeDirection::Up, 1);
    ASSERT_TRUE(settled());
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"deletePreset(Beta)"});
    EXPECT_EQ(names(PresetType::User), (std::vector<std::string>{"Alpha", "Gamma"}));
    closeWindow();
}

// Delete answered No changes nothing; the question names the preset.
TEST_F(KvPresetDialogTest, DeleteAnsweredNoKeepsThePreset)
{
    KV::Test::KvRecordingPresetHandler recorder;
    open();
    clickPreset("Alpha");
    KV::Test::KvDialogAnswerer no([] { return KV::Test::findAlertWindow(); }, "No");
    juce::String message;
    no.inspectBeforeAnswering([&message](juce::Component& alert) {
        message = KV::Test::alertMessage(dynamic_cast<juce::AlertWindow&>(alert));
    });
    ASSERT_TRUE(KV::Test::pressButton(*m_dialog, "Delete"));
    ASSERT_TRUE(settled());
    EXPECT_TRUE(no.hasAnswered());
    EXPECT_EQ(message, "Are you sure you want to delete \"Alpha\"?\nThis cannot be undone.");
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_EQ(names(PresetType::User), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
    closeWindow();
}

// Default and Move while another thread holds the project data: error 207,
// nothing changes, and the message thread does not wait.
TEST_F(KvPresetDialogTest, DefaultAndMoveWithTheProjectDataBusyReportTheLockErrorAndChangeNothing)
{
    KV::Test::KvRecordingPresetHandler recorder;
    open();
    clickPreset("Beta");
    KV::Test::KvLogCapture log;
    {
        KV::Test::KvProjectDataLockHolder writer(KV::ProjectHandling::AccessType::Write);
        ASSERT_TRUE(writer.isHeld());
        for (const char* name : {"Default", "Move Up"})
            ASSERT_TRUE(KV::Test::pressButton(*m_dialog, name));
    }
    ASSERT_TRUE(settled());
    EXPECT_EQ(log.count("ErrorCode::Internal::TryLockError (Code:207)"), 2);
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_FALSE(stored("Beta")->isDefaultPreset());
    EXPECT_EQ(names(PresetType::User), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
    closeWindow();
}

struct RebuildRow
{
    std::uint32_t flags;
    bool rebuilds;
};

// PresetsChanged rebuilds the tree for a change of the list or of the default
// preset, not for a changed name, description or an applied preset.
TEST_F(KvPresetDialogTest, PresetsChangedRebuildsTheTreeOnlyForListAndDefaultChanges)
{
    const std::vector<RebuildRow> rows = {
        {0, true},  {1, true},  {2, true},  {4, true},   {32, true}, {39, true}, {8, false},
        {9, false}, {64, false}, {72, false}, {16, true}, {24, true}, {80, true},
    };
    KV::Test::KvRecordingPresetHandler recorder;
    open();
    clickPreset("Beta");
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.flags);
        EXPECT_EQ(KvPresetDialog::needsRebuild(row.flags), row.rebuilds);
        const int before = recorder.listsRead();
        KvMessageHandler::postMessageAsync(
            new KvPresetDialog::MessagePresetsChanged(PresetsChangedFlags(row.flags), KV::Util::KvUuid::null()));
        ASSERT_TRUE(settled());
        EXPECT_EQ(recorder.listsRead() - before, row.rebuilds ? 2 : 0) << "a new tree reads both lists";
        EXPECT_EQ(selectedName(), "Beta") << "the remembered preset is selected again";
    }
    closeWindow();
}

// The description typed into the editor is stored when the editor loses the
// focus, when another preset is selected, and when the dialog closes by
// Escape or by CloseDialog; unchanged text stores nothing.
TEST_F(KvPresetDialogTest, ATypedDescriptionIsStoredOnFocusLossSelectionChangeAndClosing)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    struct Row
    {
        const char* how;
        const char* preset;
    };
    for (const Row& row : {Row{"focus loss", "Alpha"}, Row{"selection change", "Beta"}, Row{"escape", "Gamma"},
                           Row{"close dialog", "Alpha"}, Row{"unchanged", "Beta"}})
    {
        const std::string how = row.how;
        SCOPED_TRACE(how);
        KV::Test::KvRecordingPresetHandler recorder;
        open();
        clickPreset(row.preset);
        const std::string before = stored(row.preset)->getDescription();
        const std::string typed = how == "unchanged" ? before : "typed for " + how;
        KV::Test::clickMouse(editor());
        editor().selectAll();
        KV::Test::typeText(editor(), juce::String::fromUTF8(typed.c_str()));
        ASSERT_EQ(editor().getText().toStdString(), typed);
        if (how == "focus loss" || how == "unchanged")
        {
            m_tree->grabKeyboardFocus();
            // The editor reports its focus loss on a later turn of the loop.
            KV::Test::pumpMessageLoopUntil([&] { return stored(row.preset)->getDescription() == typed; },
                                           std::chrono::milliseconds(how == "unchanged" ? 200 : 5000));
        }
        else if (how == "selection change")
            clickPreset("Gamma");
        else if (how == "escape")
            KV::Test::pressKey(*m_window, juce::KeyPress(juce::KeyPress::escapeKey));
        else
            KvMessageHandler::postMessageAsync(new KvPresetDialog::MessageCloseDialog(KV::UI::KvDialogId::Preset));
        ASSERT_TRUE(settled());
        if (how == "escape" || how == "close dialog")
        {
            ASSERT_TRUE(windowClosed());
            ASSERT_TRUE(m_result.waitForResult());
            EXPECT_EQ(m_result.result(), how == "escape" ? 0 : 2);
        }
        EXPECT_EQ(stored(row.preset)->getDescription(), typed);
        EXPECT_EQ(anyFileHolds(juce::String::fromUTF8(typed.c_str())), !typed.empty());
        if (how == "unchanged")
            EXPECT_TRUE(recorder.calls.empty());
        else
            EXPECT_EQ(recorder.calls, std::vector<std::string>{"modifyPreset(" + std::string(row.preset) + ",Metadata)"});
        if (m_window != nullptr)
        {
            KV::Test::pressKey(*m_window, juce::KeyPress(juce::KeyPress::escapeKey));
            ASSERT_TRUE(windowClosed());
        }
        m_result = {};
    }
}

// A failing store on focus loss is reported and the program goes on; with the
// project data busy (no failed check) the selection changes at once and the
// typed description is stored once the project is free.
TEST_F(KvPresetDialogTest, AFailingStoreKeepsTheOldDescriptionABusyOneIsStoredLater)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    KV::Test::KvRecordingPresetHandler recorder;
    open();
    clickPreset("Alpha");
    KV::Test::clickMouse(editor());
    KV::Test::typeText(editor(), " and more");
    KV::Test::KvLogCapture log;
    recorder.fail_modify = true;
    m_tree->grabKeyboardFocus();
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return !recorder.calls.empty(); }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(log.count("(Code:"), 1) << "the failure is reported";
    EXPECT_EQ(stored("Alpha")->getDescription(), "first");
    recorder.fail_modify = false;

    KV::Test::clickMouse(editor());
    KV::Test::typeText(editor(), " again");
    const juce::String typed = editor().getText();
    {
        KV::Test::KvFailedCheckRecorder failed_checks;
        KV::Test::KvProjectDataLockHolder writer(KV::ProjectHandling::AccessType::Write);
        ASSERT_TRUE(writer.isHeld());
        clickPreset("Gamma");
        EXPECT_TRUE(log.contains("Try Lock Failed"));
        EXPECT_TRUE(failed_checks.expressions().empty());
        EXPECT_EQ(stored("Alpha")->getDescription(), "first");
    }
    EXPECT_EQ(selectedName(), "Gamma");
    EXPECT_EQ(editor().getText(), juce::String()) << "the editor shows the selected preset";
    EXPECT_TRUE(button("Delete").isEnabled());
    EXPECT_TRUE(KV::Test::pumpMessageLoopUntil(
        [&] { return stored("Alpha")->getDescription() == typed.toStdString(); }))
        << "the typed text is stored once the project is free";
    closeWindow();
}

// CloseDialog for this dialog ends it with 2; another id is ignored. Close ends it with 1.
TEST_F(KvPresetDialogTest, CloseDialogAndTheCloseButtonEndTheWindowWithTheirResults)
{
    open();
    KvMessageHandler::postMessageAsync(new KvPresetDialog::MessageCloseDialog(KV::UI::KvDialogId::SavePreset));
    ASSERT_TRUE(settled());
    EXPECT_NE(m_window, nullptr);
    KvMessageHandler::postMessageAsync(new KvPresetDialog::MessageCloseDialog(KV::UI::KvDialogId::Preset));
    ASSERT_TRUE(m_result.waitForResult());
    EXPECT_EQ(m_result.result(), 2);
    ASSERT_TRUE(windowClosed());

    m_result = {};
    open();
    ASSERT_TRUE(KV::Test::pressButton(*m_dialog, "Close"));
    ASSERT_TRUE(m_result.waitForResult());
    EXPECT_EQ(m_result.result(), 1);
    ASSERT_TRUE(windowClosed());
}

// The window as the user sees it: layout at 400 x 400, the panel behind the
// tree, a factory preset selected, a user preset with its description, the
// rename editor and the delete question.
TEST_F(KvPresetDialogTest, ScreenshotsShowTheLayoutSelectionDescriptionEditorAndQuestion)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    open();
    EXPECT_EQ(button("Close").getBounds(), juce::Rectangle<int>(275, 350, 100, 25));
    int y = 25;
    for (const char* name : {"Duplicate", "Rename", "Delete", "Default", "Move Up", "Move Down"})
    {
        EXPECT_EQ(button(name).getBounds(), juce::Rectangle<int>(275, y, 100, 25)) << name;
        y += 35;
    }
    EXPECT_EQ(editor().getX(), 20);
    EXPECT_EQ(editor().getRight(), 255);
    EXPECT_EQ(editor().getBottom(), 375);
    EXPECT_EQ(m_tree->getBounds().getTopLeft(), juce::Point<int>(25, 25));
    EXPECT_EQ(m_tree->getRight(), 250);
    EXPECT_EQ(m_tree->getBottom(), editor().getY() - 20);

    // The dialog once it shows what the check looks for (it paints later).
    const auto capture = [this](const char* file, const std::function<bool(const juce::Image&)>& shows) {
        const auto clipped = [this](const juce::Image& screen)
        { return screen.getClippedImage(m_dialog->getScreenBounds()); };
        const juce::Image shot = clipped(
            KV::Test::captureRootWindowWhen([&](const juce::Image& screen) { return shows(clipped(screen)); }));
        EXPECT_TRUE(KV::Test::writeArtefact(shot, file).existsAsFile());
        return shot;
    };
    clickPreset(m_factory[0]);
    const auto row_area = item(m_factory[0])->getItemPosition(true) + m_tree->getPosition();
    const auto other_area = item(m_factory[1])->getItemPosition(true) + m_tree->getPosition();
    // The selected row is lighter than an unselected one at the same x.
    const auto brightness = [](const juce::Image& image, juce::Point<int> at) {
        return image.getPixelAt(at.x, at.y).getPerceivedBrightness();
    };
    const auto selectionShown = [&](const juce::Image& image)
    {
        return brightness(image, {row_area.getX() + 5, row_area.getY() + 3}) >
               brightness(image, {other_area.getX() + 5, other_area.getY() + 3}) + 0.02f;
    };
    const juce::Image factory = capture("preset_manager_factory.png", selectionShown);
    EXPECT_GT(brightness(factory, {row_area.getX() + 5, row_area.getY() + 3}),
              brightness(factory, {other_area.getX() + 5, other_area.getY() + 3}) + 0.02f);
    // The panel outline lies 5 px around the tree.
    EXPECT_FALSE(KV::Test::isNearColour(factory.getPixelAt(m_tree->getX() - 5, m_tree->getY() + 50),
                                        factory.getPixelAt(m_tree->getX() - 8, m_tree->getY() + 50), 2));

    clickPreset("Beta");
    const auto text_area = editor().getBounds().reduced(7);
    const juce::Image user = capture("preset_manager_user.png", [&](const juce::Image& image) {
        return KV::Test::areaHoldsColour(image, text_area, editor().findColour(juce::TextEditor::textColourId), 40);
    });
    EXPECT_TRUE(KV::Test::areaHoldsColour(user, text_area, editor().findColour(juce::TextEditor::textColourId), 40))
        << "the description is drawn";

    // Rename opens the name editor in the selected row (it needs the keyboard focus: private display).
    ASSERT_TRUE(KV::Test::pressButton(*m_dialog, "Rename"));
    auto* row = m_tree->findRowComponent(item("Beta"));
    ASSERT_NE(row, nullptr);
    auto* label = dynamic_cast<juce::Label*>(row->getChildComponent(0));
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([label] { return label->getCurrentTextEditor() != nullptr; }));
    ASSERT_NE(label->getCurrentTextEditor(), nullptr);
    const auto renaming = KV::Test::captureRootWindowWhen(
        [this](const juce::Image& screen) { return KV::Test::showsComponent(screen, *m_dialog); });
    EXPECT_TRUE(KV::Test::writeArtefact(renaming.getClippedImage(m_dialog->getScreenBounds()), "preset_manager_rename.png")
                    .existsAsFile());
    KV::Test::pressKey(*label->getCurrentTextEditor(), juce::KeyPress(juce::KeyPress::escapeKey));
    ASSERT_TRUE(settled());

    KV::Test::KvDialogAnswerer no([] { return KV::Test::findAlertWindow(); }, "No");
    no.inspectBeforeAnswering([](juce::Component& alert) {
        const juce::Image shot = KV::Test::captureRootWindow().getClippedImage(alert.getScreenBounds());
        EXPECT_TRUE(KV::Test::writeArtefact(shot, "preset_delete_question.png").existsAsFile());
        EXPECT_GT(alert.getWidth(), 200);
    });
    ASSERT_TRUE(KV::Test::pressButton(*m_dialog, "Delete"));
    EXPECT_TRUE(no.hasAnswered());
}

// The left button held on a row of the preset tree (through the X server, as
// a hand holds a click or drags a preset) while the presets change and the
// tree is built anew: a preset added, one deleted, a new default, a move;
// also inside the name editor of a row, which goes with its item. While the
// button is still down every row on screen stands for an item of the new
// tree; afterwards the preset pressed is the one selected, and nothing is
// dropped, moved or renamed by the press, the drag or the editor.
TEST_F(KvPresetDialogTest, ARowHeldWhileThePresetsChangeLeavesNoRowOnADeletedItem)
{
    // The real button goes to the window under the pointer: no other test's.
    KV_TEST_ON_PRIVATE_DISPLAY_WITHIN(std::chrono::seconds(240));
    enum class Held
    {
        Group,
        UserPreset,
        FactoryPreset,
        DraggedPreset,
        EditedName
    };
    const auto underWriteLock = [](const std::function<KV::Preset::Result()>& change)
    {
        KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::NoLockInConstructor,
                                                    KV_SOURCE_LOCATION);
        ASSERT_TRUE(lock.tryLock(KV::ProjectHandling::AccessType::Write));
        EXPECT_EQ(change(), KV::Preset::Result::Ok);
    };
    const std::pair<const char*, std::function<void()>> triggers[] = {
        {"preset added",
         []
         {
             KV::Preset::KvPreset::Ptr added;
             EXPECT_EQ(handler().addPreset(PresetType::User, "Delta", added), KV::Preset::Result::Ok);
         }},
        {"preset deleted", [] { EXPECT_EQ(handler().deletePreset(stored("Gamma")), KV::Preset::Result::Ok); }},
        {"default changed", [&] { underWriteLock([] { return handler().setDefaultPreset(stored("Alpha")); }); }},
        {"preset moved",
         [&]
         {
             underWriteLock(
                 [] {
                     return handler().changePosition(stored("Alpha")->getId(),
                                                     KV::Preset::PositionChangeDirection::Down, 1);
                 });
         }},
    };
    const auto& mouse = juce::Desktop::getInstance().getMainMouseSource();
    KV::Test::KvRecordingPresetHandler recorder;
    open();
    const std::pair<Held, const char*> rows[] = {{Held::Group, "user group"},
                                                 {Held::UserPreset, "Beta"},
                                                 {Held::FactoryPreset, "a factory preset"},
                                                 {Held::DraggedPreset, "Beta dragged"},
                                                 {Held::EditedName, "name editor of Beta"}};
    for (const auto& row : rows)
        for (const auto& [trigger, change] : triggers)
        {
            SCOPED_TRACE(std::string(trigger) + ", " + row.second);
            const Held held = row.first;
            // Alpha, Beta and Gamma anew: the open dialog follows.
            SetUp();
            const std::string pressed = held == Held::FactoryPreset ? m_factory[1] : "Beta";
            juce::TreeViewItem* row_item = item(pressed);
            if (held == Held::Group)
                row_item = m_tree->getRootItem()->getSubItem(1);
            ASSERT_NE(row_item, nullptr);
            m_tree->scrollToKeepItemVisible(row_item);
            ASSERT_TRUE(KV::Test::deliverPosted());
            auto at = row_item->getItemPosition(true).withHeight(row_item->getItemHeight()).getCentre();
            if (held == Held::EditedName)
            {
                auto* row = m_tree->findRowComponent(row_item);
                ASSERT_NE(row, nullptr);
                row->editPresetTitle();
                auto* label = dynamic_cast<juce::Label*>(row->getChildComponent(0));
                auto* editor = label != nullptr ? label->getCurrentTextEditor() : nullptr;
                ASSERT_NE(editor, nullptr);
                at = m_tree->getLocalPoint(editor, editor->getLocalBounds().getCentre());
            }
            ASSERT_TRUE(KV::Test::moveMouseThroughXServer(*m_tree, at));
            KV::Test::KvHeldButton button;
            ASSERT_TRUE(button.hold());
            ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return mouse.isDragging(); }));
            if (held == Held::DraggedPreset)
            {
                for (const int dy : {-6, -12, -18})
                    ASSERT_TRUE(KV::Test::moveMouseThroughXServer(*m_tree, at.translated(0, dy)));
                ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return m_tree->isDragAndDropActive(); }));
            }
            change();
            ASSERT_TRUE(settled());
            ASSERT_TRUE(mouse.isDragging()) << "the button is still down";
            EXPECT_EQ(KV::Test::rowsOfNoItem(*m_tree), 0);
            EXPECT_EQ(m_tree->isDragAndDropActive(), held == Held::DraggedPreset);
            if (held == Held::DraggedPreset)
            {
                // The dialog paints a panel behind the tree: its snapshot covers every pixel.
                const auto screen = KV::Test::captureWhenScreenShows(*m_dialog);
                EXPECT_TRUE(KV::Test::showsComponent(screen, *m_dialog)) << "the dragged row's image is gone";
                if (std::string(trigger) == "preset moved")
                    KV::Test::writeArtefact(screen, "preset_drag_through_rebuild.png");
            }

            recorder.calls.clear();
            // Let go over Alpha's row: a drop there would move Beta.
            if (held == Held::DraggedPreset)
            {
                auto* alpha = item("Alpha");
                ASSERT_NE(alpha, nullptr);
                ASSERT_TRUE(KV::Test::moveMouseThroughXServer(
                    *m_tree, alpha->getItemPosition(true).withHeight(alpha->getItemHeight()).getCentre()));
            }
            button.release();
            ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return !mouse.isDragging() && !m_tree->isDragAndDropActive(); }));
            ASSERT_TRUE(settled());
            EXPECT_EQ(recorder.calls, std::vector<std::string>{});
            EXPECT_NE(stored("Beta"), nullptr);
            if (held != Held::Group && held != Held::EditedName)
            {
                EXPECT_EQ(selectedName(), pressed);
            }
        }
    closeWindow();
}
} // namespace
