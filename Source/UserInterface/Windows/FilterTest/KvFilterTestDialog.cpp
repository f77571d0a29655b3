/*
 * Shows a test dialog in which a signal generator and a set of audio effects are adjusted while a
 * graph draws the effects' response. m_effects is the shared centre: the control groups edit it,
 * the curves are computed from it, and the generator is given it again through setEffects() after
 * changes. A control's change redraws the curves directly in controlValueChanged() and also
 * arrives as a notification in projectDataItemChanged(). Changes that need new controls or another
 * sample rate go through postRebuild(), which does the work later on the message thread. The audio
 * device's rate is remembered on construction and put back on destruction.
 */
#include "UserInterface/Windows/FilterTest/KvFilterTestDialog.h"

#include "Components/AudioDevice/KvIAudioDeviceHandler.h"
#include "Components/ProjectData/Typewrapper/KvNotificationChangeInfo.h"
#include "Components/TextTranslationHandler/KvTextTranslation.h"
#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/Threading/KvMainThreadTask.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "UserInterface/Appearance/KvLayout.h"
#include "UserInterface/Controls/KvRotaryControl.h"
#include "UserInterface/Controls/KvSegmentedControl.h"
#include "UserInterface/Controls/KvSteppedRotaryControl.h"
#include "UserInterface/Windows/EffectsDialog/KvEffectControls.h"
#include "UserInterface/Windows/EffectsDialog/KvEffectResponse.h"

namespace KV::UI
{
namespace
{
using KV::Data::ItemId;
using KV::Data::KvEffectId;
using KV::Audio::KvAudioGenerator;

// The effect controls are built under this action; the domain below is how
// projectDataItemChanged() tells their changes from those of the generator.
constexpr auto test_dialog_action = KV::Data::KvNotificationAction::EffectsDialog_General;
constexpr auto test_dialog_domain = KV::Data::KvNotificationDomain::EffectsDialog;

// The callers test the result for null and go on without a device.
KV::Audio::KvIAudioDeviceHandler* deviceHandler()
{
    return InterfaceManager().getInterface<KV::Audio::KvIAudioDeviceHandler>();
}

// Used for left and right alike, so that both channel groups show level, phase and frequency in
// the same order.
void addChannelControls(KvControlGroup& group, KvAudioGenerator::LevelItem& level, KvAudioGenerator::PhaseItem& phase,
                        KvAudioGenerator::FrequencyItem& frequency)
{
    group.addControl(new KvRotaryControl<KvAudioGenerator::LevelItem, units::KV::level::pseudo_dB_t>(level, 0, 30, 30), 0);
    group.addControl(new KvRotaryControl<KvAudioGenerator::PhaseItem, units::angle::degree_t>(phase, 0, 30, 30), 0);
    group.addControl(
        new KvRotaryControl<KvAudioGenerator::FrequencyItem, units::frequency::hertz_t>(frequency, 0, 30, 30), 0);
}
} // namespace

KvFilterTestDialog::KvFilterTestDialog()
{
    // Read before the generator is made, so that the rate put back later is the one from before
    // the dialog.
    if (auto* device = deviceHandler())
        m_previous_device_rate = device->getDeviceSampleRate();
    m_generator = std::make_unique<KvAudioGenerator>();
    m_dc_blocker = std::make_shared<KV::Data::KvAudioEffectDCBlocker>();
    m_riaa_pre = std::make_shared<KV::Data::KvAudioEffectRIAAPre>();
    m_riaa_post = std::make_shared<KV::Data::KvAudioEffectRIAAPost>();
    // The DC blocker and the two RIAA effects are the dialog's own objects and must be in
    // m_effects before updateControls() fetches them by id and before setEffects() passes the set
    // on.
    m_effects.setTestEffect(KvEffectId::DCBlocker, m_dc_blocker);
    m_effects.setTestEffect(KvEffectId::RIAAPre, m_riaa_pre);
    m_effects.setTestEffect(KvEffectId::RIAAPost, m_riaa_post);

    addAndMakeVisible(m_generator_group);
    addAndMakeVisible(m_left_group);
    addAndMakeVisible(m_right_group);
    m_generator->setEffects(m_effects);
    m_sample_rate = m_generator->m_sample_rate.get().value();
    // The graph takes its rate at construction, so m_sample_rate has to be set first.
    m_filter_graph = std::make_unique<KvFilterGraph>(m_sample_rate);
    addAndMakeVisible(*m_filter_graph);

    // The order matters: updateControls() creates the groups that resized() places,
    // buildFrequencyList() sizes the arrays that updateCurves() works on, and notifications start
    // only once everything they touch exists.
    updateControls();
    buildFrequencyList();
    updateCurves();
    registerForNotifications();
}

KvFilterTestDialog::~KvFilterTestDialog()
{
    // Must come before the generator is destroyed, because projectDataItemChanged() uses it
    // without a null check.
    unregisterFromNotifications();
    m_generator.reset();
    auto* device = deviceHandler();
    // Nothing is put back when no positive rate was read at the start, or when the device already
    // runs at the old one.
    if (device != nullptr && m_previous_device_rate > 0.0 && device->getDeviceSampleRate() != m_previous_device_rate)
    {
        // A refusal has raised the device error already; the dialog goes anyway.
        try
        {
            // An exception that left the destructor would end the program, hence the catch-all
            // around this call.
            device->setDeviceSampleRate(m_previous_device_rate, false);
        }
        catch (...)
        {
        }
    }
}

// Null means either that the dialog has no group for the id or that the group has not been built
// yet.
KvSwitchableControlGroup* KvFilterTestDialog::effectGroup(KvEffectId id) const
{
    switch (id)
    {
    case KvEffectId::HighPass: return m_high_pass_group.get();
    case KvEffectId::LowPass: return m_low_pass_group.get();
    case KvEffectId::LowShelf: return m_low_shelf_group.get();
    case KvEffectId::HighShelf: return m_high_shelf_group.get();
    case KvEffectId::Elliptic: return m_elliptic_group.get();
    case KvEffectId::DCBlocker: return m_dc_blocker_group.get();
    case KvEffectId::RIAAPre: return m_riaa_pre_group.get();
    case KvEffectId::RIAAPost: return m_riaa_post_group.get();
    default: return nullptr;
    }
}

// Builds all controls anew from the current items. Which notification scope is open while a
// control is built decides the domain its changes are reported in, so the generator's controls and
// the effects' controls are built under separate scopes.
void KvFilterTestDialog::updateControls()
{
    {
        // The generator hears its own items' changes in the project-data
        // domain only: its controls write there, so mode, levels, phases,
        // frequencies and rate reach the audio thread and the device.
        KV::Data::KvNotificationChangeInfo scope(KV::Data::KvNotificationAction::ProjectData_General);
        auto& g = *m_generator;
        m_generator_group.setGroupTitle(KV::Resources::translate(KV::Resources::TextIdDialogEffectsGenerator));
        m_generator_group.clearControls();
        m_generator_group.addControl(new KvSegmentedControl<KvAudioGenerator::ModeItem>(g.m_mode, 0), 0);
        m_generator_group.addControl(
            new KvSteppedRotaryControl<KvAudioGenerator::SampleRateItem, units::frequency::hertz_t>(g.m_sample_rate, 0,
                                                                                                    40, 30),
            0);
        m_left_group.setGroupTitle(KV::Resources::translate(KV::Resources::TextIdDialogEffectsLeft));
        m_left_group.clearControls();
        addChannelControls(m_left_group, g.m_level_left, g.m_phase_left, g.m_frequency_left);
        m_right_group.setGroupTitle(KV::Resources::translate(KV::Resources::TextIdDialogEffectsRight));
        m_right_group.clearControls();
        addChannelControls(m_right_group, g.m_level_right, g.m_phase_right, g.m_frequency_right);
    }

    // The generator's scope ended with the block above; a control added below this line reports as
    // an effect control of the dialog.
    KV::Data::KvNotificationChangeInfo scope(test_dialog_action);
    // Takes the member by reference, so that rebuildGroup() can replace the group it holds.
    const auto rebuild = [this](std::unique_ptr<KvSwitchableControlGroup>& member, KvEffectId id)
    { KvEffectControls::rebuildGroup(*this, member, id, *m_effects.getEffectBase(id), this); };
    rebuild(m_dc_blocker_group, KvEffectId::DCBlocker);
    rebuild(m_riaa_pre_group, KvEffectId::RIAAPre);
    rebuild(m_riaa_post_group, KvEffectId::RIAAPost);
    rebuild(m_high_pass_group, KvEffectId::HighPass);
    rebuild(m_low_pass_group, KvEffectId::LowPass);
    rebuild(m_low_shelf_group, KvEffectId::LowShelf);
    rebuild(m_high_shelf_group, KvEffectId::HighShelf);
    rebuild(m_elliptic_group, KvEffectId::Elliptic);
    // The new groups have no place yet, and if the dialog keeps its size nothing else would call
    // the layout.
    resized();
}

void KvFilterTestDialog::resized()
{
    // Before the first updateControls() there are no effect groups to place.
    if (m_riaa_post_group == nullptr || m_filter_graph == nullptr)
        return;
    const float s = styleDimension(5);
    // Sets the width and hangs the target on an anchor. The anchor must already have its final
    // place, so the calls below run from each anchor to what hangs on it; keep that order when
    // adding a group.
    const auto place = [](juce::Component& target, int width, juce::Component& anchor, int options, float dx, float dy)
    {
        target.setSize(width, 0);
        KvLayout::relative(anchor, target, options, dx, dy);
    };
    m_generator_group.setSize(360, 0);
    KvLayout::relative(this, m_generator_group, KvLayout::AlignTopEdge | KvLayout::AlignLeftEdge, s, s);
    const int below = KvLayout::AttachBelow | KvLayout::AlignLeftEdge;
    const int right = KvLayout::AttachRight | KvLayout::AlignTopEdge;
    place(m_left_group, 180, m_generator_group, below, 0.0f, s);
    place(m_right_group, 180, m_left_group, right, s, 0.0f);
    // The effects stand in four columns of 180: low shelf over elliptic, high shelf over DC
    // blocker, high pass over RIAA pre, low pass over RIAA post. With a gap s between them and at
    // both edges this gives the dialog width 5 * s + 720 used below, which is 745 for s = 5.
    place(*m_low_shelf_group, 180, m_left_group, below, 0.0f, s);
    place(*m_elliptic_group, 180, *m_low_shelf_group, below, 0.0f, s);
    place(*m_high_shelf_group, 180, *m_low_shelf_group, right, s, 0.0f);
    place(*m_high_pass_group, 180, *m_high_shelf_group, right, s, 0.0f);
    place(*m_low_pass_group, 180, *m_high_pass_group, right, s, 0.0f);
    place(*m_dc_blocker_group, 180, *m_high_shelf_group, below, 0.0f, s);
    place(*m_riaa_pre_group, 180, *m_high_pass_group, below, 0.0f, s);
    place(*m_riaa_post_group, 180, *m_low_pass_group, below, 0.0f, s);
    // As wide as the two right-hand columns and the gap between them, 365 for s = 5, so that the
    // graph stands above the high pass and low pass groups.
    m_filter_graph->setSize(static_cast<int>(static_cast<float>(m_high_pass_group->getWidth()) + s +
                                             static_cast<float>(m_low_pass_group->getWidth())),
                            200);
    KvLayout::relative(this, *m_filter_graph, KvLayout::AlignTopEdge | KvLayout::AlignRightEdge, s, 3.0f * s);
    // Placed against the right edge: the dialog's width first, then the graph.
    setSize(static_cast<int>(5.0f * s + 720.0f), static_cast<int>(static_cast<float>(m_elliptic_group->getBottom()) + s));
    // If the size changed, setSize() has already run resized() once from inside. That nested call
    // arrives at the same size and goes no deeper, which holds only as long as the size is not
    // computed from the dialog's current one.
    KvLayout::relative(this, *m_filter_graph, KvLayout::AlignTopEdge | KvLayout::AlignRightEdge, s, 3.0f * s);
}

void KvFilterTestDialog::buildFrequencyList()
{
    // The grid depends on the sample rate, and m_magnitudes needs one entry for each of its
    // frequencies, so both are always rebuilt together.
    m_frequencies = KvEffectResponse::buildFrequencyGrid(m_sample_rate);
    m_magnitudes.clearQuick();
    m_magnitudes.insertMultiple(0, 1.0, m_frequencies.size());
}

void KvFilterTestDialog::updateCurves()
{
    // Needs the arrays of buildFrequencyList() for the current rate. The elliptic effect has a
    // control group but takes no part in the curves.
    KvEffectResponse::updateGraph(*m_filter_graph, m_effects,
                                  {KvEffectId::LowPass, KvEffectId::HighPass, KvEffectId::LowShelf, KvEffectId::HighShelf,
                                   KvEffectId::DCBlocker, KvEffectId::RIAAPre, KvEffectId::RIAAPost},
                                  m_sample_rate, m_frequencies, m_magnitudes);
}

void KvFilterTestDialog::controlValueChanged(juce::Component*)
{
    // The curves are computed from the whole of m_effects, so it does not matter which control
    // changed.
    updateCurves();
}

// Takes the rate chosen in the generator to the device first and to the graph after that.
// m_sample_rate changes only once the device has accepted, so until then it is the value to fall
// back on: if it is 48000 and 96000 is refused, the generator's item goes back to 48000 and the
// graph stays as it was.
void KvFilterTestDialog::applySampleRate()
{
    const double rate = m_generator->m_sample_rate.get().value();
    auto* device = deviceHandler();
    bool accepted = true;
    // Without a device, or with one already at this rate, nothing is asked and the rate counts as
    // accepted.
    if (device != nullptr && device->getDeviceSampleRate() != rate)
    {
        // A refusal can come as a false result or as an exception; both end in the same fallback.
        try
        {
            accepted = device->setDeviceSampleRate(rate, true);
        }
        catch (...)
        {
            accepted = false; // the device error is raised already
        }
    }
    if (!accepted)
    {
        // Graph and sound keep the rate the device runs at.
        m_generator->m_sample_rate.set(units::frequency::hertz_t(m_sample_rate), Orlisk::Typewrapper::ChangeOptions::None,
                                       Orlisk::Typewrapper::ChangeSource::Assignment);
        updateControls();
        return;
    }
    m_sample_rate = rate;
    // The graph is replaced because its rate is fixed at construction. The new one has no bounds
    // until resized() places it and no curve until the grid for the new rate is built, so the
    // three calls at the end belong to the exchange.
    removeChildComponent(m_filter_graph.get());
    m_filter_graph = std::make_unique<KvFilterGraph>(m_sample_rate);
    addAndMakeVisible(*m_filter_graph);
    resized();
    buildFrequencyList();
    updateCurves();
}

void KvFilterTestDialog::postRebuild(bool controls, bool rate)
{
    // The committing control may be one the rebuild deletes (the header
    // switch and its group): rebuild later, and not once the dialog is gone.
    juce::Component::SafePointer<KvFilterTestDialog> dialog(this);
    KV::Threading::KvMainThreadTask::TaskData task(KV_SOURCE_LOCATION,
                                                   KV::Threading::NonBlocking | KV::Threading::ForceAsync,
                                                   [dialog, controls, rate]
                                                   {
                                                       // Null once the dialog has been deleted between
                                                       // posting and running.
                                                       auto* self = dialog.getComponent();
                                                       if (self == nullptr)
                                                           return;
                                                       if (rate)
                                                           self->applySampleRate();
                                                       if (controls)
                                                       {
                                                           // Building controls does not draw the curves, and an
                                                           // effect switched on or off changes them.
                                                           self->updateControls();
                                                           self->updateCurves();
                                                       }
                                                       // Comes last and for both flags, so that the
                                                       // generator gets the effects after the new rate and
                                                       // the new controls are in place.
                                                       self->m_generator->setEffects(self->m_effects);
                                                   });
    KV::Threading::KvMainThreadTask::call(task, KV_SOURCE_LOCATION,
                                          KV::Threading::NonBlocking | KV::Threading::ForceAsync);
}

void KvFilterTestDialog::projectDataItemChanged(KV::Data::KvNotificationData::Ptr notification)
{
    if (!notification)
        return;
    if (notification->getDomain() == test_dialog_domain)
    {
        // Only switching an effect on or off needs its controls rebuilt. For a value such as
        // frequency or gain the effects are just handed on, which leaves alive the control the
        // user is still moving; its curve is redrawn by controlValueChanged().
        if (notification->containsItem(ItemId::EffectEnabled))
            postRebuild(true, false);
        else
            m_generator->setEffects(m_effects);
        return;
    }
    // The generator's own items exist only in this dialog.
    if (notification->getDomain() == KV::Data::KvNotificationDomain::ProjectData &&
        notification->containsItem(ItemId::GeneratorSampleRate))
        postRebuild(false, true);
}

KV::Data::KvNotificationProfile::EntryList KvFilterTestDialog::getNotificationRegistrations()
{
    // One entry for each of the two domains the controls report in. A new effect parameter that
    // the generator has to follow needs its id in this first list.
    auto effects = std::make_shared<KV::Data::KvNotificationProfile::Entry>();
    effects->domain = test_dialog_domain;
    effects->enabled_ids = {ItemId::GeneratorSampleRate, ItemId::EffectEnabled, ItemId::FilterSlope,
                            ItemId::Frequency,           ItemId::FilterQ,       ItemId::AudioGain};
    auto generator = std::make_shared<KV::Data::KvNotificationProfile::Entry>();
    generator->domain = KV::Data::KvNotificationDomain::ProjectData;
    // Of the generator's items only the rate concerns the dialog, since device and graph must
    // follow it; the generator hears its other items itself.
    generator->enabled_ids = {ItemId::GeneratorSampleRate};
    return {effects, generator};
}
} // namespace KV::UI
