#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "Components/ProjectData/Issues/KvAnalysisParameter.h"
#include "UserInterface/Common/KvUIComponent.h"

namespace KV::UI
{
// The colour key of the scope: a 100-pixel gradient bar with the value at
// each end, the coloured parameter's name and its unit. Sizes its own width
// to its texts; its left edge stays where the owner put it.
class KvScopeLegend : public juce::Component, public KvUIComponent
{
public:
    KvScopeLegend();
    ~KvScopeLegend() override = default;

    // Texts for the parameter from the analysis settings and display units;
    // a busy project keeps the old texts.
    void update(KV::Data::KvAnalysisParameter parameter);

    void paint(juce::Graphics& g) override;
    void resized() override;

    const juce::Label& getNameLabel() const noexcept { return m_name_label; }
    const juce::Label& getUnitLabel() const noexcept { return m_unit_label; }
    const juce::Label& getLeftValueLabel() const noexcept { return m_left_value_label; }
    const juce::Label& getRightValueLabel() const noexcept { return m_right_value_label; }
    juce::Rectangle<float> getBarBounds() const noexcept { return m_bar; }

private:
    juce::Label m_name_label;
    juce::Label m_unit_label;
    juce::Label m_left_value_label;
    juce::Label m_right_value_label;
    juce::Rectangle<float> m_bar;
    juce::ColourGradient m_gradient;
};
} // namespace KV::UI
