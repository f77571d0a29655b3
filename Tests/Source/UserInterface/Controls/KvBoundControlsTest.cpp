/*
 * Drives the switch, text and file controls with simulated clicks and key presses, and checks what
 * they show and what they write to the data item they are bound to. A typical test builds an item,
 * constructs the control over it inside a notification scope, puts it in a test window, sends
 * input, then reads the item back. A recorder counts the writes per item id and keeps their source
 * and action. The two fixtures hold this setup for the text and file controls. Layout tests skip
 * the window and compare bounds directly after setBounds.
 */
#include <gtest/gtest.h>

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>
#include <string>

#include "Components/ProjectData/Typewrapper/KvNotificationChangeInfo.h"
#include "Support/UI/KvScreenCapture.h"
#include "Support/UI/KvUIInput.h"
#include "Support/UI/KvUITest.h"
#include "UserInterface/Controls/KvFileControl.h"
#include "UserInterface/Controls/KvSwitchControl.h"
#include "UserInterface/Controls/KvTextControl.h"
#include "Utilities/KvFile.h"
#include "Source/UserInterface/Controls/KvControlTestSupport.h"

namespace
{
using KV::Data::ItemId;
using KV::Data::KvNotificationAction;
using KV::Data::KvNotificationChangeInfo;
using Orlisk::Typewrapper::ChangeSource;
using KvBoundControlsTest = KV::Test::KvUITest;
using KV::Test::layout_action;


// A switch over true showing its state: "On" in colour 1; a click turns it
// off, writes false once (Setter, the construction's action), then calls each
// listener once, however often it was added.
TEST_F(KvBoundControlsTest, TheSwitchControlWritesOnceThenCallsItsListeners)
{
    KV::Data::KvProjectDataType<bool> item{ItemId::SafetyGroove, true};
    std::unique_ptr<KV::UI::KvSwitchControl> control;
    {
        // The scope covers construction alone and has ended before the click. The action recorded
        // later can therefore match layout_action only if the control kept it from its
        // construction.
        KvNotificationChangeInfo scope(layout_action);
        control = std::make_unique<KV::UI::KvSwitchControl>(item, true, 0);
    }
    control->setBounds(0, 0, 300, 25);
    KV::Test::KvTestWindow window(*control, 300, 25);
    EXPECT_TRUE(control->switchButton().getToggleState());
    EXPECT_EQ(control->stateLabel().getText(), "On");
    EXPECT_EQ(control->stateLabel().findColour(juce::Label::textColourId).getARGB(), 0xFFD8D852u);

    // Created after the control, so the counts below cover the click and nothing from
    // construction.
    KV::Test::KvNotificationRecorder recorder;
    KV::Test::KvListenerProbe listener;
    // Starts as true, the value before the click. It ends false only if the reader was called and
    // the item already held the new value, so both a missed call and a call before the write fail
    // the test.
    bool value_when_called = true;
    // Copies the item's value at the moment of the call, which shows the order of write and
    // notification; the probe's list of calls can't show that.
    struct Reader : KV::UI::KvControlChangeListener
    {
        KV::Data::KvProjectDataType<bool>* item = nullptr;
        bool* seen = nullptr;
        void controlValueChanged(juce::Component*) override { *seen = item->get(); }
    } reader;
    reader.item = &item;
    reader.seen = &value_when_called;
    control->addListener(&listener);
    control->addListener(&listener);
    control->addListener(&reader);

    KV::Test::clickMouse(control->switchButton());
    EXPECT_FALSE(item.get());
    EXPECT_EQ(control->stateLabel().getText(), "Off");
    EXPECT_EQ(control->stateLabel().findColour(juce::Label::textColourId).getARGB(), 0xFFD9D9D9u);
    // Fatal on mismatch, because back() on an empty list would be undefined; the size check on the
    // probe's calls guards its index in the same way.
    ASSERT_EQ(recorder.count(ItemId::SafetyGroove), 1);
    EXPECT_EQ(recorder.m_entries.back().source, ChangeSource::Setter);
    EXPECT_EQ(recorder.m_entries.back().action, layout_action);
    ASSERT_EQ(listener.m_calls.size(), 1u);
    EXPECT_EQ(listener.m_calls[0], control.get());
    EXPECT_FALSE(value_when_called);
}

// Covers the opposite direction, false to true, with the state text turned off. The label object
// still exists and can be queried, but it has no parent, so it is not displayed.
TEST_F(KvBoundControlsTest, ASwitchWithoutStateTextStillWritesAndReports)
{
    KV::Data::KvProjectDataType<bool> item{ItemId::SafetyGroove, false};
    KV::UI::KvSwitchControl control(item, false, 0);
    control.setBounds(0, 0, 300, 25);
    KV::Test::KvTestWindow window(control, 300, 25);
    EXPECT_EQ(control.stateLabel().getParentComponent(), nullptr);
    KV::Test::KvListenerProbe listener;
    control.addListener(&listener);
    KV::Test::clickMouse(control.switchButton());
    EXPECT_TRUE(item.get());
    EXPECT_EQ(listener.m_calls.size(), 1u);
}

// One row of the layout table: the constructor arguments and the bounds expected from them. The
// state rectangle is left empty and not compared when show_state is false.
struct SwitchLayoutCase
{
    bool show_state;
    int offset;
    juce::Rectangle<int> state;
    juce::Rectangle<int> button;
};

TEST_F(KvBoundControlsTest, SwitchLayouts)
{
    KV::Data::KvProjectDataType<bool> item{ItemId::SafetyGroove, true};
    // Parts are placed from the right edge of a 300 wide control. With offset 10 the state text
    // starts at 300 - 10 - 30 = 260 and the button at 260 - 21 = 239. Without state text the
    // button moves to the edge, at 300 - 21 = 279.
    const SwitchLayoutCase cases[] = {{true, 0, {270, 0, 30, 25}, {249, 0, 21, 25}},
                                      {true, 10, {260, 0, 30, 25}, {239, 0, 21, 25}},
                                      {false, 0, {}, {279, 0, 21, 25}}};
    for (const auto& c : cases)
    {
        KV::UI::KvSwitchControl control(item, c.show_state, c.offset);
        control.setBounds(0, 0, 300, 25);
        // The name label spans the full width in each case, so the button and state text lie over
        // its right end.
        EXPECT_EQ(control.nameLabel().getBounds(), juce::Rectangle<int>(0, 0, 300, 25));
        if (c.show_state)
        {
            EXPECT_EQ(control.stateLabel().getBounds(), c.state) << c.offset;
        }
        EXPECT_EQ(control.switchButton().getBounds(), c.button) << c.show_state << " " << c.offset;
    }
}

// The text control in a window beside another editor to click into.
class KvTextControlFixture : public KvBoundControlsTest
{
protected:
    // Called by each test rather than by a constructor, so that the test picks the starting text.
    // The item must exist before the control that binds to it, and the control is built inside the
    // scope so that its later writes carry that action.
    void build(const std::string& text)
    {
        m_item = std::make_unique<KV::Data::KvProjectDataType<std::string>>(ItemId::StudioInfo, text);
        {
            KvNotificationChangeInfo scope(KvNotificationAction::ApplicationSettingsDialog_General);
            m_control = std::make_unique<KV::UI::KvTextControl>(*m_item);
        }
        m_control->setBounds(0, 0, 400, 100);
        // Starts 10 below the control's bottom edge at 100, so a click on one can't land on the
        // other.
        m_other.setBounds(0, 110, 400, 25);
        m_content.setSize(400, 140);
        m_content.addAndMakeVisible(*m_control);
        m_content.addAndMakeVisible(m_other);
        m_window = std::make_unique<KV::Test::KvTestWindow>(m_content, 400, 140);
    }

    // Sends one key press per character to the control's editor. A newline goes out as the Return
    // key; other characters also carry themselves as the text to insert.
    void type(const juce::String& text)
    {
        for (auto character : text)
        {
            const juce::KeyPress key = character == '\n' ? juce::KeyPress(juce::KeyPress::returnKey)
                                                         : juce::KeyPress(static_cast<int>(character), {}, character);
            KV::Test::pressKey(m_control->editor(), key);
        }
    }

    // Members are destroyed in reverse order: the window goes before the content it shows, and the
    // control before the item it is bound to. Keep this order when adding members.
    std::unique_ptr<KV::Data::KvProjectDataType<std::string>> m_item;
    std::unique_ptr<KV::UI::KvTextControl> m_control;
    juce::TextEditor m_other;
    juce::Component m_content;
    std::unique_ptr<KV::Test::KvTestWindow> m_window;
    KV::Test::KvNotificationRecorder m_recorder;
};

TEST_F(KvTextControlFixture, TwoLinesAndAClickElsewhereWriteOnce)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    build("");
    // The name takes 160 of the 400 width, or 40 percent, and one row of 25; the editor gets the
    // other 240 and the full height.
    EXPECT_EQ(m_control->nameLabel().getBounds(), juce::Rectangle<int>(0, 0, 160, 25));
    EXPECT_EQ(m_control->editor().getBounds(), juce::Rectangle<int>(160, 0, 240, 100));
    type("ab\ncd");
    EXPECT_EQ(m_recorder.count(ItemId::StudioInfo), 0); // Return commits nothing
    KV::Test::clickMouse(m_other);
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return m_recorder.count(ItemId::StudioInfo) > 0; }));
    // Runs what is still queued after the first write, so that a second, late write would show up
    // in the count.
    ASSERT_TRUE(KV::Test::deliverPosted());
    EXPECT_EQ(m_item->get(), "ab\ncd");
    EXPECT_EQ(m_recorder.count(ItemId::StudioInfo), 1);
    EXPECT_EQ(m_recorder.m_entries.back().source, ChangeSource::Setter);
    EXPECT_EQ(m_recorder.m_entries.back().action, KvNotificationAction::ApplicationSettingsDialog_General);
}

TEST_F(KvTextControlFixture, EscapeCommitsTheTypedText)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    build("old");
    // Puts the caret behind "old" so that typing "er" gives "older" rather than inserting
    // somewhere else.
    m_control->editor().moveCaretToEnd();
    type("er");
    KV::Test::pressKey(m_control->editor(), juce::KeyPress(juce::KeyPress::escapeKey));
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return m_recorder.count(ItemId::StudioInfo) > 0; }));
    // Escape also gives up the keyboard focus, besides writing the text.
    EXPECT_FALSE(m_control->editor().hasKeyboardFocus(true));
    EXPECT_EQ(m_item->get(), "older");
    EXPECT_EQ(m_recorder.count(ItemId::StudioInfo), 1);
}

// Leaving the field unchanged, or pressing Escape in it, writes nothing.
TEST_F(KvTextControlFixture, AnUnchangedFieldWritesNothing)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    build("kept");
    KV::Test::clickMouse(m_control->editor());
    KV::Test::clickMouse(m_other);
    KV::Test::pressKey(m_control->editor(), juce::KeyPress(juce::KeyPress::escapeKey));
    // No write is expected, so the wait can't be for one; it waits for the editor to lose focus
    // instead. The delivery after it gives a stray write the chance to arrive before the count is
    // checked.
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return !m_control->editor().hasKeyboardFocus(true); }));
    ASSERT_TRUE(KV::Test::deliverPosted());
    EXPECT_EQ(m_recorder.count(ItemId::StudioInfo), 0);
    EXPECT_EQ(m_item->get(), "kept");
}

// A height of 0 is replaced by one row of 25 during setBounds itself, so the result can be read at
// once.
TEST_F(KvBoundControlsTest, ATextControlWithoutHeightTakesTheRowHeight)
{
    KV::Data::KvProjectDataType<std::string> item{ItemId::StudioInfo, "x"};
    KV::UI::KvTextControl control(item);
    control.setBounds(0, 0, 400, 0);
    EXPECT_EQ(control.getHeight(), 25);
}

// The file control with the chooser seam: what the chooser answers is
// stored and shown; the chooser opens nothing on screen.
class KvFileControlFixture : public KvBoundControlsTest
{
protected:
    // Installs the chooser before the control exists and keeps the one it replaces. The lambda
    // captures this, so it must not stay installed after the fixture is gone.
    KvFileControlFixture()
    {
        m_previous = KV::UI::KvFileControl::setFolderChooser([this](const juce::String& title, const juce::File& start) {
            ++m_chooser_calls;
            m_title = title;
            m_start = start;
            // An empty answer stands for a cancelled dialog, and m_answer is empty until a test
            // sets it.
            return m_answer;
        });
        m_item = std::make_unique<KV::Data::KvProjectDataType<juce::File>>(ItemId::ExportPath, m_default);
        {
            KvNotificationChangeInfo scope(KvNotificationAction::ExportDialog_General);
            m_control = std::make_unique<KV::UI::KvFileControl>(*m_item, "Select Export Directory");
        }
        m_control->setBounds(0, 0, 500, 35);
        m_window = std::make_unique<KV::Test::KvTestWindow>(*m_control, 500, 35);
    }
    // The chooser is shared by all file controls, so the previous one is put back for later tests.
    // This runs before the members are destroyed, while the lambda's captured fixture is still
    // whole.
    ~KvFileControlFixture() override { KV::UI::KvFileControl::setFolderChooser(m_previous); }

    const juce::File m_default = KV::Util::KvFile::getApplicationPath(KV::Util::KvFile::ApplicationPathType::UserHome);
    // Used purely as a path; the folder is not created here.
    const juce::File m_chosen = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("exports");
    KV::UI::KvFileControl::FolderChooser m_previous;
    std::optional<juce::File> m_answer;
    int m_chooser_calls = 0;
    juce::String m_title;
    juce::File m_start;
    std::unique_ptr<KV::Data::KvProjectDataType<juce::File>> m_item;
    std::unique_ptr<KV::UI::KvFileControl> m_control;
    std::unique_ptr<KV::Test::KvTestWindow> m_window;
    // Initialised before the constructor body runs, so a write made while building the control
    // would be counted too.
    KV::Test::KvNotificationRecorder m_recorder;
};

TEST_F(KvFileControlFixture, ShowsTheDefaultThenTheChosenFolderAndResets)
{
    EXPECT_EQ(m_control->pathLabel().getText(), "Default (User Home Directory)");
    EXPECT_FALSE(m_control->resetButton().isVisible());

    // Cancel: nothing written, nothing shown.
    KV::Test::clickMouse(m_control->browseButton());
    EXPECT_EQ(m_chooser_calls, 1);
    EXPECT_EQ(m_title, "Select Export Directory");
    // The chooser opens at the item's current value: the default here, and m_chosen after that has
    // been stored.
    EXPECT_EQ(m_start, m_default);
    EXPECT_EQ(m_recorder.count(ItemId::ExportPath), 0);

    m_answer = m_chosen;
    KV::Test::clickMouse(m_control->browseButton());
    EXPECT_EQ(m_item->get(), m_chosen);
    EXPECT_EQ(m_control->pathLabel().getText(), m_chosen.getFullPathName());
    EXPECT_TRUE(m_control->resetButton().isVisible());
    ASSERT_EQ(m_recorder.count(ItemId::ExportPath), 1);
    EXPECT_EQ(m_recorder.m_entries.back().source, ChangeSource::Setter);
    EXPECT_EQ(m_recorder.m_entries.back().action, KvNotificationAction::ExportDialog_General);

    // Choosing the default folder itself: stored, reported, default text again.
    m_answer = m_default;
    KV::Test::clickMouse(m_control->browseButton());
    EXPECT_EQ(m_start, m_chosen);
    EXPECT_EQ(m_item->get(), m_default);
    EXPECT_EQ(m_recorder.count(ItemId::ExportPath), 2);
    EXPECT_EQ(m_control->pathLabel().getText(), "Default (User Home Directory)");
    EXPECT_FALSE(m_control->resetButton().isVisible());

    // Two more writes follow, one for choosing and one for the reset, which takes the count from 2
    // to 4. The last entry shows that the reset goes through the setter as well.
    m_answer = m_chosen;
    KV::Test::clickMouse(m_control->browseButton());
    KV::Test::clickMouse(m_control->resetButton());
    EXPECT_EQ(m_item->get(), m_default);
    EXPECT_EQ(m_recorder.count(ItemId::ExportPath), 4);
    EXPECT_EQ(m_recorder.m_entries.back().source, ChangeSource::Setter);
    EXPECT_FALSE(m_control->resetButton().isVisible());
}

// The name takes 200 of 500. From the right, browse fills 475 to 500, reset 445 to 470 after a gap
// of 5, and the path 200 to 435 after a gap of 10. Heights are centred and rounded down: (35 - 18)
// / 2 gives 8 for browse, (35 - 24) / 2 gives 5 for the path.
TEST_F(KvFileControlFixture, LaysOutItsFourPartsIn500By35)
{
    EXPECT_EQ(m_control->nameLabel().getBounds(), juce::Rectangle<int>(0, 0, 200, 35));
    EXPECT_EQ(m_control->browseButton().getBounds(), juce::Rectangle<int>(475, 8, 25, 18));
    EXPECT_EQ(m_control->resetButton().getBounds(), juce::Rectangle<int>(445, 5, 25, 25));
    EXPECT_EQ(m_control->pathLabel().getBounds(), juce::Rectangle<int>(200, 5, 235, 24));
}
} // namespace
