#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <stdexcept>
#include <vector>

#include "Components/ProjectData/Typewrapper/KvNotificationAction.h"
#include "Components/ProjectData/Typewrapper/KvNotificationData_Item.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataChangeNotificationClient.h"
#include "Support/UI/KvUIInput.h"
#include "Support/KvTestSupport.h"
#include "UserInterface/Controls/KvControlChangeListener.h"

namespace KV::Test
{
// The action of the dialog that builds the controls under test.
inline constexpr auto layout_action = KV::Data::KvNotificationAction::LayoutSettingsDialog_General;

// Every item change notification while it lives: item, source, action.
class KvNotificationRecorder : public KV::Data::KvProjectDataChangeNotificationClient<KvNotificationRecorder>
{
public:
    struct Entry
    {
        KV::Data::ItemId item;
        Orlisk::Typewrapper::ChangeSource source;
        KV::Data::KvNotificationAction action;
    };

    KvNotificationRecorder() { registerForNotifications(); }
    ~KvNotificationRecorder() override { unregisterFromNotifications(); }

    void projectDataItemChanged(KV::Data::KvNotificationData::Ptr notification) override
    {
        if (auto* item = dynamic_cast<const KV::Data::KvNotificationData_Item*>(notification.get()))
            m_entries.push_back({item->getItemId(), notification->getSource(), notification->getAction()});
        if (m_throw)
            throw std::runtime_error("notification client failed");
    }
    KV::Data::KvNotificationProfile::EntryList getNotificationRegistrations() override { return {}; }

    int count(KV::Data::ItemId item) const
    {
        int n = 0;
        for (const auto& entry : m_entries)
            n += entry.item == item ? 1 : 0;
        return n;
    }

    std::vector<Entry> m_entries;
    bool m_throw = false;
};

// Counts the calls of a bound control's listeners, and what the item held then.
class KvListenerProbe : public KV::UI::KvControlChangeListener
{
public:
    void controlValueChanged(juce::Component* control) override { m_calls.push_back(control); }
    std::vector<juce::Component*> m_calls;
};

// A plain window on screen at a fixed place that holds the component under
// test, so that input reaches it through the window peer.
class KvTestWindow : public juce::Component
{
public:
    explicit KvTestWindow(juce::Component& content, int width, int height)
    {
        setOpaque(true);
        // The window takes the focus when its X focus event is handled, not
        // the first field of its content.
        setWantsKeyboardFocus(true);
        addAndMakeVisible(content);
        setSize(width, height);
        addToDesktop(0);
        setTopLeftPosition(40, 40);
        setVisible(true);
        pumpMessageLoopUntil([this] { return getPeer() != nullptr && isShowing(); });
        // The window's X focus event is handled before a test clicks: arriving
        // later, it would take the keyboard focus from the field clicked.
        focusWindow(*this);
    }
    ~KvTestWindow() override
    {
        // The content outlives the window: it leaves first, so that no OpenGL
        // view in it is still attached to the window as the window goes.
        removeAllChildren();
        removeFromDesktop();
    }

    void paint(juce::Graphics& g) override { g.fillAll(juce::Colour(0xFF1C1C1C)); }
};
} // namespace KV::Test
