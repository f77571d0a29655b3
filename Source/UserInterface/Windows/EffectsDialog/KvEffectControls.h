#pragma once

#include <memory>

#include "Components/ProjectData/Effects/KvAudioEffectBase.h"
#include "Components/ProjectData/Effects/KvEffectId.h"
#include "UserInterface/Controls/KvControlChangeListener.h"
#include "UserInterface/Controls/KvSwitchableControlGroup.h"

namespace KV::UI
{
// The group of one effect as both effect dialogs show it: the effect's
// EffectEnabled switch in the header and knobs for its parameters, enabled
// only while the effect is on. Build it inside the dialog's notification
// action: the controls write under the action current when they are built.
struct KvEffectControls
{
    // A new group titled by the effect's kind with its controls; the listener
    // hears every knob and the Show Curve switch (not the header switch).
    static std::unique_ptr<KvSwitchableControlGroup> makeGroup(KV::Data::KvEffectId id,
                                                               KV::Data::KvAudioEffectBase& effect,
                                                               KvControlChangeListener* listener);

    // Replaces the group in member by a new one, shown in parent; the old
    // group (and its controls) goes once the new one is in place.
    static void rebuildGroup(juce::Component& parent, std::unique_ptr<KvSwitchableControlGroup>& member,
                             KV::Data::KvEffectId id, KV::Data::KvAudioEffectBase& effect,
                             KvControlChangeListener* listener);
};
} // namespace KV::UI
