/*
 * Lays an enumeration item out as a name at the left and a strip of equally wide segments packed
 * against the right edge. The constructor builds label and buttons from the item, resized() sizes
 * and places them, and paint() takes the ground behind the strip from the buttons' bounds, so it
 * depends on a layout having run. A width, height or segment width of 0 asks resized() to work out
 * a value.
 */
#pragma once

#include <functional>

#include "Components/ProjectData/Typewrapper/KvNotificationChangeInfo.h"
#include "UserInterface/Appearance/KvLayout.h"
#include "UserInterface/Common/KvUIComponent.h"
#include "UserInterface/Controls/KvDrawableButton.h"
#include "UserInterface/Controls/KvEnumControlSupport.h"
#include "UserInterface/Controls/KvSegmentedButton.h"

namespace KV::UI
{
// An enumeration item as a name and a strip of segments, one per pool value,
// optionally followed by an icon button. A click on a segment writes its
// value. It takes no project-data lock: owners bind it to their own working
// copy, never to live shared data.
template <class Item>
class KvSegmentedControl : public juce::Component, public KvUIComponent
{
public:
    KvSegmentedControl(Item& item, int segmentWidth)
        : m_item(item),
          m_segment_width(segmentWidth),
          m_notification_action(KV::Data::KvNotificationChangeInfo::getCurrentAction())
    {
        setUpNameLabel(*this, m_name_label, m_item);
        // The last argument picks the rounding from the index: three values give the positions 0,
        // 1 and 2, five give 0, 1, 1, 1 and 2.
        buildPoolButtons(*this, m_item, m_buttons, m_notification_action, [](const juce::String& text, int i, int n) {
            return new KvSegmentedButton(text, i == 0 ? 0 : (i == n - 1 ? 2 : 1));
        });
    }

    ~KvSegmentedControl() override = default;

    // Shows the icon button after the last segment; a click runs the callback.
    void setExtraButtonCallback(std::function<void()> callback)
    {
        // An empty callback changes nothing, so the button is not added and resized() keeps no
        // room for it.
        if (!callback)
            return;
        addAndMakeVisible(m_extra_button);
        m_extra_button.setDrawables(styleDrawable(36), 3);
        m_extra_button.onClick = KV::ErrorHandling::KvTryCatchWrappedCallable(std::move(callback));
        // Adding a child does not change this component's bounds, so the layout must be asked for
        // here to move the segments left and make room for the icon.
        resized();
    }

    // OwnedArray checks the index: one out of range gives a null pointer.
    KvSegmentedButton* button(int index) const { return m_buttons[index]; }
    int getNumButtons() const { return m_buttons.size(); }
    KvDrawableButton& extraButton() { return m_extra_button; }

    void paint(juce::Graphics& g) override
    {
        if (m_buttons.isEmpty())
            return;
        const float d12 = styleDimension(12);
        const float left = static_cast<float>(m_buttons.getFirst()->getX());
        const float right = static_cast<float>(m_buttons.getLast()->getRight());
        g.setColour(styleColour(12));
        g.fillRoundedRectangle(left, (static_cast<float>(getHeight()) - d12) * 0.5f, right - left, d12, 3.5f);
    }

    void resized() override
    {
        const int w = m_name_label.getFont().getStringWidth(m_name_label.getText());
        m_name_label.setSize(w + 20, getHeight());
        KvLayout::relative(this, m_name_label, KvLayout::AlignTopEdge | KvLayout::AlignLeftEdge, 0, 0);
        // The icon button exists as a member even when unused; it takes part in the layout once
        // setExtraButtonCallback() has added and shown it.
        const bool with_extra = m_extra_button.isVisible() && m_extra_button.getParentComponent() == this;
        const int extra = with_extra ? static_cast<int>(styleDimension(7) + styleDimension(11)) : 0;
        // The widest text plus 20 becomes the width of every segment. It is stored, so later
        // layouts skip the measuring.
        if (m_segment_width == 0)
            for (auto* button : m_buttons)
                m_segment_width = std::max(m_segment_width,
                                           styleFont(3).getStringWidth(button->getButtonText()) + 20);
        const int n = m_buttons.size();
        if (getWidth() == 0 || getHeight() == 0)
        {
            // A changed size makes setBounds() call resized() again, and that nested call, now
            // with both sides set, places the children; hence the return. With a name 60 wide, no
            // icon and three segments of 50 the width becomes 60 + 20 + 150 = 230.
            setBounds(getX(), getY(), getWidth() == 0 ? w + 20 + extra + n * m_segment_width : getWidth(),
                      getHeight() == 0 ? 40 : getHeight());
            return;
        }
        const float d12 = styleDimension(12);
        for (int i = 0; i < n; ++i)
        {
            m_buttons[i]->setSize(m_segment_width, static_cast<int>(d12));
            // Counts back from the right edge: at width 300, without an icon, three segments of 50
            // start at 150, 200 and 250.
            KvLayout::relative(this, *m_buttons[i], KvLayout::AlignTopEdge | KvLayout::AlignLeftEdge,
                               static_cast<float>(getWidth() - extra - (n - i) * m_segment_width),
                               (static_cast<float>(getHeight()) - d12) * 0.5f);
        }
        // The icon hangs on the last segment, and an empty strip has none to attach it to.
        if (with_extra && n > 0)
        {
            const int d11 = static_cast<int>(styleDimension(11));
            m_extra_button.setSize(d11, d11);
            KvLayout::relative(*m_buttons.getLast(), m_extra_button, KvLayout::AlignTopEdge | KvLayout::AttachRight,
                               styleDimension(7), 0);
        }
    }

private:
    Item& m_item;
    juce::Label m_name_label;
    juce::OwnedArray<KvSegmentedButton> m_buttons;
    KvDrawableButton m_extra_button;
    // 0 until the first layout when the owner wants it measured from the texts.
    int m_segment_width;
    KV::Data::KvNotificationAction m_notification_action;
};
} // namespace KV::UI
