/*
 * Tests the preset tree against real presets: dropping and dragging to reorder, selection, and
 * renaming in place. The fixture stores five user presets, P0 to P4, and shows the tree in a
 * window; helpers find items, row areas and name labels by preset name. A test then calls the
 * tree's items directly or sends mouse and key input, waits for the queue to settle, and compares
 * the recorder's calls with what the service stored. Tests that loop over a table call SetUp() and
 * rebuild() per row, in that order, before they create the recorder.
 */
#include <gtest/gtest.h>

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <vector>

#include "Source/UserInterface/Windows/Presets/KvPresetDialogTestSupport.h"
#include "Support/KvLogCapture.h"
#include "Support/UI/KvScreenCapture.h"
#include "Support/UI/KvUIInput.h"
#include "UserInterface/Windows/Presets/KvPresetTreeView.h"
#include "UserInterface/Windows/Presets/KvPresetTreeViewComponentPreset.h"
#include "UserInterface/Windows/Presets/KvPresetTreeViewItemGroup.h"
#include "UserInterface/Windows/Presets/KvPresetTreeViewItemPreset.h"
#include "UserInterface/Windows/Presets/KvPresetTreeViewItemRoot.h"

namespace
{
using KV::Preset::PositionChangeDirection;
using KV::Preset::PresetType;
using KV::UI::KvPresetTreeView;
using KV::UI::KvPresetTreeViewItemGroup;
using KV::UI::KvPresetTreeViewItemPreset;

// One drop and the move expected from it. Both indexes count within the user group with the
// dragged preset still in its place, so insert runs from 0 to 5 for five presets.
struct DropRow
{
    int from;
    int insert;
    PositionChangeDirection direction;
    int steps;
};

// A tree of the real presets in a plain window, set up as the preset manager
// sets it up.
class KvPresetTreeTest : public KV::Test::KvPresetFixture
{
protected:
    // The base class empties the user presets first, so the index of a preset equals the digit in
    // its name, also when a test calls this again.
    void SetUp() override
    {
        KvPresetFixture::SetUp();
        for (const char* name : {"P0", "P1", "P2", "P3", "P4"})
            addUser(name);
        // Read from the service, so the tests do not depend on particular factory names.
        m_factory = names(PresetType::Factory);
    }

    void TearDown() override
    {
        // The window does not own the tree. The tree goes first and, as a JUCE component, takes
        // itself out of its parent when deleted.
        m_tree.reset();
        m_window.reset();
        // A drag's image window fades out (an animation of the desktop's
        // animator) before it goes; one still there at the end of the program
        // is deleted after the display connection closed.
        EXPECT_TRUE(KV::Test::pumpMessageLoopUntil(
            [] { return !juce::Desktop::getInstance().getAnimator().isAnimating(); }));
        EXPECT_TRUE(KV::Test::deliverPosted());
        KvPresetFixture::TearDown();
    }

    void open()
    {
        m_tree = std::make_unique<KvPresetTreeView>();
        m_tree->setRootItemVisible(false);
        // item() and rowArea() walk the rows on display, so they would find no preset in a closed
        // group.
        m_tree->setDefaultOpenness(true);
        m_tree->setOpenCloseButtonsVisible(false);
        m_tree->setIndentSize(7);
        m_tree->setMultiSelectEnabled(false);
        m_tree->replaceRootItem(std::make_unique<KV::UI::KvPresetTreeViewItemRoot>());
        m_tree->onPresetSelected = [this](KV::Preset::KvPreset::Ptr preset) {
            // A null preset, meaning that nothing is selected, is noted as "-" so that a
            // deselection can be told from no report at all.
            m_reported.push_back(preset != nullptr ? preset->getName() : std::string("-"));
        };
        m_window = std::make_unique<juce::DocumentWindow>("Preset Tree", juce::Colour(0xFF1C1C1C), 0);
        m_window->setUsingNativeTitleBar(true);
        m_window->setContentNonOwned(m_tree.get(), false);
        m_window->setContentComponentSize(225, 700);
        m_window->setTopLeftPosition(50, 50);
        m_window->setVisible(true);
        m_window->toFront(true);
        // Row positions and mouse input need a tree that is on screen.
        KV::Test::pumpMessageLoopUntil([this] { return m_tree->isShowing(); });
        ASSERT_TRUE(KV::Test::deliverPosted());
    }

    // Builds the tree anew from the service, as the manager does on a change.
    void rebuild()
    {
        // The items are new afterwards, so pointers to earlier ones must be looked up again; the
        // tree and its callback stay.
        m_tree->replaceRootItem(std::make_unique<KV::UI::KvPresetTreeViewItemRoot>());
    }

    // The cast skips the group rows. With equal names the upper row wins, and the factory group is
    // above the user group. Null if no row on display has the name.
    KvPresetTreeViewItemPreset* item(const std::string& name)
    {
        for (int row = 0; row < m_tree->getNumRowsInTree(); ++row)
            if (auto* found = dynamic_cast<KvPresetTreeViewItemPreset*>(m_tree->getItemOnRow(row)))
                if (found->getPreset()->getName() == name)
                    return found;
        return nullptr;
    }

    // The root's children are the factory group at 0 and the user group at 1.
    KvPresetTreeViewItemGroup* userGroup() { return dynamic_cast<KvPresetTreeViewItemGroup*>(m_tree->getRootItem()->getSubItem(1)); }

    // Relative to the tree's top left corner, which is what the mouse helpers take together with
    // *m_tree. The name must be on display.
    juce::Rectangle<int> rowArea(const std::string& name) { return item(name)->getItemPosition(true); }

    juce::Label& label(const std::string& name)
    {
        auto* row = m_tree->findRowComponent(item(name));
        // A function that returns a reference can neither return null nor use ASSERT, so a missing
        // row ends the test by an exception.
        if (row == nullptr)
            throw std::runtime_error("no row for " + name);
        // The name label is the first child of a row's component.
        return *dynamic_cast<juce::Label*>(row->getChildComponent(0));
    }

    std::vector<std::string> m_factory;
    std::vector<std::string> m_reported;
    std::unique_ptr<KvPresetTreeView> m_tree;
    std::unique_ptr<juce::DocumentWindow> m_window;
};

// The worked examples of a drop: the move asked for and the stored order.
TEST_F(KvPresetTreeTest, ADropMovesThePresetToTheInsertionPlace)
{
    // Moving P1 to place 4 passes P2 and P3: the place counts P1 itself, so the steps are 4 - 1 -
    // 1 = 2. Upwards nothing is taken off: 3 - 0 = 3. The places right before and right after a
    // preset, 2 and 3 for P2, both leave it where it is with 0 steps.
    const std::vector<DropRow> rows = {
        {1, 4, PositionChangeDirection::Down, 2},
        {3, 0, PositionChangeDirection::Up, 3},
        {2, 2, PositionChangeDirection::Up, 0},
        {2, 3, PositionChangeDirection::Down, 0},
    };
    open();
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.from) + " -> " + std::to_string(row.insert));
        // The drop of the previous row really reordered the stored presets, so they are made anew
        // and the tree is built from them before the next one.
        SetUp();
        rebuild();
        const auto move = KvPresetTreeViewItemGroup::moveForDrop(row.from, row.insert);
        EXPECT_EQ(move.direction, row.direction);
        EXPECT_EQ(move.steps, row.steps);
        // Created after SetUp(), whose deletions and additions would otherwise be recorded, and
        // gone at the end of the row, so the next SetUp() works on the real service.
        KV::Test::KvRecordingPresetHandler recorder;
        // A drag carries the preset's index within its group as an int, as the item of P3 gives 3.
        juce::DragAndDropTarget::SourceDetails details(juce::var(row.from), m_tree.get(), {});
        userGroup()->itemDropped(details, row.insert);
        ASSERT_TRUE(settled());
        // A drop with 0 steps is still passed on, so the last two rows expect a call as well.
        EXPECT_EQ(recorder.calls, std::vector<std::string>{"changePosition(P" + std::to_string(row.from) + "," +
                                                           std::string(KV::Enum::name(row.direction)) + "," +
                                                           std::to_string(row.steps) + ")"});
    }
}

// Descriptions that name no preset of the group are ignored; a failing move
// is reported inside the drop and goes no further.
TEST_F(KvPresetTreeTest, ForeignDropsAreIgnoredAndAFailedMoveIsReported)
{
    open();
    KV::Test::KvRecordingPresetHandler recorder;
    // Nothing at all, an index below the range, one past the last (five presets have 0 to 4), a
    // text and a fraction: a valid description is an int within the group.
    for (const juce::var& description : {juce::var(), juce::var(-1), juce::var(5), juce::var("1"), juce::var(2.5)})
    {
        juce::DragAndDropTarget::SourceDetails details(description, m_tree.get(), {});
        userGroup()->itemDropped(details, 0);
    }
    EXPECT_TRUE(recorder.calls.empty());
    auto* factory_group = dynamic_cast<KvPresetTreeViewItemGroup*>(m_tree->getRootItem()->getSubItem(0));
    juce::DragAndDropTarget::SourceDetails details(juce::var(0), m_tree.get(), {});
    EXPECT_FALSE(factory_group->isInterestedInDragSource(details));
    EXPECT_TRUE(userGroup()->isInterestedInDragSource(details));
    EXPECT_TRUE(item(m_factory[0])->getDragSourceDescription().isVoid()) << "a factory preset is not dragged";
    EXPECT_EQ(static_cast<int>(item("P3")->getDragSourceDescription()), 3);

    // The service fails to store the new order: reported, and the drop ends there.
    KV::Test::KvLogCapture log;
    // Set this late so that the drops above are judged with a working service.
    recorder.fail_change_position = true;
    juce::DragAndDropTarget::SourceDetails drop(juce::var(1), m_tree.get(), {});
    EXPECT_NO_THROW(userGroup()->itemDropped(drop, 4));
    ASSERT_TRUE(settled());
    // The recorder notes the call before it throws, so a single entry also shows that the move was
    // not tried again.
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"changePosition(P1,Down,2)"});
    EXPECT_EQ(log.count("(Code:402)"), 1);
}

// A real drag with the mouse: P1 dropped between P3 and P4.
TEST_F(KvPresetTreeTest, DraggingAUserPresetWithTheMouseMovesIt)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    open();
    KV::Test::KvRecordingPresetHandler recorder;
    const auto from = rowArea("P1").getCentre();
    const auto p3 = rowArea("P3");
    // Three pixels above P3's lower edge, so the drop counts as behind P3, which is place 4 and
    // thus 2 steps down.
    const juce::Point<int> to(p3.getCentreX(), p3.getBottom() - 3);
    std::vector<juce::Point<int>> path{from};
    for (int step = 1; step <= 10; ++step)
        path.push_back(from + (to - from) * step / 10);
    KV::Test::dragMouse(*m_tree, path);
    ASSERT_TRUE(settled());
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"changePosition(P1,Down,2)"});
}

// Selecting reports the whole tree's state; selecting by id reports only a
// change; the default preset's row uses the header font.
TEST_F(KvPresetTreeTest, SelectionIsReportedAndFoundById)
{
    open();
    KV::Test::clickMouse(*m_tree, rowArea("P2").getCentre());
    KV::Test::clickMouse(*m_tree, rowArea("P0").getCentre());
    // Going from P2 to P0 first deselects P2, which is reported as "-"; the first click had
    // nothing to deselect.
    EXPECT_EQ(m_reported, (std::vector<std::string>{"P2", "-", "P0"}));
    m_reported.clear();
    // P0 is still selected from the last click, so naming it again is no change.
    m_tree->selectPreset(stored("P0")->getId());
    m_tree->selectPreset(KV::Util::KvUuid());
    EXPECT_TRUE(m_reported.empty()) << "the same preset or an unknown id changes nothing";
    EXPECT_EQ(m_tree->getPreset(KV::Util::KvUuid::null()), nullptr);
    EXPECT_EQ(m_tree->getPreset(stored("P4")->getId())->getName(), "P4");
    // The item's area takes in its presets below; the header is its first 35 pixels.
    const auto group_area = m_tree->getRootItem()->getSubItem(0)->getItemPosition(true);
    // 17 is about the middle of the 35 pixel header; the centre of the whole area would hit a
    // preset row.
    const juce::Point<int> group_header(group_area.getCentreX(), group_area.getY() + 17);
    KV::Test::clickMouse(*m_tree, group_header);
    KV::Test::doubleClickMouse(*m_tree, group_header);
    EXPECT_EQ(m_reported, std::vector<std::string>{}) << "a group cannot be selected";
    EXPECT_TRUE(m_tree->getRootItem()->getSubItem(0)->isOpen()) << "nor folded";
}

// One text typed over the name P1 and what must come of it.
struct RenameRow
{
    const char* label;
    juce::String typed;
    // Accepted means exactly one modifyPreset call with Metadata, and the new name in the list and
    // in a file.
    bool accepted;
    const char* box; // the box shown, or ""
};

// Renaming in place: the length rule counts UTF-8 bytes, another user
// preset's name reopens the editor, a factory name and another case are fine.
TEST_F(KvPresetTreeTest, RenamingInPlaceChecksLengthAndUniquenessAmongUserPresets)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    // One character but two bytes in UTF-8: 34 of them make 68 bytes and pass, 50 make 100 and are
    // refused just like 100 times "a". Counting characters would let the 50 through.
    const juce::String e_acute = juce::String::fromUTF8("\xc3\xa9");
    open();
    const std::vector<RenameRow> rows = {
        {"empty", "", false, "Invalid Preset Name"},
        {"100 bytes", juce::String::repeatedString("a", 100), false, "Invalid Preset Name"},
        {"99 bytes", juce::String::repeatedString("b", 99), true, ""},
        {"34 e-acute", juce::String::repeatedString(e_acute, 34), true, ""},
        {"50 e-acute", juce::String::repeatedString(e_acute, 50), false, "Invalid Preset Name"},
        {"factory name", juce::String::fromUTF8(m_factory[0].c_str()), true, ""},
        {"other case", "p3", true, ""},
        {"other user preset", "P3", false, "Preset Name Exists"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.label);
        // An accepted row has renamed P1, so each row starts from fresh presets and a tree built
        // from them.
        SetUp();
        rebuild();
        KV::Test::KvRecordingPresetHandler recorder;
        KV::Test::doubleClickMouse(*m_tree, rowArea("P1").getCentre());
        ASSERT_TRUE(label("P1").isBeingEdited());
        EXPECT_EQ(label("P1").getCurrentTextEditor()->getText(), "P1");
        // Armed before Return is pressed, as the message box comes up in response to it. Without a
        // box the title stays empty, which matches the "" in the table.
        KV::Test::KvDialogAnswerer ok([] { return KV::Test::findAlertWindow(); }, juce::KeyPress(juce::KeyPress::returnKey));
        juce::String title;
        ok.inspectBeforeAnswering([&title](juce::Component& alert) { title = alert.getName(); });
        // The second argument makes the editor announce the change, as typing does.
        label("P1").getCurrentTextEditor()->setText(row.typed, true);
        KV::Test::pressKey(*label("P1").getCurrentTextEditor(), juce::KeyPress(juce::KeyPress::returnKey));
        ASSERT_TRUE(settled());
        EXPECT_EQ(title, row.box);
        const std::string typed = row.typed.toStdString();
        if (row.accepted)
        {
            EXPECT_EQ(recorder.calls, std::vector<std::string>{"modifyPreset(" + typed + ",Metadata)"});
            // A rename leaves the preset at its place, so it is still the second one.
            EXPECT_EQ(names(PresetType::User)[1], typed);
            // The file keeps backslashes and quotes escaped, so the search text is escaped the
            // same way.
            EXPECT_TRUE(anyFileHolds(row.typed.replace("\\", "\\\\").replace("\"", "\\\""))) << typed;
        }
        else
        {
            EXPECT_TRUE(recorder.calls.empty());
            EXPECT_EQ(names(PresetType::User)[1], "P1");
        }
        if (std::string(row.box) == "Preset Name Exists")
        {
            // The editor comes back on a later turn of the loop and holds the refused text, not
            // the old name, so that the user can correct it.
            ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return label("P1").isBeingEdited(); }))
                << "the editor opens again";
            EXPECT_EQ(label("P1").getCurrentTextEditor()->getText(), "P3");
            label("P1").getCurrentTextEditor()->setText("P1", true);
            KV::Test::pressKey(*label("P1").getCurrentTextEditor(), juce::KeyPress(juce::KeyPress::returnKey));
            ASSERT_TRUE(settled());
            EXPECT_TRUE(recorder.calls.empty()) << "the own name again stores nothing";
        }
        else if (!row.accepted)
        {
            EXPECT_EQ(label("P1").getText(), "P1") << "the old name is shown again";
        }
    }
}

// Escape and the unchanged name store nothing; a factory preset is not
// renamed by a double-click.
TEST_F(KvPresetTreeTest, EscapeOrTheSameNameStoresNothingAndFactoryRowsDoNotEdit)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    open();
    KV::Test::KvRecordingPresetHandler recorder;
    KV::Test::doubleClickMouse(*m_tree, rowArea(m_factory[0]).getCentre());
    EXPECT_FALSE(label(m_factory[0]).isBeingEdited());

    KV::Test::doubleClickMouse(*m_tree, rowArea("P2").getCentre());
    ASSERT_TRUE(label("P2").isBeingEdited());
    // Changes the text first, so that Escape has something to discard.
    KV::Test::typeText(*label("P2").getCurrentTextEditor(), "xyz");
    KV::Test::pressKey(*label("P2").getCurrentTextEditor(), juce::KeyPress(juce::KeyPress::escapeKey));
    ASSERT_TRUE(settled());
    EXPECT_EQ(label("P2").getText(), "P2");

    KV::Test::doubleClickMouse(*m_tree, rowArea("P2").getCentre());
    // Return without typing: the editor closes on the name it opened with.
    KV::Test::pressKey(*label("P2").getCurrentTextEditor(), juce::KeyPress(juce::KeyPress::returnKey));
    ASSERT_TRUE(settled());
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_EQ(names(PresetType::User)[2], "P2");
}
} // namespace
