#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "Components/AudioController/KvAudioGenerator.h"
#include "Components/ProjectData/Effects/KvAudioEffectDCBlocker.h"
#include "Components/ProjectData/Effects/KvAudioEffectRIAAPost.h"
#include "Components/ProjectData/Effects/KvAudioEffectRIAAPre.h"
#include "Components/ProjectData/Effects/KvAudioEffectsContainer.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataChangeNotificationClient.h"
#include "UserInterface/Controls/KvControlChangeListener.h"
#include "UserInterface/Controls/KvControlGroup.h"
#include "UserInterface/Controls/KvControlSet.h"
#include "UserInterface/Controls/KvSwitchableControlGroup.h"
#include "UserInterface/Windows/EffectsDialog/KvFilterGraph.h"

namespace KV::UI
{
// Debug dialog: a test signal from its own generator plays through eight of
// its own effects (all but gain) into the audio device while it is open, and
// their response is drawn. Nothing here touches the project. Closing it
// restores the device's previous rate.
class KvFilterTestDialog final : public KvControlSet,
                                 public KvControlChangeListener,
                                 public KV::Data::KvProjectDataChangeNotificationClient<KvFilterTestDialog>
{
public:
    // Throws (after the audio device error is raised) when the device refuses
    // the generator's rate.
    KvFilterTestDialog();
    ~KvFilterTestDialog() override;

    void resized() override;
    void updateControls() override;
    void projectDataItemChanged(KV::Data::KvNotificationData::Ptr notification) override;
    KV::Data::KvNotificationProfile::EntryList getNotificationRegistrations() override;
    void controlValueChanged(juce::Component* control) override;

    // For tests and screenshots.
    KvFilterGraph& filterGraph() { return *m_filter_graph; }
    KV::Audio::KvAudioGenerator& generator() { return *m_generator; }
    const KV::Data::KvAudioEffectsContainer& effects() const { return m_effects; }
    KvSwitchableControlGroup* effectGroup(KV::Data::KvEffectId id) const;
    KvControlGroup& generatorGroup() { return m_generator_group; }
    double sampleRate() const { return m_sample_rate; }
    const juce::Array<double>& frequencies() const { return m_frequencies; }

private:
    void buildFrequencyList();
    void updateCurves();
    void postRebuild(bool controls, bool rate);
    void applySampleRate();

    KV::Data::KvAudioEffectsContainer m_effects;
    double m_previous_device_rate = 0.0;
    std::unique_ptr<KV::Audio::KvAudioGenerator> m_generator;
    std::shared_ptr<KV::Data::KvAudioEffectDCBlocker> m_dc_blocker;
    std::shared_ptr<KV::Data::KvAudioEffectRIAAPre> m_riaa_pre;
    std::shared_ptr<KV::Data::KvAudioEffectRIAAPost> m_riaa_post;
    double m_sample_rate = 0.0;
    juce::Array<double> m_frequencies;
    juce::Array<double> m_magnitudes;
    std::unique_ptr<KvFilterGraph> m_filter_graph;
    KvControlGroup m_generator_group;
    KvControlGroup m_left_group;
    KvControlGroup m_right_group;
    std::unique_ptr<KvSwitchableControlGroup> m_high_pass_group;
    std::unique_ptr<KvSwitchableControlGroup> m_low_pass_group;
    std::unique_ptr<KvSwitchableControlGroup> m_low_shelf_group;
    std::unique_ptr<KvSwitchableControlGroup> m_high_shelf_group;
    std::unique_ptr<KvSwitchableControlGroup> m_elliptic_group;
    std::unique_ptr<KvSwitchableControlGroup> m_dc_blocker_group;
    std::unique_ptr<KvSwitchableControlGroup> m_riaa_pre_group;
    std::unique_ptr<KvSwitchableControlGroup> m_riaa_post_group;
};
} // namespace KV::UI
