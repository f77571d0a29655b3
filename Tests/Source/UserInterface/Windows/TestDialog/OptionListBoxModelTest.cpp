/*
 * Checks a list box model that hands out one row component per option and keeps the ticks itself,
 * so a tick outlives the component that set it. The fixture feeds named options to the model,
 * attaches it to a real list box and puts that in a test window. Tests then tick rows by mouse or
 * directly on the row component, and read the result back from the model. A test must call show()
 * before it uses the list or the window.
 */
#include <gtest/gtest.h>

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

#include "Source/UserInterface/Controls/KvControlTestSupport.h"
#include "Support/KvTestSupport.h"
#include "Support/UI/KvScreenCapture.h"
#include "Support/UI/KvUIInput.h"
#include "Support/UI/KvUITest.h"
#include "UserInterface/Windows/TestDialog/OptionListBoxModel.h"

namespace
{
using KV::UI::OptionListBoxItem;
using KV::UI::OptionListBoxModel;

juce::StringArray optionNames(int count)
{
    juce::StringArray names;
    for (int i = 0; i < count; ++i)
        names.add("Option " + juce::String(i));
    return names;
}

class OptionListBoxModelTest : public KV::Test::KvUITest
{
protected:
    void show(int count)
    {
        m_model.setOptions(optionNames(count));
        // Records the state of option 0 at the moment of the callback: "focus" means the tick was
        // not stored yet, "focus ticked" that it was. Only a click on row 0 can tell the two
        // orders apart.
        m_model.setFocusCallback([this] { m_events.push_back(m_model.getOptionStates()[0] ? "focus ticked" : "focus"); });
        m_list = std::make_unique<juce::ListBox>();
        m_list->setRowHeight(24);
        m_list->setModel(&m_model);
        m_list->setSize(200, 120);
        m_list->updateContent();
        m_window = std::make_unique<KV::Test::KvTestWindow>(*m_list, 200, 120);
    }

    void TearDown() override
    {
        // The window was built on a reference to the list, so it goes first. Both resets do
        // nothing if a test has already released them.
        m_window.reset();
        m_list.reset();
    }

    // Declared before the list, which keeps a plain pointer to it, so the model is destroyed after
    // the list.
    OptionListBoxModel m_model;
    std::unique_ptr<juce::ListBox> m_list;
    std::unique_ptr<KV::Test::KvTestWindow> m_window;
    std::vector<std::string> m_events;
};

TEST_F(OptionListBoxModelTest, NoOptionsMeansNoRowsNoStatesAndNoItems)
{
    EXPECT_TRUE(m_model.getOptionStates().isEmpty()) << "before any options";
    show(0);
    EXPECT_EQ(m_model.getNumRows(), 0);
    EXPECT_TRUE(m_model.getOptionStates().isEmpty());
    int calls = 0;
    m_model.forEachItem([&](OptionListBoxItem*) { ++calls; });
    EXPECT_EQ(calls, 0);
}

// A click ticks the row after the focus callback ran; setOptions unticks every
// option again; a spare row past the end stores nothing.
TEST_F(OptionListBoxModelTest, ClicksTickRowsSetOptionsResetsAndSpareRowsStoreNothing)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    show(3);
    auto* row0 = m_list->getComponentForRowNumber(0);
    ASSERT_NE(row0, nullptr);
    KV::Test::clickMouse(*row0, {10, 12});
    EXPECT_EQ(m_model.getOptionStates(), juce::Array<bool>({true, false, false}));
    ASSERT_EQ(m_events.size(), 1u);
    EXPECT_EQ(m_events[0], "focus") << "the focus callback runs before the state is stored";

    auto* item = dynamic_cast<OptionListBoxItem*>(m_list->getComponentForRowNumber(1));
    ASSERT_NE(item, nullptr);
    item->setOptionState(true);
    // The repeat shows that the call assigns the state: a toggle would leave row 1 unticked.
    item->setOptionState(true);
    EXPECT_EQ(m_model.getOptionStates(), juce::Array<bool>({true, true, false}));

    // With no existing component passed in, the caller owns the returned one. Row 7 lies past the
    // three options.
    std::unique_ptr<juce::Component> spare(m_model.refreshComponentForRow(7, false, nullptr));
    auto* spare_item = dynamic_cast<OptionListBoxItem*>(spare.get());
    ASSERT_NE(spare_item, nullptr);
    EXPECT_FALSE(spare_item->getOptionState());
    spare_item->setOptionState(true);
    EXPECT_EQ(m_model.getOptionStates().size(), 3);

    std::unique_ptr<juce::Component> remade(m_model.refreshComponentForRow(1, false, nullptr));
    EXPECT_TRUE(dynamic_cast<OptionListBoxItem*>(remade.get())->getOptionState()) << "a ticked row comes back ticked";

    m_model.setOptions(optionNames(4));
    EXPECT_EQ(m_model.getOptionStates(), juce::Array<bool>({false, false, false, false}));
}

// Select all after the rows were scrolled and remade reaches only live rows
// (the sanitizer checks no deleted row is touched).
TEST_F(OptionListBoxModelTest, SelectAllAfterScrollingReachesOnlyLiveRows)
{
    show(40);
    // At 24 pixels a row, the 120 pixel list shows five rows, so scrolling to row 39 leaves most
    // options without a component.
    m_list->scrollToEnsureRowIsOnscreen(39);
    m_list->updateContent();
    ASSERT_TRUE(KV::Test::deliverPosted());
    int reached = 0;
    m_model.forEachItem([&](OptionListBoxItem* item) {
        item->setOptionState(true);
        ++reached;
    });
    EXPECT_GT(reached, 0);
    EXPECT_LT(reached, 40);
    EXPECT_TRUE(m_model.getOptionStates()[39]);
    // The list goes while the model lives on, so the model must not still reach the deleted rows.
    m_list.reset();
    m_window.reset();
    reached = 0;
    m_model.forEachItem([&](OptionListBoxItem*) { ++reached; });
    EXPECT_EQ(reached, 0) << "the list box and its rows are gone";
}
} // namespace
