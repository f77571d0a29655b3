/*
 * Adds an optional switch to a control group; built without an item, the group has none, and
 * switchControl() returns null.
 */
#include "UserInterface/Controls/KvSwitchableControlGroup.h"

namespace KV::UI
{
KvSwitchableControlGroup::KvSwitchableControlGroup() = default;

KvSwitchableControlGroup::KvSwitchableControlGroup(KV::Data::KvProjectDataType<bool>& item)
    : m_switch_control(std::make_unique<KvSwitchControl>(item, false, 0))
{
    // Blanks the item's own name, which the switch control would otherwise show in the title row.
    m_switch_control->setLabelText({});
    addAndMakeVisible(*m_switch_control);
}

KvSwitchableControlGroup::~KvSwitchableControlGroup()
{
    m_switch_control.reset();
}

void KvSwitchableControlGroup::resized()
{
    KvControlGroup::resized();
    if (m_switch_control)
        m_switch_control->setBounds(0, 0, getWidth(), static_cast<int>(styleDimension(11)));
}
} // namespace KV::UI
