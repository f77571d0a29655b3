#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "Components/ProjectData/Issues/KvIssue.h"
#include "UserInterface/Common/KvUIComponent.h"

namespace KV::UI
{
// One row of the issue list: level icon, level and cause, description with
// the measured value and a fix, and when the issue starts and how long it
// lasts. The list box reuses a row for whichever issue it shows.
class KvAnalysisListBoxItem : public juce::Component, public KvUIComponent
{
public:
    KvAnalysisListBoxItem();
    ~KvAnalysisListBoxItem() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    void setIssue(const KV::Data::KvIssue& issue, bool displayUnitsMetric);
    // Level, cause, description and fix in full: the row's tooltip, as a
    // narrow list cuts them short.
    static juce::String wholeText(const KV::Data::KvIssue& issue, bool displayUnitsMetric);
    void setSelected(bool selected) { m_selected = selected; }

    // For tests.
    const juce::Label& causeLabel() const noexcept { return m_cause_label; }
    const juce::Label& startCaptionLabel() const noexcept { return m_start_caption_label; }
    const juce::Label& durationCaptionLabel() const noexcept { return m_duration_caption_label; }
    const juce::Label& startValueLabel() const noexcept { return m_start_value_label; }
    const juce::Label& durationValueLabel() const noexcept { return m_duration_value_label; }
    const juce::Label& textLabel() const noexcept { return m_text_label; }
    bool isSelected() const noexcept { return m_selected; }
    KV::Data::KvIssueLevel getLevel() const noexcept { return m_level; }

private:
    void clear();

    juce::Label m_cause_label;
    juce::Label m_start_caption_label;
    juce::Label m_duration_caption_label;
    juce::Label m_start_value_label;
    juce::Label m_duration_value_label;
    juce::Label m_text_label;
    // The cause label's two lines, kept whole: the title is fitted to the
    // label's width on each layout.
    juce::String m_level_text;
    juce::String m_cause_title;
    bool m_selected = false;
    KV::Data::KvIssueLevel m_level = KV::Data::KvIssueLevel::Undefined;
};
} // namespace KV::UI
