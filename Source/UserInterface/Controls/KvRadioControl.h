#pragma once

#include "Components/ProjectData/Typewrapper/KvNotificationChangeInfo.h"
#include "UserInterface/Appearance/KvLayout.h"
#include "UserInterface/Common/KvUIComponent.h"
#include "UserInterface/Controls/KvEnumControlSupport.h"
#include "UserInterface/Controls/KvToggleButton.h"

namespace KV::UI
{
// An enumeration item as a name and one radio button per pool value, right
// aligned, 20 pixels apart. A click on a button writes its value. It takes
// no project-data lock: owners bind it to their own working copy, never to
// live shared data.
template <class Item>
class KvRadioControl : public juce::Component, public KvUIComponent
{
public:
    KvRadioControl(Item& item, int buttonWidth)
        : m_item(item),
          m_button_width(buttonWidth),
          m_notification_action(KV::Data::KvNotificationChangeInfo::getCurrentAction())
    {
        setUpNameLabel(*this, m_name_label, m_item);
        buildPoolButtons(*this, m_item, m_buttons, m_notification_action,
                         [](const juce::String& text, int, int) { return new KvToggleButton(text); });
    }

    ~KvRadioControl() override = default;

    KvToggleButton* button(int index) const { return m_buttons[index]; }
    int getNumButtons() const { return m_buttons.size(); }
    const juce::Label& nameLabel() const { return m_name_label; }

    void resized() override
    {
        const int w = m_name_label.getFont().getStringWidth(m_name_label.getText());
        m_name_label.setSize(w + 20, getHeight());
        KvLayout::relative(this, m_name_label, KvLayout::AlignTopEdge | KvLayout::AlignLeftEdge, 0, 0);
        int buttons_width = 0;
        for (auto* button : m_buttons)
        {
            button->setSize(m_button_width, getHeight());
            if (m_button_width <= 0)
                button->resized();
            buttons_width += button->getWidth();
        }
        if (getWidth() == 0 || getHeight() == 0)
        {
            // Setting the own size lays the control out again.
            setBounds(getX(), getY(), getWidth() == 0 ? w + 20 * m_buttons.size() + buttons_width : getWidth(),
                      getHeight() == 0 ? 40 : getHeight());
            return;
        }
        for (int i = m_buttons.size() - 1; i >= 0; --i)
        {
            if (i == m_buttons.size() - 1)
                KvLayout::relative(this, *m_buttons[i], KvLayout::AlignRightEdge | KvLayout::CenterVertically, 0, 0);
            else
                KvLayout::relative(*m_buttons[i + 1], *m_buttons[i], KvLayout::AttachLeft | KvLayout::CenterVertically,
                                   20, 0);
        }
    }

private:
    Item& m_item;
    juce::Label m_name_label;
    juce::OwnedArray<KvToggleButton> m_buttons;
    int m_button_width;
    KV::Data::KvNotificationAction m_notification_action;
};
} // namespace KV::UI
