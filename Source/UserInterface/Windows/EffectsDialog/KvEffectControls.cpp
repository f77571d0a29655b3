/*
 * Turns an effect record into a titled group of controls, choosing the controls by the record's
 * runtime type. rebuildGroup swaps the group a dialog holds and gets the new one from makeGroup,
 * which lets a short-lived GroupFiller create the knobs. The filler's templates reach the
 * parameters through member names the filter classes share. EffectEnabled is read once for each
 * group, and a rebuild reads it afresh.
 */
#include "UserInterface/Windows/EffectsDialog/KvEffectControls.h"

#include "Components/ProjectData/Effects/KvAudioEffectDCBlocker.h"
#include "Components/ProjectData/Effects/KvAudioEffectElliptic.h"
#include "Components/ProjectData/Effects/KvAudioEffectHighPass.h"
#include "Components/ProjectData/Effects/KvAudioEffectHighShelf.h"
#include "Components/ProjectData/Effects/KvAudioEffectLowPass.h"
#include "Components/ProjectData/Effects/KvAudioEffectLowShelf.h"
#include "Components/TextTranslationHandler/KvTextTranslation.h"
#include "UserInterface/Controls/KvRotaryControl.h"
#include "UserInterface/Controls/KvSteppedRotaryControl.h"
#include "UserInterface/Controls/KvSwitchControl.h"

namespace KV::UI
{
namespace
{
using KV::Data::KvEffectId;
using HzUnit = units::frequency::hertz_t;
using DbUnit = units::KV::level::pseudo_dB_t;
using PlainUnit = units::dimensionless::scalar_t;
using FrequencyKnob = KvRotaryControl<KV::Data::KvEffectFrequency, HzUnit>;
using SlopeKnob = KvSteppedRotaryControl<KV::Data::KvEffectSlope, DbUnit>;
using QKnob = KvRotaryControl<KV::Data::KvEffectQ, PlainUnit>;
using GainKnob = KvRotaryControl<KV::Data::KvEffectGain, DbUnit>;

// Lives for one makeGroup call: it keeps a reference to the group and a plain listener pointer and
// owns neither.
class GroupFiller
{
public:
    GroupFiller(KvSwitchableControlGroup& group, KV::Data::KvAudioEffectBase& effect, KvControlChangeListener* listener)
        : m_group(group), m_enabled(effect.EffectEnabled.get()), m_listener(listener)
    {
    }

    // Takes a control fresh from new and hands it to the group, which keeps it from then on, so
    // the caller must not delete it or add it twice.
    template <class Control>
    void add(Control* control)
    {
        control->setEnabled(m_enabled);
        control->addListener(m_listener);
        m_group.addControl(control, 0);
    }

    template <class Filter>
    void addFrequencyAndSlope(Filter& filter, int value_width)
    {
        add(new FrequencyKnob(filter.Frequency, 0, value_width, 30));
        // Kept in a typed pointer because the unit text is changed before the control goes to the
        // group: the slope is a DbUnit value but counts per octave.
        auto* slope = new SlopeKnob(filter.FilterSlope, 0, value_width, 30);
        slope->setUnitText("dB/oct");
        add(slope);
    }

    template <class Shelf>
    void addShelf(Shelf& shelf, int value_width)
    {
        add(new FrequencyKnob(shelf.Frequency, 0, value_width, 30));
        add(new QKnob(shelf.FilterQ, 1, value_width, 30));
        add(new GainKnob(shelf.AudioGain, 1, value_width, 30));
    }

private:
    KvSwitchableControlGroup& m_group;
    bool m_enabled;
    KvControlChangeListener* m_listener;
};
} // namespace

std::unique_ptr<KvSwitchableControlGroup> KvEffectControls::makeGroup(KvEffectId id, KV::Data::KvAudioEffectBase& effect,
                                                                      KvControlChangeListener* listener)
{
    auto group = std::make_unique<KvSwitchableControlGroup>(effect.EffectEnabled);
    group->setGroupTitle(KV::Resources::translateEnum(id));
    group->clearControls();
    GroupFiller filler(*group, effect, listener);
    // The first matching type decides, so a new effect class needs its own branch or its group
    // gets no controls here. The value width is 40 for low pass and high shelf, which
    // KvEffectsDialog puts in its wider column, and 30 for the rest.
    if (auto* high_pass = dynamic_cast<KV::Data::KvAudioEffectHighPass*>(&effect))
        filler.addFrequencyAndSlope(*high_pass, 30);
    else if (auto* low_pass = dynamic_cast<KV::Data::KvAudioEffectLowPass*>(&effect))
        filler.addFrequencyAndSlope(*low_pass, 40);
    else if (auto* dc_blocker = dynamic_cast<KV::Data::KvAudioEffectDCBlocker*>(&effect))
        filler.addFrequencyAndSlope(*dc_blocker, 30);
    else if (auto* low_shelf = dynamic_cast<KV::Data::KvAudioEffectLowShelf*>(&effect))
        filler.addShelf(*low_shelf, 30);
    else if (auto* high_shelf = dynamic_cast<KV::Data::KvAudioEffectHighShelf*>(&effect))
        filler.addShelf(*high_shelf, 40);
    else if (auto* elliptic = dynamic_cast<KV::Data::KvAudioEffectElliptic*>(&effect))
    {
        filler.add(new FrequencyKnob(elliptic->Frequency, 0, 30, 30));
        filler.add(new KvSwitchControl(elliptic->EffectShowCurve, true, 0));
    }
    // The RIAA effects have their header switch only.
    return group;
}

void KvEffectControls::rebuildGroup(juce::Component& parent, std::unique_ptr<KvSwitchableControlGroup>& member,
                                    KvEffectId id, KV::Data::KvAudioEffectBase& effect,
                                    KvControlChangeListener* listener)
{
    // The member is null on the first build, when there is nothing to take out of the parent.
    if (member != nullptr)
        parent.removeChildComponent(member.get());
    // The assignment deletes the old group, so pointers to it or its controls are dead from here
    // on. A caller must not get here from a handler of one of those controls.
    member = makeGroup(id, effect, listener);
    parent.addAndMakeVisible(*member);
}
} // namespace KV::UI
