#pragma once

#include "Components/ProjectData/Typewrapper/KvNotificationChangeInfo.h"
#include "UserInterface/Appearance/KvLayout.h"
#include "UserInterface/Common/KvUIComponent.h"
#include "UserInterface/Controls/KvEnumControlSupport.h"

namespace KV::UI
{
// An enumeration item as a name and a combo box of its pool (ids are pool
// positions + 1). Picking another entry writes it (Setter, the action
// current at construction). It takes no project-data lock: owners bind it
// to their own working copy, never to live shared data.
template <class Item>
class KvDropdownControl : public juce::Component, public KvUIComponent
{
public:
    explicit KvDropdownControl(Item& item)
        : m_item(item), m_notification_action(KV::Data::KvNotificationChangeInfo::getCurrentAction())
    {
        setUpNameLabel(*this, m_name_label, m_item);
        addAndMakeVisible(m_combo_box);
        const auto pool = m_item.getValuePool();
        for (std::size_t i = 0; i < pool.size(); ++i)
            m_combo_box.addItem(KV::Resources::translateEnum(pool[i]), static_cast<int>(i) + 1);
        m_combo_box.setSelectedId(currentPoolIndex(m_item) + 1, juce::dontSendNotification);
        m_combo_box.onChange = KV::ErrorHandling::KvTryCatchWrappedCallable([this] {
            // Id 0 (nothing selected) maps to no pool entry.
            writePoolEntry(m_item, m_combo_box.getSelectedId() - 1, m_notification_action);
        });
    }

    ~KvDropdownControl() override = default;

    juce::ComboBox& comboBox() { return m_combo_box; }
    const juce::Label& nameLabel() const { return m_name_label; }

    void resized() override
    {
        const float d15 = styleDimension(15);
        if (getHeight() == 0)
            setBounds(getX(), getY(), getWidth(), static_cast<int>(d15));
        m_name_label.setSize(static_cast<int>(getWidth() * 0.4), getHeight());
        KvLayout::relative(this, m_name_label, KvLayout::AlignTopEdge | KvLayout::AlignLeftEdge, 0, 0);
        m_combo_box.setSize(getWidth() - m_name_label.getRight(), static_cast<int>(d15));
        KvLayout::relative(m_name_label, m_combo_box, KvLayout::AttachRight | KvLayout::CenterVertically, 0, 0);
    }

private:
    Item& m_item;
    juce::Label m_name_label;
    juce::ComboBox m_combo_box;
    KV::Data::KvNotificationAction m_notification_action;
};
} // namespace KV::UI
