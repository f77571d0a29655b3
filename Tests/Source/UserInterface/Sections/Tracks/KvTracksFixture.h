#pragma once

#include <gtest/gtest.h>

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <memory>

#include "Infrastructure/StateMachine/KvEventSwitchCurrentSide.h"
#include "Infrastructure/StateMachine/KvPoster.h"
#include "Source/UserInterface/Controls/KvControlTestSupport.h"
#include "Source/UserInterface/Sections/Tracks/KvTracksTestSupport.h"
#include "Support/UI/KvCommandsAtRest.h"
#include "Support/UI/KvUITest.h"
#include "Main/MainComponent/MainComponent.h"
#include "UserInterface/Sections/Tracks/KvTracksSection.h"
#include "UserInterface/Sections/Tracks/KvTracksTreeViewComponentSide.h"
#include "UserInterface/Sections/Tracks/KvTracksTreeViewComponentTrack.h"
#include "UserInterface/Sections/Tracks/KvTracksTreeViewItemRoot.h"
#include "UserInterface/Sections/Tracks/KvTracksTreeViewItemSide.h"
#include "UserInterface/Sections/Tracks/KvTracksTreeViewItemTrack.h"

namespace KV::Test
{
// The tracks section on screen over a project made by the test. It is the
// main component's, so the command table reaches it and its buttons.
class KvTracksFixture : public KvUITest
{
protected:
    // Keeps a component where the test put it: the main component lays out
    // its sections again on its state entries.
    class KvBoundsPin : public juce::ComponentListener
    {
    public:
        KvBoundsPin(juce::Component& component, juce::Rectangle<int> bounds) : m_component(component), m_bounds(bounds)
        {
            m_component.setBounds(m_bounds);
            m_component.addComponentListener(this);
        }
        ~KvBoundsPin() override { m_component.removeComponentListener(this); }
        void componentMovedOrResized(juce::Component& component, bool, bool) override
        {
            if (component.getBounds() != m_bounds)
                component.setBounds(m_bounds);
        }

    private:
        juce::Component& m_component;
        juce::Rectangle<int> m_bounds;
    };

    ~KvTracksFixture() override
    {
        // Nothing may still run on the components when they are taken down.
        // A test rerun on a display of its own showed nothing here.
        if (m_main != nullptr)
            settle();
        m_pin.reset();
        m_window.reset();
        m_main.reset();
        deliverPosted();
    }

    // Makes the project, lets the state machine settle on its current side
    // (the playback learns the side's length there) and shows the section.
    void show(const std::vector<KvSideLengths>& sides, int current = 0, int width = 600, int height = 500)
    {
        ASSERT_TRUE(waitForDiscLayout());
        ASSERT_TRUE(makeProject(sides, current));
        settleOnCurrentSide(current);
        m_pin.reset();
        m_main = std::make_unique<KV::Main::MainComponent>();
        // It centres itself on the display when built; the window holds it at its origin.
        m_main->setBounds(0, 0, width, height);
        m_main->getRecordSection().setVisible(false);
        m_window = std::make_unique<KvTestWindow>(*m_main, width, height);
        // Its first entry rebuilds the tree and sets the commands: the test
        // starts after it, with the section over the whole window, above the
        // main component's other sections.
        ASSERT_TRUE(waitUntilMainComponentRests(*m_main));
        m_pin = std::make_unique<KvBoundsPin>(section(), juce::Rectangle<int>(0, 0, width, height));
        section().toFront(false);
        section().handleStateDiscLayout();
        waitForRows();
        m_recorder.clear();
    }

    void settleOnCurrentSide(int current)
    {
        KV::StateMachine::KvPoster::postEventAsync<KV::StateMachine::KvEventSwitchCurrentSide>(current);
        ASSERT_TRUE(pumpMessageLoopUntil(
            [] { return KV::StateMachine::KvPoster::m_last_async_event_sent_id.load() <= lastProcessed(); }));
        ASSERT_TRUE(waitForDiscLayout());
    }

    static int lastProcessed()
    {
        return InterfaceManager().getInterface<KV::StateMachine::KvIStateMachine>()->getLastProcessedEventSendId();
    }

    // Waits until every event posted so far has been processed, and again
    // for those their handling posted (a move switches the current side
    // after it has finished): the state machine rests in DiscLayout and the
    // tree has heard of it.
    bool settle()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;)
        {
            const int last = KV::StateMachine::KvPoster::m_last_async_event_sent_id.load();
            if (!pumpMessageLoopUntil([last] { return lastProcessed() >= last; }) || !waitForDiscLayout() ||
                !deliverPosted())
                return false;
            if (KV::StateMachine::KvPoster::m_last_async_event_sent_id.load() == last)
                return true;
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
        }
    }

    // Rebuilds the tree from the project, as EffectSettingsChanged does.
    void rebuild()
    {
        KV::UI::KvTracksTreeView::MessageEffectSettingsChanged message;
        tree().handleMessageEffectSettingsChanged(message);
        waitForRows();
    }

    // The tree makes the components of its rows when it is laid out.
    void waitForRows()
    {
        pumpMessageLoopUntil(
            [this]
            {
                // Every row in view has its component (drops find rows through them).
                for (int r = 1; r < tree().getNumRowsInTree(); ++r)
                {
                    auto* item = tree().getItemOnRow(r);
                    if (item->getItemPosition(true).getY() < tree().getHeight() &&
                        KV::UI::KvTracksTreeView::getRowComponent(tree(), item) == nullptr)
                        return false;
                }
                return true;
            },
            std::chrono::seconds(2));
        deliverPosted();
    }

    KV::UI::KvTracksSection& section() { return m_main->getTracksSection(); }
    KV::UI::KvTracksTreeView& tree() { return section().treeView(); }
    KV::UI::KvTracksTreeViewItemSide* side(int s)
    {
        auto* root = tree().getRootItem();
        return root != nullptr && s < root->getNumSubItems()
                   ? dynamic_cast<KV::UI::KvTracksTreeViewItemSide*>(root->getSubItem(s))
                   : nullptr;
    }
    KV::UI::KvTracksTreeViewItemTrack* track(int s, int t)
    {
        auto* item = side(s);
        return item != nullptr && t < item->getNumSubItems()
                   ? dynamic_cast<KV::UI::KvTracksTreeViewItemTrack*>(item->getSubItem(t))
                   : nullptr;
    }
    KV::UI::KvTracksTreeViewComponentTrack* trackRow(int s, int t)
    {
        return dynamic_cast<KV::UI::KvTracksTreeViewComponentTrack*>(
            KV::UI::KvTracksTreeView::getRowComponent(tree(), track(s, t)));
    }
    KV::UI::KvTracksTreeViewComponentSide* sideRow(int s)
    {
        return dynamic_cast<KV::UI::KvTracksTreeViewComponentSide*>(
            KV::UI::KvTracksTreeView::getRowComponent(tree(), side(s)));
    }
    // Selects exactly these items, in order, and lets their messages arrive.
    void select(std::initializer_list<juce::TreeViewItem*> items)
    {
        tree().clearSelectedItems();
        for (auto* item : items)
            item->setSelected(true, false, juce::sendNotification);
        deliverPosted();
    }

    KvTracksMessageRecorder m_recorder;
    std::unique_ptr<KV::Main::MainComponent> m_main;
    std::unique_ptr<KvTestWindow> m_window;
    std::unique_ptr<KvBoundsPin> m_pin;
};
} // namespace KV::Test
