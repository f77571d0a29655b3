#pragma once

#include <memory>

#include "Components/ProjectData/Typewrapper/KvProjectDataType.h"
#include "UserInterface/Controls/KvControlGroup.h"
#include "UserInterface/Controls/KvSwitchControl.h"

namespace KV::UI
{
// A control group with an on/off switch over a bool value in its title row.
class KvSwitchableControlGroup : public KvControlGroup
{
public:
    KvSwitchableControlGroup();
    explicit KvSwitchableControlGroup(KV::Data::KvProjectDataType<bool>& item);
    ~KvSwitchableControlGroup() override;

    KvSwitchControl* switchControl() const { return m_switch_control.get(); }

    void resized() override;

private:
    std::unique_ptr<KvSwitchControl> m_switch_control;
};
} // namespace KV::UI
