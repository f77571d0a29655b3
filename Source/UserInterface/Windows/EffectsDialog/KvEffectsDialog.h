#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "Components/ProjectData/Effects/KvAudioEffectsContainer.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataChangeNotificationClient.h"
#include "UserInterface/Controls/KvControlChangeListener.h"
#include "UserInterface/Controls/KvControlSet.h"
#include "UserInterface/Controls/KvSwitchableControlGroup.h"
#include "UserInterface/Windows/EffectsDialog/KvFilterGraph.h"

namespace KV::UI
{
// Edits the high pass, low pass, shelves and elliptic filter of one side or
// track, in a container the opener gives it (its working copy, stored back by
// the opener on Ok), and draws their combined response. It takes no
// project-data lock and sends no message. Hosted modally in a
// juce::DialogWindow: Ok ends it with 1, Cancel with 2.
class KvEffectsDialog : public KvControlSet,
                        public KvControlChangeListener,
                        public KV::Data::KvProjectDataChangeNotificationClient<KvEffectsDialog>
{
public:
    KvEffectsDialog(const juce::String& title, std::shared_ptr<KV::Data::KvAudioEffectsContainer> effects);
    ~KvEffectsDialog() override;

    void resized() override;
    void updateControls() override;
    void projectDataItemChanged(KV::Data::KvNotificationData::Ptr data) override;
    KV::Data::KvNotificationProfile::EntryList getNotificationRegistrations() override;
    void controlValueChanged(juce::Component* control) override;

    // For tests and screenshots.
    KvFilterGraph& filterGraph() { return *m_filter_graph; }
    KvSwitchableControlGroup* highPassGroup() const { return m_high_pass_group.get(); }
    KvSwitchableControlGroup* lowPassGroup() const { return m_low_pass_group.get(); }
    KvSwitchableControlGroup* lowShelfGroup() const { return m_low_shelf_group.get(); }
    KvSwitchableControlGroup* highShelfGroup() const { return m_high_shelf_group.get(); }
    KvSwitchableControlGroup* ellipticGroup() const { return m_elliptic_group.get(); }
    juce::TextButton& okButton() { return m_ok_button; }
    juce::TextButton& cancelButton() { return m_cancel_button; }
    const juce::Label& titleLabel() const { return m_title_label; }
    const juce::Array<double>& frequencies() const { return m_frequencies; }

private:
    void buildFrequencyGrid();
    void updateFilterGraph();
    void endModal(int result);

    std::shared_ptr<KV::Data::KvAudioEffectsContainer> m_effects_container;
    double m_sample_rate = -1.0;
    juce::Array<double> m_frequencies;
    juce::Array<double> m_magnitudes;
    juce::Label m_title_label;
    std::unique_ptr<KvFilterGraph> m_filter_graph;
    std::unique_ptr<KvSwitchableControlGroup> m_high_pass_group;
    std::unique_ptr<KvSwitchableControlGroup> m_low_pass_group;
    std::unique_ptr<KvSwitchableControlGroup> m_low_shelf_group;
    std::unique_ptr<KvSwitchableControlGroup> m_high_shelf_group;
    std::unique_ptr<KvSwitchableControlGroup> m_elliptic_group;
    juce::TextButton m_ok_button;
    juce::TextButton m_cancel_button;
};
} // namespace KV::UI
